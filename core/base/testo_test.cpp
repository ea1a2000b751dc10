#include "core/base/testo.hpp"

#include <gtest/gtest.h>
#include <utf8proc.h>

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
    for (std::string_view riga : {"x\u3000", "\u00A0x", "x ", "\tx", "x"})
        EXPECT_EQ(Testo::rifila(riga), "x") << riga;
    EXPECT_EQ(Testo::rifila("a \u2003 b"), "a \u2003 b");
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

// Long runs of ASCII are counted eight bytes at a time: CR LF across and
// within those eight, and a cut inside a run, as one character each.
TEST(Testo, CountsLongAsciiRunsWithCrLf) {
    const std::string attraverso = "abcdefg\r\nhijklmnopq";  // CR at byte 7, LF at byte 8
    EXPECT_EQ(Testo::caratteri(attraverso), 18u);
    EXPECT_EQ(Testo::byteDeiPrimi(attraverso, 7), 7u);
    EXPECT_EQ(Testo::byteDeiPrimi(attraverso, 8), 9u);
    EXPECT_EQ(Testo::caratteri(std::string(40, 'x') + "\r\n\r\n\r\r\n\n"), 45u);
    EXPECT_EQ(Testo::caratteri("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"), 8u);
    const std::string misto = "abcdefgh\u00b7\r\n\r\nabcdefgh\re\u0301abcdefghij\n";
    EXPECT_EQ(Testo::caratteri(misto), 32u);
    std::size_t fine = 0;
    for (std::size_t n = 0; n <= 32; ++n) {
        const std::size_t byte = Testo::byteDeiPrimi(misto, n);
        EXPECT_GE(byte, fine) << n;
        EXPECT_EQ(Testo::caratteri(misto.substr(0, byte)), n) << n;
        fine = byte;
    }
}

TEST(Testo, PrefixAndCutKeepWholeCharacters) {
    EXPECT_EQ(Testo::primi("e\u0301xy", 2), "e\u0301x");
    EXPECT_EQ(Testo::dopoIPrimi("e\u0301xy", 1), "xy");
    EXPECT_EQ(Testo::primi("ab", 5), "ab");
    EXPECT_EQ(Testo::primi("ab", 0), "");
    EXPECT_TRUE(Testo::iniziaCon("\u2714 fatto", "\u2714"));
    EXPECT_FALSE(Testo::iniziaCon("\u2714\uFE0F fatto", "\u2714"));
    EXPECT_TRUE(Testo::iniziaCon("\u2714\uFE0F fatto", "\u2714\uFE0F"));
    EXPECT_TRUE(Testo::iniziaCon("- voce", "- "));
    EXPECT_FALSE(Testo::iniziaCon("- \u0301voce", "- "));  // the blank takes the accent
    EXPECT_FALSE(Testo::iniziaCon("a\r\nb", "a\r"));       // CR LF is one character
    EXPECT_TRUE(Testo::iniziaCon("a\r\nb", "a\r\n"));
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

// Whether utf8proc decodes the whole text, one code point after another:
// what the validator must accept.
bool decodificabile(std::string_view testo) {
    const auto* byte = reinterpret_cast<const utf8proc_uint8_t*>(testo.data());
    for (std::size_t pos = 0; pos < testo.size();) {
        utf8proc_int32_t codice = 0;
        utf8proc_ssize_t n = utf8proc_iterate(
            byte + pos, static_cast<utf8proc_ssize_t>(testo.size() - pos), &codice);
        if (n <= 0) return false;
        pos += static_cast<std::size_t>(n);
    }
    return true;
}

TEST(Testo, Utf8ValidationAgreesWithUtf8proc) {
    // Every lead byte; second bytes at the bounds of every range; the bytes
    // that bound the ranges after them; each after a run of ASCII of each
    // length around a word and with or without a run after, so that each
    // reaches the validator at every offset and near the end.
    const int secondi[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                           0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xF4, 0xF5, 0xFF};
    const std::string dopo[] = {"",     "\x80",     "\x80\x80", "\xBF\xBF", "\x8F\x80\x80",
                                "\x80\xC0", "A", "\x80\x41", "\x80\x80\x80\x80"};
    const std::string prima[] = {"", "abcdefg", "abcdefghijklmno", "abcdefghijklmnopq"};
    std::size_t casi = 0;
    for (int primo = 0; primo < 256; ++primo)
        for (int secondo : secondi)
            for (const std::string& coda : dopo)
                for (const std::string& inizio : prima)
                    for (std::string_view fondo : {"", "0123456789abcdef"}) {
                        std::string testo = inizio;
                        testo += static_cast<char>(primo);
                        testo += static_cast<char>(secondo);
                        testo += coda;
                        testo += fondo;
                        ASSERT_EQ(Testo::utf8Valido(testo), decodificabile(testo))
                            << std::hex << primo << " " << secondo << " after " << inizio.size();
                        ++casi;
                    }
    EXPECT_EQ(casi, 256u * 19u * 9u * 4u * 2u);
    // Sequences cut by the end of the text.
    for (std::string_view corto :
         {"\xC3", "\xE2\x82", "\xF0\x9F\x99", "abcdefghijklmno\xF0\x9F\x99"})
        EXPECT_FALSE(Testo::utf8Valido(corto));
}

TEST(Testo, ValidatesUtf8AndCountsUtf16) {
    EXPECT_TRUE(Testo::utf8Valido("caffè 🇮🇹"));
    EXPECT_FALSE(Testo::utf8Valido("\xC3"));
    EXPECT_FALSE(Testo::utf8Valido("a\xFFz"));
    EXPECT_FALSE(Testo::utf8Valido("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(Testo::unitaUtf16("aè😀"), 4u);
}

}  // namespace
