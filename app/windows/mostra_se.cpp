/*
 * Sets visibility; clearing the explicit show-hide mark lets a parentless view follow its future
 * parent.
 */
#include "app/windows/mostra_se.hpp"

#include <QWidget>

void mostraSe(QWidget* vista, bool mostra) {
    if (!mostra) {
        vista->hide();
    } else if (vista->parentWidget() != nullptr) {
        vista->show();
    } else {
        vista->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}
