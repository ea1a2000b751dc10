/*
 * Checks Unicode matching, groups, replacement and the two kinds of error an Espressione throws.
 */
#include "core/base/espressione.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Espressione, MatchesUnicodeAndGroups) {
    Espressione data(R"(^(\d{4})-(\d{2})-(\d{2})(?: · )?)");
    auto t = data.cerca("2025-03-05 · fatto");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->testo("2025-03-05 · fatto", 2), "03");
    EXPECT_FALSE(data.trova("x2025-03-05"));

    Espressione parola(R"(\bcaffè\b)", Espressione::senzaMaiuscole);
    EXPECT_TRUE(parola.trova("Un CAFFÈ, grazie"));
    // è counts as a letter, so no word boundary follows it here.
    EXPECT_FALSE(parola.trova("caffèlatte"));
    EXPECT_TRUE(Espressione(R"(\p{L}+)").trova("ß"));
}

TEST(Espressione, ReplacesEveryMatch) {
    Espressione cifre(R"(\d+)");
    EXPECT_EQ(cifre.sostituisci("a1b22c", "#"), "a#b#c");
    // Each run of digits becomes its length in bytes: "1" gives 1, "22" gives 2.
    EXPECT_EQ(cifre.sostituisci("a1b22", [](const auto& t) { return std::to_string(t.fine() - t.inizio()); }),
              "a1b2");
    EXPECT_EQ(Espressione("x*").tutte("aè").size(), 3u);  // empty matches step whole code points
    // The digit alone would match, but one bad byte rules out the whole text.
    EXPECT_TRUE(cifre.tutte("1\xFF").empty());             // invalid UTF-8 never matches
}

TEST(Espressione, RejectsAnInvalidPatternAndReportsAFailedMatch) {
    // The pattern fails while compiling, in the constructor; the next one compiles and fails only
    // when searched.
    EXPECT_THROW(Espressione("(unclosed"), std::invalid_argument);
    // Catastrophic backtracking hits the match limit: an error, not "no match".
    EXPECT_THROW(Espressione("(a+)+$").trova(std::string(40, 'a') + "b"), std::runtime_error);
}

}  // namespace
