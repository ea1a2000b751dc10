#include "app/windows/fuoco_in_vista.hpp"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Watches the focus coming into widgets, which only the widget itself is
// told of with its reason, for the area it belongs to.
class SeguiFuoco : public QObject {
  public:
    explicit SeguiFuoco(QScrollArea& area) : QObject(&area), area_(area) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::FocusIn && oggetto->isWidgetType() &&
            spostato(static_cast<const QFocusEvent&>(*evento).reason()))
            mostraNellArea(area_, static_cast<QWidget&>(*oggetto));
        return false;
    }

  private:
    // Whether the focus came for `motivo` to where it was not: given back
    // with its window or after a context menu, it stays where it was. A
    // press of the mouse put it where the user pointed: the list never
    // moves under the pointer between press and release.
    static bool spostato(Qt::FocusReason motivo) {
        return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason &&
               motivo != Qt::MouseFocusReason && QGuiApplication::mouseButtons() == Qt::NoButton;
    }

    QScrollArea& area_;
};

}  // namespace

void seguiIlFuoco(QScrollArea& area) {
    area.setFocusPolicy(Qt::NoFocus);
    new SeguiFuoco(area);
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
