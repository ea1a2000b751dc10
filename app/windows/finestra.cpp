#include "app/windows/finestra.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWidget>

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

void centra(QWidget& finestra) {
    const QScreen* schermo = QGuiApplication::screenAt(finestra.geometry().center());
    if (schermo == nullptr) schermo = QGuiApplication::primaryScreen();
    if (schermo == nullptr) return;
    // The frame, as far as the platform knows it before the window is shown
    // (a window manager tells only once it has framed the window).
    finestra.winId();  // creates the platform window
    const QMargins cornice =
        finestra.windowHandle() != nullptr ? finestra.windowHandle()->frameMargins() : QMargins();
    const QRect posto = Finestra::posto(finestra.size(), cornice, schermo->availableGeometry());
    // A window whose minimum is larger than the area keeps its minimum.
    finestra.resize(posto.size());
    finestra.move(posto.topLeft() - QPoint(cornice.left(), cornice.top()));
}

void portaDavanti(QWidget& finestra) {
    finestra.show();
    finestra.raise();
    finestra.activateWindow();
}

}  // namespace Finestra
