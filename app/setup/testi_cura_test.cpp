/*
 * Compares the care sentences word for word with their expected Italian and English texts. Sample
 * records are built through the model's own types, then each table entry produces its sentence
 * once per language while the table is being filled, and a loop compares them at the end. The
 * language is a global setting that the tests change, so the fixture puts it back.
 */
#include "app/setup/testi_cura.hpp"

#include <gtest/gtest.h>

#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace {

class TestiCuraTest : public ::testing::Test {
  protected:
    // Both tests end with English on, so Italian is restored here, which also happens when a check
    // fails.
    ~TestiCuraTest() override { Lingua::imposta(true); }
};

// The date is the same for each line because the sentences tested here do not show it.
Progetti::RigaTolta tolta(const std::string& progetto, const std::string& riga) {
    return {progetto, riga, Prova::alle(2026, 12, 1)};
}

// The log as the model keeps it, records added in order.
Progetti::Tolte registro(const std::vector<Progetti::RigaTolta>& righe) {
    // Going through aggiungi leaves the count, the list of projects and the cut to the newest
    // lines to the model, so the tests see a log as it would really be.
    Progetti::Tolte tolte;
    for (const Progetti::RigaTolta& riga : righe) tolte.aggiungi(riga);
    return tolte;
}

TEST_F(TestiCuraTest, Sentences) {
    // The arguments are lines lost and lines before, 1250 of 1300; both are above a thousand to
    // show that no separator is added.
    const Progetti::AvvisoPerdita perse{Copie::Perdita::righePerse(1250, 1300), {}};
    const Progetti::AvvisoPerdita svuotato{Copie::Perdita::svuotato(7), {}};
    // The three numbers are decisions, status and to-do lines: sito adds up to 3 + 1 + 0 + 0 + 2 +
    // 0 = 6 and app to 1, which needs the singular.
    const std::vector<Progetti::Spostamento> spostate = {
        {"sito", 3, 1, 0, {}}, {"sito", 0, 2, 0, {}}, {"app", 0, 0, 1, {}}};
    const Progetti::Tolte una = registro({tolta("sito", "claude · modulo")});
    // Three lines from one project: the count is 3 but the project is named once.
    const Progetti::Tolte treStesso =
        registro({tolta("sito", "a"), tolta("sito", "b"), tolta("sito", "c")});
    // Here sito comes back after app, so the names must not repeat and must keep the order in
    // which they first appeared.
    const Progetti::Tolte treDueProgetti =
        registro({tolta("sito", "a"), tolta("app", "b"), tolta("sito", "c")});

    struct Caso {
        std::string italiano, inglese, ottenutoIt, ottenutoEn;
    };
    // Takes a function and not a finished text, because the sentence has to be produced anew under
    // each language. It leaves English on when it returns.
    auto caso = [](std::function<std::string()> testo, std::string italiano, std::string inglese) {
        Lingua::imposta(true);
        std::string it = testo();
        Lingua::imposta(false);
        std::string en = testo();
        return Caso{std::move(italiano), std::move(inglese), std::move(it), std::move(en)};
    };
    // The lambdas run while the table is being built, so capturing the records by reference is
    // enough. The two dates at the end cover a morning and an afternoon hour: 14:05 stays as it is
    // in Italian and becomes 2:05 PM in English.
    const Caso casi[] = {
        // Counts in the loss sentence are plain digits, however large.
        caso([&] { return TestiCura::perdita(perse, "sito"); },
             "Il quaderno di sito ha perso 1250 righe su 1300 tutte insieme.",
             "The sito notebook lost 1250 of its 1300 lines all at once."),
        caso([&] { return TestiCura::perdita(svuotato, "Tutte le chat"); },
             "Il quaderno di Tutte le chat si è svuotato.",
             "The Tutte le chat notebook was emptied."),
        // One project twice (3+1+0, 0+2+0), then another with a single line.
        caso([&] { return TestiCura::archiviate(spostate); },
             "Righe vecchie spostate nell'archivio: sito (6 righe), app (1 riga).",
             "Old lines moved to the archive: sito (6 lines), app (1 line)."),
        caso(
            [&] {
                // 1000 + 250 passes a thousand in a single record, and the total still has no
                // separator, unlike the directive counts below.
                return TestiCura::archiviate({{"sito", 1000, 250, 0, {}}});
            },
            "Righe vecchie spostate nell'archivio: sito (1250 righe).",
            "Old lines moved to the archive: sito (1250 lines)."),
        caso([&] { return TestiCura::tolte(una); },
             "Tolta da «Chi ci lavora adesso» una riga vecchia (sito).",
             "Removed an old line from «Working on it now» (sito)."),
        caso([&] { return TestiCura::tolte(treStesso); },
             "Tolte da «Chi ci lavora adesso» 3 righe vecchie (sito).",
             "Removed 3 old lines from «Working on it now» (sito)."),
        caso([&] { return TestiCura::tolte(treDueProgetti); },
             "Tolte da «Chi ci lavora adesso» 3 righe vecchie (sito, app).",
             "Removed 3 old lines from «Working on it now» (sito, app)."),
        // Character counts of directives are grouped by the language.
        caso([&] { return TestiCura::direttiveLungheBreve(6240, "sito"); },
             "Direttive di sito lunghe (6.240 caratteri): accorciale, così all'AI arriva anche il "
             "resto del quaderno.",
             "sito directives are long (6,240 characters): shorten them so your AI also gets the "
             "rest "
             "of the notebook."),
        caso(
            [&] { return TestiCura::direttiveLunghe(6240, "sito"); },
            "Le direttive di sito sono lunghe (6.240 caratteri). All'inizio della chat l'AI riceve "
            "al "
            "massimo 9.500 caratteri, e le direttive vengono prima di tutto il resto: accorciale o "
            "togli quelle che non valgono più.",
            "The sito directives are long (6,240 characters). At the start of a chat your AI gets "
            "at "
            "most 9,500 characters, and directives come before everything else: shorten them or "
            "remove the ones that no longer apply."),
        caso([] { return TestiCura::data(Prova::alle(2026, 12, 5, 10, 0)); }, "5 dic 2026, 10:00",
             "Dec 5, 2026 at 10:00 AM"),
        caso([] { return TestiCura::data(Prova::alle(2026, 3, 9, 14, 5)); }, "9 mar 2026, 14:05",
             "Mar 9, 2026 at 2:05 PM"),
    };
    // Both texts are already stored as strings, so the language left on by the last entry has no
    // effect on the comparison.
    for (const Caso& c : casi) {
        EXPECT_EQ(c.ottenutoIt, c.italiano);
        EXPECT_EQ(c.ottenutoEn, c.inglese);
    }
}

// Odd numbers go to sito and even ones to app. Of nine lines the log keeps 4 to 9, so the list
// starts with app and runs from the oldest kept to the newest.
TEST_F(TestiCuraTest, TheRemovedLinesDetailListsOnlyTheLastSix) {
    std::vector<Progetti::RigaTolta> nove;
    for (int i = 1; i <= 9; ++i)
        nove.push_back(tolta(i % 2 ? "sito" : "app", "riga " + std::to_string(i)));
    EXPECT_EQ(TestiCura::dettaglioTolte(registro(nove)),
              "Avevano più di 24 ore: la chat aveva finito senza toglierle.\n"
              "app: riga 4\nsito: riga 5\napp: riga 6\nsito: riga 7\napp: riga 8\nsito: riga 9");
    // With a single record the list is one line long. Only the opening sentence changes with the
    // language; the project and its line are shown as recorded.
    Lingua::imposta(false);
    EXPECT_EQ(TestiCura::dettaglioTolte(registro({tolta("sito", "claude · modulo")})),
              "They were more than 24 hours old: the chat had finished without removing them.\n"
              "sito: claude · modulo");
}

}  // namespace
