#include "app/platform/vassoio.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "app/platform/cerca_vassoio.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// The gap between the icon (or the pointer) and the popup.
constexpr int distanza = 4;

// A click on the icon that comes this soon after the popup hid itself was
// the click that hid it: it does not open the popup again.
constexpr qint64 attesaRiapertura = 300;

QString qt(const std::string& testo) {
    return QString::fromStdString(testo);
}

}  // namespace

Vassoio::Vassoio(QWidget* menu, const QIcon& icona, const QString& suggerimento,
                 CercaVassoio& cerca, QObject* genitore)
    : QObject(genitore), menu_(menu), immagine_(icona), suggerimento_(suggerimento), cerca_(cerca) {}

Vassoio::~Vassoio() = default;

void Vassoio::avvia() {
    if (finestra_) return;
    // Closing a window never ends a tray application: Quit does.
    QApplication::setQuitOnLastWindowClosed(false);

    finestra_ = std::make_unique<QWidget>();
    finestra_->setObjectName("finestraMenu");
    auto* disposizione = new QVBoxLayout(finestra_.get());
    disposizione->setContentsMargins(0, 0, 0, 0);
    // The window's height is the menu's for its width (adatta()), which may
    // be less than the sum of the minimums on a short work area.
    disposizione->setSizeConstraint(QLayout::SetNoConstraint);
    if (menu_) {
        disposizione->addWidget(menu_);
        menu_->installEventFilter(this);
    }
    finestra_->installEventFilter(this);

    if (!cerca_.presente()) {
        finestra_->setWindowTitle(QStringLiteral("Brevano"));
        finestra_->setWindowIcon(immagine_);
        mostra();
        connect(&cerca_, &CercaVassoio::trovato, this, &Vassoio::entraNelVassoio);
        cerca_.cerca();
        return;
    }
    entraNelVassoio();
}

void Vassoio::entraNelVassoio() {
    if (conVassoio()) return;
    // Hides the window, as at a launch with a tray: the icon opens it now,
    // as the popup. (Where the tray puts the new icon is not known yet, so
    // the popup could not be placed at it.)
    finestra_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    menuContestuale_ = std::make_unique<QMenu>();
    connect(menuContestuale_->addAction(qt(L("Apri", "Open"))), &QAction::triggered, this,
            &Vassoio::mostra);
    connect(menuContestuale_->addAction(qt(L("Esci da Brevano", "Quit Brevano"))),
            &QAction::triggered, this, &Vassoio::esciChiesto);

    icona_ = new QSystemTrayIcon(immagine_, this);
    icona_->setToolTip(suggerimento_);
    icona_->setContextMenu(menuContestuale_.get());
    connect(icona_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason motivo) {
                if (motivo == QSystemTrayIcon::Trigger || motivo == QSystemTrayIcon::DoubleClick)
                    alterna();
            });
    icona_->show();
}

void Vassoio::mostra() {
    if (!finestra_) return;
    if (conVassoio()) {
        ancoraIcona_ = icona_->geometry();
        ancoraPuntatore_ = QCursor::pos();
        schermo_ = QGuiApplication::screenAt(ancoraIcona_.isEmpty() ? ancoraPuntatore_
                                                                    : ancoraIcona_.center());
        if (schermo_ == nullptr) schermo_ = QGuiApplication::primaryScreen();
        if (schermo_ != nullptr) finestra_->setScreen(schermo_);
    }
    adatta();
    finestra_->show();
    finestra_->raise();
    finestra_->activateWindow();
}

void Vassoio::impostaIcona(const QIcon& icona) {
    immagine_ = icona;
    if (icona_ != nullptr) icona_->setIcon(icona);
    if (finestra_ && !conVassoio()) finestra_->setWindowIcon(icona);
}

void Vassoio::impostaSuggerimento(const QString& suggerimento) {
    suggerimento_ = suggerimento;
    if (icona_ != nullptr) icona_->setToolTip(suggerimento);
}

QRect Vassoio::posizione(QSize dimensione, QRect icona, QPoint puntatore, QRect area) {
    const QPoint centro =
        icona.isEmpty() ? puntatore
                        : QPoint(icona.x() + icona.width() / 2, icona.y() + icona.height() / 2);
    const int sopra = icona.isEmpty() ? puntatore.y() : icona.top();
    const int sotto = icona.isEmpty() ? puntatore.y() : icona.bottom() + 1;
    // The room between the icon and the far edge: the popup never covers
    // the icon, nor the panel it sits in, even where the work area counts
    // the panel in.
    const bool inAlto = centro.y() < area.center().y();
    const int inizio = inAlto ? std::max(sotto + distanza, area.top()) : area.top();
    const int fine = inAlto ? area.bottom() + 1 : std::min(sopra - distanza, area.bottom() + 1);
    dimensione = dimensione.boundedTo(QSize(area.width(), std::max(fine - inizio, 0)));
    QPoint punto(centro.x() - dimensione.width() / 2,
                 inAlto ? inizio : fine - dimensione.height());
    punto.setX(std::clamp(punto.x(), area.left(), area.right() + 1 - dimensione.width()));
    return QRect(punto, dimensione);
}

bool Vassoio::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == menu_ && evento->type() == QEvent::LayoutRequest && !adattaInAttesa_) {
        // Once the menu's own layout has settled, the scrolling part
        // included.
        adattaInAttesa_ = true;
        QTimer::singleShot(0, this, [this] {
            adattaInAttesa_ = false;
            adatta();
        });
    }
    if (oggetto == finestra_.get() && conVassoio() && finestra_->isVisible()) {
        if (evento->type() == QEvent::Resize) colloca();
        if (evento->type() == QEvent::WindowDeactivate) {
            finestra_->hide();
            nascostaDa_.start();
        }
        // Escape, left by whatever has the focus, closes the popup.
        if (evento->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
            finestra_->hide();
            return true;
        }
    }
    return QObject::eventFilter(oggetto, evento);
}

void Vassoio::alterna() {
    if (finestra_->isVisible()) {
        finestra_->hide();
        return;
    }
    if (nascostaDa_.isValid() && nascostaDa_.elapsed() < attesaRiapertura) return;
    mostra();
}

void Vassoio::adatta() {
    if (!finestra_) return;
    const int larghezza = finestra_->sizeHint().width();
    int altezza = finestra_->hasHeightForWidth() ? finestra_->heightForWidth(larghezza)
                                                 : finestra_->sizeHint().height();
    const QRect area = areaDiLavoro();
    // A window's frame, once a window manager has put one round it, takes
    // its part of the work area too.
    const QWindow* piattaforma = finestra_->windowHandle();
    const QMargins cornice = piattaforma != nullptr ? piattaforma->frameMargins() : QMargins();
    if (area.isValid())
        altezza = std::min(altezza, area.height() - cornice.top() - cornice.bottom());
    if (conVassoio() && area.isValid()) {
        // The room beside the icon, which the menu fits its scrolling part to.
        const int spazio = posizione(QSize(larghezza, QWIDGETSIZE_MAX), ancoraIcona_,
                                     ancoraPuntatore_, area).height();
        finestra_->setMaximumHeight(spazio);
        altezza = std::min(altezza, spazio);
    }
    if (finestra_->size() != QSize(larghezza, altezza)) finestra_->resize(larghezza, altezza);
    if (!conVassoio() && area.isValid() && finestra_->isVisible()) {
        // The window, frame and all, inside the work area.
        const QRect fuori = finestra_->frameGeometry();
        const QPoint dentro(std::clamp(fuori.left(), area.left(),
                                       std::max(area.left(), area.right() + 1 - fuori.width())),
                            std::clamp(fuori.top(), area.top(),
                                       std::max(area.top(), area.bottom() + 1 - fuori.height())));
        if (dentro != fuori.topLeft()) finestra_->move(dentro);
    }
    colloca();
}

void Vassoio::colloca() {
    if (!conVassoio() || schermo_ == nullptr) return;
    const QRect posto =
        posizione(finestra_->size(), ancoraIcona_, ancoraPuntatore_, schermo_->availableGeometry());
    if (posto != finestra_->geometry()) finestra_->setGeometry(posto);
}

QRect Vassoio::areaDiLavoro() const {
    QScreen* schermo = schermo_ != nullptr ? schermo_.data() : finestra_->screen();
    return schermo != nullptr ? schermo->availableGeometry() : QRect();
}
