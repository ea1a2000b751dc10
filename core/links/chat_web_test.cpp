/*
 * Checks the pasted digest against real notebook files, from the exact text of small ones to the
 * lines left over in long ones. Notebook text is built in memory, written to a folder belonging to
 * the test and read back through ChatWeb::testo, so the parsing of sections, the masking and the
 * shortening are exercised together. Small cases compare the whole digest; long ones count lines
 * by prefix and look for the closing note. Expected texts are Italian except in the last test,
 * which switches the interface language and has to switch it back.
 */
#include "core/links/chat_web.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/base/prova.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// Holds no final line feed, because the digest continues either with a section's "\n\n## " or with
// its single closing "\n".
const std::string introduzione =
    "Questo è il quaderno del progetto Sito: leggilo e tienine conto.\n"
    "Se ti do una regola nuova, decisioni o cambi di stato, alla fine scrivimeli in righe brevi "
    "da riportare nel quaderno.";
// Kept apart from the introduction because it appears only when a line was dropped by shortening,
// so tests check for its absence too.
const std::string nota =
    "[Il quaderno completo è più lungo: qui ci sono le direttive intere e le parti più "
    "importanti del resto.]";

// A notebook with the given sections' entries, one "- " line each.
std::string quaderno(const std::vector<std::string>& stato,
                     const std::vector<std::string>& decisioni,
                     const std::vector<std::string>& dafare, const std::string& direttive = "") {
    // `direttive` goes in raw, so callers supply the "- " and line feeds themselves, which allows
    // continuation lines. The HTML comment and the last heading are there to be left out of the
    // digest.
    std::string t =
        "# Brevano — Sito\n\n## Direttive\n<!-- commento -->\n" + direttive + "\n## Stato\n";
    for (const auto& r : stato) t += "- " + r + "\n";
    t += "\n## Decisioni\n";
    for (const auto& r : decisioni) t += "- " + r + "\n";
    t += "\n## Da fare\n";
    for (const auto& r : dafare) t += "- " + r + "\n";
    return t + "\n## Chi ci lavora adesso\n";
}

// `n` lines "<prefisso>1", "<prefisso>2", ... each padded with a blank and
// dots to `lunghezza` characters.
std::vector<std::string> numerate(const std::string& prefisso, int n, std::size_t lunghezza = 0) {
    std::vector<std::string> righe;
    for (int i = 1; i <= n; ++i) {
        std::string r = prefisso + std::to_string(i);
        // Pads only when a blank and at least one dot fit, so a longer item stays as it is:
        // "decisione 1" has 11 characters and ignores a length of 10. The blank after the number
        // also lets a search for "- decisione 12 " match that item alone.
        if (r.size() + 1 < lunghezza) r += " " + std::string(lunghezza - r.size() - 1, '.');
        righe.push_back(r);
    }
    return righe;
}

// The number of lines of the digest that begin with `inizio`.
int conta(const std::string& testo, const std::string& inizio) {
    int n = 0;
    for (const std::string& riga : Testo::righe(testo))
        if (riga.starts_with(inizio)) ++n;
    return n;
}

class ChatWebTest : public ::testing::Test {
  protected:
    // Must stay the first member: the two paths below are initialised from it, in declaration
    // order.
    Prova::Cartella cartella;
    std::string percorso = cartella / "BREVANO.md";
    std::string generale = cartella / "Generale.md";

    std::string digest(const std::string& testo, bool conGenerale = false) {
        Prova::scrivi(percorso, testo);
        auto risultato = ChatWeb::testo(
            percorso, "Sito", conGenerale ? std::optional(generale) : std::nullopt, false);
        // A failed EXPECT doesn't stop the test, so the fallback below avoids dereferencing an
        // empty optional.
        EXPECT_TRUE(risultato.has_value());
        return risultato.value_or("");
    }
};

TEST_F(ChatWebTest, QuadernoVuotoDaSoloIntroduzione) {
    EXPECT_EQ(digest(quaderno({}, {}, {})), introduzione + "\n");
}

TEST_F(ChatWebTest, ComponeOgniSezioneCoperta) {
    Prova::scrivi(generale,
                  "# Generale\n\n## Direttive\n- 2025-01-01 · rispondi in italiano\n"
                  "  e con calma\n\n## Stato\n- non conta\n");
    // The quoted password has to be masked as a whole, blank included. Of the to-do lines, "[x]",
    // "✓" and "~~" count as closed, while the check mark followed by a variation selector stays
    // open.
    std::string testo = quaderno({"si lavora al login", "password: \"due parole\" nel .env"},
                                 {"2025-01-02 · si usa Postgres"},
                                 {"[x] fatto", "scrivere i test", "✓ chiuso", "~~vecchio~~",
                                  "✔️ aperto: il segno ha il selettore"},
                                 "- 2025-01-01 · mai toccare main\n  token=abcdef123\n");
    EXPECT_EQ(digest(testo, true),
              introduzione +
                  "\n\n## Direttive\n- 2025-01-01 · mai toccare main\n  token=[nascosto]"
                  "\n\n## Regole valide in tutti i progetti\n"
                  "- 2025-01-01 · rispondi in italiano\n  e con calma"
                  "\n\n## Stato\n- si lavora al login\n- [nascosto] nel .env"
                  "\n\n## Decisioni recenti\n- 2025-01-02 · si usa Postgres"
                  "\n\n## Da fare\n- scrivere i test\n- ✔️ aperto: il segno ha il selettore\n");
}

TEST_F(ChatWebTest, RegoleSoloDaUnAltroQuadernoLeggibile) {
    std::string testo = quaderno({"uno"}, {}, {});
    Prova::scrivi(percorso, testo);
    Prova::scrivi(generale, "## Direttive\n- regola\n");
    const std::string senza = introduzione + "\n\n## Stato\n- uno\n";
    // The general notebook is the notebook itself.
    EXPECT_EQ(ChatWeb::testo(percorso, "Sito", percorso, false), senza);
    // The general notebook cannot be read.
    EXPECT_EQ(ChatWeb::testo(percorso, "Sito", cartella / "manca.md", false), senza);
    // The byte 0xff can't occur in UTF-8, so the file exists but yields no text. An unreadable
    // general notebook costs only its rules, not the digest.
    Prova::scrivi(generale, "## Direttive\n- \xff\n");
    EXPECT_EQ(ChatWeb::testo(percorso, "Sito", generale, false), senza);
}

TEST_F(ChatWebTest, QuadernoGenerale) {
    Prova::scrivi(percorso, "# Generale\n\n## Direttive\n- tono calmo\n");
    EXPECT_EQ(ChatWeb::testo(percorso, "Generale", std::nullopt, true),
              "Queste sono le mie regole per tutti i progetti: leggile e tienine conto in questa "
              "chat.\nSe ti do una regola nuova, decisioni o cambi di stato, alla fine "
              "scrivimeli in righe brevi da riportare nel quaderno.\n\n## Regole\n- tono calmo\n");
}

TEST_F(ChatWebTest, QuadernoIlleggibileNonDaNiente) {
    EXPECT_EQ(ChatWeb::testo(cartella / "manca.md", "Sito", std::nullopt, false), std::nullopt);
    // 0xc3 opens a two-byte sequence that the line feed breaks off. For the notebook itself,
    // unlike the general one, unreadable text means no digest.
    Prova::scrivi(percorso, "## Stato\n- \xc3\n");
    EXPECT_EQ(ChatWeb::testo(percorso, "Sito", std::nullopt, false), std::nullopt);
}

TEST_F(ChatWebTest, UltimeDieciDecisioniSenzaNota) {
    std::string d = digest(quaderno({}, numerate("decisione ", 25), {}));
    EXPECT_EQ(conta(d, "- decisione "), 10);
    EXPECT_EQ(d.find("- decisione 15\n"), std::string::npos);
    EXPECT_LT(d.find("- decisione 16\n"), d.find("- decisione 25\n"));
    // Leaving out decisions 1 to 15 isn't shortening: the full digest is measured against min(10,
    // 25) decisions, so no note is due.
    EXPECT_EQ(d.find(nota), std::string::npos);
}

TEST_F(ChatWebTest, AccorciaPrimaLeDecisioniPoiDaFarePoiStato) {
    // Ten decisions of 1,000 characters: seven fit.
    std::string d = digest(quaderno({}, numerate("decisione ", 12, 1000), {}));
    // Seven lines take about 7,020 characters and leave room for the introduction, heading and
    // note; an eighth would pass 7,500. The most recent are kept, hence 6 to 12.
    EXPECT_EQ(conta(d, "- decisione "), 7);
    EXPECT_NE(d.find("- decisione 6 "), std::string::npos);
    EXPECT_NE(d.find("- decisione 12 "), std::string::npos);
    EXPECT_TRUE(d.ends_with("\n\n" + nota + "\n"));
    EXPECT_LE(Testo::caratteri(d), ChatWeb::tetto);

    // Decisions go down to three, then the first to-do lines stay.
    d = digest(quaderno(numerate("stato ", 4, 100), numerate("decisione ", 10, 100),
                        numerate("dafare ", 20, 500)));
    // This is step 15 of the shortening: 7 steps bring the decisions from 10 to 3, then 8 bring
    // the to-do lines from 20 to 12. The status is untouched because the to-do lines haven't
    // reached their minimum of 5.
    EXPECT_EQ(conta(d, "- decisione "), 3);
    EXPECT_EQ(conta(d, "- stato "), 4);
    EXPECT_EQ(conta(d, "- dafare "), 12);
    EXPECT_NE(d.find("- dafare 12 "), std::string::npos);
    EXPECT_LE(Testo::caratteri(d), ChatWeb::tetto);

    // Then the first status lines stay.
    d = digest(quaderno(numerate("stato ", 20, 500), numerate("decisione ", 4, 10),
                        numerate("dafare ", 6, 10)));
    // One decision and one to-do line reach their minimums first, then six status lines go,
    // leaving 14 of 20.
    EXPECT_EQ(conta(d, "- decisione "), 3);
    EXPECT_EQ(conta(d, "- dafare "), 5);
    EXPECT_EQ(conta(d, "- stato "), 14);
    EXPECT_LE(Testo::caratteri(d), ChatWeb::tetto);
}

TEST_F(ChatWebTest, DirettiveMaiAccorciate) {
    std::string lunga = "- ";
    for (int i = 0; i < 2000; ++i) lunga += "dir ";
    lunga += "\n";
    // The directive alone takes 8,000 characters, so no step fits under the limit. The search then
    // ends on the last step, with each other section at its minimum, and the digest is returned
    // although it is too long.
    std::string d = digest(
        quaderno(numerate("stato ", 6), numerate("decisione ", 12), numerate("dafare ", 9), lunga));
    EXPECT_NE(d.find(lunga), std::string::npos);
    EXPECT_EQ(conta(d, "- decisione "), 3);
    EXPECT_EQ(conta(d, "- dafare "), 5);
    EXPECT_EQ(conta(d, "- stato "), 3);
    EXPECT_TRUE(d.ends_with(nota + "\n"));
}

TEST_F(ChatWebTest, EsattamenteAlTettoNonSiAccorcia) {
    auto con = [&](std::size_t riempimento) {
        std::vector<std::string> decisioni = numerate("decisione ", 11);
        // With 11 decisions the first is outside the window of ten, so padding it would change
        // nothing. Each dot added here lengthens the digest by exactly one character.
        decisioni[1] += std::string(riempimento, '.');  // the oldest one shown
        return digest(quaderno({}, decisioni, {}));
    };
    std::size_t base = Testo::caratteri(con(0));
    std::string d = con(ChatWeb::tetto - base);
    EXPECT_EQ(Testo::caratteri(d), ChatWeb::tetto);
    EXPECT_EQ(conta(d, "- decisione "), 10);
    EXPECT_EQ(d.find(nota), std::string::npos);

    // One character over the limit costs a whole line: the padded decision is the oldest shown, so
    // it goes first and nine remain.
    d = con(ChatWeb::tetto - base + 1);
    EXPECT_EQ(conta(d, "- decisione "), 9);
    EXPECT_NE(d.find(nota), std::string::npos);
}

TEST_F(ChatWebTest, InInglese) {
    Lingua::imposta(false);
    std::string d = digest(quaderno({"ok"}, {"fatto"}, {"da fare"}, "- regola: pwd=abc\n"));
    // Restored before the comparison, since the other tests expect Italian texts. The notebook's
    // own headings stay Italian above; only the digest's wording and the mask change.
    Lingua::imposta(true);
    EXPECT_EQ(d,
              "This is the notebook of the Sito project: read it and keep it in mind.\n"
              "If I give you a new rule, decisions or changes in status, at the end write them "
              "for me in short lines to copy into the notebook.\n\n## Directives\n- regola: "
              "[hidden]\n\n## Status\n- ok\n\n## Recent decisions\n- fatto\n\n## To do\n- da "
              "fare\n");
}

}  // namespace
