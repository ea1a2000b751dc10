/*
 * Covers the choice of mode as a table of command lines, the rule for skipping the migration, and
 * the linking mode run against a prepared home folder. The linking tests go through one fixture
 * that captures the printed text, then look at the stored link time and the agents' files, so both
 * the report and its effects are checked.
 */
#include "app/modi.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/model/preferenze.hpp"
#include "app/setup/prova_setup.hpp"
#include "core/base/prova.hpp"
#include "core/links/collegamenti.hpp"

namespace {

using Modi::Modo;
using Modi::Scelta;

TEST(Modi, LOrdineFissoEIlPrimoPresente) {
    struct Caso {
        std::vector<std::string> riga;
        Scelta scelta;
    };
    // An empty Scelta stands for the normal mode. The rows pin two rules that are easy to break:
    // whatever follows a picture switch is its folder, so "--vetrina --istantanea /tmp/i" gives
    // the folder "--istantanea"; and a picture switch that comes last falls through to the next
    // mode in the order.
    const Caso casi[] = {
        {{"brevano"}, {}},
        {{}, {}},
        {{"brevano", "--vetrina", "/tmp/v"}, {Modo::vetrina, "/tmp/v", {}}},
        // Each picture switch needs a folder after it: last, it is ignored.
        {{"brevano", "--vetrina"}, {}},
        {{"brevano", "--vetrina", "--vetrina"}, {Modo::vetrina, "--vetrina", {}}},
        {{"brevano", "--vetrina", "--istantanea", "/tmp/i"}, {Modo::vetrina, "--istantanea", {}}},
        {{"brevano", "--istantanea", "/tmp/i", "--vetrina"}, {Modo::istantanea, "/tmp/i", {}}},
        {{"brevano", "--istantanea", "/tmp/i", "--vetrina", "/tmp/v"}, {Modo::vetrina, "/tmp/v", {}}},
        {{"brevano", "--collega", "claude", "--vetrina"},
         {Modo::collega, "", {"claude", "--vetrina"}}},
        {{"brevano", "--istantanea", "/tmp/i", "--collega", "claude"}, {Modo::istantanea, "/tmp/i", {}}},
        {{"brevano", "--collega"}, {Modo::collega, "", {}}},
        {{"brevano", "x", "--collega", "claude", "foo"}, {Modo::collega, "", {"claude", "foo"}}},
        {{"brevano", "--collega", "claude", "--istantanea"},
         {Modo::collega, "", {"claude", "--istantanea"}}},
        {{"brevano", "--collega", "a", "--collega", "b"}, {Modo::collega, "", {"a", "--collega", "b"}}},
        // Exact matching only.
        {{"brevano", "--Vetrina", "/tmp/v", "--collegare", "-collega"}, {}},
        // The program's own path is never a switch.
        {{"--collega"}, {}},
    };
    for (const Caso& caso : casi) {
        std::string riga;
        for (const std::string& parte : caso.riga) riga += parte + " ";
        // Names the command line in a failure message, since all rows share the same assertion.
        SCOPED_TRACE(riga);
        EXPECT_EQ(Modi::scegli(caso.riga), caso.scelta);
    }
}

TEST(Modi, LaMigrazioneSaltaConQualunqueVetrina) {
    EXPECT_TRUE(Modi::migra({"brevano"}));
    EXPECT_TRUE(Modi::migra({"brevano", "--collega", "claude"}));
    EXPECT_TRUE(Modi::migra({"brevano", "--istantanea", "/tmp/i"}));
    // migra looks for the switch alone, while scegli also wants a folder: this line runs in the
    // normal mode and still skips the migration.
    EXPECT_FALSE(Modi::migra({"brevano", "--vetrina"}));
    EXPECT_FALSE(Modi::migra({"brevano", "--collega", "--vetrina", "/tmp/v"}));
}

// Runs Modi::collega with a fixed program path and time and returns what it printed. The home
// folder is declared first, so it is set up before the preferences and torn down after them; each
// test gets new ones.
class Collega : public testing::Test {
  protected:
    std::string collega(const std::vector<std::string>& agenti) {
        std::ostringstream uscita;
        Modi::collega(agenti, programma, preferenze, adesso, uscita);
        return uscita.str();
    }

    ProvaSetup::Banco banco;  // an empty home folder
    PreferenzeMemoria preferenze;
    const std::string programma = "/opt/brevano/libexec/brevano/brevano-hook";
    // The extra 700 milliseconds let a test tell a time cut to whole seconds from one stored as
    // given.
    const Date::Istante adesso = Prova::alle(2026, 12, 1, 10, 0, 0) + std::chrono::milliseconds(700);
};

TEST_F(Collega, NienteDopoCollegaNonStampaNiente) {
    EXPECT_EQ(collega({}), "");
}

TEST_F(Collega, UnaRigaPerIdInOrdine) {
    ProvaSetup::installa("claude");
    // One id for each outcome: claude is installed and gets linked, codex is known but not
    // installed so linking throws, and the last three match no agent. "Claude" shows that ids are
    // case-sensitive, and "--istantanea" that a switch after "--collega" is taken as an id.
    EXPECT_EQ(collega({"claude", "codex", "foo", "Claude", "--istantanea"}),
              "collegato: Claude Code → /opt/brevano/libexec/brevano/brevano-hook\n"
              "errore con Codex: Codex non è installato su questo computer.\n"
              "agente sconosciuto: foo\n"
              "agente sconosciuto: Claude\n"
              "agente sconosciuto: --istantanea\n");
    EXPECT_TRUE(Collegamenti::attivo(*Agente::agente("claude")));
    // The link time, cut to whole seconds; none for the agent that failed.
    EXPECT_EQ(preferenze.data("collegatoIl.claude"), Prova::alle(2026, 12, 1, 10, 0, 0));
    // The time is recorded only after a successful link, so a failed agent must have none.
    EXPECT_FALSE(preferenze.data("collegatoIl.codex"));
}

TEST_F(Collega, UnFileIlleggibileDiceLErroreEVaAvanti) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("cursor");
    // The comment line makes this settings file one that the linking refuses, although the agent
    // itself is installed.
    ProvaSetup::configura("claude", "// mie impostazioni\n{}\n");
    const std::string uscita = collega({"claude", "cursor"});
    EXPECT_TRUE(uscita.starts_with("errore con Claude Code: ")) << uscita;
    // The leading newline proves that the second agent's result starts its own line after the
    // error, so the loop went on.
    EXPECT_NE(uscita.find("\ncollegato: Grok Build (ex Cursor) → "), std::string::npos) << uscita;
    // A refused file must stay exactly as the user wrote it, comment included.
    EXPECT_EQ(Prova::leggi(Agente::agente("claude")->file), "// mie impostazioni\n{}\n");
}

}  // namespace
