/*
 * Checks the choice and the move of old notebook lines, first on plain strings and then on real
 * files. The string tests work at a fixed instant, `oggi`, and build their notebooks with
 * quaderno(), because nothing is proposed until the text is longer than the threshold. The file
 * tests share a fixture that writes a notebook and makes a proposal from that same text. Each of
 * them then arranges the archive or the notebook in some way, calls sposta() and compares what
 * both files hold. The proposal has to come before the move, since sposta() compares the notebook
 * with the text kept in it.
 */
#include "core/notebook/archivio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/espressione.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/base/prova_utente.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace {

// Wednesday 5 March 2025, 10:00 local time. The expected ages and the year given to dates without
// one are worked out from this instant, so changing it means recomputing the tables below. The
// hour matters too: at 10:00 a day that began seven dates ago is already more than seven full days
// old.
const Date::Istante oggi = Prova::alle(2025, 3, 5, 10, 0);

// A notebook whose text outside the directives has exactly `lunghezza`
// characters: the given sections, then a «Note» section padded to length.
std::string quaderno(std::string_view sezioni, std::size_t lunghezza,
                     std::string_view direttive = "") {
    // The title holds a long dash, one character but three bytes in UTF-8, so the length has to be
    // counted in characters for the threshold tests to land exactly on the limit.
    std::string testa = "# Brevano — prova\n\n";
    std::string corpo = std::string(sezioni) + "## Note\n";
    std::size_t senza = Testo::caratteri(testa) + Testo::caratteri(corpo);
    // The sections must leave room for at least one character of padding: the subtraction below is
    // unsigned and would wrap round if they were longer than `lunghezza`.
    EXPECT_LT(senza, lunghezza);
    // The padding is one line without a dash, so it is no entry and can never be among the moved
    // lines. It also ends without a line feed.
    corpo += std::string(lunghezza - senza, 'x');
    // The directives come before the other sections and are left out of the count. `sezioni` has
    // to begin with a heading of its own, or its first lines would belong to «Direttive», and has
    // to end with a line feed so that «Note» starts a line.
    std::string dir = direttive.empty() ? "" : "## Direttive\n" + std::string(direttive) + "\n";
    return testa + dir + corpo;
}

// Entry lines "- <prefisso> <n>" for n in [da, a).
std::string voci(std::string_view prefisso, int da, int a) {
    std::string testo;
    // The upper bound is excluded: voci("decisione", 1, 14) gives the thirteen entries from 1 to
    // 13.
    for (int i = da; i < a; ++i)
        testo += "- " + std::string(prefisso) + " " + std::to_string(i) + "\n";
    return testo;
}

TEST(ArchivioChiusa, MarksAtTheStartAndStrikeThrough) {
    struct Caso {
        const char* riga;
        bool chiusa;
    };
    // A mark counts only at the start of the entry, once blanks and the bullet are gone, and the
    // bullet itself is optional. For the tildes, "~~a~~" is the shortest line that is struck
    // through.
    const Caso casi[] = {
        {"- [x] rilascio", true},
        {"- [X] rilascio", true},
        {"  -   [x] rilascio", true},  // trimmed again after the bullet
        {"[x] senza trattino", true},
        {"- \u2713 fatto", true},
        {"- \u2714 fatto", true},
        {"- \u2714\uFE0F fatto", false},  // the variation selector makes another character
        {"- \u2705 fatto", true},
        {"- ~~vecchio~~", true},
        {"- ~~~~", false},  // four tildes are not longer than four characters
        {"- ~~a~~", true},
        {"- ~~aperto", false},
        {"- [ ] aperto", false},
        {"- fatto [x]", false},
        {"", false},
    };
    for (const Caso& caso : casi) EXPECT_EQ(Archivio::chiusa(caso.riga), caso.chiusa) << caso.riga;
}

TEST(ArchivioData, ReadsTheLatestDateOfEitherForm) {
    struct Caso {
        const char* riga;
        std::optional<Date::Istante> data;
    };
    // The first two rows put the latest date last and then first, so neither position can decide.
    // A letter, digit or underscore touching a yyyy-MM-dd date rejects it, while a slash after it
    // does not; a day/month date is rejected by a further slash. So in "2024-05-01/ e 1/2/2024/"
    // only 1 May counts. A day that does not exist, such as 30 February, gives no date instead of
    // rolling over into March.
    const Caso casi[] = {
        {"- 2024-01-10 e poi 15/03/2024", Prova::alle(2024, 3, 15, 0, 0)},
        {"- 2024-06-01 · 15/03/2024", Prova::alle(2024, 6, 1, 0, 0)},
        {"- 3/2 senza anno", Prova::alle(2025, 2, 3, 0, 0)},
        {"- 24/12 nel futuro", Prova::alle(2025, 12, 24, 0, 0)},  // the year of oggi, even ahead
        {"- 10/12/2024", Prova::alle(2024, 12, 10, 0, 0)},
        {"- 2024-13-01 mese 13", std::nullopt},
        {"- 32/01 giorno 32", std::nullopt},
        {"- 01/13 mese 13", std::nullopt},
        {"- 2024-05-01T10:00 attaccata", std::nullopt},
        {"- x2024-05-01 attaccata", std::nullopt},
        {"- _2024-05-01 attaccata", std::nullopt},
        {"- 12024-05-01 cinque cifre", std::nullopt},
        {"- 1/2/3 tre numeri", std::nullopt},
        {"- 2024-05-01/ e 1/2/2024/", Prova::alle(2024, 5, 1, 0, 0)},
        {"- 2024-02-30 giorno che non esiste", std::nullopt},
        {"- nessuna data", std::nullopt},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(Archivio::dataPiuRecente(caso.riga, oggi), caso.data) << caso.riga;
}

// The written forms as regular expressions read them, each date turned into
// its instant: what the scanner must agree with.
std::optional<Date::Istante> comeLeEspressioni(std::string_view riga, Date::Istante oggi) {
    // The first form needs a word boundary at both ends; the second refuses a digit or slash on
    // either side. In "1/2/3" the optional year cannot match a single digit, "1/2" is then
    // followed by a slash and "2/3" is preceded by one, so nothing is found.
    static const Espressione anniMesiGiorni(R"(\b(\d{4})-(\d{2})-(\d{2})\b)");
    static const Espressione giorniMesi(R"((?<![\d/])(\d{1,2})/(\d{1,2})(?:/(\d{4}))?(?![\d/]))");
    std::optional<Date::Istante> ultima;
    // A match whose numbers cannot be read, or which names no real day, is dropped without
    // stopping the search: other dates of the same line still compete for the latest.
    auto conta = [&](std::optional<int> anno, std::optional<int> mese, std::optional<int> gg) {
        if (!anno || !mese || !gg) return;
        std::optional<Date::Istante> data = Date::localeDa(*anno, *mese, *gg);
        if (data && (!ultima || *data > *ultima)) ultima = data;
    };
    for (const auto& t : anniMesiGiorni.tutte(riga))
        conta(Testo::numero(t.testo(riga, 1)), Testo::numero(t.testo(riga, 2)),
              Testo::numero(t.testo(riga, 3)));
    // The groups stand in written order, day then month, so they are passed on the other way
    // round. Without a third group the year is the local year of `oggi`, which tm_year counts from
    // 1900.
    for (const auto& t : giorniMesi.tutte(riga))
        conta(t.gruppo(3) ? Testo::numero(t.testo(riga, 3))
                          : std::optional(Date::locale(oggi).tm_year + 1900),
              Testo::numero(t.testo(riga, 2)), Testo::numero(t.testo(riga, 1)));
    return ultima;
}

TEST(ArchivioData, AgreesWithTheRegularExpressionsOfTheWrittenForms) {
    // In Rome the clocks change on 2025-03-30 and 2025-10-26, two of the days listed below, so the
    // start of a day is also compared across both changes.
    Prova::FusoOrario roma("Europe/Rome");
    // The rows gather the places where a hand-written scanner and the expressions could part ways:
    // leap years and century years, the years 0000 and 9999, accented letters and non-ASCII digits
    // touching a date or standing inside it, repeated separators, dates run together, and bytes
    // that are not valid UTF-8. No expected values are listed, since the expressions supply them.
    const char* righe[] = {
        "- 2024-02-29 bisestile", "- 2023-02-29 non bisestile", "- 29/02 quest'anno no",
        "- 29/02/2024", "- 2000-02-29 e 1900-02-29", "- 0000-01-01 anno zero", "- 1/1/0000",
        "- 9999-12-31 ultimo", "- 31/12/9999", "- 31/04 aprile", "- 00/01 giorno zero",
        "- 2024-00-10 mese zero", "- 2024-05-00", "- 2025-03-30 ora legale", "- 30/03/2025",
        "- 2025-10-26 ora solare", "- 2024-05-01", "-2024-05-01-", "2024-05-01", "(2024-05-01)",
        "- é2024-05-01 lettera accentata", "- 2024-05-01é", "- ٣2024-05-01 cifra araba prima",
        "- 2024-05-01٣", "- 2024-05-01_", "- 2024-05-01·x", "- 2024-05-01-02-03",
        "- 2024-05-012", "- ٢٠٢٤-٠٥-٠١ cifre arabe", "- 2024-٠٥-01", "- 12/05/2024",
        "- 12/05/20245", "- 12/05/202", "- 123/4", "- 1/234", "- 5/6/7/8", "- a1/2b",
        "- ١٥/٠٦ arabe", "- ١5/06", "- 5/06١", "- 1/2/٢٠٢٤", "- 1/2/2024١", "- ½1/2 frazione",
        "- x/12/05", "- 12/05/", "/12/05", "- 3/4 e 2024-01-01 e 5/6/2023", "- 1/1 1/12 12/1",
        "- 15/3/2024 e 2024-03-15", "- 7/7/2027/", "- 07/07", "- 2024-1-01", "- 2024/05/01",
        "- 31/12 e 01/01", "- ²2/3 apice", "- 2/3² apice", "\xc3", "- 12/05 \xff",
        "- 1//2", "- 1/2//3", "- //1/2", "- 1/2/", "1/2", "12/05", "- 3/4/2024/5/6",
        "- 1/2/3/4 e 5/6", "- app/menu.cpp 3/4", "- 12/05/2024-01-01", "- 2024-01-01/12/05",
        "- 2024-05-01\r", "- 12/05\r", "- ---2024-05-01", "- 1-2-3-4-2024-05-01 x",
        "- 2024--05-01", "- 2024-05-01-2024-06-01", "- città 2024-05-01", "- 2024-05-01 città",
        "- ça 12/05", "- ١٢/05/2024 e 3/4", "- 1/٢", "- é12/05", "- 12/05é", "- 2024-02-30",
        "2024-05-01 in testa", "in coda 2024-05-01",
    };
    // The three instants change how a date without a year is read: "29/02" exists in 2024 but not
    // in 2025, and the last instant lies one hour before the year ends.
    for (Date::Istante quando : {oggi, Prova::alle(2024, 2, 29, 23, 59), Prova::alle(2025, 12, 31, 23, 0)})
        for (const char* riga : righe)
            EXPECT_EQ(Archivio::dataPiuRecente(riga, quando), comeLeEspressioni(riga, quando))
                << riga << " at " << Date::iso8601(quando);
}

TEST(ArchivioScadenza, ADayAndMonthWithoutAYearInAnyDigitsHoldsUntilTheYearsEnd) {
    // Arabic-Indic digits are read as a date without a year, though they name none.
    std::optional<Date::Istante> scadenza;
    Archivio::proposta(quaderno("## Stato\n- \u0663/\u0664 \xc2\xb7 x\n", 12000), oggi, &scadenza);
    // The limit is the last instant at which the year is still 2025, one nanosecond before the
    // next year begins.
    EXPECT_EQ(scadenza, Prova::alle(2026, 1, 1, 0, 0) - std::chrono::nanoseconds(1));
    // Here the year is written, if in other digits, so the reading does not depend on the current
    // year and nothing expires. The same variable is passed again, which also shows that the
    // earlier value is cleared.
    Archivio::proposta(quaderno("## Stato\n- 3/4/\u0662\u0660\u0662\u0665 \xc2\xb7 x\n", 12000),
                       oggi, &scadenza);
    EXPECT_EQ(scadenza, std::nullopt);
}

TEST(ArchivioData, DaysStartAtLocalMidnight) {
    Prova::FusoOrario tokyo("Asia/Tokyo");
    // Tokyo is nine hours ahead of UTC, so midnight of 15 March there is 15:00 UTC on the 14th.
    // The date carries its own year, so `oggi` plays no part in the result.
    auto data = Archivio::dataPiuRecente("- 2024-03-15", oggi);
    ASSERT_TRUE(data);
    EXPECT_EQ(Date::iso8601(*data), "2024-03-14T15:00:00Z");
}

TEST(ArchivioLineeSezione, EntriesOutsideCommentsUnderEveryMatchingHeading) {
    // The text is kept in a named string because the lines returned are views into it. The
    // «Decisioni» heading inside the comment must not close the section, and neither must the
    // deeper "###" heading; the real «Decisioni» heading does. "-senza blank" is no entry, as no
    // blank follows its dash.
    const std::string testo(
        "# Titolo\n"
        "- non in sezione\n"
        "## stato\n"
        "<!-- spiegazione\n"
        "- dentro il commento\n"
        "## Decisioni\n"
        "-->\n"
        "  - rientrata\n"
        "### sottotitolo\n"
        "- dopo il sottotitolo\n"
        "<!-- una riga --> \n"
        "-senza blank\n"
        "## Decisioni\n"
        "- altra sezione\n"
        "##   STATO  \n"
        "- seconda volta\n");
    auto linee = Archivio::lineeSezione("Stato", testo);
    // Indices count every line of the text from zero, including headings and comments, and the
    // indentation of "  - rientrata" is kept. A second heading with the same title, whatever its
    // case and spacing, adds its entries to the same list.
    std::vector<std::pair<std::size_t, std::string_view>> attese = {
        {7, "  - rientrata"}, {9, "- dopo il sottotitolo"}, {15, "- seconda volta"}};
    EXPECT_EQ(linee, attese);
}

TEST(ArchivioLunghezzaResto, DirectivesDoNotCount) {
    std::string testo = "# T\n## Direttive\n- lunga lunga\n## Stato\n- città\n";
    // The heading of the directives is left out along with its lines. What remains is 21
    // characters but 22 bytes, because of the accented letter.
    EXPECT_EQ(Archivio::lunghezzaResto(testo), Testo::caratteri("# T\n## Stato\n- città\n"));
}

TEST(ArchivioProposta, ThresholdCountsCrLfAsOneCharacter) {
    std::string testo = "## Da fare\n- [x] chiusa\n";
    while (testo.size() < Archivio::soglia * 7 / 5) testo += "a\r\n";  // 2 characters in 3 bytes
    // The loop stops at 14,001 bytes, of which 24 are the first two lines and the rest 4,659
    // groups of three. Counted with each CR LF as one character that makes 9,342, under the limit
    // of 10,000, while a count of bytes would be over it.
    ASSERT_LE(Archivio::lunghezzaResto(testo), Archivio::soglia);
    EXPECT_FALSE(Archivio::proposta(testo, oggi));
    testo += std::string(Archivio::soglia, 'a');
    EXPECT_TRUE(Archivio::proposta(testo, oggi));
}

TEST(ArchivioProposta, ThresholdIsStrictAndDirectivesAloneNeverCount) {
    const std::string sezioni = "## Da fare\n- [x] chiusa\n";
    // A text of exactly 10,000 characters is still short enough, though it holds a closed line;
    // one more character makes that line move.
    EXPECT_FALSE(Archivio::proposta(quaderno(sezioni, Archivio::soglia), oggi));
    EXPECT_TRUE(Archivio::proposta(quaderno(sezioni, Archivio::soglia + 1), oggi));
    // The directives alone are twice the threshold here, but the rest has only 5,000 characters,
    // so the closed line stays.
    std::string lunghe(20000, 'd');
    EXPECT_FALSE(Archivio::proposta(quaderno(sezioni, 5000, "- " + lunghe), oggi));
}

TEST(ArchivioProposta, ChoosesOldDecisionsStatusAndToDoLines) {
    // Each section mixes lines that move with lines that stay. An undated status line stays, and
    // 10/01 is read as 10 January 2025. Of thirteen decisions the last ten in the text stay, so
    // the first three move. A closed to-do line moves even when dated today, an open one only past
    // thirty days: 1 February is 32 days back, 10 February 23. "~~~~" is neither closed nor dated,
    // and the commented line is no entry.
    const std::string sezioni =
        "## Stato\n"
        "- senza data\n"
        "- 2025-02-25 · otto giorni fa\n"
        "- 2025-02-27 · sei giorni fa\n"
        "- 10/01 · quest'anno, vecchia\n"
        "## Decisioni\n" +
        voci("decisione", 1, 14) +
        "## da fare\n"
        "- [x] chiusa oggi 2025-03-05\n"
        "  - 2025-02-01 · trentadue giorni fa\n"
        "- 2025-02-10 · ventitré giorni fa\n"
        "- ~~~~\n"
        "<!--\n- [x] nel commento\n-->\n";
    const std::string testo = quaderno(sezioni, 12000);
    auto p = Archivio::proposta(testo, oggi);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->base, testo);
    EXPECT_EQ(p->decisioni,
              (std::vector<std::string>{"- decisione 1", "- decisione 2", "- decisione 3"}));
    EXPECT_EQ(p->stato, (std::vector<std::string>{"- 2025-02-25 · otto giorni fa",
                                                  "- 10/01 · quest'anno, vecchia"}));
    EXPECT_EQ(p->dafare, (std::vector<std::string>{"- [x] chiusa oggi 2025-03-05",
                                                   "  - 2025-02-01 · trentadue giorni fa"}));
    EXPECT_EQ(p->numero(), 7u);
    // The indices are checked by looking them up in the text split at line feeds, the way the
    // proposal numbers its lines. They follow the order of the text, so the status lines come
    // before the decisions here, although the proposal keeps each kind in a list of its own.
    const std::vector<std::string> righe = Testo::righe(testo);
    std::vector<std::string> indicate;
    for (std::size_t i : p->indici) indicate.push_back(righe[i]);
    EXPECT_TRUE(std::is_sorted(p->indici.begin(), p->indici.end()));
    EXPECT_EQ(indicate,
              (std::vector<std::string>{
                  "- 2025-02-25 · otto giorni fa", "- 10/01 · quest'anno, vecchia", "- decisione 1",
                  "- decisione 2", "- decisione 3", "- [x] chiusa oggi 2025-03-05",
                  "  - 2025-02-01 · trentadue giorni fa"}));
}

TEST(ArchivioProposta, TenDecisionsAndFreshLinesGiveNone) {
    const std::string sezioni =
        "## Decisioni\n" + voci("decisione", 0, 10) +
        "## Stato\n- 2025-02-27 · recente\n## Da fare\n- 2025-02-10 · aperta\n";
    // Ten decisions are exactly the number kept, and the dated lines are six and 23 days old. With
    // nothing to move the result is no proposal at all, not an empty one.
    EXPECT_FALSE(Archivio::proposta(quaderno(sezioni, 12000), oggi));
}

TEST(ArchivioProposta, AgeLimitsAreExactSpans) {
    // 7 × 86,400 seconds before 10:00 on 5 March is 10:00 on 26 February: a
    // status line of 26 February (midnight) is older, one of 27 February is not.
    const std::string sezioni = "## Stato\n- 2025-02-26 · limite\n- 2025-02-27 · dentro\n";
    auto p = Archivio::proposta(quaderno(sezioni, 12000), oggi);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->stato, std::vector<std::string>{"- 2025-02-26 · limite"});
    // At midnight the limit falls exactly on the start of 26 February. A line exactly seven days
    // old is not yet older than the limit, so it stays.
    EXPECT_FALSE(Archivio::proposta(quaderno(sezioni, 12000), Prova::alle(2025, 3, 5, 0, 0)));
}

TEST(ArchivioScadenza, TheFirstLineToComeOfAgeOrTheYearsEnd) {
    const auto secondo = std::chrono::seconds(1);
    struct Caso {
        std::string sezioni;
        std::optional<Date::Istante> scadenza;
    };
    // The earliest line still waiting sets the deadline: with 27 February and 1 March it is seven
    // days after the first, the start of 6 March. Lines that move already, by age or because they
    // are closed, and decisions, which move by number, set none.
    const Caso casi[] = {
        // A status line moves 7 days after its day began, a to-do line 30.
        {"## Stato\n- 2025-02-27 · dentro\n- 2025-03-01 · dopo\n",
         Prova::alle(2025, 2, 27, 0, 0) + std::chrono::hours(7 * 24)},
        {"## Da fare\n- 2025-02-10 · aperta\n- [x] 2025-01-01 · chiusa\n",
         Prova::alle(2025, 2, 10, 0, 0) + std::chrono::hours(30 * 24)},
        // A line that already moves changes nothing later.
        {"## Stato\n- 2025-01-01 · vecchia\n", std::nullopt},
        {"## Stato\n- senza data\n## Decisioni\n" + voci("decisione", 0, 14), std::nullopt},
        // A date without its year holds only until the year ends.
        {"## Stato\n- 10/01 · quest'anno\n", Prova::alle(2026, 1, 1, 0, 0) - std::chrono::nanoseconds(1)},
    };
    for (const Caso& caso : casi) {
        const std::string testo = quaderno(caso.sezioni, 12000);
        std::optional<Date::Istante> scadenza;
        Archivio::proposta(testo, oggi, &scadenza);
        EXPECT_EQ(scadenza, caso.scadenza) << caso.sezioni;
        // Only deadlines set by a line's age are tried out on both sides. Cases without a
        // deadline, and the one that lasts until the end of the year, stop here.
        if (!caso.scadenza || *caso.scadenza > Prova::alle(2025, 12, 1)) continue;
        // The deadline itself still belongs to the old answer, because a line moves only when
        // strictly older than its limit. One second later the proposal differs.
        EXPECT_EQ(Archivio::proposta(testo, *caso.scadenza), Archivio::proposta(testo, oggi));
        EXPECT_NE(Archivio::proposta(testo, *caso.scadenza + secondo),
                  Archivio::proposta(testo, oggi));
    }
    // Short enough: only a change of the text can make it move lines.
    std::optional<Date::Istante> scadenza = oggi;
    Archivio::proposta(quaderno("## Stato\n- 2025-02-27 · x\n", 5000), oggi, &scadenza);
    EXPECT_EQ(scadenza, std::nullopt);
}

TEST(ArchivioTesti, BlockAndHeader) {
    Archivio::Proposta p;
    // Blanks and tabs around the lines are there to be trimmed: the archive gets each entry
    // without its indentation or trailing spaces. The to-do list stays empty and so gets no
    // heading, and a proposal with no lines gives an empty block.
    p.decisioni = {"- 2025-01-01 · una", "\t- 2025-01-02 · due  "};
    p.stato = {"  - stato vecchio"};
    EXPECT_EQ(Archivio::blocco(p, oggi),
              "\n## Decisioni (spostate da Brevano il 2025-03-05)\n"
              "- 2025-01-01 · una\n"
              "- 2025-01-02 · due\n"
              "\n## Stato (spostate da Brevano il 2025-03-05)\n"
              "- stato vecchio\n");
    EXPECT_EQ(Archivio::blocco(Archivio::Proposta{}, oggi), "");
    EXPECT_EQ(Archivio::modello("progetto"),
              "# Archivio del quaderno — progetto\n\n"
              "Righe vecchie spostate qui da BREVANO.md da Brevano, per tenere corto il quaderno.\n"
              "Le AI non lo ricevono a ogni sessione: lo aprono solo se serve una cosa che nel "
              "quaderno non c'è.\n");
}

// A project folder "progetto" with a notebook that has lines to archive.
class ArchivioSposta : public testing::Test {
  protected:
    // If no proposal can be made, the fatal assertion ends the set-up and the test body does not
    // run, so the tests can rely on `proposta` matching the notebook on disk.
    void SetUp() override {
        Prova::scrivi(notebook, testo);
        auto p = Archivio::proposta(testo, oggi);
        ASSERT_TRUE(p);
        proposta = *p;
    }

    // Has to stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    Prova::Cartella cartella;
    const std::string notebook = cartella / "progetto/BREVANO.md";
    const std::string archivio = cartella / "progetto/BREVANO-archivio.md";
    // One status line and one closed to-do line move; the status line of 4 March stays. The final
    // line feed lets tests append an entry that begins a line of its own.
    const std::string testo =
        quaderno(
            "## Stato\n  - 2025-01-01 · vecchia rientrata\n- 2025-03-04 · nuova\n"
            "## Da fare\n- [x] fatto\n",
            12000) +
        "\n";
    Archivio::Proposta proposta;
};

TEST_F(ArchivioSposta, FirstMoveCreatesTheArchiveWithItsHeader) {
    std::string nuovo = Archivio::sposta(proposta, notebook, oggi);
    EXPECT_EQ(nuovo, Prova::leggi(notebook));
    EXPECT_EQ(nuovo.find("vecchia rientrata"), std::string::npos);
    EXPECT_EQ(nuovo.find("[x] fatto"), std::string::npos);
    std::string atteso = testo;
    for (std::string_view riga : {"  - 2025-01-01 · vecchia rientrata\n", "- [x] fatto\n"})
        atteso.erase(atteso.find(riga), riga.size());
    EXPECT_EQ(nuovo, atteso);  // removed whole, indentation included; nothing else changes
    // The header takes its name from the folder holding the notebook. The archived status line has
    // lost the indentation it had in the notebook, and no heading is written for decisions, since
    // none move.
    EXPECT_EQ(Prova::leggi(archivio), Archivio::modello("progetto") +
                                          "\n## Stato (spostate da Brevano il 2025-03-05)\n"
                                          "- 2025-01-01 · vecchia rientrata\n"
                                          "\n## Da fare (spostate da Brevano il 2025-03-05)\n"
                                          "- [x] fatto\n");
}

TEST_F(ArchivioSposta, AppendsToAnExistingArchiveWithOneLineFeedBetween) {
    for (std::string prima : {"# vecchio archivio\n- riga\n", "# vecchio archivio\n- riga"}) {
        // Each round needs the full notebook again: after the first move its lines are gone, and
        // the same proposal would be refused as made from another text.
        Prova::scrivi(notebook, testo);
        Prova::scrivi(archivio, prima);
        Archivio::sposta(proposta, notebook, oggi);
        std::string dopo = Prova::leggi(archivio);
        ASSERT_TRUE(dopo.starts_with(prima));  // never truncated, header not written again
        // A line feed is added only when the old archive does not end with one. The block begins
        // with its own, so in both cases one empty line separates the old text from the new
        // heading.
        EXPECT_EQ(dopo.substr(prima.size()),
                  (prima.ends_with('\n') ? "" : "\n") + Archivio::blocco(proposta, oggi));
    }
}

TEST_F(ArchivioSposta, ChangedOrMissingNotebookWritesNothing) {
    // The added line is not one of those to move, yet the proposal is refused: the whole text must
    // equal its base, not just the chosen lines.
    Prova::scrivi(notebook, testo + "- una riga in più\n");
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), Archivio::Errore);
    EXPECT_EQ(Prova::leggi(notebook), testo + "- una riga in più\n");
    EXPECT_FALSE(File::esiste(archivio));

    ::unlink(notebook.c_str());
    // Caught by hand to look at the case: a notebook that is gone is reported like one that has
    // changed, and is not created again.
    try {
        Archivio::sposta(proposta, notebook, oggi);
        FAIL() << "no error";
    } catch (const Archivio::Errore& e) {
        EXPECT_EQ(e.caso, Archivio::Errore::cambiato);
    }
    EXPECT_FALSE(File::esiste(notebook));
    EXPECT_FALSE(File::esiste(archivio));
}

TEST_F(ArchivioSposta, FailedAppendLeavesTheNotebookAlone) {
    // A FIFO must neither hang the move nor be written to.
    ASSERT_EQ(::mkfifo(archivio.c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits until somebody reads from it, and here nobody
    // does. The append has to fail instead, before the notebook is touched.
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), std::system_error);
    EXPECT_EQ(Prova::leggi(notebook), testo);

    // A dangling link where the archive goes is not replaced by a new file.
    ::unlink(archivio.c_str());
    ASSERT_EQ(::symlink("non-esiste/archivio.md", archivio.c_str()), 0);
    // A link that leads nowhere is refused as not writable, unlike the FIFO, which fails as a
    // system error. The last check makes sure that the missing target folder was not created
    // either.
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), Quaderno::NonScrivibile);
    EXPECT_EQ(Prova::leggi(notebook), testo);
    EXPECT_FALSE(File::esiste(cartella / "progetto/non-esiste"));
}

// A cloned project may ship its archive as a link to any file of the user's:
// nothing is appended to it, and the notebook keeps its lines.
TEST_F(ArchivioSposta, AnArchiveLinkedOutOfTheProjectIsNeverWritten) {
    Prova::scrivi(cartella / ".bashrc", "alias ll='ls -l'\n");
    // The target is resolved from the folder of the link, so it names the file one level above the
    // project.
    ASSERT_EQ(::symlink("../.bashrc", archivio.c_str()), 0);
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), Quaderno::NonScrivibile);
    EXPECT_EQ(Prova::leggi(cartella / ".bashrc"), "alias ll='ls -l'\n");
    EXPECT_TRUE(Prova::leggi(notebook) == testo);
}

// A notebook that is a link (a worktree sharing the main one's) archives
// beside the real notebook, into the archive that goes with it.
TEST_F(ArchivioSposta, ALinkedNotebookArchivesBesideItsRealFile) {
    const std::string collegato = cartella / "progetto-wt/BREVANO.md";
    std::filesystem::create_directories(cartella / "progetto-wt");
    ASSERT_EQ(::symlink("../progetto/BREVANO.md", collegato.c_str()), 0);
    EXPECT_EQ(Archivio::percorso(collegato), archivio);
    Archivio::sposta(proposta, collegato, oggi);
    // Both the place and the name in the header come from the real folder, "progetto", and not
    // from the "progetto-wt" folder through which the notebook was reached.
    EXPECT_EQ(Prova::leggi(archivio), Archivio::modello("progetto") + Archivio::blocco(proposta, oggi));
    EXPECT_FALSE(File::esiste(cartella / "progetto-wt/BREVANO-archivio.md"));
    EXPECT_EQ(Prova::leggi(notebook).find("vecchia rientrata"), std::string::npos);
}

TEST_F(ArchivioSposta, NotebookChangedDuringTheAppendIsNotReplaced) {
    // The archive path leads to the notebook itself, so the append changes
    // the notebook between the first comparison and the rewrite.
    ASSERT_EQ(::symlink("BREVANO.md", archivio.c_str()), 0);
    // The link stays inside the project, so the archive is not refused outright and the append
    // goes ahead. The second comparison then finds the block at the end of the notebook and stops
    // the rewrite.
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), Archivio::Errore);
    EXPECT_EQ(Prova::leggi(notebook), testo);  // and the block taken back
}

TEST_F(ArchivioSposta, ARefusedNotebookWriteLeavesNoBlockAndTheNextMoveAppendsItOnce) {
    // An agent writes the notebook at its first opening once the archive
    // holds the moved lines: the rewrite of the notebook is refused.
    const std::string dellAgente = testo + "- una nota dell'agente\n";
    // Runs before a file is opened and waits for the moment between the append and the rewrite:
    // the path must be the notebook's and the archive must already hold the moved line. The flag
    // makes it act once, and is set before the write so that a call caused by that write would
    // return at once.
    Prova::primaDiAprire() = [&, fatto = false](const char* percorso) mutable {
        if (fatto || notebook != percorso || !File::esiste(archivio) ||
            Prova::leggi(archivio).find("vecchia rientrata") == std::string::npos)
            return;
        fatto = true;
        Prova::scrivi(notebook, dellAgente);
    };
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), Archivio::Errore);
    // The hook refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    Prova::primaDiAprire() = nullptr;
    EXPECT_EQ(Prova::leggi(notebook), dellAgente);
    // Only the block is taken back. The archive created by the failed move stays, with just its
    // header, and the next move appends to it.
    EXPECT_EQ(Prova::leggi(archivio), Archivio::modello("progetto"));

    // The first proposal no longer fits, since its base lacks the agent's note. The new one picks
    // the same two lines, as the note falls under «Note», which is not archived.
    std::optional<Archivio::Proposta> dopo = Archivio::proposta(dellAgente, oggi);
    ASSERT_TRUE(dopo);
    Archivio::sposta(*dopo, notebook, oggi);
    EXPECT_EQ(Prova::leggi(archivio), Archivio::modello("progetto") + Archivio::blocco(*dopo, oggi));

    // A block already at the archive's end, from a move whose notebook
    // write was undone afterwards, is not appended again.
    Prova::scrivi(notebook, testo);
    // Both proposals give the same block on the same day, so the one at the archive's end is
    // recognised and the archive stays as it is. The notebook is still rewritten without the
    // lines.
    Archivio::sposta(proposta, notebook, oggi);
    EXPECT_EQ(Prova::leggi(archivio), Archivio::modello("progetto") + Archivio::blocco(*dopo, oggi));
    EXPECT_EQ(Prova::leggi(notebook).find("vecchia rientrata"), std::string::npos);
}

TEST_F(ArchivioSposta, ArchiveThatCannotBeCreatedIsCambiato) {
    // Root writes into read-only folders: as root, the case runs again as
    // another user, in a folder of its own.
    if (::geteuid() == 0) {
        EXPECT_TRUE(Prova::comeAltroUtente("archivio"));
        return;
    }
    // Without write permission on the folder no new file can be created in it, while the notebook
    // can still be read and passes the first comparison. The permission is given back right after
    // the move, as removing the folder's files needs it too.
    ASSERT_EQ(::chmod(Percorsi::cartellaDi(notebook).c_str(), 0555), 0);
    EXPECT_THROW(Archivio::sposta(proposta, notebook, oggi), Archivio::Errore);
    ::chmod(Percorsi::cartellaDi(notebook).c_str(), 0755);
    EXPECT_EQ(Prova::leggi(notebook), testo);
    EXPECT_FALSE(File::esiste(archivio));
}

}  // namespace
