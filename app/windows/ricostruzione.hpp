// A view's rebuild, run on a later turn of the event loop and once however
// many times it was asked for meanwhile. A click that changes the model or
// the view's state therefore never rebuilds, and never deletes, the widget
// whose handler is still running.
#pragma once

#include <QObject>
#include <functional>

class Ricostruzione {
public:
    // `vista` owns this object; the rebuild never runs after it is gone.
    Ricostruzione(QObject* vista, std::function<void()> ricostruisci);
    void chiedi();

private:
    QObject* vista_;
    std::function<void()> ricostruisci_;
    bool chiesta_ = false;
};
