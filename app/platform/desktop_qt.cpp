/*
 * Carries out desktop requests through Qt, D-Bus and detached processes. Opening a file first
 * looks for an application that declares its type, and ends in an alert through dialoghi_ when
 * none is found or the launch fails. Revealing a file falls back on that same path, with the
 * folder, when the file manager cannot be reached or answers with an error.
 */
#include "app/platform/desktop_qt.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include "app/platform/voce_desktop.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/links/altri_tool.hpp"
#include "core/notebook/lingua.hpp"

namespace {

QString qt(const std::string& testo) {
    return QString::fromStdString(testo);
}

// Whether an installed application opens files of `tipo` or of a type it
// derives from (an HTML page is also text).
bool tipoApribile(const QMimeType& tipo) {
    const std::vector<std::string> applicazioni = AltriTool::applicazioni();
    const std::vector<std::string> configurazioni = VoceDesktop::cartelleConfigurazione();
    // The type's own name is tried before its ancestors, so an HTML page asks for text/html first
    // and may then match on text/plain.
    for (const QString& nome : QStringList{tipo.name()} + tipo.allAncestors()) {
        if (VoceDesktop::gestisceTipo(nome.toStdString(), applicazioni, configurazioni))
            return true;
    }
    return false;
}

// Starts the application of a desktop entry; nothing when its Exec line is
// missing or malformed.
void avviaVoce(const std::string& voce) {
    std::optional<std::string> testo = File::testo(voce, 256 * 1024);
    if (!testo) return;
    const auto chiavi = VoceDesktop::chiavi(*testo);
    // A key the entry lacks reads as an empty string, so argomenti() decides what a missing Exec
    // means.
    auto valore = [&](std::string_view chiave) {
        auto trovato = chiavi.find(chiave);
        return trovato == chiavi.end() ? std::string() : trovato->second;
    };
    std::optional<std::vector<std::string>> riga =
        VoceDesktop::argomenti(valore("Exec"), valore("Name"), valore("Icon"), voce);
    if (!riga) return;
    QStringList argomenti;
    // Element 0 is the program, so the arguments start at 1: {"tool", "--da", "x"} starts tool
    // with --da and x.
    for (std::size_t i = 1; i < riga->size(); ++i) argomenti << qt((*riga)[i]);
    // An empty Path makes the program inherit this process's working directory.
    QProcess::startDetached(qt(riga->front()), argomenti, qt(valore("Path")));
}

}  // namespace

void DesktopQt::apriIndirizzo(const std::string& indirizzo) {
    const QUrl url(qt(indirizzo), QUrl::StrictMode);
    // An invalid address or one without a scheme, such as "example.org", is dropped silently; the
    // alert is for a well-formed address that openUrl() could not open.
    if (url.isValid() && !url.scheme().isEmpty() && !QDesktopServices::openUrl(url))
        nessunProgramma(indirizzo);
}

void DesktopQt::apriFile(const std::string& percorso) {
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(qt(percorso));
    // The lookup comes first, and openUrl() runs only when it finds an application; a failure of
    // either leads to the alert.
    if (tipoApribile(tipo) && QDesktopServices::openUrl(QUrl::fromLocalFile(qt(percorso)))) return;
    nessunProgramma(tipo.inherits(QStringLiteral("inode/directory"))
                        ? L("la cartella ", "the folder ") + percorso
                        : percorso);
}

void DesktopQt::nessunProgramma(const std::string& cosa) {
    dialoghi_.avvisa({L("Non c'è un programma per aprire ", "There's no program to open ") + cosa + ".",
                      "",
                      {"OK"},
                      Avviso::Stile::attenzione});
}

void DesktopQt::mostraNelFileManager(const std::string& percorso) {
    QDBusConnection sessione = QDBusConnection::sessionBus();
    const std::string cartella = Percorsi::cartellaDi(percorso);
    if (!sessione.isConnected()) {
        apriFile(cartella);
        return;
    }
    QDBusMessage chiamata = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    chiamata << QStringList{QUrl::fromLocalFile(qt(percorso)).toString()} << QString();
    // The call is asynchronous, so the interface keeps running for the 5000 ms the file manager
    // has to answer. The watcher has no parent and is deleted by its own handler.
    auto* attesa = new QDBusPendingCallWatcher(sessione.asyncCall(chiamata, 5000));
    QObject::connect(attesa, &QDBusPendingCallWatcher::finished,
                     [this, cartella](QDBusPendingCallWatcher* w) {
                         // A timeout and a missing service both arrive here as errors. The folder
                         // was captured by copy because the local variable is gone by then.
                         if (QDBusPendingReply<>(*w).isError()) apriFile(cartella);
                         w->deleteLater();
                     });
}

void DesktopQt::copia(const std::string& testo) {
    QGuiApplication::clipboard()->setText(qt(testo));
}

bool DesktopQt::gestisceSchema(const std::string& schema) {
    return VoceDesktop::gestisceSchema(schema, AltriTool::applicazioni(),
                                       VoceDesktop::cartelleConfigurazione());
}

void DesktopQt::avviaApplicazione(const std::string& percorso) {
    const QFileInfo file(qt(percorso));
    // The suffix is tested before the executable bit, so a desktop entry marked executable is
    // still parsed as an entry. isFile() keeps out folders, whose executable bit only means they
    // can be entered.
    if (percorso.ends_with(".desktop"))
        avviaVoce(percorso);
    else if (file.isFile() && file.isExecutable())
        QProcess::startDetached(qt(percorso), {});
    else
        apriFile(percorso);
}

std::optional<std::string> DesktopQt::cestina(const std::string& percorso) {
    QFile file(qt(percorso));
    if (file.moveToTrash()) return std::nullopt;
    std::string motivo = file.errorString().toStdString();
    // The text can be a generic one while the error code is still NoError, so both are checked
    // before the message is used.
    if (motivo.empty() || file.error() == QFileDevice::NoError)
        motivo = L("Non riesco a spostare nel Cestino ", "Couldn't move to the Trash ") + percorso;
    return motivo;
}
