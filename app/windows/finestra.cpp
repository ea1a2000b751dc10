#include "app/windows/finestra.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace Finestra {

QRect posto(QSize dimensione, QMargins cornice, QRect area) {
    const QSize massima = area.size().shrunkBy(cornice);
    QRect fuori(QPoint(), dimensione.boundedTo(massima).grownBy(cornice));
    fuori.moveCenter(area.center());
    fuori.moveLeft(std::max(fuori.left(), area.left()));
    fuori.moveTop(std::max(fuori.top(), area.top()));
    return fuori.marginsRemoved(cornice);
}

QRect postoDa(QSize dimensione, QSize minima, QMargins cornice, QRect area, QPoint angolo) {
    const QSize minimaFuori = minima.grownBy(cornice);
    QPoint inizio = angolo;
    if (inizio.x() < area.left() || area.right() + 1 - inizio.x() < minimaFuori.width())
        inizio.setX(area.left());
    if (inizio.y() < area.top() || area.bottom() + 1 - inizio.y() < minimaFuori.height())
        inizio.setY(area.top());
    const QSize stanza(area.right() + 1 - inizio.x(), area.bottom() + 1 - inizio.y());
    return QRect(inizio, dimensione.grownBy(cornice).boundedTo(stanza)).marginsRemoved(cornice);
}

namespace {

// The window's frame, as far as the platform knows it: a window manager
// tells only once it has framed the window, after it is first shown.
QMargins cornice(QWidget& finestra) {
    finestra.winId();  // creates the platform window
    const QWindow* finestraPiattaforma = finestra.windowHandle();
    return finestraPiattaforma != nullptr ? finestraPiattaforma->frameMargins() : QMargins();
}

// Places the window with the frame `cornice` on the screen it is on (else
// the main screen): centred, or with its frame's top-left corner at
// `angolo`, shrunk to the screen's work area where it is larger.
void colloca(QWidget& finestra, QMargins cornice, std::optional<QPoint> angolo) {
    const QScreen* schermo =
        QGuiApplication::screenAt(angolo ? *angolo : finestra.geometry().center());
    if (schermo == nullptr) schermo = QGuiApplication::primaryScreen();
    if (schermo == nullptr) return;
    const QRect area = schermo->availableGeometry();
    const QSize minima = finestra.minimumSize().expandedTo(finestra.minimumSizeHint());
    const QRect posto = angolo ? Finestra::postoDa(finestra.size(), minima, cornice, area, *angolo)
                               : Finestra::posto(finestra.size(), cornice, area);
    // A window whose minimum is larger than the area keeps its minimum.
    finestra.resize(posto.size());
    finestra.move(posto.topLeft() - QPoint(cornice.left(), cornice.top()));
}

// Places its window again whenever its frame turns out other than the one
// it was placed with, as when the window manager frames it on its first
// showing. A maximised or full-screen window is the window manager's.
class SeguiCornice : public QObject {
public:
    explicit SeguiCornice(QWidget& finestra) : QObject(&finestra) {
        setObjectName(nome);
        finestra.installEventFilter(this);
    }

    static constexpr const char* nome = "seguiCornice";

    // Places the window as colloca() does, from now on.
    void colloca(QMargins cornice, std::optional<QPoint> angolo) {
        usata_ = cornice;
        angolo_ = angolo;
        Finestra::colloca(static_cast<QWidget&>(*parent()), cornice, angolo);
    }

protected:
    // A window manager that frames the window where it stands does not move
    // it: the frame is known by the window's first painting after it.
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() != QEvent::Move && evento->type() != QEvent::Paint) return false;
        auto& finestra = static_cast<QWidget&>(*oggetto);
        if (finestra.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
        const QMargins adesso = cornice(finestra);
        if (adesso == usata_) return false;
        usata_ = adesso;
        // Once the event is handled: a window is not moved while it paints.
        QMetaObject::invokeMethod(
            this, [this, &finestra, adesso] { Finestra::colloca(finestra, adesso, angolo_); },
            Qt::QueuedConnection);
        return false;
    }

private:
    QMargins usata_;
    std::optional<QPoint> angolo_;
};

// The window's follower of its frame, made on first use.
SeguiCornice& seguiCornice(QWidget& finestra) {
    QObject* segui =
        finestra.findChild<QObject*>(QLatin1String(SeguiCornice::nome), Qt::FindDirectChildrenOnly);
    return segui != nullptr ? static_cast<SeguiCornice&>(*segui) : *new SeguiCornice(finestra);
}

}  // namespace

void centra(QWidget& finestra) {
    seguiCornice(finestra).colloca(cornice(finestra), std::nullopt);
}

void aCascata(QWidget& finestra, const QWidget& precedente) {
    const QPoint angolo = precedente.frameGeometry().topLeft() + QPoint(passoCascata, passoCascata);
    seguiCornice(finestra).colloca(cornice(finestra), angolo);
}

void portaDavanti(QWidget& finestra) {
    finestra.show();
    finestra.raise();
    finestra.activateWindow();
}

}  // namespace Finestra
