/*
 * Pins down what a test relies on when it uses the fakes: the order and timing of delayed work,
 * answers taken from a script until it runs out, and the desktop's call log. The fakes are driven
 * directly, without the model, and only the Trash case touches real files.
 */
#include "app/model/finti.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/prova.hpp"

namespace {

using namespace std::chrono_literals;

// Due times from the start: 100 ms (owner gone), 200 ms twice, 1200 ms added by the first 200 ms
// action, and 8000 ms. The first two steps reach 100 ms and then 5100 ms, so the 8000 ms work,
// though scheduled first, is still waiting.
TEST(Finti, IlPianificatoreEsegueIlLavoroQuandoLOrologioCiArriva) {
    OrologioFinto orologio;
    PianificatoreFinto pianificatore(orologio);
    const Date::Istante inizio = orologio.adesso();
    auto proprietario = std::make_shared<int>(0);
    auto scaduto = std::make_shared<int>(0);
    std::vector<std::string> fatti;
    std::vector<Date::Istante> quando;

    pianificatore.dopo(
        8000ms, [&] { fatti.push_back("otto"); }, proprietario);
    pianificatore.dopo(
        200ms,
        [&] {
            fatti.push_back("zero virgola due");
            quando.push_back(orologio.adesso());
            // Work scheduled meanwhile runs too when it falls within.
            pianificatore.dopo(
                1000ms, [&] { fatti.push_back("uno virgola due"); }, proprietario);
        },
        proprietario);
    pianificatore.dopo(
        200ms, [&] { fatti.push_back("stesso istante, dopo"); }, proprietario);
    pianificatore.dopo(
        100ms, [&] { fatti.push_back("mai"); }, scaduto);
    // The scheduler holds a weak_ptr, so dropping this sole shared_ptr expires the owner before
    // its work falls due.
    scaduto.reset();

    // The end of a step is inclusive: the 100 ms work is removed here, without running.
    pianificatore.avanza(0.1);
    EXPECT_TRUE(fatti.empty());
    pianificatore.avanza(5);
    EXPECT_EQ(fatti, (std::vector<std::string>{"zero virgola due", "stesso istante, dopo",
                                               "uno virgola due"}));
    EXPECT_EQ(quando, std::vector<Date::Istante>{inizio + 200ms});
    EXPECT_EQ(orologio.adesso(), inizio + 5100ms);
    EXPECT_EQ(pianificatore.inAttesa(), 1u);

    // The clock goes on to 15.1 s, past the 8 s work, which leaves the queue unrun because its
    // owner is gone.
    proprietario.reset();
    pianificatore.avanza(10);
    EXPECT_EQ(fatti.size(), 3u);
    EXPECT_EQ(pianificatore.inAttesa(), 0u);
}

TEST(Finti, IDialoghiRispondonoDalCopioneERicordanoLeDomande) {
    DialoghiFinti dialoghi;
    dialoghi.cartelle = {"/casa/progetto", std::nullopt};
    dialoghi.pulsanti = {1};
    EXPECT_EQ(dialoghi.scegliCartella({.titolo = "Aggiungi",
                                       .messaggio = "",
                                       .pulsante = "Scegli",
                                       .inizio = "/casa",
                                       .nuoveCartelle = true}),
              "/casa/progetto");
    // This null is the script's second entry; the next call finds the script empty and gives the
    // same answer.
    EXPECT_EQ(dialoghi.scegliCartella({}), std::nullopt);
    EXPECT_EQ(dialoghi.scegliCartella({}), std::nullopt);  // script used up: cancelled
    EXPECT_EQ(dialoghi.avvisa({.titolo = "Togliere?",
                               .testo = "",
                               .pulsanti = {"Sì", "No"},
                               .stile = Avviso::Stile::attenzione}),
              1);
    EXPECT_EQ(dialoghi.avvisa({}), -1);
    ASSERT_EQ(dialoghi.scelte.size(), 3u);
    EXPECT_EQ(dialoghi.scelte[0].pulsante, "Scegli");
    EXPECT_EQ(dialoghi.avvisi[0].pulsanti, (std::vector<std::string>{"Sì", "No"}));
}

TEST(Finti, IlDesktopRegistraOgniChiamataEIlCestinoToglieIlFile) {
    Prova::Cartella cartella;
    const std::string file = cartella / "regola.mdc";
    Prova::scrivi(file, "x");
    DesktopFinto desktop;
    desktop.schemi = {"pannoro"};

    desktop.apriIndirizzo("pannoro://cerca?q=x");
    EXPECT_TRUE(desktop.gestisceSchema("pannoro"));
    EXPECT_FALSE(desktop.gestisceSchema("https"));
    desktop.copia("testo");
    EXPECT_EQ(desktop.appunti, "testo");

    desktop.erroreCestino = "Il Cestino non risponde";
    // With an error set the file must stay, so the second attempt still has something to remove.
    EXPECT_EQ(desktop.cestina(file), "Il Cestino non risponde");
    EXPECT_TRUE(std::filesystem::exists(file));
    desktop.erroreCestino.reset();
    EXPECT_EQ(desktop.cestina(file), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_EQ(desktop.argomenti("cestina"), (std::vector<std::string>{file, file}));
    EXPECT_EQ(desktop.chiamate.front(),
              (DesktopFinto::Chiamata{"apriIndirizzo", "pannoro://cerca?q=x"}));
    // One address, two scheme queries, one copy and two Trash attempts: the refused one counts as
    // well.
    EXPECT_EQ(desktop.chiamate.size(), 6u);
}

}  // namespace
