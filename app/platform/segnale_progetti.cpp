/*
 * Merges the model's notices into inAttesa_ and queues one invia() when the first changed field
 * arrives.
 */
#include "app/platform/segnale_progetti.hpp"

#include <utility>

SegnaleProgetti::SegnaleProgetti(Progetti& progetti, QObject* genitore)
    : QObject(genitore), progetti_(progetti) {
    osservatore_ = progetti_.osserva([this](const Progetti::Cambio& cambio) {
        const bool giaProgrammato = inAttesa_.campi != 0;
        inAttesa_.unisci(cambio);
        if (!giaProgrammato && inAttesa_.campi != 0) {
            QMetaObject::invokeMethod(this, &SegnaleProgetti::invia, Qt::QueuedConnection);
        }
    });
}

SegnaleProgetti::~SegnaleProgetti() { progetti_.smettiDiOsservare(osservatore_); }

void SegnaleProgetti::invia() {
    // Emptied before the emit, so a change made by a slot starts a new record and queues another
    // invia().
    const Progetti::Cambio cambio = std::exchange(inAttesa_, {});
    if (cambio.campi != 0) emit cambiato(cambio);
}
