#include "core/notebook/ricerca.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/prova.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using Parti = std::vector<std::string>;

TEST(RicercaNormalizza, FoldsEachCharacterAloneKeepingTheCount) {
    struct Caso {
        const char* testo;
        const char* piegato;
    };
    const Caso casi[] = {
        {"Città", "citta"},
        {"CITTÀ", "citta"},
        {"È già così", "e gia cosi"},
        {"Cafe\u0301", "cafe"},  // decomposed accent
        {"Straße", "straße"},    // ß folds to two characters: kept
        {"STRASSE", "strasse"},
        {"\uFB01le", "\uFB01le"},  // the fi ligature folds to two characters: kept
        {"Ñandú Øre", "nandu øre"},
        {"\u0130stanbul", "istanbul"},
        {"👍🏽 ok", "👍🏽 ok"},
        {"a\r\nB", "a\r\nb"},
        {"", ""},
    };
    for (const Caso& caso : casi) {
        std::string piegato = Ricerca::normalizza(caso.testo);
        EXPECT_EQ(piegato, caso.piegato) << caso.testo;
        EXPECT_EQ(Testo::caratteri(piegato), Testo::caratteri(caso.testo)) << caso.testo;
    }
}

TEST(RicercaParti, WordsAndPhrases) {
    struct Caso {
        const char* domanda;
        Parti parti;
    };
    const Caso casi[] = {
        {"«lavoro finito» Rami", {"lavoro finito", "rami"}},
        {"a \"b c", {"a", "b c"}},  // an unpaired last quote opens a phrase
        {"\u201CCittà  Alta\u201D x", {"citta  alta", "x"}},
        {"  uno\tdue\nTRE\u00A0quattro\u2003cinque ", {"uno", "due", "tre", "quattro", "cinque"}},
        {"x x \" \t \" x", {"x", "x", "x"}},
        {"prima\"frase\"dopo", {"prima", "frase", "dopo"}},
        {"   ", {}},
        {"\"\"\"\"", {}},
        {"« »", {}},
        {"", {}},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(Ricerca::parti(caso.domanda), caso.parti) << caso.domanda;
}

TEST(RicercaCorrisponde, EveryPartWithoutCaseOrAccents) {
    struct Caso {
        const char* riga;
        const char* domanda;
        bool trovata;
    };
    const Caso casi[] = {
        {"2026-02-01 · Deploy a CITTÀ", "Citta", true},
        {"2026-02-01 · Deploy a CITTÀ", "\"città\"", true},
        {"2026-02-01 · Deploy a CITTÀ", "deploy Milano", false},
        {"vedi rami e branch", "ram", true},  // no word boundaries
        {"lavoro quasi finito", "«lavoro finito»", false},
        {"Straße chiusa", "straße", true},
        {"STRAßE chiusa", "Straße", true},
        {"Straße chiusa", "strasse", false},  // ß is kept, so the query must hold it
        {"Strasse chiusa", "straße", false},
        {"bandiera \U0001F1EE\U0001F1F9", "\U0001F1EE", false},  // half a flag is no character
        {"caffè", "", false},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(Ricerca::corrisponde(caso.riga, Ricerca::parti(caso.domanda)), caso.trovata)
            << caso.riga << " / " << caso.domanda;
}

TEST(RicercaEvidenze, CharacterRangesByPartThenPosition) {
    using E = std::vector<Ricerca::Evidenza>;
    EXPECT_EQ(Ricerca::evidenze("Città e CITTÀ", {"citta"}), (E{{0, 5}, {8, 13}}));
    EXPECT_EQ(Ricerca::evidenze("👍🏽 Cafe\u0301 ok", {"ok", "cafe"}), (E{{7, 9}, {2, 6}}));
    EXPECT_EQ(Ricerca::evidenze("aaaa", {"aa"}), (E{{0, 2}, {2, 4}}));  // no overlaps within a part
    EXPECT_EQ(Ricerca::evidenze("abab", {"ab", "ba"}), (E{{0, 2}, {2, 4}, {1, 3}}));
    EXPECT_EQ(Ricerca::evidenze("niente", {"x", ""}), E{});
}

TEST(RicercaRisultato, IdAndDate) {
    Ricerca::Risultato a{"/p/BREVANO.md", "/p/BREVANO.md", "stato", "2026-02-01 · fatto", 3};
    EXPECT_EQ(a.id(), "/p/BREVANO.md|stato|3|2026-02-01 · fatto");
    EXPECT_EQ(a.data(), "2026-02-01");
    Ricerca::Risultato b = a;
    b.posizione = 4;
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(a, b);
    for (const char* riga : {"1 febbraio 2026 · x", " 2026-02-01", "2026-2-01", "x 2026-02-01"}) {
        b.riga = riga;
        EXPECT_EQ(b.data(), std::nullopt) << riga;
    }
}

TEST(RicercaRigheArchivio, EntriesOutsideCommentsWhateverTheHeading) {
    EXPECT_EQ(Ricerca::righeArchivio("# Archivio\n"
                                     "- prima\n"
                                     "<!-- commento\n"
                                     "- nascosta\n"
                                     "fine -->\n"
                                     "<!-- una riga --> - no\n"
                                     "## Qualsiasi\n"
                                     "\t- rientrata  \n"
                                     "-attaccata\n"),
              (Parti{"prima", "rientrata"}));
}

TEST(RicercaTitoloSezione, LocalisedTitles) {
    EXPECT_EQ(Ricerca::titoloSezione("archivio"), "Archivio");
    EXPECT_EQ(Ricerca::titoloSezione("dafare"), "Da fare");
    EXPECT_EQ(Ricerca::titoloSezione("altro"), "altro");
    Lingua::imposta(false);
    EXPECT_EQ(Ricerca::titoloSezione("archivio"), "Archive");
    Lingua::imposta(true);
}

class RicercaCerca : public testing::Test {
  protected:
    void SetUp() override {
        Prova::scrivi(uno,
                      "# Brevano — uno\n"
                      "## Da fare\n"
                      "- Rilascio a Città\n"
                      "## Stato\n"
                      "<!-- - rilascio nel commento -->\n"
                      "- niente\n"
                      "- 2026-02-01 · rilascio città fatto\n"
                      "## Appunti\n"
                      "- rilascio città fuori sezione\n");
        Prova::scrivi(cartella / "uno/BREVANO-archivio.md",
                      "# Archivio\n## Appunti\n- rilascio città fuori sezione\n- altro\n");
        Prova::scrivi(due, "## Decisioni\n- RILASCIO CITTÀ\n- rilascio città\n");
        Prova::scrivi(cartella / "tre/BREVANO-archivio.md", "- rilascio città senza quaderno\n");
        Prova::scrivi(quattro, "## Stato\n- rilascio città \xff\n");
        Prova::scrivi(cartella / "quattro/BREVANO-archivio.md", "- rilascio città\n");
    }

    Prova::Cartella cartella;
    const std::string uno = cartella / "uno/BREVANO.md";
    const std::string due = cartella / "due/BREVANO.md";
    const std::string tre = cartella / "tre/BREVANO.md";
    const std::string quattro = cartella / "quattro/BREVANO.md";
};

TEST_F(RicercaCerca, HitsInNotebookSectionAndFileOrder) {
    const std::string archivioUno = cartella / "uno/BREVANO-archivio.md";
    const std::vector<Ricerca::Risultato> attesi = {
        {uno, uno, "stato", "2026-02-01 · rilascio città fatto", 1},
        {uno, uno, "dafare", "Rilascio a Città", 0},
        {archivioUno, uno, "archivio", "rilascio città fuori sezione", 0},
        {due, due, "decisioni", "RILASCIO CITTÀ", 0},
        {due, due, "decisioni", "rilascio città", 1},
    };
    // The third notebook is missing and the fourth is not UTF-8: neither
    // they nor their archives are searched.
    EXPECT_EQ(Ricerca::cerca("rilascio CITTA", {uno, due, tre, quattro}), attesi);
}

TEST_F(RicercaCerca, NoPartsOrNoNotebooksGiveNoHits) {
    EXPECT_TRUE(Ricerca::cerca(" \" \" ", {uno, due}).empty());
    EXPECT_TRUE(Ricerca::cerca("rilascio", {}).empty());
    EXPECT_TRUE(Ricerca::cerca("inesistente", {uno, due}).empty());
}

}  // namespace
