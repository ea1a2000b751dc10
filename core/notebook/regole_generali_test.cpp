/*
 * Checks how directives are read from notebook text, put on one line, judged general, added,
 * removed and moved between two notebooks. The first tests work on strings alone. Those on the
 * fixture write both notebooks to disk, call sposta and compare the files afterwards, because a
 * move that stops halfway must still leave each file in a known state. Changes and failures in the
 * middle of a move come from a function placed in Prova::primaDiAprire, which runs while sposta
 * opens files. That function lives outside the fixture, so it has to be cleared after use.
 */
#include "core/notebook/regole_generali.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/base/espressione.hpp"
#include "core/base/file.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace {

using RegoleGenerali::Direttiva;
using RegoleGenerali::Errore;
using RegoleGenerali::Proposta;
using Righe = std::vector<std::vector<std::string>>;

// The lines of each directive read from the text.
Righe righeDi(std::string_view testo) {
    Righe risultato;
    for (const Direttiva& d : RegoleGenerali::direttive(testo)) risultato.push_back(d.righe);
    return risultato;
}

// One row traced: in "- a", "testo", "  b", blank, "  c", "- d", the unindented "testo" is dropped
// without ending the item, so "  b" still joins "- a". The blank line does end it, so "  c"
// belongs to no directive.
TEST(RegoleGeneraliDirettive, LetturaDelleVoci) {
    const struct {
        const char* caso;
        std::string testo;
        // Compared in order and with the indentation kept; an empty list means that no directive
        // is found.
        Righe attese;
    } casi[] = {
        {"continuation line",
         "## Direttive\n- first\n  second part\n- altra\n",
         {{"- first", "  second part"}, {"- altra"}}},
        {"non-indented text is skipped, a blank line ends the item",
         "## Direttive\n- a\ntesto\n  b\n\n  c\n- d\n",
         {{"- a", "  b"}, {"- d"}}},
        {"an indented bullet continues or is ignored",
         "## Direttive\n  - sola\n- a\n - b\n",
         {{"- a", " - b"}}},
        {"headings in capitals; other sections ignored",
         "## Stato\n- no\n##   DIRETTIVE  \n- sì\n## Decisioni\n- no\n",
         {{"- sì"}}},
        {"a comment hides its lines and keeps the item open",
         "## Direttive\n- a\n<!-- nota\n- nascosta\n-->\n  b\n<!-- una riga --> \n  c\n",
         {{"- a", "  b", "  c"}}},
        {"an unclosed comment hides later sections until -->",
         "## Direttive\n<!-- aperto\n## Stato\n- no\n## Direttive\n- nascosta\nfine -->\n- vista\n",
         {{"- vista"}}},
        {"a heading inside a comment still closes the item",
         "## Direttive\n- a\n<!--\n## Direttive\n  b\n-->\n  c\n",
         {{"- a"}}},
        {"the last item at the end of the text", "## Direttive\n- a\n\t b", {{"- a", "\t b"}}},
        {"no section", "- a\n  b\n", {}},
        {"a heading indented after other sections, not text that holds one",
         "## Stato\n- no ## Direttive\n\u00a0 ## Direttive\n- sì\n## Stato\n- no\n",
         {{"- sì"}}},
    };
    // The row's label is printed on failure, and EXPECT_EQ lets the remaining rows run.
    for (const auto& caso : casi) EXPECT_EQ(righeDi(caso.testo), caso.attese) << caso.caso;
}

// The leading date as the expression of the written form takes it away:
// what the one-line text must agree with.
std::string senzaDataComeLEspressione(std::string_view testo) {
    // Static, so the expression is built once and not for each sample.
    static const Espressione data(R"(^\d{4}-\d{2}-\d{2}\s*·\s*)");
    std::string resto(testo);
    // The pattern is anchored at the start, so erasing up to the end of the match removes exactly
    // the match. Text without a match is returned whole.
    if (auto trovata = data.cerca(resto)) resto.erase(0, trovata->fine());
    return resto;
}

// The expected values are computed, not written out: Direttiva::testo() has to agree with the
// expression on odd digits, odd spaces and a broken byte as well. The expression side doesn't
// trim, while testo() does, so a sample that keeps its date must not end in white space.
TEST(RegoleGeneraliDirettive, LaDataInTestaComeLEspressione) {
    const char* testi[] = {
        "2026-03-01 · x", "2026-03-01·x", "2026-03-01 \t\v\f\r· \tx", "2026-03-01 ·", "2026-03-01 · ",
        "2026-03-01", "2026-03-01 x", "2026-03-01 - x", "2026-3-01 · x", "20260-03-01 · x",
        "x2026-03-01 · x", "2026-03-01\u00a0· x", "2026-03-01 ·\u00a0x", "2026-03-01 ·\u2003x",
        "2026-03-01 · é", "\u0662\u0660\u0662\u0666-03-01 · x", "2026-\u0660\u0663-01 · x",
        "2026-03-\u0660\u0661 · x", "2026-03-01 \u00b7\u00b7 x", "2026-03-01 · x\xff", "2026-03-0",
        "2026-03-01\u2028· x", "2026-03-01 \u0085· x", "·",
    };
    for (const char* testo : testi)
        EXPECT_EQ(Direttiva{{std::string("- ") + testo}}.testo(), senzaDataComeLEspressione(testo))
            << testo;
}

// The third row shows the whole path: the lines are trimmed and joined with one blank, then "- "
// and the date with the blanks around its dot go, leaving "Rispondi breve". In the last row only
// one blank goes with the dash, so the second one stays.
TEST(RegoleGeneraliDirettive, TestoSuUnaRiga) {
    const struct {
        std::vector<std::string> righe;
        std::string testo;
    } casi[] = {
        {{"- first", "  second part"}, "first second part"},
        {{"- 2026-03-01 · Rispondi breve"}, "Rispondi breve"},
        {{"- 2026-03-01   ·   Rispondi", "\t breve "}, "Rispondi breve"},
        {{"- 2026-03-01 - Rispondi"}, "2026-03-01 - Rispondi"},
        {{"- Nota · 2026-03-01 · x"}, "Nota · 2026-03-01 · x"},
        {{"-  due blank"}, " due blank"},
    };
    for (const auto& caso : casi) EXPECT_EQ(Direttiva{caso.righe}.testo(), caso.testo);
    // Unlike testo(), the id keeps the bullet and the indentation. The extra parentheses are
    // needed because the macro would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ((Direttiva{{"- a", "  b"}}.id()), "- a\n  b");
    EXPECT_EQ((Proposta{"/p/BREVANO.md", Direttiva{{"- a", "  b"}}}.id()),
              "/p/BREVANO.md|- a\n  b");
}

// A hint counts only when no letter touches it on either side, in whatever script: "Никогдаtrash"
// fails, while digits and "_" do not count as letters, so "backup2" passes. Blanks inside a line
// are not collapsed, hence the failure of "ask  first".
TEST(RegoleGeneraliDirettive, IndiziFraConfiniDiLettere) {
    const struct {
        std::vector<std::string> righe;
        bool generale;
    } casi[] = {
        {{"- Usa un tono formale"}, true},
        {{"- tono: breve"}, true},
        {{"- un tonone"}, false},
        {{"- verbo atono"}, false},
        {{"- Always ASK FIRST."}, true},
        {{"- ask  first"}, false},
        {{"- ask", "  first"}, true},  // split words meet with one blank
        {{"- backup2 ogni sera"}, true},
        {{"- nasale"}, false},
        {{"- niente nas"}, true},
        {{"- 2026-03-01 · Scrivi in italiano"}, true},
        {{"- Un passo alla volta, sempre"}, true},
        {{"- Use the DESKTOP_folder"}, true},  // "_" is not a letter
        {{"- Riscrivi il modulo"}, false},
        {{"- Никогда не trash"}, true},
        {{"- Никогдаtrash"}, false},
        {{"- trashé"}, false},
        {{"- atono, poi tono"}, true},  // a later one that stands alone
    };
    // Goes through testo() because sembraGenerale expects the one-line text; that is how a hint
    // split over two lines is found.
    for (const auto& caso : casi)
        EXPECT_EQ(RegoleGenerali::sembraGenerale(Direttiva{caso.righe}.testo()), caso.generale)
            << caso.righe[0];

    // "tono " gives 5 characters and the filler 395; the leading "- " is not counted.
    std::string lunga = "- tono " + std::string(395, 'x');  // 400 characters of one-line text
    EXPECT_TRUE(RegoleGenerali::sembraGenerale(Direttiva{{lunga}}.testo()));
    // The added letter takes two bytes but is one character, making 401. The hint is still there,
    // so the length alone causes the refusal.
    EXPECT_FALSE(RegoleGenerali::sembraGenerale(Direttiva{{lunga + "è"}}.testo()));
}

// The new lines go after the last written line of the section, comments included, and before the
// blank lines that close it. Without a section, one is made ahead of the first other section, and
// a missing final line feed is supplied.
TEST(RegoleGeneraliTesto, Aggiungi) {
    Direttiva d{{"- nuova", "  seguito"}};
    const struct {
        std::string testo, atteso;
    } casi[] = {
        {"# T\n\n## Direttive\n- a\n\n\n## Stato\n- s\n",
         "# T\n\n## Direttive\n- a\n- nuova\n  seguito\n\n\n## Stato\n- s\n"},
        {"## direttive\n<!-- commento -->\n",
         "## direttive\n<!-- commento -->\n- nuova\n  seguito\n"},
        {"## Direttive\n## Stato\n", "## Direttive\n- nuova\n  seguito\n## Stato\n"},
        {"## Direttive\n\n\n", "## Direttive\n- nuova\n  seguito\n\n\n"},
        {"# T\n\n## Stato\n- s", "# T\n\n## Direttive\n- nuova\n  seguito\n\n## Stato\n- s\n"},
        {"", "\n\n## Direttive\n- nuova\n  seguito\n"},
    };
    for (const auto& caso : casi) EXPECT_EQ(RegoleGenerali::aggiungi(d, caso.testo), caso.atteso);
}

TEST(RegoleGeneraliTesto, Togli) {
    Direttiva d{{"- a", "  b"}};
    // Only the first of the two equal runs goes.
    EXPECT_EQ(RegoleGenerali::togli(d, "## Direttive\n- a\n  b\n- c\n- a\n  b\n"),
              "## Direttive\n- c\n- a\n  b\n");
    // togli does not look at sections: it removes the run under «Stato» too. The result has no
    // final line feed, as the input had none.
    EXPECT_EQ(RegoleGenerali::togli(d, "## Stato\n- a\n  b"), "## Stato");
    // Whole lines are compared, so a line that merely begins like the directive's does not match.
    EXPECT_EQ(RegoleGenerali::togli(d, "- a\n  b2\n"), std::nullopt);
    // Indentation counts in the comparison.
    EXPECT_EQ(RegoleGenerali::togli(d, " - a\n  b\n"), std::nullopt);
    // The text ends before the second line of the directive, so there is no full run.
    EXPECT_EQ(RegoleGenerali::togli(d, "- a"), std::nullopt);
}

// A project notebook and a general one in a fresh folder.
class RegoleGeneraliFile : public ::testing::Test {
  protected:
    // The two notebooks must stand in different folders: one test moves away the folder of one
    // notebook and expects the other to remain untouched.
    std::string progetto() const { return cartella_ / "progetto/BREVANO.md"; }
    std::string generale() const { return cartella_ / "dati/Generale/BREVANO.md"; }

    // The error the move throws; the test fails when there is none.
    std::optional<Errore> erroreDi(const Proposta& proposta) {
        // Stays empty when nothing is thrown, so a comparison with an expected Errore fails too.
        // Exceptions of another type are not caught here and fail the test.
        std::optional<Errore> risultato;
        try {
            RegoleGenerali::sposta(proposta, generale());
            ADD_FAILURE() << "no error";
        } catch (const Errore& errore) {
            risultato = errore;
        }
        // Cleared before the caller reads or writes the notebooks again, so that the planned
        // change cannot strike outside the move.
        Prova::primaDiAprire() = nullptr;
        return risultato;
    }

    // Covers the tests that leave early, through a fatal assertion or an exception, before
    // clearing the function themselves.
    void TearDown() override { Prova::primaDiAprire() = nullptr; }

    Prova::Cartella cartella_;
};

// Only the final contents are compared here. That the general notebook is written first shows in
// the later tests, where a move stopped at the project notebook leaves the directive in both.
TEST_F(RegoleGeneraliFile, SpostaScriveIlGeneralePoiIlProgetto) {
    Prova::scrivi(generale(), "# G\n\n## Direttive\n- vecchia\n\n## Stato\n");
    Prova::scrivi(progetto(), "## Direttive\n- a\n- Scrivi breve\n  sempre\n- b\n");
    RegoleGenerali::sposta({progetto(), Direttiva{{"- Scrivi breve", "  sempre"}}}, generale());
    EXPECT_EQ(Prova::leggi(generale()),
              "# G\n\n## Direttive\n- vecchia\n- Scrivi breve\n  sempre\n\n## Stato\n");
    EXPECT_EQ(Prova::leggi(progetto()), "## Direttive\n- a\n- b\n");
}

// In both rows an equal line comes before the real directive. Removing the first equal run of the
// whole text, as togli does, would take the wrong one, so sposta has to find the line among the
// directives.
TEST_F(RegoleGeneraliFile, SpostaTogliLaDirettivaNonUnaRigaUgualeAltrove) {
    const struct {
        std::string prima, dopo;
    } casi[] = {
        {"## Stato\n- Scrivi breve\n## Direttive\n- Scrivi breve\n- b\n",
         "## Stato\n- Scrivi breve\n## Direttive\n- b\n"},
        {"## Direttive\n<!--\n- Scrivi breve\n-->\n- Scrivi breve\n",
         "## Direttive\n<!--\n- Scrivi breve\n-->\n"},
    };
    for (const auto& caso : casi) {
        // Both files are written anew for each row, since the previous move changed them.
        Prova::scrivi(generale(), "## Direttive\n");
        Prova::scrivi(progetto(), caso.prima);
        RegoleGenerali::sposta({progetto(), Direttiva{{"- Scrivi breve"}}}, generale());
        EXPECT_EQ(Prova::leggi(progetto()), caso.dopo);
        EXPECT_EQ(Prova::leggi(generale()), "## Direttive\n- Scrivi breve\n");
    }

    // Equal lines that are no directive: nothing to move, nothing written.
    Prova::scrivi(generale(), "## Direttive\n");
    Prova::scrivi(progetto(), "## Stato\n- Scrivi breve\n");
    EXPECT_EQ(erroreDi({progetto(), Direttiva{{"- Scrivi breve"}}}), Errore(Errore::cambiato));
    EXPECT_EQ(Prova::leggi(progetto()), "## Stato\n- Scrivi breve\n");
    EXPECT_EQ(Prova::leggi(generale()), "## Direttive\n");
}

// The rule is recognised although the case differs. The general notebook must stay identical to
// the last character, with no second copy added.
TEST_F(RegoleGeneraliFile, SpostaUnaRegolaGiaGeneraleLaTogliSoltanto) {
    const std::string testoGenerale = "## Stato\n## Direttive\n- SCRIVI BREVE\n";
    Prova::scrivi(generale(), testoGenerale);
    Prova::scrivi(progetto(), "## Direttive\n- Scrivi breve\n");
    RegoleGenerali::sposta({progetto(), Direttiva{{"- Scrivi breve"}}}, generale());
    EXPECT_EQ(Prova::leggi(generale()), testoGenerale);
    EXPECT_EQ(Prova::leggi(progetto()), "## Direttive\n");
}

TEST_F(RegoleGeneraliFile, SpostaInUnGeneraleSenzaDirettive) {
    Prova::scrivi(generale(), "# G\n\n## Stato\n- s\n");
    Prova::scrivi(progetto(), "## Direttive\n- Scrivi breve\n");
    RegoleGenerali::sposta({progetto(), Direttiva{{"- Scrivi breve"}}}, generale());
    EXPECT_EQ(Prova::leggi(generale()), "# G\n\n## Direttive\n- Scrivi breve\n\n## Stato\n- s\n");
}

TEST_F(RegoleGeneraliFile, SpostaCreaIlGeneraleMancanteDalModello) {
    Prova::scrivi(progetto(), "## Direttive\n- Scrivi breve\n");
    RegoleGenerali::sposta({progetto(), Direttiva{{"- Scrivi breve"}}}, generale());
    // The expected text is built from the template itself, so a change to the template's wording
    // does not break the test.
    EXPECT_EQ(Prova::leggi(generale()),
              RegoleGenerali::aggiungi(Direttiva{{"- Scrivi breve"}}, Quaderno::modelloGenerale()));
    EXPECT_EQ(Prova::leggi(progetto()), "## Direttive\n");
}

TEST_F(RegoleGeneraliFile, SpostaNonSovrascriveUnCambioArrivatoNelFrattempo) {
    const Direttiva direttiva{{"- Scrivi breve"}};
    const std::string testoProgetto = "## Direttive\n- Scrivi breve\n";
    const std::string testoGenerale = "## Direttive\n- vecchia\n";
    // An agent writes `file` once the new text of `scritto` stands ready.
    auto cambiaDurante = [](const std::string& scritto, const std::string& file,
                            const std::string& testo) {
        // Captures by copy because the function outlives this call and its arguments. It is
        // mutable so that `fatto` can record that the change was made.
        Prova::primaDiAprire() = [=, fatto = false](const char*) mutable {
            // Waiting for the new text to stand ready puts the change after sposta has read the
            // notebooks and before its comparison, the only span in which it can be noticed.
            if (fatto || !Prova::inScrittura(scritto)) return;
            Prova::scrivi(file, testo);
            fatto = true;
        };
    };

    // The general notebook changes while it is written: neither notebook is.
    Prova::scrivi(progetto(), testoProgetto);
    Prova::scrivi(generale(), testoGenerale);
    cambiaDurante(generale(), generale(), testoGenerale + "- dell'agente\n");
    EXPECT_EQ(erroreDi({progetto(), direttiva}), Errore(Errore::cambiato));
    EXPECT_EQ(Prova::leggi(generale()), testoGenerale + "- dell'agente\n");
    EXPECT_EQ(Prova::leggi(progetto()), testoProgetto);

    // The project notebook changes meanwhile: the rule reaches the general
    // notebook and stays in the project.
    Prova::scrivi(generale(), testoGenerale);
    // The trigger is the writing of the general notebook, but the project notebook is changed:
    // sposta has already read it, so the mismatch appears only when its own turn comes.
    cambiaDurante(generale(), progetto(), testoProgetto + "- dell'agente\n");
    EXPECT_EQ(erroreDi({progetto(), direttiva}), Errore(Errore::restaNelProgetto));
    EXPECT_EQ(Prova::leggi(generale()), testoGenerale + "- Scrivi breve\n");
    EXPECT_EQ(Prova::leggi(progetto()), testoProgetto + "- dell'agente\n");
}

TEST_F(RegoleGeneraliFile, SpostaDiceQualeScritturaNonRiesce) {
    const Direttiva direttiva{{"- Scrivi breve"}};
    const std::string testoProgetto = "## Direttive\n- Scrivi breve\n";
    const std::string testoGenerale = "## Direttive\n- vecchia\n";
    // Once the new text of `file` stands ready beside it, its folder is moved
    // away and an equal copy takes its place: the comparison before the
    // rename still holds, the rename itself fails.
    auto togliLaCartellaDurante = [](const std::string& file) {
        Prova::primaDiAprire() = [=, fatto = false](const char* aperto) mutable {
            // Acts only when `file` itself is opened while its new text is ready, which is the
            // reading for the comparison before the rename.
            if (fatto || aperto != file || !Prova::inScrittura(file)) return;
            const std::filesystem::path cartella = std::filesystem::path(file).parent_path();
            // The new text stands beside the notebook and leaves with the folder, so the later
            // rename no longer finds it.
            std::filesystem::rename(cartella, cartella.string() + "-spostata");
            Prova::scrivi(file, Prova::leggi(cartella.string() + "-spostata/BREVANO.md"));
            fatto = true;
        };
    };

    // The general notebook cannot be written: the system's error, nothing moved.
    Prova::scrivi(progetto(), testoProgetto);
    Prova::scrivi(generale(), testoGenerale);
    togliLaCartellaDurante(generale());
    EXPECT_THROW(RegoleGenerali::sposta({progetto(), direttiva}, generale()), std::system_error);
    // EXPECT_THROW does not clear the function as erroreDi does, so it is done by hand before the
    // files are read.
    Prova::primaDiAprire() = nullptr;
    EXPECT_EQ(Prova::leggi(generale()), testoGenerale);
    EXPECT_EQ(Prova::leggi(progetto()), testoProgetto);

    // The project notebook cannot be written once the general notebook was:
    // the rule is in both, and the error carries the failed write.
    togliLaCartellaDurante(progetto());
    std::optional<Errore> errore = erroreDi({progetto(), direttiva});
    // Fatal, because the lines below dereference the optional; the same holds for the cause.
    ASSERT_TRUE(errore);
    EXPECT_EQ(errore->caso(), Errore::restaNelProgetto);
    ASSERT_TRUE(errore->causa());
    EXPECT_EQ(errore->causa()->percorso(), progetto());
    EXPECT_EQ(Prova::leggi(generale()), testoGenerale + "- Scrivi breve\n");
    EXPECT_EQ(Prova::leggi(progetto()), testoProgetto);
}

TEST_F(RegoleGeneraliFile, SpostaNonScriveNienteSeNonPuo) {
    // The edited line still begins with the proposed one, but a directive is matched by its whole
    // lines.
    const std::string testoProgetto = "## Direttive\n- Scrivi breve, ora modificata\n";
    Prova::scrivi(progetto(), testoProgetto);
    Prova::scrivi(generale(), "## Direttive\n");
    Proposta proposta{progetto(), Direttiva{{"- Scrivi breve"}}};

    // The directive's lines were edited after the proposal.
    EXPECT_EQ(erroreDi(proposta), Errore(Errore::cambiato));
    EXPECT_EQ(Prova::leggi(generale()), "## Direttive\n");

    // A general notebook that exists but cannot be read is never replaced.
    Prova::scrivi(progetto(), "## Direttive\n- Scrivi breve\n");
    // The byte 0xFF never occurs in UTF-8, so the file exists but cannot be read as text.
    const std::string rotto = "## Direttive\n- mia\n\xff";
    Prova::scrivi(generale(), rotto);
    EXPECT_THROW(RegoleGenerali::sposta(proposta, generale()), std::system_error);
    EXPECT_EQ(Prova::leggi(generale()), rotto);
    EXPECT_EQ(Prova::leggi(progetto()), "## Direttive\n- Scrivi breve\n");

    std::filesystem::remove(generale());
    // A directory at the notebook's path also counts as existing but unreadable. Taking it for a
    // missing notebook would start from the template.
    std::filesystem::create_directory(generale());
    EXPECT_THROW(RegoleGenerali::sposta(proposta, generale()), std::system_error);
    EXPECT_EQ(Prova::leggi(progetto()), "## Direttive\n- Scrivi breve\n");

    // A missing project notebook is a reading error.
    EXPECT_THROW(
        RegoleGenerali::sposta({cartella_ / "manca/BREVANO.md", proposta.direttiva}, generale()),
        std::system_error);
}

// A project notebook that links out of its project is shown but never
// written: the move touches neither notebook, nor the file it points to.
TEST_F(RegoleGeneraliFile, SpostaDaUnQuadernoCollegatoFuoriNonScriveNiente) {
    // The target does hold the directive, so its contents alone would allow the move; only the
    // link can be the reason for refusing.
    const std::string segreti = "## Direttive\n- Scrivi breve\nTOKEN=1\n";
    Prova::scrivi(cartella_ / "fuori/segreti.md", segreti);
    std::filesystem::create_directories(cartella_ / "progetto");
    // A relative target is resolved from the folder of the link, here "progetto", which must exist
    // before the link is made.
    std::filesystem::create_symlink("../fuori/segreti.md", progetto());
    Prova::scrivi(generale(), "## Direttive\n");
    EXPECT_THROW(RegoleGenerali::sposta({progetto(), Direttiva{{"- Scrivi breve"}}}, generale()),
                 Quaderno::NonScrivibile);
    // The refusal has to come before the first write, or the rule would already be in the general
    // notebook.
    EXPECT_EQ(Prova::leggi(generale()), "## Direttive\n");
    EXPECT_EQ(Prova::leggi(cartella_ / "fuori/segreti.md"), segreti);
}

}  // namespace
