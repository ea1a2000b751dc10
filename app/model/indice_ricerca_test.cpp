#include "app/model/indice_ricerca.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/model/senza_descrittori.hpp"
#include "core/base/file.hpp"
#include "core/base/prova.hpp"

namespace {

// Follows `quaderni`, then searches them.
std::vector<Ricerca::Risultato> seguiECerca(IndiceRicerca& indice, std::string_view domanda,
                                            const std::vector<std::string>& quaderni,
                                            std::size_t massimo) {
    indice.segui(quaderni);
    return indice.cerca(domanda, massimo);
}

class IndiceRicercaTest : public ::testing::Test {
  protected:
    // Writes a notebook (and its archive when given) in a sub-folder.
    std::string quaderno(const std::string& nome, const std::string& testo,
                         const std::string& archivio = "") {
        const std::string percorso = cartella / (nome + "/BREVANO.md");
        Prova::scrivi(percorso, testo);
        if (!archivio.empty()) Prova::scrivi(cartella / (nome + "/BREVANO-archivio.md"), archivio);
        return percorso;
    }

    Prova::Cartella cartella;
    IndiceRicerca indice;
};

TEST_F(IndiceRicercaTest, FindsWhatTheCoreFindsInTheSameOrder) {
    const std::vector<std::string> quaderni = {
        quaderno("a",
                 "## Da fare\n- rifare la Città Alta\n- 👍🏽 fatto\n## Stato\n- città ok\n"
                 "<!-- - città nel commento -->\n## Decisioni\n- 2026-01-02 · Straße chiusa\n",
                 "# Archivio\n## 2026-01\n- vecchia città\n- strasse\n"),
        quaderno("b", "## Stato\n- Cafe\u0301 e città\n- «lavoro finito» in città\n"),
        cartella / "manca/BREVANO.md",
        quaderno("c", "## Chi ci lavora adesso\n- claude · città · x.cpp\n",
                 "- città archiviata\n"),
    };
    const char* domande[] = {
        "citta",    "CITTÀ alta",  "\"lavoro finito\"", "straße",         "strasse", "👍",
        "👍🏽", "cafe",        "città archiviata",  "nessuna parola", "",        "commento",
        "a",        "2026-01-02 ·"};
    for (const char* domanda : domande)
        EXPECT_EQ(seguiECerca(indice, domanda, quaderni, 1000), Ricerca::cerca(domanda, quaderni))
            << domanda;
}

// A keystroke compares the query only with the notebooks that may hold every
// part of it, however many there are; what it finds stays what the core finds.
TEST_F(IndiceRicercaTest, ComparesOnlyTheNotebooksThatMayHoldAHit) {
    std::vector<std::string> quaderni = {
        quaderno("a", "## Stato\n- anemone rifatto\n"),
        quaderno("b", "## Stato\n- begonia rifatto\n", "- gardenia archiviata\n"),
    };
    for (int i = 0; i < 100; ++i)
        quaderni.push_back(quaderno("altro" + std::to_string(i),
                                    "## Stato\n- riga di riempimento " + std::to_string(i) + "\n"));
    const struct {
        const char* domanda;
        std::size_t confrontati;
    } casi[] = {
        {"zanzibar", 0}, {"anemone begonia", 0},  // each in a notebook, never both in one
        {"anemone", 1},  {"gardenia", 1},        {"rifatto", 2}, {"riempimento", 100},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(seguiECerca(indice, caso.domanda, quaderni, 1000),
                  Ricerca::cerca(caso.domanda, quaderni))
            << caso.domanda;
        EXPECT_EQ(indice.confrontati(), caso.confrontati) << caso.domanda;
    }
    // A notebook changed since is compared by what it holds now.
    File::scrivi(quaderni[5], "## Stato\n- zanzibar\n");
    EXPECT_EQ(seguiECerca(indice, "zanzibar", quaderni, 1000).size(), 1u);
    EXPECT_EQ(indice.confrontati(), 1u);
    EXPECT_EQ(seguiECerca(indice, "riempimento 3", quaderni, 1000),
              Ricerca::cerca("riempimento 3", quaderni));
}

TEST_F(IndiceRicercaTest, StopsAtTheMostHitsInSearchOrder) {
    std::string testo = "## Stato\n";
    for (int i = 0; i < 150; ++i) testo += "- riga " + std::to_string(i) + "\n";
    const std::vector<std::string> quaderni = {quaderno("a", testo, testo), quaderno("b", testo)};
    std::vector<Ricerca::Risultato> tutti = Ricerca::cerca("riga", quaderni);
    ASSERT_EQ(tutti.size(), 450u);
    std::vector<Ricerca::Risultato> primi = seguiECerca(indice, "riga", quaderni, 200);
    EXPECT_EQ(primi, std::vector<Ricerca::Risultato>(tutti.begin(), tutti.begin() + 200));
}

TEST_F(IndiceRicercaTest, SeesEveryChangeOfAFile) {
    const std::string percorso = quaderno("a", "## Stato\n- prima\n", "- archiviata prima\n");
    const std::vector<std::string> quaderni = {percorso};
    ASSERT_EQ(seguiECerca(indice, "prima", quaderni, 200).size(), 2u);

    // Same length, replaced whole (as every writer does).
    File::scrivi(percorso, "## Stato\n- dopo!\n");
    EXPECT_EQ(seguiECerca(indice, "prima", quaderni, 200).size(), 1u);
    EXPECT_EQ(seguiECerca(indice, "dopo", quaderni, 200).size(), 1u);

    // Written in place.
    Prova::scrivi(cartella / "a/BREVANO-archivio.md", "- archiviata dopo\n");
    EXPECT_EQ(seguiECerca(indice, "dopo", quaderni, 200).size(), 2u);
    EXPECT_TRUE(seguiECerca(indice, "prima", quaderni, 200).empty());

    // An unreadable notebook is skipped with its archive; readable again, it
    // is found again.
    ASSERT_EQ(chmod(percorso.c_str(), 0), 0);
    if (access(percorso.c_str(), R_OK) != 0) {  // root reads anything
        EXPECT_TRUE(seguiECerca(indice, "dopo", quaderni, 200).empty());
    }
    ASSERT_EQ(chmod(percorso.c_str(), 0644), 0);
    EXPECT_EQ(seguiECerca(indice, "dopo", quaderni, 200).size(), 2u);

    // Removed.
    ASSERT_EQ(unlink(percorso.c_str()), 0);
    EXPECT_TRUE(seguiECerca(indice, "dopo", quaderni, 200).empty());
}

TEST_F(IndiceRicercaTest, AReadThatFailedOnceIsTriedAgain) {
    const std::vector<std::string> quaderni = {
        quaderno("a", "## Stato\n- trovata\n", "- trovata in archivio\n")};
    {
        SenzaDescrittori nessuno;
        EXPECT_TRUE(seguiECerca(indice, "trovata", quaderni, 200).empty());
    }
    // The same files, readable now.
    EXPECT_EQ(seguiECerca(indice, "trovata", quaderni, 200), Ricerca::cerca("trovata", quaderni));
    EXPECT_EQ(seguiECerca(indice, "trovata", quaderni, 200).size(), 2u);
}

// The heap's bytes in use.
std::size_t inUso() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a search keeps is no more than the text it searched, and letting go
// of it gives it back.
TEST_F(IndiceRicercaTest, KeepsNoMoreThanTheTextItSearched) {
    std::string testo = "# P\n\n## Stato\n";
    for (int i = 0; testo.size() < 50000; ++i)
        testo += "- 2026-02-0" + std::to_string(i % 9 + 1) + " · il rilascio per Città Alta, " +
                 std::to_string(i) + "\n";
    std::vector<std::string> quaderni;
    for (int i = 0; i < 20; ++i) quaderni.push_back(quaderno(std::to_string(i), testo, testo));
    const std::size_t cercato = quaderni.size() * 2 * testo.size();
    // What the first search of the process sets up once (the folding's
    // tables) is not the index's.
    Ricerca::cerca("città", {quaderno("altro", "## Stato\n- città é\n")});

    const std::size_t prima = inUso();
    ASSERT_EQ(seguiECerca(indice, "città 4242", quaderni, 200).size(), 0u);
    EXPECT_LE(inUso() - prima, cercato);
    EXPECT_EQ(seguiECerca(indice, "città 2026-02-01", quaderni, 200).size(), 200u);
    EXPECT_LE(inUso() - prima, cercato);

    indice.svuota();
    EXPECT_LE(inUso() - prima, cercato / 100);
    // A search after that reads every notebook again.
    EXPECT_EQ(seguiECerca(indice, "città 2026-02-01", quaderni, 200).size(), 200u);
}

}  // namespace
