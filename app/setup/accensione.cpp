/*
 * Turns opening at login on and off through the autostart entry and makes a readable message of a
 * write that throws; the state is asked of the entry each time, not kept here.
 */
#include "app/setup/accensione.hpp"

#include <exception>
#include <utility>

#include "app/platform/avvio.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/lingua.hpp"

Accensione::Accensione(Preferenze& preferenze, std::string programma)
    : preferenze_(preferenze), programma_(std::move(programma)) {}

bool Accensione::attiva() const {
    return Avvio::attivo();
}

bool Accensione::imposta(bool accesa) {
    try {
        Avvio::imposta(accesa, preferenze_, programma_);
        errore_.reset();
    } catch (const std::exception&) {
        const std::string cartella = Percorsi::cartellaDi(Avvio::voce());
        errore_ = L("Non ci sono riuscito: controlla di poter scrivere nella cartella " + cartella +
                        " e riprova.",
                    "It didn't work: check that you can write to the folder " + cartella +
                        " and try again.");
    }
    // Comes after errore_ is settled, so that a slot reading it finds the outcome of this change.
    emit cambiata();
    return !errore_;
}
