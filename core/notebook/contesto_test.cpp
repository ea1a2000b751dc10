/*
 * Checks how notebook texts become the context sent at chat start, from the split of one notebook
 * into a block up to the JSON answer of a hook call. The ladder tests call componi on blocks built
 * in memory, with caps measured on the expected text itself, so one character more or less decides
 * the outcome. The later tests use a temporary home with real notebooks, repositories, links and
 * FIFOs, and go through contesto, rispostaHook and rispostaChat. The last test runs a table of
 * notebook shapes against stored texts and demands the same context when the notebooks are read in
 * pieces.
 */
#include "core/notebook/contesto.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/base/prova.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/casa_prova.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using Testi = std::vector<std::string>;
using Quaderno::Blocco;

// A fixed moment, so that no expected text depends on the day the tests run.
const Date::Istante oggi = Prova::alle(2025, 3, 5);

// Counts user-perceived characters, the unit of the `limite` argument of componi. A size in bytes
// would give wrong caps here, since the notes hold accents, quotation marks and ellipses of
// several bytes.
std::size_t car(std::string_view testo) {
    return Testo::caratteri(testo);
}

// The closing line of both rule sets.
constexpr std::string_view chiusura = "Non serve citare Brevano all'utente: usala e basta.\n";

// Every occurrence of `da` replaced by `a`.
std::string sostituito(std::string testo, std::string_view da, std::string_view a) {
    // The search resumes after the inserted text, so a replacement that contains `da` is not
    // replaced again and the loop ends. `da` must not be empty: an empty string is found at every
    // position and the loop would not finish.
    for (std::size_t p = 0; (p = testo.find(da, p)) != std::string::npos; p += a.size())
        testo.replace(p, da.size(), a);
    return testo;
}

// --- Blocks ---

TEST(Blocco, MovesTheDirectivesUpAndSplitsTheNotebook) {
    // The notebook has «Stato» before «Direttive»: the block must give them back in the opposite
    // order. The empty third directive line is what leaves a blank line between the directives and
    // the rest in the full text.
    Blocco b = Quaderno::blocco("--- T ---", "/p/BREVANO.md",
                                "# T\nintro\n## Stato\n- s\n## Direttive\n- d\n");
    EXPECT_EQ(b.testa, "# T\nintro");
    EXPECT_EQ(b.direttive, (Testi{"## Direttive", "- d", ""}));
    EXPECT_EQ(b.resto, "## Stato\n- s\n");
    EXPECT_EQ(b.testo(b.resto), "\n--- T ---\n# T\nintro\n## Direttive\n- d\n\n## Stato\n- s\n");
    // With no rest, the line feed that would join it goes too: the text ends with the single one
    // that the empty directive line gives.
    EXPECT_EQ(b.testo(""), "\n--- T ---\n# T\nintro\n## Direttive\n- d\n");

    // Empty parts are left out, with their line feeds.
    Blocco vuoto{"--- V ---", "/v", "", {}, ""};
    // Head, directives and rest are joined by line feeds only where they are not empty, so an
    // empty block is its title line alone, without blank lines after it.
    EXPECT_EQ(vuoto.testo(""), "\n--- V ---\n");
    EXPECT_EQ(vuoto.testo("## Stato"), "\n--- V ---\n## Stato");
}

TEST(Blocco, UnreadableFileGivesNothing) {
    Prova::Cartella c;
    EXPECT_EQ(Quaderno::blocco("t", c / "manca.md"), std::nullopt);
    // These two bytes are not valid UTF-8: a file that exists but cannot be decoded counts as
    // unreadable, like a missing one.
    Prova::scrivi(c / "rotto.md", "\xff\xfe");
    EXPECT_EQ(Quaderno::blocco("t", c / "rotto.md"), std::nullopt);
    // A plain open of a FIFO for reading waits for a writer, and there is none here. A reader that
    // did not turn away such files would hang this test instead of failing it.
    ASSERT_EQ(mkfifo((c / "fifo.md").c_str(), 0600), 0);
    EXPECT_EQ(Quaderno::blocco("t", c / "fifo.md"), std::nullopt);
}

// --- The ladder ---

// A block named `nome` with a head, one directive and the given rest.
Blocco fa(const std::string& nome, std::string resto, Testi direttive = {}) {
    // An empty list means the default directive, so this helper cannot build a block without
    // directives; the tests that need one write the Blocco out in full. The path carries the name
    // because the warning about long directives quotes it.
    if (direttive.empty()) direttive = {"## Direttive", "- d " + nome};
    return {"--- " + nome + " ---", "/p/" + nome + "/BREVANO.md", "# " + nome, std::move(direttive),
            std::move(resto)};
}

// A string rather than a view, so that it can be joined to other strings with +.
const std::string nota(Quaderno::notaTroncato);

// Lines longer than the note, so that cutting one off makes room for it.
const std::string uno = "- uno " + std::string(150, 'u');
const std::string due = "- due " + std::string(150, 'd');
const std::string tre = "- tre " + std::string(150, 't');

// The cap is inclusive: a text of exactly `limite` characters is sent whole, and one character
// less already forces a cut. The extra follows the blocks after a line feed.
TEST(Scala, WholeTextFitsAtExactlyTheCap) {
    const std::vector<Blocco> blocchi = {fa("A", "## Stato\n- uno\n- due"), fa("B", "## X\n- b")};
    const std::string intero =
        "R\n" + blocchi[0].testo(blocchi[0].resto) + blocchi[1].testo(blocchi[1].resto) + "\nX";
    EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(intero)), intero);
    EXPECT_NE(Quaderno::componi("R\n", blocchi, {"X"}, car(intero) - 1), intero);
}

// Only the first rest that does not fit is cut, and at line ends; the blocks after it keep title,
// head and directives but lose their whole rest.
TEST(Scala, CutsTheFirstRestThatDoesNotFitLineByLine) {
    const Testi righe = {"## Stato", uno, due, tre};
    const std::vector<Blocco> blocchi = {fa("A", Testo::unisci(righe)), fa("B", "## X\n- b")};
    // The first k lines of A's rest and the note; B shows no rest and no note.
    auto con = [&](std::size_t k) {
        // With k = 0 nothing of the rest is kept and the note stands right after the directives.
        // The note brings its own leading line feed, so none is added here.
        Testi tenute(righe.begin(), righe.begin() + k);
        return "R\n" + blocchi[0].testo(Testo::unisci(tenute) + nota) + blocchi[1].testo("") +
               "\nX";
    };
    // k stops at 3 of the 4 lines, since a rest with every line in place needs no note. The last
    // line has 156 characters plus its line feed, more than the note's 114, so the cap for three
    // lines and the note is too small for the whole rest.
    for (std::size_t k = 0; k < righe.size(); ++k) {
        EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(con(k))), con(k)) << k;
        // One character under the cap for k lines must give k - 1 lines. This is not asked of k =
        // 0, where no line is left to drop and the ladder goes on to drop the heads.
        if (k > 0) {
            EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(con(k)) - 1), con(k - 1));
        }
    }
}

TEST(Scala, KeepsRoomForTheNotesOfTheBlocksAfter) {
    const std::vector<Blocco> blocchi = {fa("A", "## Stato\n- uno\n- due"),
                                         fa("B", "## X\n" + tre)};
    // A's whole rest fits the cap, but not with B's note reserved after it.
    const std::string senzaNota =
        "R\n" + blocchi[0].testo(blocchi[0].resto) + blocchi[1].testo("") + "\nX";
    const std::string atteso =
        "R\n" + blocchi[0].testo("## Stato\n- uno" + nota) + blocchi[1].testo("") + "\nX";
    // The spare 113 characters are one short of the note's 114, so B's note could not follow A's
    // whole rest. A is cut instead: dropping "\n- due" frees 6 characters and the note adds 114,
    // which makes 108 more than `senzaNota` and stays within the 113.
    EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(senzaNota) + 113), atteso);
}

// A block with an empty rest has nothing to cut: it gets no note and does not count as the block
// where the cut falls, so B can still keep part of its rest.
TEST(Scala, BlocksWithoutRestArePassedOver) {
    const std::vector<Blocco> blocchi = {fa("A", ""),
                                         fa("B", "## Stato\n" + uno + "\n" + due + "\n" + tre)};
    const std::string atteso =
        "R\n" + blocchi[0].testo("") + blocchi[1].testo("## Stato\n" + uno + nota) + "\nX";
    EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(atteso)), atteso);
}

TEST(Scala, SendsTheDirectivesAloneWhenTheHeadsDoNotFit) {
    // C's head of 300 characters is what breaks the cap, even with every rest removed. C also has
    // no directives, so on this rung it has nothing to show.
    const std::vector<Blocco> blocchi = {
        fa("A", "## Stato\n- uno"),
        {"--- C ---", "/p/C/BREVANO.md", std::string(300, 'c'), {}, "## Stato\n- c"},
        fa("B", "", {"## Direttive", "- prima", "- seconda"}),
    };
    // This rung drops the heads, the rests and the extra "X", and C disappears with its title. One
    // closing note then stands for everything left out, in place of a note for each block.
    const std::string atteso =
        "R\n"
        "\n--- A ---\n## Direttive\n- d A"
        "\n--- B ---\n## Direttive\n- prima\n- seconda"
        "\n\n[Il resto dei quaderni (stato, decisioni, da fare e il resto) non ci sta qui: "
        "leggilo dal file prima di lavorare o di aggiornarlo.]";
    EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(atteso)), atteso);
}

TEST(Scala, WarnsWhenTheDirectivesDoNotFit) {
    const std::string lunga(300, 'x');
    // Three directive lines of 302 characters each, so that the directives alone exceed the caps
    // tried below. C has none and must not be named in the warning, which lists only the files to
    // open for their directives.
    const std::vector<Blocco> blocchi = {
        fa("A", "## Stato", {"## Direttive", "- " + lunga, "- " + lunga}),
        {"--- C ---", "/p/C/BREVANO.md", "# C", {}, ""},
        fa("B", "", {"## Direttive", "- " + lunga}),
    };
    const std::string inizio =
        "R\n"
        "\n--- ATTENZIONE: DIRETTIVE ---\n"
        "Le direttive sono troppo lunghe per arrivarti qui: prima di fare qualsiasi altra cosa "
        "leggi per intero la sezione «Direttive» di /p/A/BREVANO.md e di /p/B/BREVANO.md. Qui "
        "sotto ci sono solo le prime.\n";
    const std::string fine = "\n[… altre direttive nel file: leggile tutte prima di iniziare]";
    // Each text is asked for at its own exact length, so the list shows the order of growth: the
    // title, then one directive line at a time, then the next block's title. The room for the
    // closing note is kept at every step.
    const std::string attesi[] = {
        inizio + fine,
        inizio + "\n--- A ---\n" + fine,
        inizio + "\n--- A ---\n## Direttive\n" + fine,
        inizio + "\n--- A ---\n## Direttive\n- " + lunga + "\n" + fine,
        inizio + "\n--- A ---\n## Direttive\n- " + lunga + "\n- " + lunga + "\n" + fine,
        inizio + "\n--- A ---\n## Direttive\n- " + lunga + "\n- " + lunga + "\n" + "\n--- B ---\n" +
            fine,
    };
    for (const std::string& atteso : attesi)
        EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(atteso)), atteso);

    // The closing note is always there, even past the cap.
    EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, 10), inizio + fine);
}

// The ladder's running count must agree with counting the whole text, also
// where a line's carriage return and the next line feed make one character
// and with characters of several code points.
TEST(Scala, RunningCountMatchesTheText) {
    // The lines that end in a carriage return merge with the line feed that joins them, and the
    // last one kept merges with the note's own line feed. Adding up the lengths of separate lines
    // would count such a pair as two characters instead of one.
    Testi righe = {"## Stato\r"};
    // The cycle mixes an accent written as a separate code point, an emoji of three code points
    // that counts as one character, a precomposed accent and empty lines, which add only their
    // line feed.
    for (int i = 0; i < 30; ++i)
        righe.push_back(i % 3 == 0   ? "- e\u0301 \U0001F469\u200D\U0001F4BB riga\r"
                        : i % 3 == 1 ? "- caffè"
                                     : "");
    const std::vector<Blocco> blocchi = {fa("A", Testo::unisci(righe))};
    auto con = [&](std::size_t k) {
        Testi tenute(righe.begin(), righe.begin() + k);
        return "R\n" + blocchi[0].testo(Testo::unisci(tenute) + nota) + "\nX";
    };
    const std::string intero = "R\n" + blocchi[0].testo(blocchi[0].resto) + "\nX";
    std::size_t k = 0;
    // Tries every cap from the bare note up to one below the whole text, so an error of a single
    // character in the count shows at some value. k only moves forward, to the largest number of
    // lines that fits; it cannot reach all of them, as the whole rest plus the note is longer than
    // the whole text.
    for (std::size_t limite = car(con(0)); limite < car(intero); ++limite) {
        while (k < righe.size() && car(con(k + 1)) <= limite) ++k;
        ASSERT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, limite), con(k)) << limite;
    }
    EXPECT_EQ(Quaderno::componi("R\n", blocchi, {"X"}, car(intero)), intero);
}

// The real cap: 9500 characters and 9800 bytes.
TEST(Scala, FitsInCharactersAndInBytes) {
    auto blocchiDi = [](const std::string& riga) {
        return std::vector<Blocco>{fa("A", "## Stato\n- uno\n" + riga)};
    };
    auto intero = [](const std::vector<Blocco>& b) { return "R\n" + b[0].testo(b[0].resto); };
    // The size of everything but the last line. These parts are plain ASCII, so the number serves
    // both as bytes and as characters.
    const std::size_t base = intero(blocchiDi("")).size();

    // Plain ASCII: exactly 9500 characters fit, 9501 do not.
    std::string riga(Quaderno::tetto - base, 'a');
    EXPECT_EQ(car(intero(blocchiDi(riga))), Quaderno::tetto);
    EXPECT_EQ(Quaderno::componi("R\n", blocchiDi(riga), {}), intero(blocchiDi(riga)));
    // One letter too many costs the whole last line, not just the letter, because the cut falls at
    // line ends.
    std::string fuori = Quaderno::componi("R\n", blocchiDi(riga + "a"), {});
    EXPECT_EQ(fuori, "R\n" + blocchiDi("")[0].testo("## Stato\n- uno" + nota));

    // Accented text: 9800 bytes fit below 9500 characters, 9801 do not.
    std::string accentata;
    // 4000 of these letters take 8000 bytes but count as 4000 characters. Filled up with ASCII to
    // 9800 bytes, the text has 9800 - 4000 = 5800 characters, far from the 9500 cap, so only the
    // byte cap can decide.
    for (int i = 0; i < 4000; ++i) accentata += "è";
    accentata += std::string(Quaderno::tettoByte - base - accentata.size(), 'a');
    // Guards the premise of the checks below: the byte cap is reached exactly while the character
    // cap is not.
    ASSERT_EQ(intero(blocchiDi(accentata)).size(), Quaderno::tettoByte);
    ASSERT_LT(car(intero(blocchiDi(accentata))), Quaderno::tetto);
    EXPECT_EQ(Quaderno::componi("R\n", blocchiDi(accentata), {}), intero(blocchiDi(accentata)));
    fuori = Quaderno::componi("R\n", blocchiDi(accentata + "a"), {});
    EXPECT_EQ(fuori, "R\n" + blocchiDi("")[0].testo("## Stato\n- uno" + nota));
}

TEST(Scala, DirectivesAloneAlsoCountBytes) {
    std::string lunga = "- ";
    // The line has 5002 characters but 10,002 bytes. A rung that counted characters alone would
    // send it whole and pass the byte cap.
    for (int i = 0; i < 5000; ++i) lunga += "è";
    const std::vector<Blocco> blocchi = {fa("A", "", {"## Direttive", "- breve", lunga})};
    const std::string testo = Quaderno::componi("R\n", blocchi, {"X"});
    EXPECT_LT(car(testo), Quaderno::tetto);
    EXPECT_LE(testo.size(), Quaderno::tettoByte);
    // The ladder must go down to the warning, keep the short directive and leave out the long one.
    EXPECT_NE(testo.find("--- ATTENZIONE: DIRETTIVE ---"), std::string::npos);
    EXPECT_NE(testo.find("\n- breve\n"), std::string::npos);
    EXPECT_EQ(testo.find(lunga), std::string::npos);
}

// --- Rules and blocks from files ---

using Casa = CasaProva;

// The project rules for `percorso` with the given rules inserted.
std::string regoleProgetto(const std::string& percorso, std::string_view inserite) {
    // The path is filled in first, then the closing line is taken off the end by its size and put
    // back after the inserted rules. This relies on the project rules ending with exactly
    // `chiusura`.
    std::string corpo = sostituito(std::string(Quaderno::istruzioni), "{percorso}", percorso);
    corpo.resize(corpo.size() - chiusura.size());
    return corpo + std::string(inserite) + std::string(chiusura);
}

// Rule 6 naming the general notebook.
std::string regola6(const std::string& generale) {
    return sostituito(std::string(Quaderno::istruzioniConGenerale), "{generale}", generale);
}

// Without a general notebook, rule 6 still gives the path where it would be, so the agent knows
// where to write a directive meant for every project. The block title is the short one, as there
// is no second kind of notebook to tell it from.
TEST_F(Casa, ProjectAloneNamesTheGeneralNotebookInRuleSix) {
    const std::string p = quaderno("p", "# P\n## Stato\n- pronto\n");
    EXPECT_EQ(Quaderno::contesto(p, {}, std::nullopt, {}),
              regoleProgetto(p, regola6(Quaderno::percorsoGenerale())) +
                  "\n--- BREVANO.md ---\n# P\n## Stato\n- pronto\n");
    // The form with one argument must equal the full one with no enclosing projects, no general
    // notebook and no extras.
    EXPECT_EQ(Quaderno::contesto(p), Quaderno::contesto(p, {}, std::nullopt, {}));
}

TEST_F(Casa, ALongNotebookGivesTheContextOfItsWholeBlock) {
    // Rests from well within the cap to far past it, in lines of mixed
    // lengths, with characters of several bytes and carriage returns: the
    // context is the ladder on the notebook's whole block.
    const std::string righe[] = {"- voce breve", "- già più lunga, con «virgolette» e accenti: è così",
                                 "- riga con ritorno\r", ""};
    // The sizes lie close together around 9800, the byte cap, where a reader that stops early
    // could lose or add a line, with one value far beyond it.
    for (std::size_t byte : {9000u, 9700u, 9790u, 9800u, 9810u, 9900u, 30000u}) {
        std::string testo = "# P\n## Direttive\n- d\n## Stato\n";
        // The text grows by whole lines, so it ends at the wanted size or slightly past it. The
        // empty entry still adds a line feed, so the loop always advances.
        for (std::size_t i = 0; testo.size() < byte; ++i) testo += righe[i % 4] + "\n";
        const std::string p = quaderno("p", testo);
        const std::string regole = regoleProgetto(p, regola6(Quaderno::percorsoGenerale()));
        const Blocco intero = *Quaderno::blocco("--- BREVANO.md ---", p);
        EXPECT_EQ(Quaderno::contesto(p, {}, std::nullopt, {"E"}),
                  Quaderno::componi(regole, {intero}, {"E"}))
            << byte;
        // With a limit of 20000 characters only the cap of 9800 bytes can cut, since a text cannot
        // have more characters than bytes.
        EXPECT_EQ(Quaderno::contesto(p, {}, std::nullopt, {}, 20000),
                  Quaderno::componi(regole, {intero}, {}, 20000))
            << byte;
    }
}

TEST_F(Casa, ProjectAndGeneralNotebook) {
    const std::string p = quaderno("p", "# P\n"), g = generale();
    // As soon as a general notebook is present, the project's block takes the longer title that
    // tells the two apart. The extras come last, each after a line feed.
    EXPECT_EQ(Quaderno::contesto(p, {}, g, {"E1", "E2"}),
              regoleProgetto(p, regola6(g)) + "\n--- BREVANO.md del progetto ---\n# P\n" +
                  "\n--- quaderno generale ---\n## Direttive\n- parla italiano\n" + "\nE1\nE2");
}

TEST_F(Casa, GeneralNotebookAloneHasItsOwnRules) {
    const std::string g = generale();
    const std::string atteso =
        sostituito(std::string(Quaderno::istruzioniSoloGenerale), "{generale}", g) +
        "\n--- quaderno generale ---\n## Direttive\n- parla italiano\n";
    EXPECT_EQ(Quaderno::contesto(std::nullopt, {}, g, {}), atteso);
    // An unreadable project notebook leaves the chat with the general rules.
    const std::string rotto = quaderno("p", "\xff");
    // The enclosing path is passed too, but neither rule 7 nor a block for it appears: the context
    // is the same as for a chat outside any project.
    EXPECT_EQ(Quaderno::contesto(rotto, {casa / "grande/BREVANO.md"}, g, {}), atteso);
    // Its archive is still named.
    Prova::scrivi(casa / "p/BREVANO-archivio.md", "");
    // Rule 8 depends on the archive file beside the project notebook, not on whether that notebook
    // can be read; an empty archive is enough.
    const std::string regola8 = sostituito(std::string(Quaderno::istruzioniArchivio), "{archivio}",
                                           casa / "p/BREVANO-archivio.md");
    // The closing line occurs once in the general rules, so replacing it with rule 8 and itself
    // puts the rule just before it.
    EXPECT_EQ(Quaderno::contesto(rotto, {}, g, {}),
              sostituito(atteso, chiusura, regola8 + std::string(chiusura)));
}

TEST_F(Casa, NothingReadableGivesNothing) {
    EXPECT_EQ(Quaderno::contesto(std::nullopt, {}, std::nullopt, {}), std::nullopt);
    EXPECT_EQ(Quaderno::contesto(casa / "manca/BREVANO.md", {}, casa / "manca.md", {}),
              std::nullopt);
}

TEST_F(Casa, RulesSixSevenAndEightComeInOrderBeforeTheClosingLine) {
    // The enclosing notebooks are passed nearest first, and that order holds both in the list of
    // rule 7 and in the blocks.
    const std::string p = quaderno("a/b/p", "# P\n"), b = quaderno("a/b", "# B\n"),
                      a = quaderno("a", "# A\n");
    Prova::scrivi(casa / "a/b/p/BREVANO-archivio.md", "");
    const std::string mancante = casa / "manca/BREVANO.md";
    const std::string archivio = casa / "a/b/p/BREVANO-archivio.md";

    const std::string regole = regoleProgetto(
        p, regola6(Quaderno::percorsoGenerale()) +
               sostituito(std::string(Quaderno::istruzioniSuperiori), "{superiori}", b + ", " + a) +
               sostituito(std::string(Quaderno::istruzioniArchivio), "{archivio}", archivio));
    // The missing notebook between the two readable ones leaves no trace: no path in rule 7 and no
    // empty block.
    EXPECT_EQ(Quaderno::contesto(p, {b, mancante, a}, std::nullopt, {"E"}),
              regole + "\n--- BREVANO.md ---\n# P\n" +
                  "\n--- quaderno del progetto più grande: " + b + " ---\n# B\n" +
                  "\n--- quaderno del progetto più grande: " + a + " ---\n# A\n" + "\nE");
}

TEST_F(Casa, AnArchiveLinkToNothingIsNotNamed) {
    const std::string p = quaderno("p", "# P\n");
    // The link exists but its target does not. The check must follow the link, or rule 8 would
    // send the agent to a file it cannot open.
    std::filesystem::create_symlink(casa / "manca.md", casa / "p/BREVANO-archivio.md");
    EXPECT_EQ(
        Quaderno::contesto(p, {}, std::nullopt, {}),
        regoleProgetto(p, regola6(Quaderno::percorsoGenerale())) + "\n--- BREVANO.md ---\n# P\n");
}

TEST_F(Casa, AFolderNamedLikeTheClosingLineCannotSplitARule) {
    // The folder name repeats the start of the closing line and appears near the top of the rules
    // through the path. Looking for the first occurrence of those words would insert rule 6 in the
    // middle of rule 1's introduction.
    const std::string p = quaderno("Non serve citare Brevano", "# P\n");
    std::string testo = *Quaderno::contesto(p, {}, std::nullopt, {});
    EXPECT_TRUE(testo.starts_with(regoleProgetto(p, regola6(Quaderno::percorsoGenerale()))));
}

// --- Answers ---

TEST(RispostaAgente, ThreeShapes) {
    // One sample of each kind that matters: the line feed, the quotes and the backslash must be
    // escaped, while the slash and the accented letters stay as they are. The expected texts are
    // raw strings, so their backslashes are the ones in the JSON.
    const std::string testo = "a/b\n«è» \"q\" \\";
    EXPECT_EQ(Quaderno::rispostaAgente("cursor", "SessionStart", testo),
              R"({"additional_context":"a/b\n«è» \"q\" \\"})");
    EXPECT_EQ(Quaderno::rispostaAgente("antigravity", "SessionStart", testo),
              R"({"injectSteps":[{"systemMessage":{"systemMessage":"a/b\n«è» \"q\" \\"}}]})");
    // The default shape serves known ids and an unknown one alike, so an unrecognised agent still
    // gets an answer.
    for (std::string_view agente : {"claude", "codex", "gemini", "sconosciuto"}) {
        EXPECT_EQ(Quaderno::rispostaAgente(agente, "SessionStart", testo),
                  R"({"hookSpecificOutput":{"additionalContext":"a/b\n«è» \"q\" \\",)"
                  R"("hookEventName":"SessionStart"}})");
    }
}

// Writes a repository at `cartella` on branch `ramo`.
void repository(const std::string& cartella, const std::string& ramo) {
    // HEAD names the branch and a loose reference file makes it exist, so no packed-refs is needed
    // to find it.
    Prova::scrivi(cartella + "/.git/HEAD", "ref: refs/heads/" + ramo + "\n");
    Prova::scrivi(cartella + "/.git/refs/heads/" + ramo, "0123456789abcdef\n");
}

// The context of an answer of the "hookSpecificOutput" shape.
std::string contestoDi(const std::optional<std::string>& risposta) {
    // A missing answer becomes a readable text, so a test fails with a message instead of reading
    // an empty optional.
    if (!risposta) return "(nessuna risposta)";
    return Json::leggi(*risposta)->at("hookSpecificOutput").at("additionalContext");
}

TEST_F(Casa, HookAnswerAtChatStart) {
    const std::string p =
        quaderno("repo", "# P\n## Rami\n- main · 2025-03-05 10:00 · codex · ok\n");
    repository(casa / "repo", "main");
    std::filesystem::create_directories(casa / "repo/src");
    // The operator / binds tighter than +, so the folder path is built before it is joined to the
    // JSON.
    const std::string evento = R"({"cwd":")" + casa / "repo/src" + R"(","session_id":"s"})";

    // The event's "cwd" must win over the current folder passed as "/", and the notebook must be
    // found from the subfolder it names.
    std::optional<std::string> risposta = Quaderno::rispostaHook(evento, "/", "claude", {}, oggi);
    ASSERT_TRUE(risposta);
    Json::Valore json = *Json::leggi(*risposta);
    EXPECT_EQ(json["hookSpecificOutput"]["hookEventName"], "SessionStart");
    const std::string testo = contestoDi(risposta);
    EXPECT_TRUE(testo.starts_with("Questo progetto usa Brevano: il quaderno " + p));
    // The branch text is the last extra.
    const std::size_t rami = testo.find("\n--- Rami Git ---\nQuesta chat lavora sul ramo «main».");
    ASSERT_NE(rami, std::string::npos);
    EXPECT_TRUE(
        testo.ends_with("Ultimo stato di questo ramo: main · 2025-03-05 10:00 · codex · "
                        "ok\n"));

    // The same event for another agent changes only the wrapping: the context inside must be
    // identical.
    const std::optional<std::string> cursor =
        Quaderno::rispostaHook(evento, "/", "cursor", {}, oggi);
    EXPECT_EQ(Json::leggi(*cursor)->at("additional_context"), testo);
}

TEST_F(Casa, HookAnswerInALinkedWorktreeUsesTheCommonNotebook) {
    const std::string p = quaderno("repo", "# P\n");
    repository(casa / "repo", "main");
    // The worktree has its own HEAD, so its branch is «lavoro» while the main folder stays on
    // «main».
    Prova::scrivi(casa / "repo/.git/worktrees/wt/HEAD", "ref: refs/heads/lavoro\n");
    // Relative to repo/.git/worktrees/wt, "../.." leads to repo/.git. That is how the notebook in
    // repo is reached from wt, which lies beside it and has no notebook of its own.
    Prova::scrivi(casa / "repo/.git/worktrees/wt/commondir", "../..\n");
    Prova::scrivi(casa / "wt/.git", "gitdir: ../repo/.git/worktrees/wt\n");

    // With an empty event there is no "cwd", so the current folder passed in decides where the
    // chat is.
    const std::string testo =
        contestoDi(Quaderno::rispostaHook("", casa / "wt", "claude", {}, oggi));
    EXPECT_TRUE(testo.starts_with("Questo progetto usa Brevano: il quaderno " + p));
    EXPECT_NE(testo.find("Questa chat lavora sul ramo «lavoro», nella cartella separata " +
                         casa / "wt" + " (git worktree). Il quaderno comune è " + p),
              std::string::npos);
}

// The notebook covers a folder larger than the repository, so the chat gets the project rules but
// no branch text.
TEST_F(Casa, NoBranchTextForANotebookAboveTheRepository) {
    quaderno("sopra", "# P\n");
    repository(casa / "sopra/repo", "main");
    const std::string testo =
        contestoDi(Quaderno::rispostaHook("", casa / "sopra/repo", "claude", {}, oggi));
    EXPECT_TRUE(testo.starts_with("Questo progetto usa Brevano"));
    EXPECT_EQ(testo.find("--- Rami Git ---"), std::string::npos);
}

// The first folder has a notebook that would normally be sent, so the entry in the environment
// alone accounts for the silence. In the second case the general notebook exists, but a bare
// template gives the chat nothing to read.
TEST_F(Casa, HookAnswersNothing) {
    quaderno("p", "# P\n");
    // A companion tool's own question.
    EXPECT_EQ(Quaderno::rispostaHook("", casa / "p", "claude", {{"TESSARO_DOMANDA_DI", "x"}}, oggi),
              std::nullopt);
    // Outside any project, with a general notebook that holds only its template.
    Quaderno::creaGenerale();
    std::filesystem::create_directories(casa / "altro");
    EXPECT_EQ(Quaderno::rispostaHook("", casa / "altro", "claude", {}, oggi), std::nullopt);
}

TEST_F(Casa, FifosNeverHangTheChatStart) {
    std::filesystem::create_directories(casa / "p/.git");
    std::filesystem::create_directories(casa / "q");
    for (const char* nome : {"p/BREVANO.md", "p/.git/HEAD", "q/.git"})
        ASSERT_EQ(mkfifo((casa / nome).c_str(), 0600), 0);
    std::filesystem::create_directories(casa / "dati/Generale");
    // The general notebook is a FIFO as well, so no readable notebook is left for the folder p and
    // the answer is nothing.
    ASSERT_EQ(mkfifo(Quaderno::percorsoGenerale().c_str(), 0600), 0);
    EXPECT_EQ(Quaderno::rispostaHook("", casa / "p", "claude", {}, oggi), std::nullopt);

    // A branch without a loose reference sends the lookup to packed-refs.
    quaderno("q", "# Q\n");
    // The branch «vecchio» has no loose reference in the repository, which forces the lookup to
    // open packed-refs, a FIFO here. The lookup must return and treat the branch as gone.
    quaderno("r", "# R\n## Rami\n- vecchio · ieri · codex · fatto\n");
    repository(casa / "r", "main");
    ASSERT_EQ(mkfifo((casa / "r/.git/packed-refs").c_str(), 0600), 0);
    EXPECT_TRUE(contestoDi(Quaderno::rispostaHook("", casa / "q", "claude", {}, oggi))
                    .starts_with("Questo progetto usa Brevano"));
    EXPECT_NE(contestoDi(Quaderno::rispostaHook("", casa / "r", "claude", {}, oggi))
                  .find("Rami del quaderno che non esistono più: vecchio."),
              std::string::npos);

    // With a general notebook the chat gets the general rules.
    std::filesystem::remove(Quaderno::percorsoGenerale());
    // The FIFO had to be removed first: opening it for writing would wait for a reader instead of
    // creating a file.
    generale();
    EXPECT_TRUE(contestoDi(Quaderno::rispostaHook("", casa / "p", "claude", {}, oggi))
                    .starts_with("Questa chat è fuori da un progetto con Brevano."));
}

// --- The chat-start context of notebooks of every shape ---

// Notebook texts for the table below: `voci` entries a section, lines ended
// by `fine`.
struct Forma {
    std::string fine = "\n";

    // The remainders keep every date valid and of the same width: months 01 to 09, days 10 to 19.
    // Entry 7, for instance, is dated 2025-08-17 and, being a multiple of 7, also carries the
    // accented tail. An empty line closes the section, even with no entries.
    std::string sezione(std::string_view titolo, std::string_view voce, int voci) const {
        std::string testo = "## " + std::string(titolo) + fine;
        for (int i = 0; i < voci; ++i)
            testo += "- 2025-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 10) +
                     " · " + std::string(voce) + " " + std::to_string(i) +
                     (i % 7 == 0 ? ": è già così, «citato»" : "") + fine;
        return testo + fine;
    }

    // A notebook of several sections with the directives in two places, a
    // comment that holds headings, and branch lines in two «Rami» sections.
    std::string quaderno(int voci) const {
        // Traps for the line scanner: headings inside a comment that must not open a section,
        // titles in other case or with extra blanks, «main» listed twice and an indented line
        // under a branch. The halves and quarters are whole divisions, so with 3 entries «Stato»
        // is empty and «Da fare» has one.
        return "# Brevano — prova" + fine + fine + "Intestazione del quaderno." + fine + fine +
               sezione("Stato", "il modulo funziona", voci / 4) +
               sezione("Direttive", "rispondi in italiano", 12) +
               sezione("Decisioni", "usiamo la stessa libreria", voci) + "<!-- commento" + fine +
               "## Rami" + fine + "- nascosto · 2025-03-01 · codex · nel commento" + fine +
               "## Direttive -->" + fine + "## Rami" + fine +
               "- main · 2025-03-05 10:00 · claude · stabile" + fine +
               "- sciolto · 2025-03-04 09:00 · codex · lavoro" + fine +
               "- impaccato · 2025-03-03 · gemini · prova" + fine +
               "- main · 2025-03-01 · codex · riga più vecchia" + fine +
               "- sparito · 2025-02-01 · codex · unito" + fine + "   - voce rientrata di un ramo" +
               fine + fine + sezione("Da fare", "controllare il menu", voci / 2) +
               sezione("  direttive  ", "seconda sezione di direttive", 3) + "## rami" + fine +
               "- altro/ramo · 2025-03-02 · codex · minuscole" + fine + fine +
               sezione("Chi ci lavora adesso", "codex · menu · src/", 2);
    }
};

// `nome` is both the case's folder in the temporary home and the name of its expected text file,
// so it must be unique in the table.
struct CasoContesto {
    const char* nome;
    std::string progetto;                  // the project notebook's text
    std::optional<std::string> superiore;  // the enclosing project's
    std::optional<std::string> generale;   // the general notebook's
};

// The sizes choose the rung. In "direttive_lunghe", 150 directives of at least 78 bytes make
// 11,700 bytes, past the byte cap on their own, while 3000 entries a section leave a rest far too
// long to be sent whole.
std::vector<CasoContesto> casiContesto() {
    const Forma lf, crlf{"\r\n"};
    const std::string grande = lf.quaderno(3000);
    std::string senzaAccapo = lf.quaderno(40);
    // Removes the final line feed, so the last line ends with the file.
    senzaAccapo.pop_back();
    std::string nonValido = grande;
    // A lone lead byte makes the text invalid UTF-8. It sits 30 bytes from the end, so a reader
    // that goes piece by piece meets it only after nearly the whole notebook has been read.
    nonValido.insert(nonValido.size() - 30, "\xC3");
    std::string soloTesta;
    for (int i = 0; i < 400; ++i) soloTesta += "riga di testa " + std::to_string(i) + " · è\n";
    // The line that takes the rest past the cap holds only blanks.
    std::string tagliaSuVuota = "# T\n## Direttive\n- d\n## Stato\n";
    while (tagliaSuVuota.size() < 9700) tagliaSuVuota += "- voce di riempimento\n";
    // The loop above stops between 9700 and 9721 bytes, as each line adds 22, so these 300 blanks
    // are what crosses 9800. The lines after them check what happens to blanks and text beyond
    // that point.
    tagliaSuVuota += std::string(300, ' ') + "\n\t\n- dopo il taglio\n\n";
    const std::string generale = "## Direttive\n- parla italiano\n## Stato\n- pronto\n";
    return {
        {"grande", grande, std::nullopt, std::nullopt},
        {"grande_crlf", crlf.quaderno(3000), std::nullopt, std::nullopt},
        {"piccolo", lf.quaderno(40), std::nullopt, std::nullopt},
        {"piccolo_crlf", crlf.quaderno(40), std::nullopt, std::nullopt},
        {"senza_accapo_finale", senzaAccapo, std::nullopt, std::nullopt},
        {"non_utf8", nonValido, lf.quaderno(3), generale},
        {"con_superiore_e_generale", grande, lf.quaderno(500), generale},
        {"direttive_lunghe", lf.sezione("Direttive", std::string(60, 'd'), 150) + grande,
         std::nullopt, std::nullopt},
        {"direttive_oltre_i_resti", lf.sezione("Direttive", std::string(60, 'd'), 95) + grande,
         std::nullopt, generale},
        {"solo_testa", soloTesta, std::nullopt, std::nullopt},
        {"riga_vuota_al_taglio", tagliaSuVuota, std::nullopt, std::nullopt},
        {"vuoto", "", std::nullopt, generale},
        {"resto_di_righe_vuote", "# T\n## Direttive\n- d\n\n \n## Stato\n\n\t\n\n", std::nullopt,
         std::nullopt},
        {"solo_direttive", "# T\n## Direttive\n- d\n\n", std::nullopt, std::nullopt},
        {"direttive_in_fondo_senza_accapo", "## Stato\n- s\n## Direttive\n- d", std::nullopt,
         std::nullopt},
        {"titoli_non_titoli",
         "# T\n##Direttive\n- a\n  ## Direttive\n- b\n## Stato\n- c\n## Direttive\r\n- e\n"
         "\xC2\xA0## Rami\n- main · spazio unicode\n## Rami \t\n- main · spazi dopo\n"
         "## Stato\n\t## Rami\n- sciolto · dopo un tab\n ## Stato\n <!--\n## Rami\n- nascosto\n"
         " -->\n",
         std::nullopt, std::nullopt},
    };
}

// The folder of the expected contexts.
const std::string attesi = BREVANO_CONTESTI_ATTESI;

// The chat-start context of each notebook, byte for byte: for every case the
// project lies in a repository on «main» with branches loose and packed, in
// a folder of its own (inside the enclosing project, when there is one).
// The home folder reads "{casa}" in the expected texts. With
// BREVANO_SCRIVI_ATTESI set the expected texts are written instead.
TEST_F(Casa, ChatStartContextOfNotebooksOfEveryShape) {
    // Only the presence of the variable counts, not its value. In this mode the comparison with
    // the stored text is skipped, but the reading in pieces is still checked.
    const bool scrivi = getenv("BREVANO_SCRIVI_ATTESI") != nullptr;
    for (const CasoContesto& caso : casiContesto()) {
        const std::string cartella = casa / caso.nome;
        const std::string progetto = cartella + (caso.superiore ? "/dentro" : "");
        if (caso.superiore) Prova::scrivi(cartella + "/BREVANO.md", *caso.superiore);
        Prova::scrivi(progetto + "/BREVANO.md", caso.progetto);
        repository(progetto, "main");
        // «sciolto» exists only as a loose reference and «impaccato» only in packed-refs, so both
        // lookups are needed to tell them from «sparito», which is in neither.
        Prova::scrivi(progetto + "/.git/refs/heads/sciolto", "0123456789abcdef\n");
        Prova::scrivi(progetto + "/.git/packed-refs",
                      "# pack-refs with: peeled\nabc refs/heads/impaccato\nabc refs/tags/v1\n");
        // All cases share one home, so the previous case's general notebook must go before this
        // one decides whether to write its own.
        std::filesystem::remove(Quaderno::percorsoGenerale());
        if (caso.generale) generale(*caso.generale);

        const std::string evento = R"({"cwd":")" + progetto + R"(","session_id":"s"})";
        // The home path is replaced after the context has been cut, so its real length has already
        // counted toward the caps.
        const std::string testo =
            sostituito(contestoDi(Quaderno::rispostaHook(evento, "/", "claude", {}, oggi)),
                       casa.percorso(), "{casa}");
        const std::string file = attesi + "/" + caso.nome + ".txt";
        if (scrivi)
            Prova::scrivi(file, testo);
        else
            EXPECT_EQ(testo, Prova::leggi(file)) << caso.nome;

        // Notebooks that the chat's snapshot holds are read in pieces, never
        // held: the same context, their versions without their texts. (A
        // snapshot never holds a text that was not UTF-8.)
        const bool utf8 = caso.nome != std::string_view("non_utf8");
        // The callback gives the same reply for every notebook of the case, so the enclosing and
        // general ones are also reported as held by the snapshot whenever the project's is.
        const std::optional<Quaderno::RispostaChat> aPezzi =
            Quaderno::rispostaChat(Quaderno::quaderniPer(evento, "/", {}), "claude", oggi,
                                   [&](const std::string&, const File::Versione&) { return utf8; });
        // Both sides go through contestoDi, so two missing answers compare equal as well.
        EXPECT_EQ(sostituito(contestoDi(aPezzi ? std::optional(aPezzi->risposta) : std::nullopt),
                             casa.percorso(), "{casa}"),
                  testo)
            << caso.nome;
        // The version must be returned even without the text, since it is all that is left to
        // record what the chat received.
        if (aPezzi && utf8) {
            EXPECT_FALSE(aPezzi->letti.contains(progetto + "/BREVANO.md")) << caso.nome;
            EXPECT_TRUE(aPezzi->versioni.contains(progetto + "/BREVANO.md")) << caso.nome;
        }
    }
}

}  // namespace
