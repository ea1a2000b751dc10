/*
 * Turns repeated requests into one queued call.
 */
#include "app/windows/ricostruzione.hpp"

#include <utility>

Ricostruzione::Ricostruzione(QObject* vista, std::function<void()> ricostruisci)
    : vista_(vista), ricostruisci_(std::move(ricostruisci)) {}

void Ricostruzione::chiedi() {
    if (chiesta_) return;
    chiesta_ = true;
    QMetaObject::invokeMethod(
        vista_,
        [this] {
            // Cleared before the rebuild, so a request made during it queues another.
            chiesta_ = false;
            ricostruisci_();
        },
        Qt::QueuedConnection);
}
