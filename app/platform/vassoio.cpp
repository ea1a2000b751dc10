#include "app/platform/vassoio.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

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

Vassoio::Vassoio(QWidget* menu, const QIcon& icona, const QString& suggerimento, QObject* genitore)
    : QObject(genitore), menu_(menu), immagine_(icona), suggerimento_(suggerimento) {}

Vassoio::~Vassoio() = default;

void Vassoio::avvia() {
    if (finestra_) return;
    // Closing a window never ends a tray application: Quit does.
    QApplication::setQuitOnLastWindowClosed(false);

    finestra_ = std::make_unique<QWidget>();
    finestra_->setObjectName("finestraMenu");
    auto* disposizione = new QVBoxLayout(finestra_.get());
    disposizione->setContentsMargins(0, 0, 0, 0);
    if (menu_) disposizione->addWidget(menu_);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        finestra_->setWindowTitle(QStringLiteral("Brevano"));
        finestra_->setWindowIcon(immagine_);
        mostra();
        return;
    }
    finestra_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    finestra_->installEventFilter(this);

    menuContestuale_ = std::make_unique<QMenu>();
    connect(menuContestuale_->addAction(qt(L("Apri", "Open"))), &QAction::triggered, this,
            &Vassoio::mostra);
    connect(menuContestuale_->addAction(qt(L("Esci da Brevano", "Quit Brevano"))),
            &QAction::triggered, qApp, &QCoreApplication::quit);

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
        finestra_->adjustSize();
        const QRect geometria = icona_->geometry();
        const QPoint puntatore = QCursor::pos();
        QScreen* schermo =
            QGuiApplication::screenAt(geometria.isEmpty() ? puntatore : geometria.center());
        if (schermo == nullptr) schermo = QGuiApplication::primaryScreen();
        if (schermo != nullptr)
            finestra_->move(
                posizione(finestra_->size(), geometria, puntatore, schermo->availableGeometry()));
    }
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

QPoint Vassoio::posizione(QSize dimensione, QRect icona, QPoint puntatore, QRect schermo) {
    const QPoint centro =
        icona.isEmpty() ? puntatore
                        : QPoint(icona.x() + icona.width() / 2, icona.y() + icona.height() / 2);
    const int sopra = icona.isEmpty() ? puntatore.y() : icona.top();
    const int sotto = icona.isEmpty() ? puntatore.y() : icona.bottom() + 1;
    const bool inAlto = centro.y() < schermo.center().y();
    QPoint punto(centro.x() - dimensione.width() / 2,
                 inAlto ? sotto + distanza : sopra - distanza - dimensione.height());
    punto.setX(std::clamp(punto.x(), schermo.left(),
                          std::max(schermo.left(), schermo.right() + 1 - dimensione.width())));
    punto.setY(std::clamp(punto.y(), schermo.top(),
                          std::max(schermo.top(), schermo.bottom() + 1 - dimensione.height())));
    return punto;
}

bool Vassoio::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == finestra_.get() && evento->type() == QEvent::WindowDeactivate &&
        finestra_->isVisible()) {
        finestra_->hide();
        nascostaDa_.start();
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
