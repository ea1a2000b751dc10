// Test fixture for the model: a fresh home folder for each test, with the
// core's data paths pointed inside it, the fakes, and models made on demand.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/finti.hpp"
#include "app/model/progetti.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegamenti.hpp"
#include "core/links/collegati.hpp"
#include "core/links/configurazione.hpp"
#include "core/notebook/cambi.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

// Points the process-wide environment and the core's static path strings into a temporary folder
// while one test runs, recording each old value so that the destructor can put it back. Tests
// write notebooks and preferences first, then ask for a model, which is built over the fakes'
// dependencies. File times come from the fake clock, so the age of a notebook is under the test's
// control.
class CasaModello : public ::testing::Test {
protected:
    CasaModello() {
        ambiente("HOME", casa.percorso());
        ambiente("XDG_DATA_HOME", casa / ".local/share");
        ambiente("XDG_CONFIG_HOME", casa / ".config");
        // Asked for only after the environment has changed, since the paths below are built on
        // this folder.
        const std::string dati = Percorsi::cartellaDati();
        punta(Quaderno::percorsoGenerale(), dati + "/Generale/BREVANO.md");
        punta(Letture::percorso(), dati + "/letture.json");
        punta(Copie::cartella(), dati + "/copie-quaderni");
        punta(Cambi::cartella(), dati + "/sessioni");
        punta(Collegati::percorso(), dati + "/collegati.json");
        punta(Collegati::casa(), casa.percorso());
        punta(AltriTool::fileInterruttori(), dati + "/altri-tool.json");
        punta(Collegamenti::cartellaCopie(), dati + "/copie-configurazioni");
        punta(Collegamenti::codexConfig(), casa / ".codex/config.toml");
        punta(Collegamenti::fileHashCodex(), dati + "/hash-codex.json");
    }

    ~CasaModello() override {
        // The model goes while the paths still point into the temporary home, so nothing it does
        // on the way out meets the restored ones.
        modello_.reset();
        Lingua::imposta(true);
        // Newest first: a string redirected twice would end with its oldest value.
        for (auto it = statici_.rbegin(); it != statici_.rend(); ++it) *it->first = it->second;
        for (const auto& [nome, valore] : ambiente_) {
            // No value means the variable was not set before, which differs from set but empty.
            if (valore)
                setenv(nome.c_str(), valore->c_str(), 1);
            else
                unsetenv(nome.c_str());
        }
    }

    // A new model (the previous one is gone first), in the showcase when
    // `vetrina` is given.
    Progetti& modello(std::optional<Progetti::Vetrina> vetrina = std::nullopt) {
        // Assigning alone would build the new model while the old one still lived. References
        // returned earlier dangle from here.
        modello_.reset();
        modello_ = std::make_unique<Progetti>(dipendenze, std::move(vetrina));
        return *modello_;
    }

    // Writes a notebook in the folder `nome` of the home folder and returns
    // the folder.
    std::string progetto(const std::string& nome, std::string_view testo = {}) {
        const std::string cartella = casa / nome;
        // An empty text gives the notebook template, so a truly empty notebook has to be written
        // with scrivi.
        scrivi(cartella + "/BREVANO.md",
               testo.empty() ? Quaderno::modello(Percorsi::nome(cartella)) : std::string(testo));
        return cartella;
    }

    // Writes a whole file, creating its folders, modified at `modificato`
    // (the fake clock's time unless given).
    void scrivi(const std::string& percorso, std::string_view testo,
                std::optional<Date::Istante> modificato = std::nullopt) {
        Prova::scrivi(percorso, testo);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            modificato.value_or(finti.orologio.adesso()).time_since_epoch())
                            .count();
        // Whole seconds and the remainder: 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
        const timespec tempo{static_cast<time_t>(ns / 1'000'000'000),
                             static_cast<long>(ns % 1'000'000'000)};
        const timespec tempi[2] = {tempo, tempo};
        utimensat(AT_FDCWD, percorso.c_str(), tempi, 0);
    }

    Prova::Cartella casa;
    Finti finti;
    // Built from the fakes, so it must stay declared after them.
    Dipendenze dipendenze = finti.dipendenze();

private:
    void ambiente(const std::string& nome, const std::string& valore) {
        // Copied into a string before setenv, which may invalidate the pointer.
        const char* prima = getenv(nome.c_str());
        ambiente_.emplace_back(nome, prima ? std::optional<std::string>(prima) : std::nullopt);
        setenv(nome.c_str(), valore.c_str(), 1);
    }

    void punta(std::string& statico, std::string valore) {
        // Keeps the string's address, so only strings that outlive the fixture can be passed.
        statici_.emplace_back(&statico, statico);
        statico = std::move(valore);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> ambiente_;
    std::vector<std::pair<std::string*, std::string>> statici_;
    std::unique_ptr<Progetti> modello_;
};
