/*
 * Checks how hook entries are built, added to an agent's configuration file, recognised, removed
 * and refreshed, working on real files inside temporary home folders. Most tests write a starting
 * file, link or unlink through it, then compare the result either byte for byte or as parsed JSON.
 * The paths for backups, Codex settings and remembered hashes, the installed agents and the
 * language are settings shared by the whole process, so fixtures point them at the test's own
 * folder and a test that changes the language puts it back. The last group of tests feeds
 * hand-written Codex approval records to the reader without linking anything.
 */
#include "core/links/collegamenti.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/base/file.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// The sample files compared byte for byte after linking hold this path inside their commands, and
// one test spells it out in its expected JSON, so a change here must be made there too.
const std::string programma = "/usr/libexec/brevano/brevano-hook";

// A file of the testdata folder beside this test.
std::string campione(const std::string& nome) {
    // BREVANO_CAMPIONI has to expand to the sample folder's path when the test is compiled.
    return Prova::leggi(Percorsi::unisci(BREVANO_CAMPIONI, nome));
}

// A home folder of its own, with every agent taken as installed unless a
// test says otherwise.
class Collegamento : public testing::Test {
  protected:
    // Each of these calls returns a reference to a process-wide setting, so all must be assigned
    // before the first link; otherwise the test would read and write whatever the previous one, or
    // the defaults, left there.
    void SetUp() override {
        Collegamenti::cartellaCopie() = casa / "copie";
        Collegamenti::codexConfig() = casa / ".codex/config.toml";
        Collegamenti::fileHashCodex() = casa / "hash-codex.json";
        // A set here replaces the detection of installed agents, so the results don't depend on
        // the machine running the tests.
        Agente::vetrinaInstallati() =
            std::set<std::string>{"claude", "codex", "cursor", "gemini", "antigravity"};
    }
    // Only the installed set is put back to detection; the paths are assigned anew by the next
    // SetUp().
    void TearDown() override { Agente::vetrinaInstallati().reset(); }

    // Looks the agent up in this test's home, so its file lies under casa. The result is
    // dereferenced unchecked, so the id must be one of the catalogue. An agent taken as not
    // installed is still found: refusing it is the job of attiva().
    Agente agente(const std::string& id) { return *Agente::agente(id, casa.percorso()); }

    Prova::Cartella casa;
    // A fixed instant makes the backup folder's name predictable: 2026-03-14 09:30:05 becomes
    // "20260314-093005".
    const Date::Istante adesso = Prova::alle(2026, 3, 14, 9, 30, 5);
};

// Pins the exact command text for each kind of awkward path, and checks that nostro() recognises
// what comando() wrote. If the two disagreed, relinking and unlinking would leave our own entries
// behind.
TEST(ComandoHook, VirgolettePerTuttiIPercorsi) {
    Prova::Cartella casa;
    auto agente = [&](const char* id) { return *Agente::agente(id, casa.percorso()); };
    struct Caso {
        const char* id;
        std::string programma;
        const char* modo;
        std::string comando;
    };
    // A "$" closes the double quotes, stands alone in single quotes and opens them again:
    // /opt/$HOME/x gives "/opt/"'$'"HOME/x". An apostrophe needs no escape inside double quotes.
    // On failure the tail prints an empty JSON object for Cursor and Antigravity, and nothing for
    // the others.
    const Caso casi[] = {
        {"claude", programma, "",
         "\"/usr/libexec/brevano/brevano-hook\" claude 2>/dev/null || true"},
        {"codex", "/opt/Brevano App/brevano-hook", "cambi",
         "\"/opt/Brevano App/brevano-hook\" codex cambi 2>/dev/null || true"},
        {"gemini", "/home/anna/Né è/brevano-hook", "",
         "\"/home/anna/Né è/brevano-hook\" gemini 2>/dev/null || true"},
        {"cursor", "/opt/a\"b/brevano-hook", "",
         "\"/opt/a\\\"b/brevano-hook\" cursor 2>/dev/null || echo '{}'"},
        {"cursor", "/opt/$HOME/brevano-hook", "cambi",
         "\"/opt/\"'$'\"HOME/brevano-hook\" cursor cambi 2>/dev/null || echo '{}'"},
        {"gemini", "/opt/prezzi$HOME/brevano-hook", "",
         "\"/opt/prezzi\"'$'\"HOME/brevano-hook\" gemini 2>/dev/null || true"},
        {"codex", "/opt/${HOME}$/brevano-hook", "",
         "\"/opt/\"'$'\"{HOME}\"'$'\"/brevano-hook\" codex 2>/dev/null || true"},
        {"antigravity", "/opt/`rm -rf ~`/brevano-hook", "sincronizza",
         "\"/opt/\\`rm -rf ~\\`/brevano-hook\" antigravity sincronizza 2>/dev/null || echo '{}'"},
        {"claude", "/opt/a\\b/$(id)/brevano-hook", "cambi",
         "\"/opt/a\\\\b/\"'$'\"(id)/brevano-hook\" claude cambi 2>/dev/null || true"},
        {"claude", "/opt/l'app/brevano-hook", "",
         "\"/opt/l'app/brevano-hook\" claude 2>/dev/null || true"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.programma);
        std::string comando = Collegamenti::comando(agente(caso.id), caso.programma, caso.modo);
        EXPECT_EQ(comando, caso.comando);
        // Holds for every path in the table, so recognition has to cope with the escapes and with
        // the quotes in the middle of the path.
        EXPECT_TRUE(Collegamenti::nostro({{"command", comando}}));
    }
}

// The shell runs the program at its path, "$" and quotes as they are, and
// leaves no "$NAME" or "${NAME}" that an agent would expand first.
TEST(ComandoHook, LaShellTrovaIlProgrammaAlSuoPosto) {
    Prova::Cartella cartella;
    Prova::Cartella casa;
    // The folder name gathers in one path every character that means something to the shell
    // between double quotes, plus a space and an apostrophe; its last character is a backslash,
    // right before the slash.
    const std::string programma = cartella / "prezzi$HOME ${PATH}\"`l'app`\\/brevano-hook";
    // The script prints its arguments, so the line read back proves both that this very file ran
    // and that the agent id reached it.
    Prova::scrivi(programma, "#!/bin/sh\necho \"eseguito $*\"\n");
    // Without the execute bit the shell could not start the script, and the quiet tail would turn
    // that into an empty success.
    ASSERT_EQ(chmod(programma.c_str(), 0755), 0);
    std::string comando =
        Collegamenti::comando(*Agente::agente("gemini", casa.percorso()), programma, "");
    // Takes the three characters around each "$" and wants them to be '$'. Starting one character
    // back is fine because the command opens with a double quote, so a "$" is never at position 0.
    for (std::size_t pos = comando.find('$'); pos != std::string::npos;
         pos = comando.find('$', pos + 1))
        EXPECT_EQ(comando.substr(pos - 1, 3), "'$'") << comando;
    FILE* uscita = popen(comando.c_str(), "r");
    ASSERT_NE(uscita, nullptr);
    char riga[64] = {};
    // The printed line is the real proof here: the exit status is 0 even when the program isn't
    // found, because the command ends with "|| true".
    ASSERT_NE(fgets(riga, sizeof riga, uscita), nullptr);
    EXPECT_EQ(pclose(uscita), 0);
    EXPECT_STREQ(riga, "eseguito gemini\n");
}

TEST(ComandoHook, EventiDeiCambiPerAgente) {
    Prova::Cartella casa;
    // The order inside each list counts, as whole vectors are compared. An agent added to the
    // catalogue without a row here makes at() throw, so the test fails until its events are
    // decided.
    const std::map<std::string, std::vector<std::string>> attesi = {
        {"claude", {"PostToolUse", "UserPromptSubmit"}},
        {"codex", {"PostToolUse", "UserPromptSubmit"}},
        {"cursor", {"postToolUse", "beforeSubmitPrompt"}},
        {"gemini", {}},
        {"antigravity", {"PreInvocation", "PostToolUse"}},
    };
    for (const Agente& agente : Agente::tutti(casa.percorso()))
        EXPECT_EQ(Collegamenti::eventiCambi(agente), attesi.at(agente.id)) << agente.id;
}

// With no configuration file to start from, linking must create it, and the result must match the
// agent's sample to the byte, including key order, indentation and the final newline.
TEST_F(Collegamento, DaUnaCasaVuotaScriveLeVociDiOgniAgente) {
    for (const Agente& agente : Agente::tutti(casa.percorso())) {
        SCOPED_TRACE(agente.id);
        Collegamenti::attiva(agente, programma, adesso);
        EXPECT_EQ(Prova::leggi(agente.file), campione(agente.id + ".json"));
        EXPECT_TRUE(Collegamenti::attivo(agente));
        EXPECT_TRUE(Collegamenti::completo(agente));
    }
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie())) << "no file, no backup";
}

TEST_F(Collegamento, LeVociDiCodexParlanoLaLinguaDelCollegamento) {
    // The argument false selects English and true Italian. The language matters only while
    // attiva() writes the messages into the file, so it is put back right after, before the
    // checks.
    Lingua::imposta(false);
    Collegamenti::attiva(agente("codex"), programma, adesso);
    Lingua::imposta(true);
    Json::Valore hooks = Collegamenti::leggi(agente("codex").file)["hooks"];
    EXPECT_EQ(hooks["SessionStart"][0]["hooks"][0]["statusMessage"],
              "Brevano · notebook at chat start");
    EXPECT_EQ(hooks["PostToolUse"][0]["hooks"][0]["statusMessage"], "Brevano · notebook notices");
}

// Goes through the whole life of a link on a user's file: linked, linked again from another place,
// unlinked. The second link must replace the first one's entries and not add to them.
TEST_F(Collegamento, DueCollegamentiLascianoUnSoloGruppoDopoQuelliDellUtente) {
    Agente claude = agente("claude");
    const std::string utente = campione("claude-utente.json");
    Prova::scrivi(claude.file, utente);

    // The two links are one second apart, so the folder 20260314-093005 belongs to the first one,
    // made while the file still held only the user's text.
    Collegamenti::attiva(claude, "/vecchio/posto/brevano-hook", adesso);
    Collegamenti::attiva(claude, programma, adesso + std::chrono::seconds(1));
    EXPECT_EQ(Prova::leggi(claude.file), campione("claude-utente-collegato.json"));
    EXPECT_EQ(
        Prova::leggi(Collegamenti::cartellaCopie() + "/20260314-093005/.claude__settings.json"),
        utente);

    Collegamenti::disattiva(claude, adesso + std::chrono::seconds(2));
    // The text is compared with its own sample because unlinking writes the file in our layout;
    // the next check shows that, whatever the layout, the values are again exactly the user's.
    EXPECT_EQ(Prova::leggi(claude.file), campione("claude-utente-scollegato.json"));
    EXPECT_EQ(Json::leggi(Prova::leggi(claude.file)), Json::leggi(utente));
    EXPECT_FALSE(Collegamenti::attivo(claude));
}

TEST_F(Collegamento, DiUnGruppoMistoVaSoloIlGestoreNostro) {
    Agente codex = agente("codex");
    // The SessionStart entry is what makes the agent count as linked: without it disattiva() would
    // leave the file alone. A command running fendro-hook counts as ours just like one running
    // brevano-hook.
    Prova::scrivi(codex.file, R"({"hooks": {"PostToolUse": [
        {"matcher": "Bash", "hooks": [{"type": "command", "command": "mio.sh"}]},
        {"matcher": "Edit", "hooks": [{"type": "command", "command": "altro.sh"},
                   {"type": "command", "command": "\"/Applications/Fendro.app/fendro-hook\" codex"}]}],
        "SessionStart": [{"hooks": [{"command": "\"/x/fendro-hook\" codex"}]}]}})");
    Collegamenti::disattiva(codex, adesso);
    // From the "Edit" group only our handler goes, as altro.sh still needs the group and its
    // matcher. SessionStart disappears whole, since removing our handler emptied its group and
    // then its list. Keys come out sorted, with two spaces of indentation.
    EXPECT_EQ(Prova::leggi(codex.file), R"({
  "hooks": {
    "PostToolUse": [
      {
        "hooks": [
          {
            "command": "mio.sh",
            "type": "command"
          }
        ],
        "matcher": "Bash"
      },
      {
        "hooks": [
          {
            "command": "altro.sh",
            "type": "command"
          }
        ],
        "matcher": "Edit"
      }
    ]
  }
}
)");
}

// The user's own hooks that mention the notebook, as a new user writes them.
TEST_F(Collegamento, LeVociDellUtenteSulQuadernoRestanoSue) {
    struct Caso {
        const char* id;
        const char* testo;
    };
    // The commands name BREVANO.md, or nothing of ours at all, but none runs the hook program:
    // ownership must rest on the program being run and not on the word. The last case has no
    // "hooks" key, because Antigravity's entries sit under named members at the top level.
    const Caso casi[] = {
        {"claude", R"({"hooks": {"SessionStart": [{"hooks": [{"type": "command",
            "command": "cat \"$CLAUDE_PROJECT_DIR/BREVANO.md\" 2>/dev/null; cat \"$CLAUDE_PROJECT_DIR/docs/ARCHITECTURE.md\""}]}]}})"},
        {"claude", R"({"hooks": {
            "Stop": [{"hooks": [{"type": "command",
                "command": "grep -q 'In corso' BREVANO.md && echo 'Aggiorna BREVANO.md'"}]}],
            "PostToolUse": [{"matcher": "Edit|Write", "hooks": [{"type": "command",
                "command": "npx prettier --write \"$CLAUDE_PROJECT_DIR\"/BREVANO.md"}]}]}})"},
        {"antigravity", R"({"my-tools": {
            "SessionStart": [{"type": "command", "command": "lint-notes BREVANO.md"}],
            "PostToolUse": [{"matcher": "*", "hooks": [{"type": "command", "command": "fmt --all"}]}]}})"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.testo);
        Agente scelto = agente(caso.id);
        Prova::scrivi(scelto.file, caso.testo);
        const Json::Valore utente = *Json::leggi(caso.testo);
        // Before linking, the file must look foreign to every query, and aggiornaVecchi() must
        // pass it by without rewriting even its spacing.
        EXPECT_FALSE(Collegamenti::attivo(scelto));
        EXPECT_FALSE(Collegamenti::completo(scelto));
        EXPECT_TRUE(Collegamenti::aggiornaVecchi(programma, adesso, casa.percorso()).empty());
        EXPECT_EQ(Prova::leggi(scelto.file), caso.testo);

        Collegamenti::attiva(scelto, programma, adesso);
        EXPECT_TRUE(Collegamenti::completo(scelto));
        Json::Valore collegato = Collegamenti::leggi(scelto.file);
        // Under "hooks" the lists may have grown, so only the user's elements are compared, each
        // at its old index: this also proves that ours were added after them. Any other member
        // must be equal as a whole.
        for (const auto& [chiave, valore] : utente.items()) {
            if (chiave != "hooks") {
                EXPECT_EQ(collegato[chiave], valore);
                continue;
            }
            for (const auto& [evento, lista] : valore.items())
                for (std::size_t n = 0; n < lista.size(); ++n)
                    EXPECT_EQ(collegato["hooks"][evento][n], lista[n]) << evento;
        }
        Collegamenti::disattiva(scelto, adesso);
        // Compared as values, since the layout may differ. Events that held only our entries must
        // be gone too, or the two objects would not be equal.
        EXPECT_EQ(Collegamenti::leggi(scelto.file), utente);
        // The cases share one home, so each removes its file to let the next start with no other
        // agent's file around.
        unlink(scelto.file.c_str());
    }
}

// Here the user's handler sits in the same group as ours. Relinking takes our old handler out,
// leaves the user's in its group, and adds ours in a new group after it instead of editing the old
// one in place.
TEST_F(Collegamento, RicollegareTieneIlGestoreDellUtenteAccantoAlNostro) {
    Agente claude = agente("claude");
    Prova::scrivi(claude.file, R"({"hooks": {"SessionStart": [{"hooks": [
        {"type": "command", "command": "\"/vecchio/brevano-hook\" claude 2>/dev/null || true"},
        {"type": "command", "command": "cat BREVANO.md"}]}]}})");
    Collegamenti::attiva(claude, programma, adesso);
    Json::Valore hooks = Collegamenti::leggi(claude.file)["hooks"];
    EXPECT_EQ(hooks["SessionStart"], Json::leggi(R"([
        {"hooks": [{"type": "command", "command": "cat BREVANO.md"}]},
        {"hooks": [{"type": "command", "timeout": 10,
                    "command": "\"/usr/libexec/brevano/brevano-hook\" claude 2>/dev/null || true"}]}])"));
}

TEST_F(Collegamento, RifiutaDiSostituireUnValoreDiAltraForma) {
    struct Caso {
        const char* id;
        const char* testo;
        const char* chiave;
        const char* forma;
    };
    // Each row puts a wrong shape either in "hooks" itself or in an event that linking writes for
    // that agent; "forma" is the Italian wording the message must use for the expected shape. The
    // last row has to stay a Cursor one with a bad "hooks", because the English check after the
    // loop reads the file it leaves.
    const Caso casi[] = {
        {"cursor",
         R"({"version":1,"hooks":{"sessionStart":{"command":"/home/me/bin/my-start.sh"}}})",
         "sessionStart", "una lista"},
        {"claude", R"({"hooks":{"UserPromptSubmit":{"hooks":[{"command":"mio.sh"}]}}})",
         "UserPromptSubmit", "una lista"},
        {"codex", R"({"hooks":{"PostToolUse":"mio.sh"}})", "PostToolUse", "una lista"},
        {"gemini", R"({"hooks":[{"command":"mio.sh"}]})", "hooks", "un oggetto"},
        {"cursor", R"({"hooks":"mio.sh"})", "hooks", "un oggetto"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.testo);
        Agente scelto = agente(caso.id);
        Prova::scrivi(scelto.file, caso.testo);
        // Caught by hand and not with EXPECT_THROW, as both the code and the full message are
        // checked.
        try {
            Collegamenti::attiva(scelto, programma, adesso);
            ADD_FAILURE() << "no error";
        } catch (const ErroreBrevano& e) {
            EXPECT_EQ(e.codice(), 2);
            EXPECT_EQ(std::string(e.what()), "Il file " + scelto.file + " ha in \"" + caso.chiave +
                                                 "\" un valore che non è " + caso.forma +
                                                 ": non l'ho toccato.");
        }
        EXPECT_EQ(Prova::leggi(scelto.file), caso.testo);
    }
    // No backup folder after all these refusals: the shapes are checked before anything is
    // written, copies included.
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
    Lingua::imposta(false);
    try {
        // Works on the file left by the last row, {"hooks":"mio.sh"}, to check the same refusal in
        // English.
        Collegamenti::attiva(agente("cursor"), programma, adesso);
        ADD_FAILURE() << "no error";
    } catch (const ErroreBrevano& e) {
        EXPECT_EQ(std::string(e.what()), "The file " + agente("cursor").file +
                                             " holds a value under \"hooks\" that isn't an "
                                             "object: I didn't touch it.");
    }
    Lingua::imposta(true);
}

TEST_F(Collegamento, INumeriDellUtenteTornanoUgualiOIlFileNonSiTocca) {
    Agente claude = agente("claude");
    // Neither number survives being read and written back: the first is far above the largest
    // 64-bit integer, and the second has more digits than a double keeps. Linking must refuse
    // rather than change the user's values.
    const std::string grandi =
        R"({"limiti": {"grande": 123456789012345678901234567890, "preciso": 0.30000000000000004440892098500626}})";
    Prova::scrivi(claude.file, grandi);
    EXPECT_THROW(Collegamenti::attiva(claude, programma, adesso), ErroreBrevano);
    EXPECT_EQ(Prova::leggi(claude.file), grandi);

    // The other side of the limit: 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit
    // integer, and 0.1 is written back as 0.1, so this file can be linked.
    Prova::scrivi(claude.file, R"({"limiti": {"grande": 18446744073709551615, "preciso": 0.1}})");
    Collegamenti::attiva(claude, programma, adesso);
    EXPECT_NE(Prova::leggi(claude.file)
                  .find("\"grande\": 18446744073709551615,\n    "
                        "\"preciso\": 0.1\n"),
              std::string::npos);
}

TEST_F(Collegamento, ScollegareTieneListeVuoteEValoriCheNonSonoVoci) {
    Agente claude = agente("claude");
    // Only the third element of SessionStart is a real entry of ours. The bare strings, the number
    // and the group whose "hooks" is a string have other shapes and must stay, even where their
    // text names the program. "Stop" was empty before unlinking, so it is kept, unlike a list that
    // unlinking empties.
    Prova::scrivi(claude.file, R"({"hooks": {"Stop": [], "Nota": "brevano",
        "SessionStart": ["brevano", 7, {"hooks": [{"command": "\"/x/brevano-hook\" claude"}]},
                         {"hooks": "\"/x/brevano-hook\" claude"}]}})");
    Collegamenti::disattiva(claude, adesso);
    EXPECT_EQ(Collegamenti::leggi(claude.file),
              Json::leggi(R"({"hooks": {"Stop": [], "Nota": "brevano",
                                       "SessionStart": ["brevano", 7,
                                           {"hooks": "\"/x/brevano-hook\" claude"}]}})"));
}

// The "hooks" object stays, empty, even though linking created it along with the file.
TEST_F(Collegamento, ScollegareUnFileSoloNostroLasciaHooksVuoto) {
    Agente claude = agente("claude");
    Collegamenti::attiva(claude, programma, adesso);
    Collegamenti::disattiva(claude, adesso);
    EXPECT_EQ(Prova::leggi(claude.file), "{\n  \"hooks\": {}\n}\n");
}

TEST_F(Collegamento, CursorTieneLaSuaVersione) {
    Agente cursor = agente("cursor");
    // Version 2 is the user's own, so linking must not overwrite it with the one it writes into a
    // new file, and unlinking must not take it away.
    Prova::scrivi(cursor.file, R"({"version": 2, "hooks": {"stop": [{"command": "fine.sh"}]}})");
    Collegamenti::attiva(cursor, programma, adesso);
    Json::Valore configurazione = Collegamenti::leggi(cursor.file);
    EXPECT_EQ(configurazione["version"], 2);
    EXPECT_EQ(configurazione["hooks"]["stop"], Json::leggi(R"([{"command": "fine.sh"}])"));

    Collegamenti::disattiva(cursor, adesso);
    EXPECT_EQ(Prova::leggi(cursor.file),
              "{\n  \"hooks\": {\n    \"stop\": [\n      {\n        \"command\": \"fine.sh\"\n"
              "      }\n    ]\n  },\n  \"version\": 2\n}\n");
}

TEST_F(Collegamento, AntigravitySostituisceSoloIMembriNostri) {
    Agente antigravity = agente("antigravity");
    // For this agent ownership goes by the name of the top-level member. "altro-tool" stays
    // although it runs brevano-hook, "fendro-contesto" is replaced although it is empty, and
    // "hooks" is just another foreign member.
    Prova::scrivi(antigravity.file, R"({
        "altro-tool": {"SessionStart": [{"type": "command", "command": "\"/x/brevano-hook\""}]},
        "fendro-contesto": {"SessionStart": []},
        "hooks": {"SessionStart": [{"command": "mio.sh"}]}})");
    Collegamenti::attiva(antigravity, programma, adesso);
    Json::Valore configurazione = Collegamenti::leggi(antigravity.file);
    // The expected file is a fresh link's sample plus the two foreign members; "fendro-contesto"
    // is left out on purpose, so the comparison fails if it survives.
    Json::Valore attese = *Json::leggi(campione("antigravity.json"));
    attese["altro-tool"] = *Json::leggi(
        R"({"SessionStart": [{"type": "command", "command": "\"/x/brevano-hook\""}]})");
    attese["hooks"] = *Json::leggi(R"({"SessionStart": [{"command": "mio.sh"}]})");
    EXPECT_EQ(configurazione, attese);

    Collegamenti::disattiva(antigravity, adesso);
    // After unlinking, only the foreign members remain, and our member goes as a whole.
    attese.erase("brevano-contesto");
    EXPECT_EQ(Collegamenti::leggi(antigravity.file), attese);
}

TEST_F(Collegamento, NonCollegaUnAgenteNonInstallato) {
    Agente::vetrinaInstallati() = std::set<std::string>{"codex"};
    try {
        Collegamenti::attiva(agente("claude"), programma, adesso);
        ADD_FAILURE() << "no error";
    } catch (const ErroreBrevano& e) {
        EXPECT_EQ(e.codice(), 2);
        EXPECT_EQ(std::string(e.what()), "Claude Code non è installato su questo computer.");
    }
    // The refusal comes before any folder is made, so an agent that isn't there leaves no trace in
    // the home.
    EXPECT_FALSE(File::esiste(casa / ".claude"));
}

TEST_F(Collegamento, RifiutaUnProgrammaCheRomperebbeIlComando) {
    Agente claude = agente("claude");
    const std::string utente = campione("claude-utente.json");
    Prova::scrivi(claude.file, utente);
    // The explicit length 27 keeps the null character and what follows it; built from a plain
    // literal, the string would stop after "/opt/brevano" and be a usable path. The byte C3 opens
    // a two-byte UTF-8 sequence, and the slash after it cannot complete one.
    const std::string cattivi[] = {
        "/opt/brevano\n/brevano-hook",
        "/opt/brevano\r/brevano-hook",
        std::string("/opt/brevano\0x/brevano-hook", 27),
        "/opt/brevano\xC3/brevano-hook",
    };
    for (const std::string& cattivo : cattivi) {
        try {
            Collegamenti::attiva(claude, cattivo, adesso);
            ADD_FAILURE() << "no error";
        } catch (const ErroreBrevano& e) {
            EXPECT_EQ(e.codice(), 2);
            EXPECT_EQ(std::string(e.what()),
                      "Non ho collegato Claude Code: il percorso di brevano-hook contiene un a "
                      "capo, un carattere nullo o byte che non sono UTF-8.");
        }
    }
    EXPECT_EQ(Prova::leggi(claude.file), utente);
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
}

TEST_F(Collegamento, UnFileIlleggibileFermaCollegamentoEScollegamento) {
    Agente claude = agente("claude");
    // The comment on the first line is not JSON, so the whole file fails to parse even though the
    // rest is a well-formed link.
    const std::string testo =
        "// mie impostazioni\n{\"hooks\": {\"SessionStart\": [{\"hooks\": [{\"command\": "
        "\"brevano-hook\"}]}]}}\n";
    Prova::scrivi(claude.file, testo);
    // Linking has to report the failure, since it would otherwise replace settings it could not
    // read.
    EXPECT_THROW(Collegamenti::attiva(claude, programma, adesso), ErroreBrevano);
    Collegamenti::disattiva(claude, adesso);  // not linked as far as can be read: nothing to do
    EXPECT_EQ(Prova::leggi(claude.file), testo);
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
}

TEST_F(Collegamento, DisattivaTuttoTogliAncheLeVociRimasteSenzaAvvio) {
    Agente claude = agente("claude");
    // Only a change-check entry is left: not linked, but still ours.
    const std::string mezzo = R"({"hooks": {"Stop": [{"hooks": [{"command": "fine.sh"}]}],
        "PostToolUse": [{"hooks": [{"command": "\"/x/brevano-hook\" claude cambi"}]}]}})";
    Prova::scrivi(claude.file, mezzo);
    // The chat-start entry is missing, so the agent doesn't count as linked and plain unlinking
    // does nothing; disattivaTutto() looks for the entries themselves and finds the one under
    // PostToolUse.
    Collegamenti::disattiva(claude, adesso);
    EXPECT_EQ(Prova::leggi(claude.file), mezzo);
    Collegamenti::disattivaTutto(claude, adesso);
    EXPECT_EQ(Collegamenti::leggi(claude.file),
              Json::leggi(R"({"hooks": {"Stop": [{"hooks": [{"command": "fine.sh"}]}]}})"));

    // Nothing of ours: untouched.
    Agente cursor = agente("cursor");
    const std::string altrui = R"({"version": 1, "hooks": {"stop": [{"command": "fine.sh"}]}})";
    Prova::scrivi(cursor.file, altrui);
    Collegamenti::disattivaTutto(cursor, adesso);
    EXPECT_EQ(Prova::leggi(cursor.file), altrui);

    // A file that cannot be read: an error only when it names the hook program.
    Agente gemini = agente("gemini");
    // Same kind of unreadable text twice: the first names no hook program and is let through, the
    // second does and must be reported, or an uninstall could leave a command pointing to a
    // removed program.
    Prova::scrivi(gemini.file, "// mie impostazioni\n{}\n");
    EXPECT_NO_THROW(Collegamenti::disattivaTutto(gemini, adesso));
    Prova::scrivi(gemini.file, "// mie\n{\"hooks\": \"\\\"/x/brevano-hook\\\" gemini\"}\n");
    EXPECT_THROW(Collegamenti::disattivaTutto(gemini, adesso), ErroreBrevano);
}

TEST_F(Collegamento, Completezza) {
    struct Caso {
        const char* id;
        const char* testo;
        bool completo;
    };
    // Every required event must hold an entry of ours. A foreign command ("mio") or a value of
    // another shape under the event doesn't count, while an old path or fendro-hook does, as the
    // program's place is not compared. Gemini needs only the chat-start entry. For Antigravity the
    // keys inside "brevano-contesto" are enough, whatever their values, so 0 passes, but a member
    // with another name doesn't.
    const Caso casi[] = {
        {"claude", R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}]}})",
         false},
        {"claude",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}],
             "PostToolUse":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}],
             "UserPromptSubmit":[{"hooks":[{"command":"mio"}]}]}})",
         false},
        {"claude",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/vecchio/fendro-hook\" claude"}]}],
             "PostToolUse":[{"hooks":[{"command":"\"/x/fendro-hook\""}]}],
             "UserPromptSubmit":[{"hooks":[{"command":"\"/x/fendro-hook\""}]}]}})",
         true},
        {"claude", R"({"hooks":{"PostToolUse":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}],
                                "UserPromptSubmit":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}]}})",
         false},
        {"gemini", R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}]}})",
         true},
        {"cursor", R"({"hooks":{"sessionStart":[{"command":"\"/x/brevano-hook\""}],
                                "postToolUse":[{"command":"\"/x/brevano-hook\""}],
                                "beforeSubmitPrompt":"brevano"}})",
         false},
        {"antigravity", R"({"brevano-contesto":{"PreInvocation":[]}})", false},
        {"antigravity", R"({"brevano-contesto":{"PreInvocation":0,"PostToolUse":0}})", true},
        {"antigravity", R"({"brevano-altro":{"PreInvocation":0,"PostToolUse":0}})", false},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(std::string(caso.id) + " " + caso.testo);
        Agente scelto = agente(caso.id);
        Prova::scrivi(scelto.file, caso.testo);
        EXPECT_EQ(Collegamenti::completo(scelto), caso.completo);
    }
}

TEST_F(Collegamento, AggiornaVecchiRicollegaSoloICollegamentiIncompleti) {
    // Cursor is left out here so that its half-made link can show that agents not installed are
    // skipped.
    Agente::vetrinaInstallati() = std::set<std::string>{"claude", "codex", "gemini", "antigravity"};
    // Claude Code: an old link without the change entries.
    Prova::scrivi(
        agente("claude").file,
        R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/vecchio/fendro-hook\" claude"}]}]}})");
    // Codex: complete, written by a copy that has moved since: left alone.
    Collegamenti::attiva(agente("codex"), "/altrove/brevano-hook", adesso);
    // Kept to prove that a complete link isn't rewritten even though it points to another program
    // path.
    const std::string codex = Prova::leggi(agente("codex").file);
    // Cursor: linked but not installed.
    Prova::scrivi(agente("cursor").file,
                  R"({"hooks":{"sessionStart":[{"command":"\"/x/brevano-hook\""}]}})");
    // Gemini CLI: complete as soon as it is linked.
    Collegamenti::attiva(agente("gemini"), "/altrove/brevano-hook", adesso);
    // Antigravity: the sync entry is missing.
    Prova::scrivi(agente("antigravity").file,
                  R"({"brevano-contesto":{"SessionStart":[],"PreInvocation":[]}})");

    std::vector<Agente> ricollegati =
        Collegamenti::aggiornaVecchi(programma, adesso, casa.percorso());

    std::vector<std::string> ids;
    for (const Agente& agente : ricollegati) ids.push_back(agente.id);
    // Only the two incomplete links of installed agents are returned, Claude Code first as in the
    // catalogue.
    EXPECT_EQ(ids, (std::vector<std::string>{"claude", "antigravity"}));
    // The old file held nothing but our entry, so after relinking it must equal a link made from
    // nothing.
    EXPECT_EQ(Prova::leggi(agente("claude").file), campione("claude.json"));
    EXPECT_EQ(Prova::leggi(agente("antigravity").file), campione("antigravity.json"));
    EXPECT_EQ(Prova::leggi(agente("codex").file), codex);
    EXPECT_FALSE(Collegamenti::completo(agente("cursor")));
}

TEST_F(Collegamento, AggiornaVecchiTaceSuIFallimenti) {
    Agente claude = agente("claude");
    Prova::scrivi(claude.file,
                  R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/x/brevano-hook\""}]}]}})");
    // The newline in the path makes attiva() throw for Claude Code; the error must not come out,
    // and the agent must not be listed among those relinked.
    EXPECT_TRUE(
        Collegamenti::aggiornaVecchi("/a\ncapo/brevano-hook", adesso, casa.percorso()).empty());
    EXPECT_FALSE(Collegamenti::completo(claude));
}

// Codex trusts a handler only while the approved hash matches its text: a
// relink that changes the text waits for a new approval.
TEST_F(Collegamento, CodexAttendeDiNuovoQuandoIlCollegamentoCambiaLeVoci) {
    Agente codex = agente("codex");
    // Plays the user approving the three handlers in Codex: writes one record for each, all at
    // group 0 and handler 0. The "firma" goes into the hash, so every new approval differs from
    // the one before; repeating a value would look like the stale hash still in place.
    auto approva = [&](const std::string& firma) {
        std::string testo = "model = \"gpt-5\"\n";
        for (const char* evento : {"session_start", "post_tool_use", "user_prompt_submit"})
            testo += "\n[hooks.state.\"" + codex.file + ":" + evento +
                     ":0:0\"]\nenabled = true\ntrusted_hash = \"sha256:" + firma + evento + "\"\n";
        Prova::scrivi(Collegamenti::codexConfig(), testo);
        return testo;
    };
    // The settings path is a default argument, evaluated at each call, so it is the one set by the
    // fixture.
    auto attese = [&] { return Collegamenti::codexDaApprovare(codex.file); };
    const std::vector<std::string> tutte = {"PostToolUse", "SessionStart", "UserPromptSubmit"};

    Collegamenti::attiva(codex, programma, adesso);
    EXPECT_EQ(attese(), tutte);
    std::string impostazioni = approva("aa");
    EXPECT_TRUE(attese().empty());

    // The same text again: Codex still trusts it.
    Collegamenti::attiva(codex, programma, adesso);
    EXPECT_TRUE(attese().empty());

    // Another program path: Codex calls the handlers modified.
    Collegamenti::attiva(codex, "/altrove/brevano-hook", adesso);
    EXPECT_EQ(attese(), tutte);
    EXPECT_EQ(Prova::leggi(Collegamenti::codexConfig()), impostazioni) << "only read";
    approva("bb");
    EXPECT_TRUE(attese().empty());

    // The status messages in the other language.
    Lingua::imposta(false);
    Collegamenti::attiva(codex, "/altrove/brevano-hook", adesso);
    Lingua::imposta(true);
    EXPECT_EQ(attese(), tutte);
    approva("cc");
    EXPECT_TRUE(attese().empty());

    // Switched off and on: the same text at the same place keeps its approval,
    // another text does not.
    Collegamenti::disattiva(codex, adesso);
    // English again, as when "cc" was approved, so the handlers come back with the approved text.
    // The next round links in Italian, and the different status messages call for a new approval.
    Lingua::imposta(false);
    Collegamenti::attiva(codex, "/altrove/brevano-hook", adesso);
    Lingua::imposta(true);
    EXPECT_TRUE(attese().empty());
    Collegamenti::disattiva(codex, adesso);
    Collegamenti::attiva(codex, "/altrove/brevano-hook", adesso);
    EXPECT_EQ(attese(), tutte);
}

// A user's group after ours: relinking moves our handler to the place whose
// record approved the user's handler.
TEST_F(Collegamento, CodexAttendeQuandoIlNostroGestoreCambiaPosto) {
    Agente codex = agente("codex");
    Collegamenti::attiva(codex, programma, adesso);
    Json::Valore configurazione = Collegamenti::leggi(codex.file);
    // The user's group lands at index 1, after ours at index 0.
    configurazione["hooks"]["SessionStart"].push_back(
        *Json::leggi(R"({"hooks": [{"type": "command", "command": "mio.sh"}]})"));
    Prova::scrivi(codex.file, Json::scrivi(configurazione));
    std::string impostazioni;
    // Each record's hash is its own place, so no two are equal and a stale one can be traced to a
    // single place.
    for (const char* posto :
         {"session_start:0:0", "session_start:1:0", "post_tool_use:0:0", "user_prompt_submit:0:0"})
        impostazioni += "[hooks.state.\"" + codex.file + ":" + posto + "\"]\ntrusted_hash = \"" +
                        posto + "\"\n";
    Prova::scrivi(Collegamenti::codexConfig(), impostazioni);
    EXPECT_TRUE(Collegamenti::codexDaApprovare(codex.file).empty());

    // Relinking takes our group out and adds it after the user's: mio.sh moves to
    // session_start:0:0 and ours to session_start:1:0, whose record approved mio.sh. The other two
    // handlers keep both place and text, so only SessionStart waits.
    Collegamenti::attiva(codex, programma, adesso);
    EXPECT_EQ(Collegamenti::leggi(codex.file)["hooks"]["SessionStart"][0]["hooks"][0]["command"],
              "mio.sh");
    EXPECT_EQ(Collegamenti::codexDaApprovare(codex.file),
              (std::vector<std::string>{"SessionStart"}));
}

// Codex's approval records, read as text from its settings file.
class ApprovazioniCodex : public testing::Test {
  protected:
    void hooks(const std::string& testo) { Prova::scrivi(fileHooks, testo); }
    void impostazioni(const std::string& testo) { Prova::scrivi(fileConfig, testo); }
    // Passes both paths explicitly, so these tests don't depend on codexConfig().
    std::vector<std::string> attese() {
        return Collegamenti::codexDaApprovare(fileHooks, fileConfig);
    }
    // The header of one handler's approval record.
    std::string intestazione(const std::string& percorso, const char* evento, int n, int k) {
        // Codex's key joins the hooks file path, the event in snake case, the group index n and
        // the handler index k, both from 0: "post_tool_use", 0, 2 ends in ":post_tool_use:0:2".
        return "[hooks.state.\"" + percorso + ":" + evento + ":" + std::to_string(n) + ":" +
               std::to_string(k) + "\"]\n";
    }

    // Nothing here links, so this file never comes to exist and no hash counts as stale: whether a
    // handler waits depends on the records alone.
    void SetUp() override { Collegamenti::fileHashCodex() = casa / "hash-codex.json"; }

    // Must stay declared before the two paths, which are built from it, since members are
    // initialised in declaration order.
    Prova::Cartella casa;
    std::string fileHooks = casa / ".codex/hooks.json";
    std::string fileConfig = casa / ".codex/config.toml";
};

// One handler of ours for each event, all at group 0 and handler 0; the tests rely on those
// indexes for their records.
const char* const tuttiNostri = R"({"hooks": {
    "SessionStart": [{"hooks": [{"command": "\"/x/brevano-hook\" codex"}]}],
    "PostToolUse": [{"matcher": "*", "hooks": [{"command": "\"/x/brevano-hook\" codex cambi"}]}],
    "UserPromptSubmit": [{"hooks": [{"command": "\"/x/brevano-hook\" codex cambi"}]}]}})";

TEST_F(ApprovazioniCodex, TutteApprovate) {
    hooks(tuttiNostri);
    // The records differ in layout on purpose: the hash directly under its header or after another
    // key, with or without a blank line before the next header.
    impostazioni(
        "model = \"gpt-5\"\n\n" + intestazione(fileHooks, "session_start", 0, 0) +
        "trusted_hash = \"sha256:aa\"\n\n" + intestazione(fileHooks, "post_tool_use", 0, 0) +
        "enabled = true\n" + "trusted_hash = \"sha256:bb\"\n" +
        intestazione(fileHooks, "user_prompt_submit", 0, 0) + "trusted_hash = \"sha256:cc\"\n");
    EXPECT_TRUE(attese().empty());
}

TEST_F(ApprovazioniCodex, SenzaImpostazioniOgniVoceNostraAttende) {
    hooks(tuttiNostri);
    EXPECT_EQ(attese(),
              (std::vector<std::string>{"PostToolUse", "SessionStart", "UserPromptSubmit"}));
}

TEST_F(ApprovazioniCodex, LIndiceDelGruppoContaAncheLeVociAltrui) {
    // Ours is the third element, index 2: the foreign group and even the bare string before it
    // take up an index. The record at 0:0 therefore approves uno.sh and not our handler.
    hooks(R"({"hooks": {"SessionStart": [
        {"hooks": [{"command": "uno.sh"}]},
        "non un gruppo",
        {"hooks": [{"command": "\"/x/brevano-hook\" codex"}]}]}})");
    impostazioni(intestazione(fileHooks, "session_start", 0, 0) + "trusted_hash = \"x\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"SessionStart"}));
    impostazioni(intestazione(fileHooks, "session_start", 2, 0) + "trusted_hash = \"x\"\n");
    EXPECT_TRUE(attese().empty());
}

TEST_F(ApprovazioniCodex, IlTrustedHashContaSoloNellaSuaSezione) {
    hooks(tuttiNostri);
    // A section ends at the next header. The hash under post_tool_use must not count for
    // session_start above it, nor the one under [altro] for user_prompt_submit, so both of these
    // still wait.
    impostazioni(intestazione(fileHooks, "session_start", 0, 0) + "enabled = true\n" +
                 intestazione(fileHooks, "post_tool_use", 0, 0) + "trusted_hash = \"x\"\n" +
                 intestazione(fileHooks, "user_prompt_submit", 0, 0) + "enabled = false\n" +
                 "[altro]\ntrusted_hash = \"y\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"SessionStart", "UserPromptSubmit"}));
}

TEST_F(ApprovazioniCodex, DueVociInAttesaSullaStessaChiamataContanoDueVolte) {
    // Handlers 0 and 2 of one group are ours, with mio.sh between them. Each is reported on its
    // own, hence the repeated name; the record for 0:2 settles the second and leaves one.
    hooks(R"({"hooks": {"PostToolUse": [
        {"hooks": [{"command": "\"/x/brevano-hook\" codex cambi"}, {"command": "mio.sh"},
                   {"command": "\"/x/fendro-hook\" codex cambi"}]}]}})");
    EXPECT_EQ(attese(), (std::vector<std::string>{"PostToolUse", "PostToolUse"}));
    impostazioni(intestazione(fileHooks, "post_tool_use", 0, 2) + "trusted_hash = \"x\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"PostToolUse"}));
}

TEST_F(ApprovazioniCodex, ValeAncheIlPercorsoRisoltoDelFileHooks) {
    std::string vero = casa / "dotfiles/codex-hooks.json";
    Prova::scrivi(vero, tuttiNostri);
    // symlink() doesn't create the parent folder, so it has to exist first.
    File::creaCartella(casa / ".codex");
    ASSERT_EQ(symlink(vero.c_str(), fileHooks.c_str()), 0);
    // One record is keyed by the real path and one by the link's path; both must count, so only
    // the event with no record is left waiting.
    impostazioni(intestazione(vero, "session_start", 0, 0) + "trusted_hash = \"x\"\n" +
                 intestazione(fileHooks, "post_tool_use", 0, 0) + "trusted_hash = \"y\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"UserPromptSubmit"}));
}

TEST_F(ApprovazioniCodex, FileHooksMancanteORottoNonHaAttese) {
    // First with no hooks file at all, then with text cut short, a list in place of the object, a
    // list under "hooks", and an object without "hooks": none holds a handler, so nothing waits
    // and nothing throws.
    EXPECT_TRUE(attese().empty());
    for (const char* testo : {"{\"hooks\": ", "[]", "{\"hooks\": []}", "{}"}) {
        hooks(testo);
        EXPECT_TRUE(attese().empty()) << testo;
    }
}

}  // namespace
