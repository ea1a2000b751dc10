/*
 * Prepares the surroundings of the setup tests: the language, a home folder with the chosen
 * agents, and a model with its update owner. Building a Banco deletes everything in the home
 * folder, so installa and configura must come after it, and before avvia when the model has to
 * find their files at its start.
 */
#include "app/setup/prova_setup.hpp"

#include <filesystem>

#include "core/base/percorsi.hpp"
#include "core/links/agente.hpp"
#include "core/notebook/lingua.hpp"

namespace ProvaSetup {

void InLingua::SetUp() {
    Lingua::imposta(GetParam());
}

void InLingua::TearDown() {
    Lingua::imposta(true);
    Agente::vetrinaInstallati().reset();
}

std::string nomeLingua(const testing::TestParamInfo<bool>& info) {
    return info.param ? "it" : "en";
}

void collega(Progetti& progetti, const std::string& agente) {
    progetti.imposta(*Agente::agente(agente), true);
    EXPECT_TRUE(progetti.collegamenti().at(agente)) << progetti.errore().value_or("");
}

void installa(const std::string& agente) {
    const std::string casa = Percorsi::casa();
    if (agente == "gemini") {
        configura(agente, "{}\n");
        return;
    }
    // For example, "claude" gives the folder .claude, while antigravity lives inside .gemini.
    const std::string cartella = agente == "antigravity" ? ".gemini/config" : "." + agente;
    std::filesystem::create_directories(Percorsi::unisci(casa, cartella));
}

void configura(const std::string& agente, const std::string& testo) {
    std::optional<Agente> trovato = Agente::agente(agente);
    if (trovato) Prova::scrivi(trovato->file, testo);
}

Banco::Banco() {
    for (const auto& voce : std::filesystem::directory_iterator(Percorsi::casa()))
        std::filesystem::remove_all(voce.path());
}

Progetti& Banco::avvia(bool conFeed) {
    Progetti& progetti = finestre.avvia();
    Aggiornamenti::Impostazioni impostazioni{conFeed ? feed : "", std::chrono::seconds(86400),
                                             "0.9.19"};
    // The callback keeps this bench's address, so the bench must stay where it is while the update
    // owner lives.
    aggiornamenti = std::make_unique<Aggiornamenti>(
        impostazioni, finestre.finti.dipendenze(), prelievo,
        [this](const std::string& riga) { registro.push_back(riga); });
    return progetti;
}

}  // namespace ProvaSetup
