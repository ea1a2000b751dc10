#include "app/windows/fuoco_in_vista.hpp"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The keyboard's focus inside one scrolling area, kept in view: brought
// into view when it moves there, and kept there when the content's layout
// changes, as long as the user left it in view.
class Guardia : public QObject {
  public:
    explicit Guardia(QScrollArea& area) : QObject(&area), area_(area) {
        area.setFocusPolicy(Qt::NoFocus);
        // Only the widget that takes the focus is told why it came: the
        // application's filter sees that event for every widget.
        qApp->installEventFilter(this);
        QScrollBar* barra = area.verticalScrollBar();
        // The user scrolled, or the area did: what is in view now.
        connect(barra, &QScrollBar::valueChanged, this, [this] { seguito_ = inVista(); });
        // The content grew or shrank: things moved under a focus that was
        // in view.
        connect(barra, &QScrollBar::rangeChanged, this, [this] {
            if (!seguito_) return;
            if (QWidget* fuoco = QApplication::focusWidget(); dentro(fuoco))
                mostraNellArea(area_, daMostrare(*fuoco));
            seguito_ = inVista();
        });
    }

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() != QEvent::FocusIn || !oggetto->isWidgetType()) return false;
        QWidget& ora = static_cast<QWidget&>(*oggetto);
        if (dentro(&ora) && spostato(static_cast<const QFocusEvent&>(*evento).reason()))
            mostraNellArea(area_, daMostrare(ora));
        seguito_ = inVista();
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

    bool dentro(const QWidget* vista) const {
        return vista != nullptr && area_.widget() != nullptr && area_.widget()->isAncestorOf(vista);
    }

    // Whether any part of the focus lies in the area's view.
    bool inVista() const {
        QWidget* fuoco = QApplication::focusWidget();
        if (!dentro(fuoco)) return false;
        const QRect dove(fuoco->mapTo(area_.viewport(), QPoint(0, 0)), fuoco->size());
        return dove.intersects(area_.viewport()->rect());
    }

    // What is shown for the focus: the box around it that takes the focus
    // itself (a row, for a button inside it) when it fits in the view, so
    // the row is seen whole; else the focus alone.
    QWidget& daMostrare(QWidget& fuoco) const {
        for (QWidget* su = fuoco.parentWidget(); su != nullptr && su != area_.widget();
             su = su->parentWidget()) {
            if (su->focusPolicy() == Qt::NoFocus) continue;
            if (su->height() <= area_.viewport()->height()) return *su;
            break;
        }
        return fuoco;
    }

    QScrollArea& area_;
    bool seguito_ = false;  // the focus lies inside and the user can see it
};

}  // namespace

void seguiIlFuoco(QScrollArea& area) { new Guardia(area); }

void disponi(QScrollArea& area) {
    // The content's layout, then the content's size and the scroll range.
    if (area.widget() != nullptr && area.widget()->layout() != nullptr)
        area.widget()->layout()->activate();
    QEvent richiesta(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&area, &richiesta);
}

void mostraNellArea(QScrollArea& area, QWidget& vista) {
    QWidget* contenuto = area.widget();
    if (contenuto == nullptr || !contenuto->isAncestorOf(&vista)) return;
    // Where things stand once what was just built or shown is laid out.
    disponi(area);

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
