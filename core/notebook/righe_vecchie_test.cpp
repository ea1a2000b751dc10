/*
 * Checks the date parser on single lines, then removal and expiry on whole notebook texts. Most
 * expected instants come from Prova::alle(), while one test sets a zone and compares with UTC. The
 * removal and expiry tests probe both sides of the 24-hour limit, and the last one ties the two
 * functions together by calling togli() at the very instant expected of scadenza().
 */
#include "core/notebook/righe_vecchie.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/prova.hpp"

namespace {

TEST(RigheVecchieData, ReadsDateAndTimeAtTheStart) {
    struct Caso {
        const char* riga;
        std::optional<Date::Istante> data;
    };
    // Where the time is malformed but the date is sound, as with "9:5", "0905" or two blanks,
    // 23:59 is expected; a well-formed time out of range, such as 25:00, gives nothing instead of
    // falling back.
    const Caso casi[] = {
        {"- 2025-03-04 · claude · solo la data", Prova::alle(2025, 3, 4, 23, 59)},
        {"- 2025-03-04 14:30 · codex · x", Prova::alle(2025, 3, 4, 14, 30)},
        {"- 2025-03-04 9.05 · punto", Prova::alle(2025, 3, 4, 9, 5)},
        {"- 2025-03-04T09:05 · con T", Prova::alle(2025, 3, 4, 9, 5)},
        {"- 2025-03-04 09:05:59 · secondi ignorati", Prova::alle(2025, 3, 4, 9, 5)},
        {"- 2025-03-04 9:5 · minuto di una cifra", Prova::alle(2025, 3, 4, 23, 59)},
        {"- 2025-03-04 0905 · senza separatore", Prova::alle(2025, 3, 4, 23, 59)},
        {"- 2025-03-04  09:05 · due blank", Prova::alle(2025, 3, 4, 23, 59)},
        {"\t  - 2025-03-04 10:00 · rientrata", Prova::alle(2025, 3, 4, 10, 0)},
        {"2025-03-04 10:00 senza trattino", Prova::alle(2025, 3, 4, 10, 0)},
        {"-  2025-03-04 10:00 · due blank dopo il trattino", std::nullopt},
        {"- claude 2025-03-04 10:00", std::nullopt},
        {"- 25-03-04 10:00", std::nullopt},
        {"- 2025-13-01 10:00 · mese 13", std::nullopt},
        {"- 2025-03-04 25:00 · ora 25", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& caso : casi) EXPECT_EQ(RigheVecchie::data(caso.riga), caso.data) << caso.riga;
}

TEST(RigheVecchieData, LocalTimeOfTheCurrentZone) {
    Prova::FusoOrario newYork("America/New_York");
    auto data = RigheVecchie::data("- 2025-07-01 08:00 · x");
    ASSERT_TRUE(data);
    // New York is four hours behind UTC in July, so 08:00 there is 12:00Z.
    EXPECT_EQ(Date::iso8601(*data), "2025-07-01T12:00:00Z");
}

// Old dates stand where they must not count: in other sections, inside the HTML comment and after
// a name. The indented entry must be treated like the others.
const std::string quaderno =
    "# Brevano — prova\n"
    "## Stato\n"
    "- 2020-01-01 10:00 · vecchia ma in Stato\n"
    "## Chi ci lavora adesso\n"
    "<!-- Formato:\n"
    "- 2020-01-01 10:00 · esempio nel commento -->\n"
    "- 2025-03-04 10:00 · claude · esattamente 24 ore\n"
    "  - 2025-03-04 09:59 · codex · un minuto di più\n"
    "- 2025-03-04 · gemini · solo la data\n"
    "- Marco · 2020-01-01 · nome prima\n"
    "- 2025-03-01 8.00 · cursor · vecchia\n"
    "## Da fare\n"
    "- 2020-01-01 10:00 · vecchia ma in Da fare\n";

TEST(RigheVecchieTogli, RemovesLinesOlderThanTwentyFourHours) {
    // The limit falls at 10:00 on 4 March: the entry of that very minute stays, the one of 09:59
    // goes, and the date alone counts as 23:59 and stays.
    auto esito = RigheVecchie::togli(quaderno, Prova::alle(2025, 3, 5, 10, 0));
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->tolte, (std::vector<std::string>{"2025-03-04 09:59 · codex · un minuto di più",
                                                     "2025-03-01 8.00 · cursor · vecchia"}));
    // Built by cutting the two lines out of the original, so that a change to any other byte fails
    // the comparison.
    std::string atteso = quaderno;
    for (std::string_view riga : {"  - 2025-03-04 09:59 · codex · un minuto di più\n",
                                  "- 2025-03-01 8.00 · cursor · vecchia\n"})
        atteso.erase(atteso.find(riga), riga.size());
    EXPECT_EQ(esito->testo, atteso);
}

TEST(RigheVecchieTogli, DateAloneLastsUntilTheEndOfTheNextDay) {
    const std::string testo = "## Chi ci lavora adesso\n- 2025-03-04 · gemini · x";
    // 23:59 on the 4th plus 24 hours is 23:59 on the 5th, which is not yet past the limit; one
    // second more is.
    EXPECT_FALSE(RigheVecchie::togli(testo, Prova::alle(2025, 3, 5, 23, 59)));
    auto esito = RigheVecchie::togli(testo, Prova::alle(2025, 3, 5, 23, 59, 1));
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->tolte, std::vector<std::string>{"2025-03-04 · gemini · x"});
    // The line feed before a removed last line goes too, since it only joined that line to the
    // heading.
    EXPECT_EQ(esito->testo, "## Chi ci lavora adesso");
}

TEST(RigheVecchieTogli, NothingStaleGivesNothing) {
    const Date::Istante adesso = Prova::alle(2025, 3, 5, 10, 0);
    for (std::string testo : {std::string(""), std::string("# Senza sezione\n- 2020-01-01 · x\n"),
                              std::string("## Chi ci lavora adesso\n- 2025-03-05 09:00 · x\n")})
        EXPECT_FALSE(RigheVecchie::togli(testo, adesso)) << testo;
}

TEST(RigheVecchieTogli, HeadingMatchedWithoutCaseAndFinalLineFeedKept) {
    auto esito = RigheVecchie::togli("##  chi ci lavora ADESSO \n- 2025-03-01 10:00 · x\n\n",
                                     Prova::alle(2025, 3, 5, 10, 0));
    ASSERT_TRUE(esito);
    // Only the entry's own line feed goes: the empty line and the final line feed remain.
    EXPECT_EQ(esito->testo, "##  chi ci lavora ADESSO \n\n");
    EXPECT_EQ(esito->tolte, std::vector<std::string>{"2025-03-01 10:00 · x"});
}

TEST(RigheVecchieScadenza, TheEarliestWorkLineComesOfAge) {
    // The last instant at which togli() still finds nothing.
    const Date::Istante scade = Prova::alle(2025, 3, 5, 8, 0);
    const std::string testo = "## Stato\n- 2020-01-01 10:00 · in Stato\n"
                              "## Chi ci lavora adesso\n- 2025-03-04 10:00 · claude\n"
                              "- 2025-03-04 08:00 · codex\n- senza data\n";
    EXPECT_EQ(RigheVecchie::scadenza(testo), scade);
    EXPECT_FALSE(RigheVecchie::togli(testo, scade));
    // One second later only the 08:00 entry is stale; the one of 10:00 has almost two hours left.
    EXPECT_EQ(RigheVecchie::togli(testo, scade + std::chrono::seconds(1))->tolte.size(), 1u);
    for (const char* senza : {"", "## Chi ci lavora adesso\n- claude · senza data\n",
                              "## Stato\n- 2020-01-01 10:00 · fuori\n"})
        EXPECT_EQ(RigheVecchie::scadenza(senza), std::nullopt) << senza;
    // A time past the last instant there is never comes of age.
    EXPECT_EQ(RigheVecchie::scadenza("## Chi ci lavora adesso\n- 9999-12-31 10:00 · claude\n"),
              Date::Istante::max());
}

}  // namespace
