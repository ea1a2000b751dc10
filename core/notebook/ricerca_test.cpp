/*
 * Checks searching from its smallest step to the whole: folding a text, splitting a query into
 * parts, matching one entry, placing the highlights, and then whole notebooks with their archives.
 * Most tests run a table of cases through one function and print the failing case. The later ones
 * use the plain functions as the reference: what corrisponde() finds entry by entry is what
 * cercaIn() must return and what the candidates of a Setaccio must include. The fixture at the end
 * writes real files for cerca(), while the other tests work on strings in memory. The display
 * language is state shared by the whole process, so the test that switches it also puts it back.
 */
#include "core/notebook/ricerca.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/prova.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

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
        // Highlights are found in the folded text but count characters of the original, so a fold
        // that gained or lost one would shift every range after it.
        EXPECT_EQ(Testo::caratteri(piegato), Testo::caratteri(caso.testo)) << caso.testo;
    }
}

TEST(RicercaParti, WordsAndPhrases) {
    struct Caso {
        const char* domanda;
        Parti parti;
    };
    // Parts keep their order and their duplicates: the query with three x and a blank phrase gives
    // x three times, the phrase being dropped because only white space is in it. Spaces inside a
    // phrase stay as typed, so "Città  Alta" keeps both of its spaces, while between words the
    // no-break and em spaces separate just as a tab or a line feed does. A quote also ends the
    // word it touches, as in prima"frase"dopo.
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
    // Entry and query are folded alike, so "Straße" and "STRAßE" meet, but ß never meets "ss". A
    // phrase must occur in one piece: "lavoro quasi finito" holds both words and still fails
    // «lavoro finito». The empty query has no parts and matches nothing rather than everything.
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
    // Parts are handed over already folded, as parti() would give them. "Città" fills characters 0
    // to 4, then come a space, "e" and a space, so "CITTÀ" starts at 8 and ends before 13.
    EXPECT_EQ(Ricerca::evidenze("Città e CITTÀ", {"citta"}), (E{{0, 5}, {8, 13}}));
    // The toned thumb is one character and so is the decomposed é: the thumb is 0, the space 1,
    // "Café" 2 to 5, another space 6 and "ok" 7 to 8. The range of "ok" comes first because the
    // order follows the parts, not the text.
    EXPECT_EQ(Ricerca::evidenze("👍🏽 Cafe\u0301 ok", {"ok", "cafe"}), (E{{7, 9}, {2, 6}}));
    EXPECT_EQ(Ricerca::evidenze("aaaa", {"aa"}), (E{{0, 2}, {2, 4}}));  // no overlaps within a part
    // Ranges of different parts may overlap: "ba" at 1 to 3 crosses both hits of "ab". Whoever
    // draws the highlights can't assume sorted or disjoint ranges.
    EXPECT_EQ(Ricerca::evidenze("abab", {"ab", "ba"}), (E{{0, 2}, {2, 4}, {1, 3}}));
    // An empty part gives no range, where a plain substring search would find it at every
    // position.
    EXPECT_EQ(Ricerca::evidenze("niente", {"x", ""}), E{});
}

TEST(RicercaEvidenze, ClustersOfEveryScript) {
    using E = std::vector<Ricerca::Evidenza>;
    struct Caso {
        const char* riga;
        const char* domanda;
        bool trovata;
        E evidenze;
    };
    // A hit must start and end on character boundaries. The two flags in a row contain the
    // reversed pair of code points across their border, yet that is no hit; the man inside the
    // family doesn't count, only the one standing alone at 13; and the first consonant of a full
    // Hangul syllable isn't found in it. A carriage return with its line feed is one character, so
    // in "a\r\nb\r\nA\rB" the "A" is character 4. The Devanagari cluster counts as two characters,
    // and its first one matches the bare letter because the sign after it is folded away.
    const Caso casi[] = {
        {"Cafe\u0301 e cafe\u0301 e CAFÉ", "cafe", true, {{0, 4}, {7, 11}, {14, 18}}},
        {"e\u0301e\u0301e\u0301", "e", true, {{0, 1}, {1, 2}, {2, 3}}},
        {"bandiera \U0001F1EE\U0001F1F9\U0001F1EE\U0001F1F9 x",
         "\U0001F1EE\U0001F1F9",
         true,
         {{9, 10}, {10, 11}}},
        {"\U0001F1EE\U0001F1F9\U0001F1EE\U0001F1F9", "\U0001F1F9\U0001F1EE", false, {}},
        {"famiglia \U0001F468\u200D\U0001F469\u200D\U0001F467 e \U0001F468",
         "\U0001F468",
         true,
         {{13, 14}}},
        {"\U0001F44D\U0001F3FD\U0001F44D \U0001F44D\U0001F3FD", "\U0001F44D", true, {{1, 2}}},
        {"\U0001F44D\U0001F3FD\U0001F44D \U0001F44D\U0001F3FD",
         "\U0001F44D\U0001F3FD",
         true,
         {{0, 1}, {3, 4}}},
        {"a\r\nb\r\nA\rB", "a", true, {{0, 1}, {4, 5}}},
        {"\u0915\u094D\u0937 \u0915 \u0915\u094D\u0937", "\u0915", true, {{0, 1}, {3, 4}, {5, 6}}},
        {"\u1100\u1161\u11A8 \u1100", "\u1100", true, {{2, 3}}},
        {"Ελληνικά και ΕΛΛΗΝΙΚΆ", "ελληνικα", true, {{0, 8}, {13, 21}}},
        {"Это работа о РАБОТЕ", "работ", true, {{4, 9}, {13, 18}}},
        {"日本語のテキスト、日本", "日本", true, {{0, 2}, {9, 11}}},
        {"ÀÀÀ àà", "àa", true, {{0, 2}, {4, 6}}},
        {"Straße STRASSE straße", "straße", true, {{0, 6}, {15, 21}}},
        {"x\u0301y x", "x", true, {{0, 1}, {3, 4}}},
        {"\u00A0città\u00A0Città", "citta", true, {{1, 6}, {7, 12}}},
    };
    for (const Caso& caso : casi) {
        const std::vector<std::string> parti = Ricerca::parti(caso.domanda);
        // Matching and highlighting are checked on the same parts, so an entry reported as a hit
        // also has its ranges, and one that isn't has none.
        EXPECT_EQ(Ricerca::corrisponde(caso.riga, parti), caso.trovata) << caso.riga;
        EXPECT_EQ(Ricerca::evidenze(caso.riga, parti), caso.evidenze) << caso.riga;
    }
}

// Long lines outside ASCII: every occurrence is found and placed, whatever
// the length of the line before it.
TEST(RicercaEvidenze, LongLinesOutsideAscii) {
    using E = std::vector<Ricerca::Evidenza>;
    // Russian prose: one code point per character, so the expected ranges
    // are the positions of "о" and "О" among the code points.
    const std::string frase = "Это очень длинная строка о работе над проектом. Обо всём ";
    std::string russa;
    while (Testo::caratteri(russa) < 6000) russa += frase;
    E attese;
    std::size_t indice = 0;
    // leggiCodice() moves `pos` past the code point it reads, so the loop header advances only the
    // index. A Cyrillic letter takes two bytes in UTF-8, so byte offsets would not do as expected
    // ranges.
    for (std::size_t pos = 0; pos < russa.size(); ++indice) {
        char32_t c = Testo::leggiCodice(russa, pos);
        if (c == U'о' || c == U'О') attese.push_back({indice, indice + 1});
    }
    EXPECT_EQ(Ricerca::evidenze(russa, {"о"}), attese);
    // The first part occurs only at the very end, after 6000 characters or more, and the parts are
    // given in the reverse of their order in the text. The next query shares the five letters
    // "работ" with the text but not its ending, so it must fail.
    EXPECT_TRUE(Ricerca::corrisponde(russa + "конец", Ricerca::parti("КОНЕЦ работе")));
    EXPECT_FALSE(Ricerca::corrisponde(russa, Ricerca::parti("работы")));

    // A line of thumbs with a skin tone: the bare thumb is never a whole
    // character, the toned one is every character.
    std::string pollici;
    for (int i = 0; i < 3000; ++i) pollici += "\U0001F44D\U0001F3FD";
    EXPECT_FALSE(Ricerca::corrisponde(pollici, Ricerca::parti("\U0001F44D")));
    // The thumbs are characters 0 to 2999 and the space is 3000, so "ok" covers 3001 and 3002. The
    // bare thumb adds no range, although its bytes begin every one of the toned ones.
    EXPECT_EQ(Ricerca::evidenze(pollici + " ok", {"\U0001F44D", "ok"}), (E{{3001, 3003}}));
    E tutti;
    for (std::size_t i = 0; i < 3000; ++i) tutti.push_back({i, i + 1});
    EXPECT_EQ(Ricerca::evidenze(pollici, {"\U0001F44D\U0001F3FD"}), tutti);

    // Decomposed accents: one character of two code points each time.
    std::string caffe;
    for (int i = 0; i < 2000; ++i) caffe += "Cafe\u0301 ";
    E tazze;
    // Each repetition is five characters, "Café" and a space, so number i starts at 5i and its
    // word ends before 5i + 4: for i = 2 that is 10 to 14.
    for (std::size_t i = 0; i < 2000; ++i) tazze.push_back({i * 5, i * 5 + 4});
    EXPECT_EQ(Ricerca::evidenze(caffe, {"cafe"}), tazze);
}

TEST(RicercaRisultato, IdAndDate) {
    Ricerca::Risultato a{"/p/BREVANO.md", "/p/BREVANO.md", "stato", "2026-02-01 · fatto", 3};
    EXPECT_EQ(a.id(), "/p/BREVANO.md|stato|3|2026-02-01 · fatto");
    EXPECT_EQ(a.data(), "2026-02-01");
    Ricerca::Risultato b = a;
    // Two entries of a section may have the same text; the position is what keeps their ids apart.
    b.posizione = 4;
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(a, b);
    // The date must be the first thing in the entry and have all its digits: a leading space, a
    // one-digit month or a word before it gives no date.
    for (const char* riga : {"1 febbraio 2026 · x", " 2026-02-01", "2026-2-01", "x 2026-02-01"}) {
        b.riga = riga;
        EXPECT_EQ(b.data(), std::nullopt) << riga;
    }
}

TEST(RicercaRigheArchivio, EntriesOutsideCommentsWhateverTheHeading) {
    // An entry needs a dash followed by a space, which leaves out "-attaccata"; indentation before
    // the dash and spaces at the end of the line are dropped. A line that opens with a comment is
    // no entry even when a dash follows the comment's end.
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
    // An id without a title of its own comes back unchanged.
    EXPECT_EQ(Ricerca::titoloSezione("altro"), "altro");
    Lingua::imposta(false);
    EXPECT_EQ(Ricerca::titoloSezione("archivio"), "Archive");
    // The language outlives the test, so it is set back to Italian for those that run after it. A
    // failed EXPECT doesn't leave the function, so this line is reached even then.
    Lingua::imposta(true);
}

// Four notebooks on disk, written anew before each test: one with an archive, one without, one
// whose own file is missing while its archive exists, and one that is not valid UTF-8. Entries
// that match sit also where they must not be found, such as in a comment or under a heading that
// isn't searched, so that a wrong hit shows up as an extra result.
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

    // Members are initialised in the order they are declared, and the paths below are built from
    // this one, so it has to stay first.
    Prova::Cartella cartella;
    const std::string uno = cartella / "uno/BREVANO.md";
    const std::string due = cartella / "due/BREVANO.md";
    const std::string tre = cartella / "tre/BREVANO.md";
    const std::string quattro = cartella / "quattro/BREVANO.md";
};

TEST_F(RicercaCerca, HitsInNotebookSectionAndFileOrder) {
    const std::string archivioUno = cartella / "uno/BREVANO-archivio.md";
    // In the first file "Da fare" comes before "Stato", but the hits follow the table order of the
    // sections, so "stato" leads. Its hit is at 1 because "niente" is 0 and the commented line
    // isn't counted. A hit from the archive names the archive as the file and the notebook as its
    // owner, and the text keeps its original case and accents.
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

TEST(RicercaPrepara, PlacesOfTheHitsAndTheirEntries) {
    const std::string testo = "## Stato\n- Città\n## Decisioni\n- ok\n- città e ok\n";
    const std::string archivio = "- ok\n- città ok\n";
    const Ricerca::Preparato preparato = Ricerca::prepara(testo, archivio);
    std::vector<Ricerca::Posto> posti;
    Ricerca::cercaIn(preparato, Ricerca::parti("OK citta"), posti);
    // Both parts must be in the same entry. In "decisioni", entry 0 has only "ok" and entry 1 has
    // both; the archive counts its own positions from 0, so its hit is also at 1.
    EXPECT_EQ(posti, (std::vector<Ricerca::Posto>{{"decisioni", 1}, {"archivio", 1}}));
    std::vector<Ricerca::Risultato> trovati;
    Ricerca::accodaRisultati("/p/BREVANO.md", testo, archivio, posti, trovati);
    EXPECT_EQ(trovati,
              (std::vector<Ricerca::Risultato>{
                  {"/p/BREVANO.md", "/p/BREVANO.md", "decisioni", "città e ok", 1},
                  {"/p/BREVANO-archivio.md", "/p/BREVANO.md", "archivio", "città ok", 1}}));

    // The cap counts the places already there.
    std::vector<Ricerca::Posto> primi = {{"stato", 0}};
    // With one place already in the list, a limit of 3 leaves room for two: both entries of
    // "decisioni" hold "ok" and fill it, so the two of the archive are not reached.
    Ricerca::cercaIn(preparato, Ricerca::parti("ok"), primi, 3);
    EXPECT_EQ(primi,
              (std::vector<Ricerca::Posto>{{"stato", 0}, {"decisioni", 0}, {"decisioni", 1}}));

    std::vector<Ricerca::Posto> nessuno;
    Ricerca::cercaIn(preparato, {}, nessuno);
    EXPECT_TRUE(nessuno.empty());
    // The prepared notebook is a temporary, gone before the places are compared on the next line,
    // so the section ids in them must not be views into it.
    Ricerca::cercaIn(Ricerca::prepara(testo, std::nullopt), Ricerca::parti("città ok"), nessuno);
    EXPECT_EQ(nessuno, (std::vector<Ricerca::Posto>{{"decisioni", 1}}));
}

// What a prepared notebook keeps is no larger than its texts: the entries'
// folded texts.
TEST(RicercaPrepara, KeepsNoMoreThanItsTexts) {
    std::string testo = "# P\n\n## Stato\n";
    for (int i = 0; testo.size() < 100000; ++i)
        testo += "- 2026-02-0" + std::to_string(i % 9 + 1) + " · il rilascio per Città Alta, " +
                 std::to_string(i) + "\n";
    const std::string archivio = "# Archivio\n" + testo.substr(15);
    // The bound is in bytes. An entry loses the two of its "- " and keeps one line feed, and the
    // "à" of "Città" shrinks from two bytes to one, which leaves room for the list of runs.
    EXPECT_LE(Ricerca::prepara(testo, archivio).byte(), testo.size() + archivio.size());
}

// Entries and queries that fold, split and match awkwardly.
const std::vector<std::string> vociDifficili = {
    "2026-02-01 · Rilascio a Città Alta",
    "perché la sincronizzazione è lenta?",
    "Straße chiusa, strasse aperta",
    "Cafe\u0301 con 👍🏽 e «lavoro finito»",
    "ricerca.cpp: piegare maiuscole/accenti",
    "ΟΔΥΣΣΕΥΣ e Ѐ cirillica, ﬁne",
    "a",
    "x-y_z 1,5% (nota)",
};
// The queries range from a single byte, through lone accents and half emoji, to words that occur
// nowhere. Several tell words from phrases: against the numbered filler, "29 numero" also finds
// number 129, while the phrase "numero 29" doesn't, though it does find 290. The no-break space
// alone gives no parts and so must find nothing.
const char* const domandeDifficili[] = {"a",
                                        "à",
                                        "À",
                                        "ci",
                                        "CIT",
                                        "città alta",
                                        "\"a città\"",
                                        "ß",
                                        "straße",
                                        "SS",
                                        "e\u0301",
                                        "café",
                                        "cafe",
                                        "👍",
                                        "🏽",
                                        "👍🏽",
                                        "«lavoro",
                                        "\"lavoro finito\"",
                                        "·",
                                        "?",
                                        "lenta?",
                                        ".cpp:",
                                        "/acc",
                                        "ὀδυσσευς",
                                        "οδυσσευς",
                                        "е",
                                        "ѐ",
                                        "ﬁ",
                                        "fi",
                                        "x-y_z",
                                        "1,5%",
                                        "%",
                                        "(nota)",
                                        "e rilascio",
                                        "2026-02-01 ·",
                                        "archiviata città",
                                        "zanzibar",
                                        "riga 29",
                                        "\"numero 29\"",
                                        "29 numero",
                                        "é",
                                        "perche",
                                        "PERCHÉ",
                                        "\u00a0",
                                        "z",
                                        "zz",
                                        "numero 69",
                                        "numero 6",
                                        "alta 64"};

// A prepared notebook never loses a hit: every query of the table finds in it
// the entries that match it one by one, whichever part guides the search.
TEST(RicercaPrepara, TheFilterNeverLosesAHit) {
    std::string testo = "## Stato\n";
    for (const std::string& voce : vociDifficili) testo += "- " + voce + "\n";
    // Filler, so that the filter is far from every bit set.
    for (int i = 0; i < 300; ++i)
        testo += "- riga di riempimento numero " + std::to_string(i) + "\n";
    // Reading the section back gives the entries in the order that numbers them, so the index i
    // below is the position a hit must report.
    const std::vector<std::string> righe = Quaderno::righe(testo).at("stato");
    const Ricerca::Preparato preparato = Ricerca::prepara(testo, "- città archiviata\n");
    for (const char* domanda : domandeDifficili) {
        const std::vector<std::string> parti = Ricerca::parti(domanda);
        std::vector<Ricerca::Posto> attesi;
        for (std::size_t i = 0; i < righe.size(); ++i)
            if (Ricerca::corrisponde(righe[i], parti)) attesi.push_back({"stato", i});
        if (Ricerca::corrisponde("città archiviata", parti)) attesi.push_back({"archivio", 0});
        std::vector<Ricerca::Posto> trovati;
        Ricerca::cercaIn(preparato, parti, trovati);
        EXPECT_EQ(trovati, attesi) << domanda;
        for (std::size_t guida = 0; guida < parti.size(); ++guida) {
            std::vector<Ricerca::Posto> guidati;
            // The limit is one above the expected count, so a single surplus hit would still be
            // returned and make the comparison fail. The choice of guide may change the work done,
            // never the result or its order.
            Ricerca::cercaIn(preparato, parti, guidati, attesi.size() + 1, guida);
            EXPECT_EQ(guidati, attesi) << domanda << " " << guida;
        }
    }
}

// The table never leaves out a column that holds a hit: with few rows (every
// row crowded) and with many, over more columns than one word holds, every
// column whose entries match a query of the table one by one is among its
// candidates.
TEST(RicercaSetaccio, NeverLeavesOutAColumnWithAHit) {
    // Column c: one of the entries above and a numbered filler entry.
    std::vector<std::vector<std::string>> colonne;
    // Seventy columns need two words of 64 bits: columns 64 to 69 are bits 0 to 5 of the second.
    for (std::size_t c = 0; c < 70; ++c)
        colonne.push_back({vociDifficili[c % vociDifficili.size()],
                           "riga di riempimento numero " + std::to_string(c)});
    for (std::size_t righe : {64, 4096}) {
        Ricerca::Setaccio setaccio(righe, colonne.size());
        for (std::size_t c = 0; c < colonne.size(); ++c) {
            std::string piegato;
            // This is the form segna() takes: folded entries, each ended by a line feed, so that
            // no byte string runs from one entry into the next.
            for (const std::string& voce : colonne[c]) piegato += Ricerca::normalizza(voce) + "\n";
            setaccio.segna(c, piegato);
        }
        for (const char* domanda : domandeDifficili) {
            const std::vector<std::string> parti = Ricerca::parti(domanda);
            const std::vector<std::uint64_t> candidati = setaccio.candidati(parti);
            ASSERT_EQ(candidati.size(), 2u);
            for (std::size_t c = 0; c < colonne.size(); ++c) {
                const bool colpita = std::any_of(
                    colonne[c].begin(), colonne[c].end(),
                    [&](const std::string& voce) { return Ricerca::corrisponde(voce, parti); });
                if (colpita) {
                    // Only this direction is checked. A column may pass without a hit, through
                    // colliding rows or because its parts are in different entries: "alta 64" has
                    // both in column 64, but one in each entry. Column 69, for instance, is read
                    // as bit 5 of word 1.
                    EXPECT_TRUE(candidati[c / 64] >> (c % 64) & 1)
                        << righe << " " << domanda << " " << c;
                }
            }
            // Shifting out the six bits in use leaves those of columns 70 to 127, which don't
            // exist; a caller that walks the set bits would take them for notebooks.
            EXPECT_EQ(candidati[1] >> 6, 0u) << "beyond the last column: " << domanda;
        }
    }
}

// Emptied, a column passes nothing; copied, it passes what the original
// passed, in its new place. No parts pass nothing.
TEST(RicercaSetaccio, ColumnsEmptiedAndCopied) {
    Ricerca::Setaccio setaccio(4096, 3);
    setaccio.segna(0, "alfa\n");
    setaccio.segna(1, "beta\nalfa e beta\n");
    const std::vector<std::string> alfa = {"alfa"}, beta = {"beta"};
    // Bit 0 is the rightmost digit, so 0b011 is columns 0 and 1. Column 1 passes for "alfa" thanks
    // to its second line.
    EXPECT_EQ(setaccio.candidati(alfa), std::vector<std::uint64_t>{0b011});
    EXPECT_EQ(setaccio.candidati(beta), std::vector<std::uint64_t>{0b010});
    EXPECT_EQ(setaccio.candidati({}), std::vector<std::uint64_t>{0});

    Ricerca::Setaccio altro(4096, 130);
    // Both tables have 4096 rows, which copying needs, while the number of columns may differ.
    // Column 129 is bit 1 of the third word, since 129 = 2 × 64 + 1, hence the expected 0b10 after
    // two empty words.
    altro.copia(setaccio, 1, 129);
    EXPECT_EQ(altro.candidati(beta), (std::vector<std::uint64_t>{0, 0, 0b10}));
    setaccio.svuota(1);
    // Emptying column 1 must leave the marks of column 0 alone, even in the rows for "alfa" that
    // both had set.
    EXPECT_EQ(setaccio.candidati(alfa), std::vector<std::uint64_t>{0b001});
    EXPECT_EQ(setaccio.candidati(beta), std::vector<std::uint64_t>{0});
}

TEST_F(RicercaCerca, NoPartsOrNoNotebooksGiveNoHits) {
    // A phrase of white space leaves no parts, and no parts means no hits, not every entry.
    EXPECT_TRUE(Ricerca::cerca(" \" \" ", {uno, due}).empty());
    EXPECT_TRUE(Ricerca::cerca("rilascio", {}).empty());
    EXPECT_TRUE(Ricerca::cerca("inesistente", {uno, due}).empty());
}

}  // namespace
