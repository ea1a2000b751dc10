// The model tests' fixture: a fresh home folder for each test with every path
// of the core pointed into it (restored after the test, with the language),
// files dated on the fake clock, folders that refuse writes, and the model
// built on the fakes.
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

#include "app/model/cartella_bloccata.hpp"
#include "app/model/finti.hpp"
#include "app/model/progetti.hpp"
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

class CasaModello : public ::testing::Test {
protected:
    CasaModello() {
        const std::string dati = casa / ".local/share";
        for (const auto& [nome, valore] :
             {std::pair{"HOME", casa.percorso()}, {"XDG_DATA_HOME", dati},
              {"XDG_CONFIG_HOME", casa / ".config"},
              {"TESSARO_COLLEGAMENTI", casa / "tessaro"},
              {"TESSARO_APPLICAZIONI", casa / "applicazioni"}}) {
            const char* prima = getenv(nome);
            ambiente_.push_back({nome, prima ? std::optional<std::string>(prima) : std::nullopt});
            setenv(nome, valore.c_str(), 1);
        }
        const std::string brevano = dati + "/Brevano";
        for (auto& [statico, valore] :
             std::vector<std::pair<std::string*, std::string>>{
                 {&Quaderno::percorsoGenerale(), brevano + "/Generale/BREVANO.md"},
                 {&Letture::percorso(), brevano + "/letture.json"},
                 {&Copie::cartella(), brevano + "/copie-quaderni"},
                 {&Cambi::cartella(), brevano + "/sessioni"},
                 {&Collegati::percorso(), brevano + "/collegati.json"},
                 {&Collegati::casa(), casa.percorso()},
                 {&AltriTool::fileInterruttori(), brevano + "/altri-tool.json"},
                 {&Collegamenti::cartellaCopie(), brevano + "/copie-configurazioni"},
                 {&Collegamenti::codexConfig(), casa / ".codex/config.toml"},
                 {&Collegamenti::fileHashCodex(), brevano + "/hash-codex.json"}}) {
            statici_.push_back({statico, *statico});
            *statico = valore;
        }
    }

    ~CasaModello() override {
        progetti.reset();
        Lingua::imposta(true);
        for (auto& [statico, valore] : statici_) *statico = valore;
        for (auto& [nome, valore] : ambiente_) {
            if (valore)
                setenv(nome, valore->c_str(), 1);
            else
                unsetenv(nome);
        }
    }

    // Writes a whole file, creating its folders, and gives it the
    // modification time `quando` (default: the fake clock's now).
    void scrivi(const std::string& percorso, std::string_view testo,
                std::optional<Date::Istante> quando = std::nullopt) {
        Prova::scrivi(percorso, testo);
        datata(percorso, quando.value_or(finti.orologio.adesso()));
    }

    // Gives the file the modification time `quando`.
    static void datata(const std::string& percorso, Date::Istante quando) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch());
        struct timespec tempi[2];
        for (struct timespec& tempo : tempi) {
            tempo.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
            tempo.tv_nsec = static_cast<long>(ns.count() % 1000000000);
        }
        ASSERT_EQ(utimensat(AT_FDCWD, percorso.c_str(), tempi, 0), 0) << percorso;
    }

    // A project folder under the home folder with a notebook holding `testo`;
    // returns the folder.
    std::string progetto(const std::string& nome,
                         std::string_view testo = "# Progetto\n\n## Stato\n- 2026-11-30 · pronto\n",
                         std::optional<Date::Istante> quando = std::nullopt) {
        std::string cartella = casa / nome;
        scrivi(cartella + "/BREVANO.md", testo, quando);
        return cartella;
    }

    // Installs a companion tool: its desktop entry in the applications
    // folder. Returns the entry.
    std::string installaTool(const std::string& id) {
        const std::string voce =
            casa /
            ("applicazioni/" + std::string(AltriTool::prefissoIdentificatore) + id + ".desktop");
        Prova::scrivi(voce,
                      "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + id + "\n");
        return voce;
    }

    // Builds the model on `dipendenze`, replacing an earlier one.
    Progetti& modello(std::optional<Progetti::Vetrina> vetrina = std::nullopt) {
        progetti.reset();
        progetti = std::make_unique<Progetti>(dipendenze, std::move(vetrina));
        return *progetti;
    }

    // Builds the model and lets the care of its start run, as the
    // application's event loop does right after.
    Progetti& avviato(std::optional<Progetti::Vetrina> vetrina = std::nullopt) {
        modello(std::move(vetrina));
        finti.pianificatore.avanza(0);
        return *progetti;
    }

    // The current model's project in that folder.
    Progetto di(const std::string& cartella) const { return progetti->progetto(cartella).value(); }

    Prova::Cartella casa;
    Finti finti;
    // The fakes by default; a test may put its own in.
    Dipendenze dipendenze = finti.dipendenze();
    std::unique_ptr<Progetti> progetti;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> ambiente_;
    std::vector<std::pair<std::string*, std::string>> statici_;
};
