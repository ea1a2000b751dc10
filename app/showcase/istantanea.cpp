#include "app/showcase/istantanea.hpp"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <map>

#include "app/windows/stile.hpp"
#include "core/base/file.hpp"

// The fonts compiled in from the fonts-dejavu-core package (caratteri.qrc).
static void registraCaratteri() { Q_INIT_RESOURCE(caratteri); }

namespace Istantanea {

namespace {

// Lets the views finish what they queued: signals, rebuilds, layouts and
// deferred deletions.
void sistema() {
    for (int giro = 0; giro < 10; ++giro) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Shows the clear button of each text field as its fade ends: there while
// the field holds text. Qt fades it in over a fraction of a second with an
// animation that no widget owns, so without this the picture would depend on
// how long the drawing took. Called right before drawing: no event may run
// in between.
void finisciDissolvenze(QWidget& radice) {
    for (const QLineEdit* campo : radice.findChildren<QLineEdit*>()) {
        if (!campo->isClearButtonEnabled()) continue;
        for (QToolButton* pulsante : campo->findChildren<QToolButton*>())
            if (pulsante->property("opacity").isValid())
                pulsante->setProperty("opacity", campo->text().isEmpty() ? 0.0 : 1.0);
    }
}

// The height the content of a scrolling part wants at its viewport's width.
int altezzaContenuto(const QScrollArea& area) {
    const QWidget* contenuto = area.widget();
    const int larghezza = area.viewport()->width();
    return contenuto->hasHeightForWidth() ? contenuto->heightForWidth(larghezza)
                                          : contenuto->sizeHint().height();
}

// The root's natural height at its width, grown until no scrolling part
// hides any of its content (those that keep their height however tall the
// root grows are left as they are), or until `massima` is passed.
int altezzaDistesa(QWidget& radice, int massima) {
    int altezza = radice.hasHeightForWidth() ? radice.heightForWidth(radice.width())
                                             : radice.sizeHint().height();
    std::map<const QScrollArea*, int> viste;  // viewport heights of the last round
    for (int giro = 0; giro < 8 && altezza < massima; ++giro) {
        radice.resize(radice.width(), altezza);
        sistema();
        int manca = 0;
        for (const QScrollArea* area : radice.findChildren<QScrollArea*>()) {
            if (area->widget() == nullptr || !area->isVisible()) continue;
            const int vista = area->viewport()->height();
            auto prima = viste.find(area);
            const bool ferma = prima != viste.end() && vista <= prima->second;
            viste[area] = ferma ? std::numeric_limits<int>::max() : vista;
            if (!ferma) manca += std::max(0, altezzaContenuto(*area) - vista);
        }
        if (manca == 0) break;
        altezza += manca;
    }
    return altezza;
}

// A window that is never shown on screen, holding the view that `vista`
// builds at `larghezza`, centred. It keeps the size it is given.
std::unique_ptr<QWidget> radice(const Vista& vista, int larghezza) {
    auto radice = std::make_unique<QWidget>();
    radice->setAttribute(Qt::WA_DontShowOnScreen);
    radice->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* colonna = new QVBoxLayout(radice.get());
    colonna->setSizeConstraint(QLayout::SetNoConstraint);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    colonna->addStretch(0);
    colonna->addWidget(vista().release(), 1);
    colonna->addStretch(0);
    radice->resize(larghezza, altezzaMinima);
    return radice;
}

// The picture's bytes as PNG; nothing when the encoder fails.
std::optional<QByteArray> codifica(const QImage& immagine) {
    QByteArray dati;
    QBuffer buffer(&dati);
    if (!buffer.open(QIODevice::WriteOnly) || !immagine.save(&buffer, "PNG") || dati.isEmpty())
        return std::nullopt;
    return dati;
}

}  // namespace

void preparaApplicazione() {
    [[maybe_unused]] static const bool pronta = [] {
        registraCaratteri();
        for (const char* file : {":/caratteri/DejaVuSans.ttf", ":/caratteri/DejaVuSans-Bold.ttf",
                                 ":/caratteri/DejaVuSansMono.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        // The fixed-width font of the system is asked for by this name.
        QFont::insertSubstitution(QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono"));
        QApplication::setStyle(Stile::creaStile());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(Stile::pixel(Stile::Testo::corpo));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        QApplication::setFont(font);
        return true;
    }();
}

void impostaAspetto(Aspetto aspetto) {
    QApplication::setPalette(Stile::palette(aspetto == Aspetto::scuro));
}

void scatta(const Vista& vista, Aspetto aspetto, Dimensione dimensione, const std::string& file,
            std::optional<QColor> sfondo) {
    impostaAspetto(aspetto);
    const QColor colore = sfondo.value_or(QApplication::palette().color(QPalette::Window));

    // A first view is measured; a second one is drawn, shown from the start
    // at its final size, so that whatever it does when it first comes on
    // screen (a scroll to a search hit) is done for the picture as drawn.
    int alta = 0;
    int altezzaRadice = 0;
    {
        std::unique_ptr<QWidget> misurata = radice(vista, dimensione.larghezza);
        misurata->show();
        sistema();
        alta = std::min(dimensione.altezzaMassima,
                        std::max(altezzaMinima, altezzaDistesa(*misurata, dimensione.altezzaMassima)));
        // A view that cannot shrink to the picture keeps its own height, and
        // the picture its top.
        const QLayout* colonna = misurata->layout();
        altezzaRadice = std::max(alta, colonna->hasHeightForWidth()
                                           ? colonna->minimumHeightForWidth(dimensione.larghezza)
                                           : colonna->minimumSize().height());
    }
    std::unique_ptr<QWidget> disegnata = radice(vista, dimensione.larghezza);
    disegnata->resize(dimensione.larghezza, altezzaRadice);
    disegnata->show();
    sistema();
    finisciDissolvenze(*disegnata);

    QImage immagine(dimensione.larghezza, alta,
                    colore.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    immagine.setDevicePixelRatio(1);
    immagine.fill(colore);
    disegnata->render(&immagine, QPoint(), QRegion(0, 0, dimensione.larghezza, alta), QWidget::DrawChildren);
    std::optional<QByteArray> dati = codifica(immagine);
    if (!dati) return;
    try {
        File::scrivi(file, std::string_view(dati->constData(), static_cast<std::size_t>(dati->size())));
    } catch (const std::exception&) {
        // An unwritable file is skipped.
    }
}

void salva(const std::string& cartella, const Scena& scena) {
    try {
        File::creaCartella(cartella);
    } catch (const std::exception&) {
        // The pictures are then simply not written.
    }
    // The model rewrote notebooks at its first refresh (stale work lines go):
    // it reads them back before the first picture, so that no later refresh
    // (the settings window's) changes what the light and dark pictures show.
    Progetti& progetti = scena.progetti();
    progetti.aggiorna();
    for (Aspetto aspetto : aspetti) {
        const std::string etichetta = aspetto == Aspetto::chiaro ? "chiaro" : "scuro";
        auto percorso = [&](const std::string& prefisso) { return cartella + prefisso + etichetta + ".png"; };
        // The whole project list: a picture has no screen to fit.
        scatta(
            [&] {
                std::unique_ptr<MenuView> menu = scena.menu();
                menu->senzaSchermo();
                return menu;
            },
            aspetto, {460, 1200}, percorso("/menu-"));
        scatta([&] { return scena.impostazioni(); }, aspetto, {640, 1200}, percorso("/impostazioni-"));
        if (!progetti.elenco().empty()) {
            const std::string id = progetti.elenco().front().id();
            scatta([&] { return scena.quaderno(id); }, aspetto, {720, 1400}, percorso("/quaderno-"));
        }
        for (std::int64_t passo = 0; passo < 5; ++passo) {
            scatta([&] { return scena.benvenuto(passo, std::nullopt); }, aspetto, {620, 680},
                   percorso("/benvenuto-" + std::to_string(passo + 1) + "-"));
        }
        const std::string generale = progetti.generale().id();
        scatta([&] { return scena.quaderno(generale); }, aspetto, {720, 1400}, percorso("/generale-"));
        scatta([] { return campioneIcona(true); }, aspetto, {220, 80}, percorso("/icona-attiva-"));
        scatta([] { return campioneIcona(false); }, aspetto, {220, 80}, percorso("/icona-attenzione-"));
    }
}

}  // namespace Istantanea
