#include "app/windows/fuoco_in_vista.hpp"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

void seguiIlFuoco(QScrollArea& area) {
    area.setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget*, QWidget* ora) {
        // A press of the mouse put the focus where the user pointed: the
        // list never moves under the pointer between press and release.
        if (ora != nullptr && QGuiApplication::mouseButtons() == Qt::NoButton)
            mostraNellArea(area, *ora);
    });
}

void mostraNellArea(QScrollArea& area, QWidget& vista) {
    QWidget* contenuto = area.widget();
    if (contenuto == nullptr || !contenuto->isAncestorOf(&vista)) return;
    // Where things stand once what was just built or shown is laid out: the
    // content's layout, then the content's size and the scroll range.
    if (QLayout* disposizione = contenuto->layout()) disposizione->activate();
    QEvent richiesta(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&area, &richiesta);

    QScrollBar* barra = area.verticalScrollBar();
    const int alto = vista.mapTo(contenuto, QPoint(0, 0)).y();
    const int basso = alto + vista.height();
    const int altezza = area.viewport()->height();
    int valore = barra->value();
    if (alto < valore || basso - alto > altezza)
        valore = alto;
    else if (basso > valore + altezza)
        valore = basso - altezza;
    barra->setValue(valore);
}
