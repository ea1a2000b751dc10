/*
 * Checks notebook handling on short literal texts: reading entries by section, splitting a text
 * into head, directives and rest, moving the directives to the top, adding entries and sections,
 * and creating notebook files. Expected texts are mostly exact, so a changed blank line or final
 * line feed fails a test. The splitting functions are checked against one another as well as
 * against literals, since they must agree on where sections begin and end. The interface language
 * and the general notebook's path are shared by the whole process, and the tests that need other
 * values set them.
 */
#include "core/notebook/quaderno.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/base/errore.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_allocazioni.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using Testi = std::vector<std::string>;
// A fixed day, passed to every aggiungi call, so that dated entries compare equal whatever day the
// tests run.
const Date::Istante oggi = Prova::alle(2025, 3, 5);

TEST(Quaderno, TableOfSections) {
    Testi ids;
    for (const auto& s : Quaderno::sezioni()) ids.push_back(s.id);
    // Compared as a list, so the order of the table is checked along with its ids.
    EXPECT_EQ(ids, Testi({"direttive", "stato", "decisioni", "dafare", "rami", "novita", "esiti",
                          "lavoro"}));
    EXPECT_EQ(Quaderno::sezione("novita")->titoloFile, "Novità per i progetti collegati");
    EXPECT_TRUE(Quaderno::sezione("esiti")->conData);
    EXPECT_FALSE(Quaderno::sezione("stato")->conData);
    EXPECT_EQ(Quaderno::sezione("lavoro")->titolo, "Chi ci lavora adesso");  // Italian interface
    // An unknown id gives a null pointer, so a caller must check it before reading a field.
    EXPECT_EQ(Quaderno::sezione("boh"), nullptr);
}

TEST(Quaderno, RigheReadsEntriesBySection) {
    // Headings match whatever their case and outer blanks, and an entry may be indented but needs
    // a blank after its dash. Entries before the first heading, inside a comment or under an
    // unknown heading are dropped.
    const char* testo =
        "# Titolo\n"
        "- prima del primo titolo\n"
        "##   direttive  \n"
        "- 2025-01-01 · parla italiano\n"
        "  - rientrata\n"
        "-senza spazio\n"
        "<!-- commento\n"
        "- dentro il commento\n"
        "fine -->\n"
        "- dopo il commento\n"
        "<!-- una riga --> \n"
        "- dopo la riga\n"
        "## Altro\n"
        "- ignorata\n"
        "## NOVITÀ PER I PROGETTI COLLEGATI\n"
        "- novità\r\n"
        "## Direttive\n"
        "- seconda sezione\n";
    Quaderno::Voci voci = Quaderno::righe(testo);
    // The second directives heading adds to the same list instead of replacing it, which is why
    // "seconda sezione" comes last.
    EXPECT_EQ(voci["direttive"], Testi({"2025-01-01 · parla italiano", "rientrata",
                                        "dopo il commento", "dopo la riga", "seconda sezione"}));
    EXPECT_EQ(voci["novita"], Testi({"novità\r"}));  // CR kept
    // "Altro" is not in the table of sections, so it leaves no list behind.
    EXPECT_EQ(voci.size(), 2u);

    // One section alone, read the same way.
    for (const char* id : {"direttive", "novita", "stato"}) {
        // "stato" has no heading in this text: both ways of reading must give an empty list for
        // it.
        const std::vector<std::string_view> sezione = Quaderno::voci(testo, id);
        EXPECT_EQ(Testi(sezione.begin(), sezione.end()), voci[id]) << id;
    }
}

TEST(Quaderno, PerVoceReadsOnlyTheSectionsWanted) {
    // Three false headings and one odd one: "## Da fare" inside a comment or in the middle of an
    // entry must not change section, while one after a no-break space and a blank does. The last
    // entry has no line feed and must still be read.
    const char* testo =
        "## Stato\n"
        "- s1\n"
        "<!-- ## Da fare\n"
        "- nascosta\n"
        "-->\n"
        "- s2 ## Da fare\n"
        "\u00a0 ## Da fare\n"
        "- d1\n"
        "## Stato\n"
        "- s3\n"
        "##  DA FARE\n"
        "- d2";
    std::vector<std::string> lette;
    // The last argument chooses the sections, and entries of the others never reach the callback.
    Quaderno::perVoce(
        testo,
        [&](const Quaderno::Sezione& s, std::string_view voce) {
            lette.push_back(s.id + ":" + std::string(voce));
        },
        [](const Quaderno::Sezione& s) { return s.id == "dafare"; });
    EXPECT_EQ(lette, Testi({"dafare:d1", "dafare:d2"}));
    EXPECT_EQ(Quaderno::righe(testo)["stato"], Testi({"s1", "s2 ## Da fare", "s3"}));
}

TEST(Quaderno, DividiSplitsHeadDirectivesAndRest) {
    // Here a heading must start its line, so the indented "## Decisioni" stays with the
    // directives, unlike in perVoce, which skips leading blanks.
    auto d = Quaderno::dividi("# T\n\n## Stato\n- s\n## direttive\n- d\n ## Decisioni\n## Da fare\n");
    EXPECT_EQ(d.testa, Testi({"# T", ""}));
    EXPECT_EQ(d.direttive, Testi({"## direttive", "- d", " ## Decisioni"}));  // indented: no heading
    // The lines carry no line feeds; the closing empty string is what follows the last one, so
    // joining the lines gives the ending back.
    EXPECT_EQ(d.resto, Testi({"## Stato", "- s", "## Da fare", ""}));
    EXPECT_EQ(Quaderno::dividi("a\nb").testa, Testi({"a", "b"}));
    // The line feed before "## Stato" only separates two lines, so it is left out. In the next
    // case the directives run to the end of the text and keep the final one.
    EXPECT_EQ(Quaderno::testoDirettive("## Direttive\n- d\n## Stato"), "## Direttive\n- d");
    EXPECT_EQ(
        Quaderno::testoDirettive(
            "## Stato\n- x ## Direttive\n## Direttive\n- a\n## Stato\n- b\n## direttive\n- c\n"),
        "## Direttive\n- a\n## direttive\n- c\n");
    // The byte count must match the extracted text even with no directives, several sections or
    // carriage returns.
    for (const char* testo :
         {"", "# T\n", "## Direttive", "## Direttive\n", "## Direttive\n- d\n## Stato",
          "## Stato\n## Direttive\r\n- a\n\n## direttive\n- c\n"})
        EXPECT_EQ(Quaderno::byteDirettive(testo), Quaderno::testoDirettive(testo).size()) << testo;
}

TEST(Quaderno, DirettiveInCima) {
    // The moved section goes right after the head, with one blank line before what follows; the
    // extra blank line at the end goes.
    EXPECT_EQ(Quaderno::direttiveInCima("# T\n\n## Stato\n- s\n\n## Direttive\n- d\n\n"),
              "# T\n\n## Direttive\n- d\n\n## Stato\n- s\n");
    const char* senza = "# T\n## Stato\n- s\n\n";
    // With nothing to move the text comes back byte for byte, surplus blank lines included.
    EXPECT_EQ(Quaderno::direttiveInCima(senza), senza);
}

TEST(Quaderno, PartiConDirettiveInCimaAreTheMovedTextSplit) {
    // Blank lines at the ends of moved sections, several directive sections,
    // no final line feed, carriage returns, nothing to move.
    const struct {
        // A moved text ends with a line feed only when the original did: the first case keeps one,
        // the second and third end in blanks without one and so lose them.
        std::string testo, spostato;
    } casi[] = {
        {"# T\n\n## Stato\n- s\n  \n\t\n## Direttive\n- d\n \n",
         "# T\n\n## Direttive\n- d\n\n## Stato\n- s\n"},
        {"## Direttive\n- a\n\n## Stato\n- s\n## direttive \n- b\n## Da fare\n- f\n  ",
         "## Direttive\n- a\n\n## direttive \n- b\n\n## Stato\n- s\n## Da fare\n- f"},
        {"# T\n## Stato\n- s\n## Direttive\n- d\n\t", "# T\n## Direttive\n- d\n\n## Stato\n- s"},
        {"# T\r\n## Stato\r\n- s\r\n## Direttive\r\n- d\r\n",
         "# T\r\n## Stato\r\n- s\r\n## Direttive\r\n- d\r\n"},
        {"## Direttive\n- d\n", "## Direttive\n- d\n"},
        {"", ""},
    };
    auto testi = [](const std::vector<std::string_view>& viste) {
        return Testi(viste.begin(), viste.end());
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(Quaderno::direttiveInCima(caso.testo), caso.spostato) << caso.testo;
        // Splitting straight from the original must give the same lines as building the moved text
        // and splitting that.
        const Quaderno::Parti parti = Quaderno::partiConDirettiveInCima(caso.testo);
        const Quaderno::Divisione divisione = Quaderno::dividi(caso.spostato);
        EXPECT_EQ(testi(parti.testa), divisione.testa) << caso.testo;
        EXPECT_EQ(testi(parti.direttive), divisione.direttive) << caso.testo;
        EXPECT_EQ(testi(parti.resto), divisione.resto) << caso.testo;
    }

    // With a limit the rest ends at the line that takes it past the limit,
    // wherever its blank lines lie; a Divisore that keeps copies of the lines
    // given one at a time splits the same way.
    std::vector<std::string> conLimite = {"## Direttive\n- d\n## Stato\n- s\n   \n\t\n- t\n\n",
                                          "## Stato\n- s\n  \n## Direttive\n- d\n\n\n",
                                          "# T\n## Stato\n\n\n## Da fare\n \n- f\n",
                                          "## Stato\n- s\n\n## Da fare\n  "};
    for (const auto& caso : casi) conLimite.push_back(caso.testo);
    for (const std::string& testo : conLimite) {
        const Quaderno::Parti intere = Quaderno::partiConDirettiveInCima(testo);
        // Each limit from zero to the whole size is tried, so the cut falls at every possible
        // byte.
        for (std::size_t limite = 0; limite <= testo.size(); ++limite) {
            Testi resto;
            std::size_t byte = 0;
            // Builds the expected rest by hand, counting one line feed between lines. With limit
            // 10, "## Stato" makes 8 bytes and "- s" brings it to 12, so the rest ends after "-
            // s", which is kept whole.
            for (std::string_view riga : intere.resto) {
                resto.emplace_back(riga);
                byte += riga.size() + (resto.size() > 1 ? 1 : 0);
                if (byte > limite) break;
            }
            const Quaderno::Parti parti = Quaderno::partiConDirettiveInCima(testo, limite);
            EXPECT_EQ(testi(parti.resto), resto) << testo << limite;
            EXPECT_EQ(testi(parti.direttive), testi(intere.direttive)) << testo << limite;

            Quaderno::Divisore divisore(limite, "stato", true);
            // The lines are temporary strings gone once the loop ends, so everything read from the
            // divisor below must be its own copy.
            for (const std::string& riga : Testo::righe(testo)) divisore.riga(riga);
            // The entries are complete at every limit: the limit shortens the rest alone. They are
            // read before parti(), which consumes the divisor.
            EXPECT_EQ(Testi(divisore.voci().begin(), divisore.voci().end()),
                      testi(Quaderno::voci(testo, "stato")));
            const Quaderno::Parti copiate = std::move(divisore).parti();
            EXPECT_EQ(testi(copiate.testa), testi(intere.testa)) << testo << limite;
            EXPECT_EQ(testi(copiate.direttive), testi(intere.direttive)) << testo << limite;
            EXPECT_EQ(testi(copiate.resto), resto) << testo << limite;
        }
    }
}

TEST(Quaderno, ADivisorCopiesThousandsOfEntriesWithoutAnAllocationEach) {
    constexpr std::size_t quante = 5000;
    std::string testo = "# Progetto\n\n## Stato\n- Tutto bene.\n\n## Rami\n";
    for (std::size_t i = 0; i < quante; ++i)
        testo += "- ramo-" + std::to_string(i) + " · 2026-12-01 10:00 · codex · a metà del lavoro\n";
    const std::vector<std::string_view> voci = Quaderno::voci(testo, "rami");
    // Real copies, because the views in voci point into the text that is overwritten below.
    const Testi attese(voci.begin(), voci.end());
    ASSERT_EQ(attese.size(), quante);

    Quaderno::Divisore divisore(100, "rami", true);
    {
        Prova::Allocazioni allocazioni;
        divisore.righe(testo, true);
        // Each entry is too long for a string's inline buffer, so one string per entry would cost
        // about 5000 allocations; the bound is 500.
        EXPECT_LT(allocazioni.contate(), quante / 10);
    }
    // The entries are the divisor's own copies, whatever becomes of the text.
    std::ranges::fill(testo, 'x');
    EXPECT_EQ(Testi(divisore.voci().begin(), divisore.voci().end()), attese);
}

TEST(Quaderno, AggiungiPlacesTheEntryAfterTheSectionsLastLine) {
    std::string testo = Quaderno::modello("sito");
    // The line feed inside the entry becomes a blank and the trailing blank goes, since an entry
    // must stay on one line.
    std::string dopo = Quaderno::aggiungi("una\nscelta ", "decisioni", testo, oggi);
    EXPECT_NE(dopo.find("BREVANO-archivio.md. Formato: - AAAA-MM-GG · decisione -->\n"
                        "- 2025-03-05 · una scelta\n\n## Da fare"),
              std::string::npos);
    // "stato" is a section without dates, so the entry gets no day in front.
    dopo = Quaderno::aggiungi("una\nscelta", "stato", testo, oggi);
    EXPECT_NE(dopo.find("vero oggi. -->\n- una scelta\n\n## Decisioni"), std::string::npos);
    // An unknown section leaves the text untouched and raises no error.
    EXPECT_EQ(Quaderno::aggiungi("x", "boh", testo, oggi), testo);
    EXPECT_NE(Quaderno::aggiungi("", "direttive", testo, oggi).find("\n- 2025-03-05 · \n"),
              std::string::npos);
}

TEST(Quaderno, AggiungiCreatesAMissingSection) {
    std::string testo = Quaderno::modello("sito");
    // The template has no such section, so it is created just before "Chi ci lavora adesso", which
    // stays last.
    std::string dopo = Quaderno::aggiungi("nuova", "novita", testo, oggi);
    EXPECT_NE(dopo.find("\n## Novità per i progetti collegati\n- 2025-03-05 · nuova\n\n"
                        "## Chi ci lavora adesso\n"),
              std::string::npos);
    // Without that closing section the new one goes at the end, after a blank line, and the text
    // gains a final line feed.
    EXPECT_EQ(Quaderno::aggiungi("nuova", "novita", "# T\n## Stato", oggi),
              "# T\n## Stato\n\n## Novità per i progetti collegati\n- 2025-03-05 · nuova\n");
    // A heading with two blanks after "##" is not found here: a second section is made.
    dopo = Quaderno::aggiungi("d", "direttive", "##  Direttive\n## Chi ci lavora adesso\n", oggi);
    EXPECT_EQ(dopo, "##  Direttive\n## Direttive\n- 2025-03-05 · d\n\n## Chi ci lavora adesso\n");
}

TEST(Quaderno, AssicuraSezione) {
    std::string testo = Quaderno::modello("sito");
    std::string dopo = Quaderno::assicuraSezione("rami", "<!-- rami -->", testo);
    EXPECT_NE(dopo.find("\n## Rami\n<!-- rami -->\n\n## Chi ci lavora adesso\n"), std::string::npos);
    // A section already there is left alone and the comment passed is ignored, so repeating the
    // call changes nothing.
    EXPECT_EQ(Quaderno::assicuraSezione("rami", "<!-- x -->", dopo), dopo);
    EXPECT_EQ(Quaderno::assicuraSezione("boh", "<!-- x -->", testo), testo);
}

TEST(Quaderno, Templates) {
    std::string testo = Quaderno::modello("sito");
    Testi righe = Testo::righe(testo);
    ASSERT_EQ(righe.size(), 22u);  // 21 lines, each ending with a line feed
    EXPECT_EQ(righe[0], "# Brevano — sito");
    EXPECT_EQ(righe[20], "     Formato: - AAAA-MM-GG HH:MM · agente · argomento · file o cartelle toccati -->");
    EXPECT_EQ(righe[21], "");
    Testi generale = Testo::righe(Quaderno::modelloGenerale());
    EXPECT_EQ(generale[0], "# Brevano — Generale");
    EXPECT_TRUE(generale[2].starts_with("Quaderno generale, condiviso fra le AI"));
    // Both templates must keep the same number of lines.
    EXPECT_EQ(generale.size(), righe.size());
}

TEST(Quaderno, CreaNeverReplacesAndReportsFailure) {
    Prova::Cartella c;
    // crea does not make the project folder itself, as the failing call on "manca" shows.
    mkdir((c / "sito").c_str(), 0755);
    std::string percorso = Quaderno::crea(c / "sito");
    EXPECT_EQ(percorso, c / "sito/BREVANO.md");
    EXPECT_EQ(Prova::leggi(percorso), Quaderno::modello("sito"));

    Prova::scrivi(percorso, "mio");
    // An existing notebook is no error: its path is returned and the user's text stays.
    EXPECT_EQ(Quaderno::crea(c / "sito"), percorso);
    EXPECT_EQ(Prova::leggi(percorso), "mio");

    try {
        Quaderno::crea(c / "manca");
        FAIL() << "no error";
    } catch (const ErroreBrevano& e) {
        EXPECT_EQ(e.codice(), 1);
        EXPECT_EQ(std::string(e.what()), "Non riesco a creare il quaderno in " + (c / "manca"));
    }
}

TEST(Quaderno, EnglishInterface) {
    Lingua::imposta(false);
    EXPECT_TRUE(Quaderno::modelloGenerale().starts_with("# Brevano — General\n"));
    EXPECT_TRUE(Quaderno::modello("sito").starts_with("# Brevano — sito\n"));  // Italian always
    Prova::Cartella c;
    try {
        Quaderno::crea(c / "manca");
        // Unlike FAIL(), this does not leave the test, so the language is still set back at the
        // end.
        ADD_FAILURE() << "no error";
    } catch (const ErroreBrevano& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create the notebook in " + (c / "manca"));
    }
    // The other tests expect Italian titles and messages, so the setting must not outlast this
    // one.
    Lingua::imposta(true);
}

TEST(Quaderno, CreaGenerale) {
    Prova::Cartella c;
    // The path is returned by reference; it must be redirected before creaGenerale() runs, which
    // writes wherever it points.
    Quaderno::percorsoGenerale() = c / "dati/Generale/BREVANO.md";
    // Neither "dati" nor "Generale" exists yet: unlike crea, this call makes the folders it needs.
    EXPECT_EQ(Quaderno::creaGenerale(), c / "dati/Generale/BREVANO.md");
    EXPECT_EQ(Prova::leggi(Quaderno::percorsoGenerale()), Quaderno::modelloGenerale());
    Prova::scrivi(Quaderno::percorsoGenerale(), "mio");
    Quaderno::creaGenerale();
    EXPECT_EQ(Prova::leggi(Quaderno::percorsoGenerale()), "mio");
}

}  // namespace
