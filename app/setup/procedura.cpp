/*
 * Holds the welcome's step, choices and message, and emits cambiata() after each change so that
 * views can follow. collega() runs applicaScelte(), which leaves its outcome in messaggio_, and
 * advances only when there is none.
 */
#include "app/setup/procedura.hpp"

#include <utility>

#include "app/model/progetti.hpp"
#include "core/links/agente.hpp"

Procedura::Procedura(Progetti& progetti, QObject* genitore)
    : QObject(genitore), progetti_(progetti) {
    ricomincia();
}

// Stores the step as given; the bounds 0 and 4 are kept by indietro() and avanti().
void Procedura::impostaPasso(std::int64_t passo) {
    passo_ = passo;
    emit cambiata();
}

void Procedura::impostaScelte(std::map<std::string, bool> scelte) {
    scelte_ = std::move(scelte);
    emit cambiata();
}

bool Procedura::scelta(const std::string& agente) const {
    auto voce = scelte_.find(agente);
    return voce != scelte_.end() && voce->second;
}

void Procedura::impostaScelta(const std::string& agente, bool acceso) {
    scelte_[agente] = acceso;
    emit cambiata();
}

void Procedura::impostaMessaggio(std::optional<std::string> messaggio) {
    messaggio_ = std::move(messaggio);
    emit cambiata();
}

void Procedura::ricomincia() {
    // Writes the fields directly instead of through the setters, so listeners get one signal, with
    // the whole state already consistent.
    passo_ = benvenuto;
    messaggio_.reset();
    std::map<std::string, bool> scelte;
    for (const Agente& agente : Agente::mostrati()) scelte[agente.id] = agente.installato();
    scelte_ = std::move(scelte);
    emit cambiata();
}

void Procedura::applicaScelte() {
    // Cleared first, so that an error found at the end belongs to this run.
    progetti_.impostaErrore(std::nullopt);
    for (const Agente& agente : Agente::mostrati()) {
        if (!agente.installato()) continue;
        auto voce = scelte_.find(agente.id);
        if (voce == scelte_.end()) continue;  // no choice: nothing to link
        // Read afresh: the previous agent's change refreshed the model.
        const auto& collegamenti = progetti_.collegamenti();
        auto collegato = collegamenti.find(agente.id);
        const bool attivo = collegato != collegamenti.end() && collegato->second;
        // An agent with no link entry counts as off, so a choice of off changes nothing.
        if (voce->second != attivo) progetti_.imposta(agente, voce->second);
    }
    impostaMessaggio(progetti_.errore());
}

void Procedura::indietro() {
    if (passo_ > benvenuto) impostaPasso(passo_ - 1);
}

void Procedura::avanti() {
    if (passo_ < fatto) impostaPasso(passo_ + 1);
}

void Procedura::collega() {
    applicaScelte();
    if (!messaggio_) impostaPasso(progetti);
}
