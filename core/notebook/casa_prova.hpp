// Test fixture: a fresh home folder and general notebook path for one test,
// restored after it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/prova.hpp"
#include "core/notebook/quaderno.hpp"

class CasaProva : public ::testing::Test {
protected:
    CasaProva() : primaCasa_(getenv("HOME")), primoGenerale_(Quaderno::percorsoGenerale()) {
        setenv("HOME", casa.percorso().c_str(), 1);
        Quaderno::percorsoGenerale() = casa / "dati/Generale/BREVANO.md";
    }
    ~CasaProva() override {
        setenv("HOME", primaCasa_.c_str(), 1);
        Quaderno::percorsoGenerale() = primoGenerale_;
    }

    // Writes a notebook in the folder (under the home folder) and returns its path.
    std::string quaderno(const std::string& cartella, std::string_view testo = "# Q\n") {
        std::string percorso = casa / (cartella + "/BREVANO.md");
        Prova::scrivi(percorso, testo);
        return percorso;
    }

    // Writes the general notebook and returns its path.
    std::string generale(std::string_view testo = "## Direttive\n- parla italiano\n") {
        Prova::scrivi(Quaderno::percorsoGenerale(), testo);
        return Quaderno::percorsoGenerale();
    }

    // Creates a folder under the home folder and returns its path.
    std::string cartella(const std::string& nome) {
        std::filesystem::create_directories(casa / nome);
        return casa / nome;
    }

    Prova::Cartella casa;

private:
    std::string primaCasa_;
    std::string primoGenerale_;
};
