/*
 * Gives the view tests their shared application, their model and their measurements. A bench
 * writes folders and preferences into the fakes first, then builds the model and its signal from
 * them. Rendering and the Tab round read pixels from grabbed windows, and both lean on the bounded
 * event pumping to let queued rebuilds finish first. The colour helpers work on plain numbers and
 * need no window.
 */
#include "app/windows/prova_finestre.hpp"

#include <QDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/windows/stile.hpp"

namespace ProvaFinestre {

// The statics outlive the call because QApplication keeps a reference to argc and goes on using
// argv.
QApplication& applicazione() {
    static int argc = 1;
    static char nome[] = "brevano-prova";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* nuova = new QApplication(argc, argv);
        QApplication::setStyle(Stile::creaStile());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        QApplication::setPalette(Stile::palette(false));
        return nuova;
    }();
    return *app;
}

void gira() {
    for (int giro = 0; giro < 10; ++giro) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are sent by name, since processEvents() alone leaves them waiting
        // when no event loop is running. Ten rounds let work queued by one round run in a later
        // one, and still end if something keeps posting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void impostaAspetto(bool scuro) {
    QApplication::setPalette(Stile::palette(scuro));
    gira();
}

void salvaImmagini(QWidget& finestra, const std::string& nome) {
    if (std::getenv("BREVANO_SALVA_IMMAGINI") == nullptr) return;
    const QString cartella = QStringLiteral("/tmp/brevano-viste");
    QDir().mkpath(cartella);
    for (bool scuro : {false, true}) {
        impostaAspetto(scuro);
        finestra.grab().save(cartella + "/" + QString::fromStdString(nome) +
                             (scuro ? "-scuro.png" : "-chiaro.png"));
    }
    // Back to the light palette, so that what runs next starts from the same look.
    impostaAspetto(false);
}

QColor sopra(const QColor& colore, const QColor& fondo) {
    const double a = colore.alphaF();
    // Half-transparent black over white gives 0 * 0.5 + 1 * 0.5 = 0.5 for a channel; the result is
    // opaque.
    auto mescola = [a](double c, double f) { return static_cast<float>(c * a + f * (1 - a)); };
    return QColor::fromRgbF(mescola(colore.redF(), fondo.redF()),
                            mescola(colore.greenF(), fondo.greenF()),
                            mescola(colore.blueF(), fondo.blueF()));
}

namespace {

// The relative luminance of an opaque sRGB colour.
double luminanza(const QColor& colore) {
    auto lineare = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineare(colore.redF()) + 0.7152 * lineare(colore.greenF()) +
           0.0722 * lineare(colore.blueF());
}

// The part of `widget` not cut off by its parents (a scrolling area's view
// among them), in window coordinates.
QRect parteVisibile(const QWidget& widget) {
    QRect parte = widget.rect();
    for (const QWidget* su = &widget; !su->isWindow(); su = su->parentWidget()) {
        // Moves the rectangle into the parent's coordinates, then cuts it there: 100 pixels tall
        // at y 80 in a parent 120 tall leaves 40.
        parte.translate(su->pos());
        parte &= su->parentWidget()->rect();
    }
    return parte;
}

}  // namespace

std::vector<Fermata> giroDiTab(QWidget& finestra) {
    finestra.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&finestra));
    if (QWidget* fuoco = QApplication::focusWidget()) fuoco->clearFocus();
    QTest::keyClick(&finestra, Qt::Key_Tab);
    gira();
    std::vector<Fermata> fermate;
    QWidget* prima = QApplication::focusWidget();
    // The count of 300 ends the round when the focus never comes back to the first stop.
    for (QWidget* fuoco = prima; fuoco && fermate.size() < 300;) {
        // Where Tab left it, before the focus is taken away and given back.
        const QRect intero(fuoco->mapTo(&finestra, QPoint(0, 0)), fuoco->size());
        const QRect dove = parteVisibile(*fuoco);
        const QImage conFuoco = finestra.grab().toImage();
        // Two pictures of the same state, with and without the focus, show whether it leaves a
        // mark. The focus is given back before the next Tab, which must start from here.
        fuoco->clearFocus();
        const QImage senza = finestra.grab().toImage();
        fuoco->setFocus(Qt::TabFocusReason);
        fermate.push_back({fuoco,
                           std::string(fuoco->metaObject()->className()) + " '" +
                               fuoco->objectName().toStdString() + "'",
                           conFuoco.copy(dove) != senza.copy(dove), dove == intero});
        QTest::keyClick(fuoco, Qt::Key_Tab);
        gira();
        fuoco = QApplication::focusWidget();
        if (fuoco == prima) break;
    }
    return fermate;
}

double contrasto(const QColor& colore, const QColor& fondo) {
    // Black on white gives 1.05 / 0.05 = 21, and equal colours give 1.
    const double a = luminanza(sopra(colore, fondo)) + 0.05;
    const double b = luminanza(fondo) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

Banco::Banco() { ProvaFinestre::applicazione(); }

Banco::~Banco() {
    segnale_.reset();
    progetti_.reset();
}

std::string Banco::progetto(const std::string& nome, const std::optional<std::string>& testo) {
    const std::string cartella = cartella_ / nome;
    std::filesystem::create_directories(cartella);
    if (testo) Prova::scrivi(cartella + "/BREVANO.md", *testo);
    cartelle_.push_back(cartella);
    finti.preferenze.imposta("progetti", cartelle_);
    return cartella;
}

Progetti& Banco::avvia(std::optional<Progetti::Vetrina> vetrina) {
    // A list the test wrote itself is kept; otherwise the folders made so far are used, even if
    // there are none.
    if (!finti.preferenze.lista("progetti")) finti.preferenze.imposta("progetti", cartelle_);
    segnale_.reset();  // it observes the old model
    progetti_ = std::make_unique<Progetti>(finti.dipendenze(), std::move(vetrina));
    finti.pianificatore.avanza(0);  // the care that follows the start
    segnale_ = std::make_unique<SegnaleProgetti>(*progetti_);
    return *progetti_;
}

// Needs avvia() first: the model and the signal are dereferenced here.
Ambiente Banco::ambiente(bool conApplicazione) {
    return Ambiente{*progetti_, *segnale_, finti.dipendenze(), conApplicazione ? &applicazione : nullptr};
}

}  // namespace ProvaFinestre
