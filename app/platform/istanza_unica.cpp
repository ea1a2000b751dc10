#include "app/platform/istanza_unica.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <exception>
#include <string_view>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"

namespace {

constexpr char richiesta[] = "mostra\n";
constexpr std::string_view nomePresa = "brevano.sock";
// The longest path a local socket's address holds.
constexpr std::size_t lunghezzaMassima = sizeof(sockaddr_un::sun_path) - 1;

std::string locale(const QString& testo) {
    return testo.toLocal8Bit().toStdString();
}

// Opens the lock file without following a link: -1 unless what was opened
// is a regular file of ours.
int apriBlocco(const std::string& percorso, int modo) {
    const int fd = open(percorso.c_str(), modo | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat dati {};
    if (fstat(fd, &dati) != 0 || !S_ISREG(dati.st_mode) || dati.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

// The socket path the first copy wrote into the lock file: one absolute
// path ended by a line feed; empty while there is none.
std::string presaScritta(const std::string& blocco) {
    const int fd = apriBlocco(blocco, O_RDONLY);
    if (fd < 0) return {};
    char testo[lunghezzaMassima + 2];
    const ssize_t letti = pread(fd, testo, sizeof testo, 0);
    close(fd);
    if (letti <= 0) return {};
    const std::string_view riga(testo, static_cast<std::size_t>(letti));
    const std::size_t fine = riga.find('\n');
    if (fine == std::string_view::npos || !riga.starts_with('/')) return {};
    return std::string(riga.substr(0, fine));
}

// The socket left by a copy that ended, in a folder of ours (a runtime
// folder other than this launch's included), and the private folder made
// for it.
void togliPresaVecchia(const std::string& presa) {
    const std::string cartella = Percorsi::cartellaDi(presa);
    struct stat dati {};
    if (presa.empty() || Percorsi::nome(presa) != nomePresa ||
        !IstanzaUnica::cartellaNostra(cartella) || lstat(presa.c_str(), &dati) != 0 ||
        !S_ISSOCK(dati.st_mode))
        return;
    unlink(presa.c_str());
    if (Percorsi::nome(cartella).starts_with("brevano-")) rmdir(cartella.c_str());
}

}  // namespace

IstanzaUnica::IstanzaUnica(QString cartella, QString runtime, QObject* genitore)
    : QObject(genitore), cartella_(std::move(cartella)), runtime_(std::move(runtime)) {
    connect(&server_, &QLocalServer::newConnection, this, &IstanzaUnica::leggiRichieste);
}

IstanzaUnica::~IstanzaUnica() {
    server_.close();
    if (!cartellaPresa_.empty()) rmdir(cartellaPresa_.c_str());
    if (fdBlocco_ >= 0) close(fdBlocco_);
}

QString IstanzaUnica::cartellaBlocco(const std::string& casa) {
    return QString::fromStdString(Percorsi::cartellaDatiIn(casa));
}

QString IstanzaUnica::cartellaRuntime() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && cartellaNostra(runtime))
        return QString::fromLocal8Bit(runtime);
    return {};
}

bool IstanzaUnica::cartellaNostra(const std::string& percorso) {
    struct stat dati {};
    return stat(percorso.c_str(), &dati) == 0 && S_ISDIR(dati.st_mode) &&
           dati.st_uid == geteuid() && (dati.st_mode & 07777) == 0700 &&
           access(percorso.c_str(), W_OK | X_OK) == 0;
}

bool IstanzaUnica::prima() {
    try {
        File::creaCartella(locale(cartella_), 0700);
    } catch (const std::exception&) {
        // The lock below cannot be opened either: this copy runs.
    }
    const std::string blocco = Percorsi::unisci(locale(cartella_), "brevano.lock");
    fdBlocco_ = apriBlocco(blocco, O_RDWR | O_CREAT);
    if (fdBlocco_ < 0) return true;
    int esito;
    while ((esito = flock(fdBlocco_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (esito != 0 && errno == EWOULDBLOCK) return false;

    // Holding the lock, any socket named there belongs to a copy that ended.
    togliPresaVecchia(presaScritta(blocco));
    const std::string presa = scegliPresa();
    if (ftruncate(fdBlocco_, 0) != 0 || presa.empty()) return true;
    QLocalServer::removeServer(QString::fromLocal8Bit(presa));
    if (!server_.listen(QString::fromLocal8Bit(presa))) return true;
    // Later launches find the socket through the lock file; a line cut
    // short is never read, and nobody could reach this copy.
    const std::string riga = presa + "\n";
    if (pwrite(fdBlocco_, riga.data(), riga.size(), 0) != static_cast<ssize_t>(riga.size()))
        server_.close();
    return true;
}

std::string IstanzaUnica::scegliPresa() {
    for (const QString& dove : {runtime_, cartella_}) {
        if (dove.isEmpty()) continue;
        const std::string presa = Percorsi::unisci(locale(dove), nomePresa);
        if (presa.size() <= lunghezzaMassima && cartellaNostra(locale(dove))) return presa;
    }
    const char* tmpdir = getenv("TMPDIR");
    for (const char* base : {tmpdir, "/tmp"}) {
        if (base == nullptr || base[0] != '/') continue;
        std::string cartella = Percorsi::unisci(base, "brevano-XXXXXX");
        if (cartella.size() + 1 + nomePresa.size() > lunghezzaMassima) continue;
        if (mkdtemp(cartella.data()) == nullptr) continue;
        cartellaPresa_ = cartella;
        return Percorsi::unisci(cartella, nomePresa);
    }
    return {};
}

bool IstanzaUnica::chiediDiMostrare(std::chrono::milliseconds attesa) {
    const std::string blocco = Percorsi::unisci(locale(cartella_), "brevano.lock");
    QElapsedTimer trascorso;
    trascorso.start();
    do {
        // The first copy holds the lock but may not be listening yet.
        if (const std::string presa = presaScritta(blocco); !presa.empty()) {
            QLocalSocket socket;
            socket.connectToServer(QString::fromLocal8Bit(presa));
            if (socket.waitForConnected(250)) {
                socket.write(richiesta);
                socket.flush();
                const bool inviata = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(1000);
                socket.disconnectFromServer();
                return inviata;
            }
        }
        QThread::msleep(100);
    } while (trascorso.elapsed() < attesa.count());
    return false;
}

void IstanzaUnica::leggiRichieste() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto leggi = [this, socket] {
            while (socket->canReadLine())
                if (socket->readLine(64) == richiesta) emit mostraRichiesto();
            // Nothing else is ever sent: a peer that does not end its line
            // is not listened to.
            if (socket->bytesAvailable() > 64) socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, leggi);
        leggi();
    }
}
