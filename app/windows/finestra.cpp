#include "app/windows/finestra.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Finestra {

void centra(QWidget& finestra) {
    const QScreen* schermo = QGuiApplication::screenAt(finestra.geometry().center());
    if (schermo == nullptr) schermo = QGuiApplication::primaryScreen();
    if (schermo == nullptr) return;
    QRect posto = finestra.frameGeometry();
    posto.moveCenter(schermo->availableGeometry().center());
    finestra.move(posto.topLeft());
}

void portaDavanti(QWidget& finestra) {
    finestra.show();
    finestra.raise();
    finestra.activateWindow();
}

}  // namespace Finestra
