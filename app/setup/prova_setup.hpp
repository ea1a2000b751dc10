// Test support for the welcome and settings windows: a clean home folder
// with the agents a test installs, a model on the fakes and the update
// owner on a network that never answers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/aggiornamenti.hpp"
#include "app/windows/prova_finestre.hpp"

namespace ProvaSetup {

// The address of the test feed; its host is the domain the texts name.
inline constexpr const char* feed = "https://aggiornamenti.esempio.it/brevano.json";

// A test run in both languages, Italian when the parameter is true; it
// leaves the language Italian and the showcase's installed agents unset.
class InLingua : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override;
    void TearDown() override;
    bool it() const { return GetParam(); }
};

// The name of a language's run: "it" or "en".
std::string nomeLingua(const testing::TestParamInfo<bool>& info);

// Links an agent through the model; a failure fails the test.
void collega(Progetti& progetti, const std::string& agente);

// Makes an agent look installed: its folder in the home folder (Gemini
// CLI: its settings file).
void installa(const std::string& agente);

// Writes an agent's hook configuration file.
void configura(const std::string& agente, const std::string& testo);

// A network that takes requests and never answers.
class PrelievoFinto : public Prelievo {
  public:
    void preleva(const std::string& indirizzo, std::function<void(Esito)>) override {
        richieste.push_back(indirizzo);
    }
    std::vector<std::string> richieste;
};

// Empties the home folder first (no agent, no data, no settings).
class Banco {
  public:
    Banco();

    // Builds the model and the update owner, with or without a feed.
    Progetti& avvia(bool conFeed = true);
    Ambiente ambiente() { return finestre.ambiente(); }
    Progetti& progetti() { return finestre.progetti(); }
    Finti& finti() { return finestre.finti; }

    ProvaFinestre::Banco finestre;
    PrelievoFinto prelievo;
    std::vector<std::string> registro;  // the system log's lines
    std::unique_ptr<Aggiornamenti> aggiornamenti;
};

}  // namespace ProvaSetup
