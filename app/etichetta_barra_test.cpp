/*
 * Checks the tray label's wording in both languages, then its reactions to an update, a first
 * linked agent and a palette change. The fixture builds a label over a test model and a fake
 * network, so each test decides when a version is found. Signal counts show when the label
 * redraws, and one sampled pixel shows the dot's colour.
 */
#include "app/etichetta_barra.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <cstdlib>

#include "app/platform/prova_piattaforma.hpp"
#include "app/setup/prova_setup.hpp"
#include "app/windows/stile.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using ProvaFinestre::gira;

TEST(EtichettaBarra, ITestiDeiQuattroStati) {
    struct Caso {
        bool attiva, aggiornamento;
        const char* it;
        const char* en;
    };
    const Caso casi[] = {
        {true, false, "Brevano: attivo", "Brevano: active"},
        {false, false, "Brevano: nessuna AI collegata", "Brevano: no AI connected"},
        {true, true, "Brevano: attivo · versione nuova disponibile",
         "Brevano: active · new version available"},
        {false, true, "Brevano: nessuna AI collegata · versione nuova disponibile",
         "Brevano: no AI connected · new version available"},
    };
    for (const Caso& caso : casi) {
        Lingua::imposta(true);
        EXPECT_EQ(EtichettaBarra::testo(caso.attiva, caso.aggiornamento), caso.it);
        Lingua::imposta(false);
        EXPECT_EQ(EtichettaBarra::testo(caso.attiva, caso.aggiornamento), caso.en);
    }
    // The language is global state, and the fixture tests below compare Italian text.
    Lingua::imposta(true);
}

// The model and an update owner whose network answers when told.
class Etichetta : public testing::Test {
  protected:
    void SetUp() override {
        banco.avvia();
        aggiornamenti = std::make_unique<Aggiornamenti>(
            Aggiornamenti::Impostazioni{ProvaSetup::feed, std::chrono::seconds(86400), "0.9.19"},
            banco.finti().dipendenze(), rete, [](const std::string&) {});
        etichetta = std::make_unique<EtichettaBarra>(banco.ambiente().segnale, *aggiornamenti);
    }
    void TearDown() override { unsetenv("TESSARO_PROVA_AGGIORNAMENTO"); }

    // A background check that finds version 1.0.
    void trovaAggiornamento() {
        // The variable stays set until TearDown, so it can't leak into the next test. The order
        // matters: start, advance the scheduler, then answer the request. Version 1.0 is offered
        // against the 0.9.19 given in SetUp. A failed ASSERT here leaves only this helper, not the
        // calling test.
        setenv("TESSARO_PROVA_AGGIORNAMENTO", "1", 1);
        aggiornamenti->avvia(false);
        banco.finti().pianificatore.avanza(1);
        rete.rispondi(R"({"versione": "1.0", "pagina": "https://aggiornamenti.esempio.it/"})");
        ASSERT_TRUE(aggiornamenti->versioneDisponibile());
    }

    // The colour at the middle of where the dot goes, in the 32-pixel image.
    QColor alPuntino() const {
        // Counted from the top left, (27, 5) lies near the upper right corner of the 32-pixel
        // square.
        return etichetta->icona().pixmap(32).toImage().pixelColor(27, 5);
    }

    // Members are destroyed in reverse order: the label goes first, while the update owner its
    // destructor calls still exists.
    ProvaSetup::Banco banco;
    ProvaPiattaforma::PrelievoFinto rete;
    std::unique_ptr<Aggiornamenti> aggiornamenti;
    std::unique_ptr<EtichettaBarra> etichetta;
};

TEST_F(Etichetta, SenzaAIEConUnAggiornamentoIconaSpentaColPuntino) {
    EXPECT_FALSE(etichetta->attiva());
    EXPECT_EQ(etichetta->suggerimento().toStdString(), "Brevano: nessuna AI collegata");
    QSignalSpy cambiata(etichetta.get(), &EtichettaBarra::cambiata);
    trovaAggiornamento();
    EXPECT_EQ(cambiata.count(), 1);
    EXPECT_EQ(etichetta->suggerimento().toStdString(),
              "Brevano: nessuna AI collegata · versione nuova disponibile");
    EXPECT_EQ(alPuntino(), Stile::tinta(Stile::Colore::accento, QApplication::palette()));
}

TEST_F(Etichetta, CollegareLaPrimaAIAccendeLIcona) {
    QSignalSpy cambiata(etichetta.get(), &EtichettaBarra::cambiata);
    ProvaSetup::installa("claude");
    ProvaSetup::collega(banco.progetti(), "claude");
    gira();
    EXPECT_TRUE(etichetta->attiva());
    EXPECT_EQ(cambiata.count(), 1);
    EXPECT_EQ(etichetta->suggerimento().toStdString(), "Brevano: attivo");

    // A refresh that finds nothing new redraws nothing.
    banco.progetti().aggiorna();
    gira();
    // Still 1: attiva_ was already true, so aggiorna(false) returned before emitting.
    EXPECT_EQ(cambiata.count(), 1);
}

TEST_F(Etichetta, SegueLAspetto) {
    trovaAggiornamento();
    // Created after the update was found, so that the update's own signal isn't counted.
    QSignalSpy cambiata(etichetta.get(), &EtichettaBarra::cambiata);
    ProvaFinestre::impostaAspetto(true);
    // A lower bound, since each palette event the application receives forces another signal.
    EXPECT_GE(cambiata.count(), 1);
    EXPECT_EQ(alPuntino(), Stile::tinta(Stile::Colore::accento, Stile::palette(true)));
    ProvaFinestre::impostaAspetto(false);
}

}  // namespace
