// Test support for the picture modes: the core's showcase settings put back
// after each test, the temporary folder pinned, and what a test asks of a
// folder of pictures.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/setup/accensione.hpp"
#include "app/setup/prova_setup.hpp"
#include "app/showcase/scena.hpp"
#include "app/windows/prova_finestre.hpp"
#include "core/base/prova.hpp"
#include "core/links/agente.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/quaderno.hpp"

namespace ProvaVetrina {

// A test in both languages that leaves the process as it found it: the
// core's data paths and showcase tables, and TMPDIR, which points into a
// folder of the test's own (the showcase's world is kept after a run).
class InLingua : public ProvaSetup::InLingua {
  protected:
    void SetUp() override {
        ProvaSetup::InLingua::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        if (tmp != nullptr) tmpPrima_ = tmp;
        setenv("TMPDIR", temporanea.percorso().c_str(), 1);
    }
    void TearDown() override {
        Quaderno::percorsoGenerale() = generale_;
        Letture::percorso() = letture_;
        AltriTool::fileInterruttori() = interruttori_;
        Copie::cartella() = copie_;
        Collegati::percorso() = collegati_;
        Agente::vetrinaCollegati().reset();
        if (tmpPrima_)
            setenv("TMPDIR", tmpPrima_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        ProvaSetup::InLingua::TearDown();
    }

    Prova::Cartella temporanea;  // $TMPDIR during the test
    Prova::Cartella cartella;    // the pictures

  private:
    std::string generale_ = Quaderno::percorsoGenerale();
    std::string letture_ = Letture::percorso();
    std::string interruttori_ = AltriTool::fileInterruttori();
    std::string copie_ = Copie::cartella();
    std::string collegati_ = Collegati::percorso();
    std::optional<std::string> tmpPrima_;
};

// A test of the pictures on a model of its own: the bench's fakes, an update
// owner that never fetches and open at login only read.
class ConScena : public InLingua {
  protected:
    ConScena() { ProvaFinestre::applicazione(); }

    Scena scena(Ambiente ambiente) { return Scena{ambiente, aggiornamenti, accensione}; }

    ProvaFinestre::Banco banco;
    ProvaSetup::PrelievoFinto prelievo;
    Aggiornamenti aggiornamenti{
        {"", std::chrono::seconds(86400), "0.9.19"}, banco.finti.dipendenze(), prelievo};
    Accensione accensione{banco.finti.preferenze, ""};
};

// Every entry under a folder: its mode, size, modification time and, for a
// file, its content.
inline std::map<std::string, std::string> fotografia(const std::string& cartella) {
    std::map<std::string, std::string> voci;
    for (const auto& voce : std::filesystem::recursive_directory_iterator(cartella)) {
        struct stat dati {};
        lstat(voce.path().c_str(), &dati);
        std::string descrizione = std::to_string(dati.st_mode) + " " + std::to_string(dati.st_size) + " " +
                                  std::to_string(dati.st_mtim.tv_sec) + "." +
                                  std::to_string(dati.st_mtim.tv_nsec);
        if (voce.is_regular_file()) descrizione += " " + Prova::leggi(voce.path().string());
        voci[voce.path().string()] = descrizione;
    }
    return voci;
}

// The names of the files in a folder.
inline std::set<std::string> nomi(const std::string& cartella) {
    std::set<std::string> trovati;
    for (const auto& voce : std::filesystem::directory_iterator(cartella))
        trovati.insert(voce.path().filename().string());
    return trovati;
}

// The size of a picture and whether it is drawn and looks as its
// appearance should.
struct Immagine {
    int larghezza = 0;
    int altezza = 0;
    int disegnati = 0;   // pixels of another colour than the top left one
    int luminosita = 0;  // of the top left pixel, the background
};

inline std::optional<Immagine> leggiImmagine(const std::string& file) {
    QImage immagine;
    if (!immagine.load(QString::fromStdString(file), "PNG")) return std::nullopt;
    Immagine letta{immagine.width(), immagine.height(), 0, immagine.pixelColor(0, 0).lightness()};
    const QRgb sfondo = immagine.pixel(0, 0);
    for (int y = 0; y < immagine.height(); ++y)
        for (int x = 0; x < immagine.width(); ++x)
            if (immagine.pixel(x, y) != sfondo) ++letta.disegnati;
    return letta;
}

// Checks every picture of a set: it decodes, has the width of `dimensioni`
// and a height between 100 and the maximum (exactly the given height when
// `fisse` holds the name), has something drawn, and its background is light
// in the light set and dark in the dark one. `dimensioni` maps a light
// picture's file name to its width and maximum height; `scuro` gives the
// name of its dark twin.
template <class NomeScuro>
void controllaImmagini(const std::string& cartella,
                       const std::map<std::string, std::pair<int, int>>& dimensioni,
                       const std::set<std::string>& fisse, NomeScuro scuro) {
    for (const auto& [nome, dimensione] : dimensioni) {
        for (bool buio : {false, true}) {
            const std::string file = cartella + "/" + (buio ? scuro(nome) : nome);
            std::optional<Immagine> immagine = leggiImmagine(file);
            ASSERT_TRUE(immagine) << file;
            EXPECT_EQ(immagine->larghezza, dimensione.first) << file;
            if (fisse.contains(nome)) {
                EXPECT_EQ(immagine->altezza, dimensione.second) << file;
            } else {
                EXPECT_GE(immagine->altezza, 100) << file;
                EXPECT_LE(immagine->altezza, dimensione.second) << file;
            }
            EXPECT_GT(immagine->disegnati, 100) << file;
            if (buio)
                EXPECT_LT(immagine->luminosita, 100) << file;
            else
                EXPECT_GT(immagine->luminosita, 180) << file;
        }
    }
}

}  // namespace ProvaVetrina
