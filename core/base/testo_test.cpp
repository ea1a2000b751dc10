#include "core/base/testo.hpp"

#include <gtest/gtest.h>

namespace {

using Righe = std::vector<std::string>;

TEST(Testo, RigheSplitsAtLineFeedsOnlyAndJoinsBack) {
    EXPECT_EQ(Testo::righe(""), Righe({""}));
    EXPECT_EQ(Testo::righe("a\n"), Righe({"a", ""}));
    EXPECT_EQ(Testo::righe("a\r\nb"), Righe({"a\r", "b"}));  // CR stays in its line
    for (const char* testo : {"", "a", "a\n", "\n\nb\r\n"})
        EXPECT_EQ(Testo::unisci(Testo::righe(testo)), testo);
}

TEST(Testo, RifilaRemovesBlanksAndTabsNeverLineBreaks) {
    EXPECT_EQ(Testo::rifila(" \t a b \t"), "a b");
    EXPECT_EQ(Testo::rifila("\u00A0x\u3000"), "x");  // no-break and ideographic spaces
    EXPECT_EQ(Testo::rifila("\nx\r"), "\nx\r");
    EXPECT_EQ(Testo::rifila(" \t "), "");
    EXPECT_EQ(Testo::rifilaTutto(" \n x \r\n"), "x");
}

TEST(Testo, SostituisciTuttiReplacesEveryOccurrenceOnce) {
    struct Caso {
        const char *testo, *cosa, *con, *atteso;
    } casi[] = {
        {"a/b/c", "/", "\\/", "a\\/b\\/c"},
        {"/base/Progetti/x", "/base/Progetti", "~/Projects", "~/Projects/x"},
        {"aaa", "a", "aa", "aaaaaa"},  // never inside a replacement
        {"aaaa", "aa", "b", "bb"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},  // nothing to look for
        {"", "a", "b", ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(Testo::sostituisciTutti(c.testo, c.cosa, c.con), c.atteso) << c.testo;
}

TEST(Testo, CountsUserPerceivedCharacters) {
    struct Caso {
        const char* testo;
        std::size_t caratteri;
    } casi[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},                  // CR LF is one character
        {"e\u0301", 1},                 // combining acute
        {"caffè", 5},
        {"\u2714\uFE0F", 1},            // check mark with variation selector
        {"👨‍👩‍👧", 1},                      // family emoji (ZWJ sequence)
        {"🇮🇹🇬🇧", 2},                    // two flags
    };
    for (const Caso& c : casi) EXPECT_EQ(Testo::caratteri(c.testo), c.caratteri) << c.testo;
}

TEST(Testo, PrefixAndCutKeepWholeCharacters) {
    EXPECT_EQ(Testo::primi("e\u0301xy", 2), "e\u0301x");
    EXPECT_EQ(Testo::dopoIPrimi("e\u0301xy", 1), "xy");
    EXPECT_EQ(Testo::primi("ab", 5), "ab");
    EXPECT_EQ(Testo::primi("ab", 0), "");
    EXPECT_TRUE(Testo::iniziaCon("\u2714 fatto", "\u2714"));
    EXPECT_FALSE(Testo::iniziaCon("\u2714\uFE0F fatto", "\u2714"));
    EXPECT_TRUE(Testo::iniziaCon("\u2714\uFE0F fatto", "\u2714\uFE0F"));
    EXPECT_FALSE(Testo::finisceCon("cafe\u0301", "e"));
    EXPECT_TRUE(Testo::finisceCon("cafe\u0301", "e\u0301"));
    EXPECT_TRUE(Testo::finisceCon("abc", "bc"));
}

TEST(Testo, ComparesWithoutRegardToCaseAfterNfc) {
    EXPECT_TRUE(Testo::ugualiSenzaMaiuscole("NOVITÀ", "novità"));
    EXPECT_TRUE(Testo::ugualiSenzaMaiuscole("Novita\u0300", "NOVIT\u00C0"));  // decomposed vs composed
    EXPECT_TRUE(Testo::ugualiSenzaMaiuscole("STRASSE", "straße"));
    EXPECT_FALSE(Testo::ugualiSenzaMaiuscole("stato", "stati"));
    EXPECT_EQ(Testo::nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(Testo::minuscole("BREVANO.md Àb"), "brevano.md àb");
}

TEST(Testo, ReadsAsciiNumbersOnly) {
    EXPECT_EQ(Testo::numero("0042"), 42);
    EXPECT_EQ(Testo::numero("123456789"), 123456789);
    for (const char* altro : {"", "1234567890", "-1", "4 2", "\u0664\u0662"})  // Arabic-Indic digits
        EXPECT_FALSE(Testo::numero(altro).has_value()) << altro;
}

TEST(Testo, ValidatesUtf8AndCountsUtf16) {
    EXPECT_TRUE(Testo::utf8Valido("caffè 🇮🇹"));
    EXPECT_FALSE(Testo::utf8Valido("\xC3"));
    EXPECT_FALSE(Testo::utf8Valido("a\xFFz"));
    EXPECT_FALSE(Testo::utf8Valido("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(Testo::unitaUtf16("aè😀"), 4u);
}

}  // namespace
