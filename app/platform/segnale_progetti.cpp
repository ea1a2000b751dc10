#include "app/platform/segnale_progetti.hpp"

#include <utility>

SegnaleProgetti::SegnaleProgetti(Progetti& progetti, QObject* genitore)
    : QObject(genitore), progetti_(progetti) {
    osservatore_ = progetti_.osserva([this](Progetti::Campi campi) {
        const bool giaProgrammato = inAttesa_ != 0;
        inAttesa_ |= campi;
        if (!giaProgrammato && inAttesa_ != 0) {
            QMetaObject::invokeMethod(this, &SegnaleProgetti::invia, Qt::QueuedConnection);
        }
    });
}

SegnaleProgetti::~SegnaleProgetti() { progetti_.smettiDiOsservare(osservatore_); }

void SegnaleProgetti::invia() {
    const Progetti::Campi campi = std::exchange(inAttesa_, 0);
    if (campi != 0) emit cambiato(campi);
}
