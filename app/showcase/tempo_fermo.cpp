/*
 * Queues work due within one second, the limit included, on Qt's event loop, drops later work at
 * once and skips an action whose owner has gone.
 */
#include "app/showcase/tempo_fermo.hpp"

#include <QCoreApplication>
#include <utility>

void PianificatoreFermo::dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
                              std::weak_ptr<const void> proprietario) {
    if (ritardo > subito) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [azione = std::move(azione), proprietario = std::move(proprietario)] {
            if (!proprietario.expired()) azione();
        },
        Qt::QueuedConnection);
}
