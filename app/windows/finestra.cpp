#include "app/windows/finestra.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace Finestra {

QRect posto(QSize dimensione, QMargins cornice, QRect area) {
    const QSize massima = area.size().shrunkBy(cornice);
    QRect fuori(QPoint(), dimensione.boundedTo(massima).grownBy(cornice));
    fuori.moveCenter(area.center());
    fuori.moveLeft(std::max(fuori.left(), area.left()));
    fuori.moveTop(std::max(fuori.top(), area.top()));
    return fuori.marginsRemoved(cornice);
}

namespace {

// The window's frame, as far as the platform knows it: a window manager
// tells only once it has framed the window, after it is first shown.
QMargins cornice(QWidget& finestra) {
    finestra.winId();  // creates the platform window
    const QWindow* finestraPiattaforma = finestra.windowHandle();
    return finestraPiattaforma != nullptr ? finestraPiattaforma->frameMargins() : QMargins();
}

// Centres the window with the frame `cornice` on the screen it is on (else
// the main screen), shrunk to the screen's work area where it is larger.
void colloca(QWidget& finestra, QMargins cornice) {
    const QScreen* schermo = QGuiApplication::screenAt(finestra.geometry().center());
    if (schermo == nullptr) schermo = QGuiApplication::primaryScreen();
    if (schermo == nullptr) return;
    const QRect posto = Finestra::posto(finestra.size(), cornice, schermo->availableGeometry());
    // A window whose minimum is larger than the area keeps its minimum.
    finestra.resize(posto.size());
    finestra.move(posto.topLeft() - QPoint(cornice.left(), cornice.top()));
}

// Places its window again whenever its frame turns out other than the one
// it was placed with, as when the window manager frames it on its first
// showing. A maximised or full-screen window is the window manager's.
class SeguiCornice : public QObject {
public:
    SeguiCornice(QWidget& finestra, QMargins usata) : QObject(&finestra), usata_(usata) {
        setObjectName(nome);
        finestra.installEventFilter(this);
    }

    static constexpr const char* nome = "seguiCornice";

    void usata(QMargins cornice) { usata_ = cornice; }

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
            this, [&finestra, adesso] { colloca(finestra, adesso); }, Qt::QueuedConnection);
        return false;
    }

private:
    QMargins usata_;
};

}  // namespace

void centra(QWidget& finestra) {
    const QMargins usata = cornice(finestra);
    colloca(finestra, usata);
    QObject* segui = finestra.findChild<QObject*>(QLatin1String(SeguiCornice::nome),
                                                  Qt::FindDirectChildrenOnly);
    if (segui == nullptr)
        new SeguiCornice(finestra, usata);
    else
        static_cast<SeguiCornice*>(segui)->usata(usata);
}

void portaDavanti(QWidget& finestra) {
    finestra.show();
    finestra.raise();
    finestra.activateWindow();
}

}  // namespace Finestra
