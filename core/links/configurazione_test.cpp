/*
 * Checks how the agents' configuration files are read, rewritten, backed up and searched for
 * Brevano's own entries, mostly against real files under a test folder. The usual path is to write
 * a file for an agent, call one Collegamenti function, then read back from disk the configuration,
 * its mode or its backup. The fixture redirects cartellaCopie(), which is state shared by the
 * whole process, and fixes the instant that names the backup folders. Failure tests also check
 * what stayed untouched, because a refused change must leave the configuration as it was. The
 * recognition of a single handler needs no files and works on JSON in memory.
 */
#include "core/links/configurazione.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/file.hpp"
#include "core/base/prova.hpp"

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits, the same mask
// salvaCopia() applies before it passes the mode on. stat() follows symbolic links, so a linked
// path gives the mode of its target.
mode_t modo(const std::string& percorso) {
    struct stat info;
    EXPECT_EQ(stat(percorso.c_str(), &info), 0) << percorso;
    return info.st_mode & 07777;
}

class ConfigurazioneAgente : public testing::Test {
  protected:
    // cartellaCopie() returns a reference to a function static, so the value outlives a test and
    // has to be set again for the next one; without this, copies would go to the data folder. The
    // folder is not created here, so its absence later proves that no copy was taken.
    void SetUp() override { Collegamenti::cartellaCopie() = casa / "copie"; }

    // The lookup's result is dereferenced unchecked, so `id` must be one it knows. The agent comes
    // back by value, which lets a test change its fields without affecting others.
    Agente agente(const std::string& id) { return *Agente::agente(id, casa.percorso()); }

    Prova::Cartella casa;
    // A fixed instant makes the backup folder's name predictable: 9:30:05 on 14 March 2026 gives
    // "20260314-093005".
    const Date::Istante adesso = Prova::alle(2026, 3, 14, 9, 30, 5);
};

TEST_F(ConfigurazioneAgente, LeggeSoloOggettiJsonRigorosi) {
    struct Caso {
        const char* nome;
        const char* testo;    // null: no file
        const char* oggetto;  // null: error code 2
    };
    // The list, the string and null are valid JSON and fail on is_object(), while the broken text,
    // the comments, the trailing comma and the bad byte must already fail in the parser. The
    // accepted object has its keys in the order b, a and comes out as a, b.
    const Caso casi[] = {
        {"mancante", nullptr, "{}"},
        {"vuoto", "", "{}"},
        {"solo spazi e a capo", " \n\t\r\n  ", "{}"},
        {"oggetto", "{\"b\": [1], \"a\": {\"x\": \"/y\"}}", "{\"a\":{\"x\":\"/y\"},\"b\":[1]}"},
        {"lista", "[1, 2]", nullptr},
        {"stringa", "\"brevano\"", nullptr},
        {"null", "null", nullptr},
        {"rotto", "{\"hooks\": {", nullptr},
        {"commento di riga", "// mio\n{}", nullptr},
        {"commento di blocco", "{\"a\": 1 /* mio */}", nullptr},
        {"virgola finale", "{\"a\": 1,}", nullptr},
        {"UTF-8 non valido", "{\"a\": \"\xff\"}", nullptr},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        std::string percorso = casa / "config.json";
        // Removes what the previous case left, so that a case with no text really meets a missing
        // file. The result is ignored because there may be nothing to remove.
        unlink(percorso.c_str());
        if (caso.testo) Prova::scrivi(percorso, caso.testo);
        if (caso.oggetto) {
            EXPECT_EQ(Json::scrivi(Collegamenti::leggi(percorso)), caso.oggetto);
            continue;
        }
        // EXPECT_THROW would check just the type; catching the error by hand also gives access to
        // its code and message.
        try {
            Collegamenti::leggi(percorso);
            ADD_FAILURE() << "no error";
        } catch (const ErroreBrevano& e) {
            EXPECT_EQ(e.codice(), 2);
            EXPECT_EQ(std::string(e.what()),
                      "Il file " + percorso + " non è leggibile: non l'ho toccato.");
        }
    }
}

// Both paths exist, so they must not pass for a missing file: an empty object here would let
// riscrivi() go on as if there were nothing to lose. Opening a FIFO with no writer normally
// blocks, so the test also needs a reader that does not wait for one.
TEST_F(ConfigurazioneAgente, UnFileCheNonSiLeggeNonEUnOggettoVuoto) {
    std::string cartella = casa / "cartella.json";
    ASSERT_EQ(mkdir(cartella.c_str(), 0755), 0);
    std::string fifo = casa / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& percorso : {cartella, fifo}) {
        SCOPED_TRACE(percorso);
        EXPECT_THROW(Collegamenti::leggi(percorso), ErroreBrevano);
    }
}

// oggettoDi() throws before riscrivi() reaches `cambio` or salvaCopia(), hence the flag still
// false and no backup folder. attivo() meets the same error but catches it and answers false.
TEST_F(ConfigurazioneAgente, UnFileIlleggibileRestaIntattoESenzaCopia) {
    for (const char* testo : {"// le mie impostazioni\n{\"hooks\": {}}\n", "[]", "{\"a\":"}) {
        SCOPED_TRACE(testo);
        Agente claude = agente("claude");
        Prova::scrivi(claude.file, testo);
        bool chiamato = false;
        EXPECT_THROW(Collegamenti::riscrivi(
                         claude, [&](Json::Valore&) { chiamato = true; }, adesso),
                     ErroreBrevano);
        EXPECT_FALSE(chiamato);
        EXPECT_EQ(Prova::leggi(claude.file), testo);
        EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
        EXPECT_FALSE(Collegamenti::attivo(claude));
    }
}

// Starts from a missing file, which counts as an empty object: salvaCopia() returns early, and
// scrivi() still finds the state it started from, so it creates the file. "z" is set before "a" to
// show that the output is sorted and not in insertion order.
TEST_F(ConfigurazioneAgente, ScriveOrdinatoLeggibileConAccapoFinale) {
    Agente codex = agente("codex");
    Collegamenti::riscrivi(
        codex,
        [](Json::Valore& c) {
            c["z"] = "/percorso/è";
            c["a"] = Json::Valore::array({1});
        },
        adesso);
    EXPECT_EQ(Prova::leggi(codex.file),
              "{\n  \"a\": [\n    1\n  ],\n  \"z\": \"/percorso/è\"\n}\n");
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie())) << "no copy of a missing file";
}

TEST_F(ConfigurazioneAgente, ScriveAttraversoIlCollegamentoSimbolicoTenendoIlModo) {
    Agente claude = agente("claude");
    std::string vero = casa / "dotfiles/claude.json";
    Prova::scrivi(vero, "{\"model\": \"opus\"}");
    ASSERT_EQ(chmod(vero.c_str(), 0600), 0);
    // Writing the file and removing it leaves its parent folder in place with the name free, as
    // symlink() fails on a path that already exists.
    Prova::scrivi(claude.file, "");
    unlink(claude.file.c_str());
    ASSERT_EQ(symlink(vero.c_str(), claude.file.c_str()), 0);

    Collegamenti::riscrivi(
        claude, [](Json::Valore& c) { c["hooks"] = Json::Valore::object(); }, adesso);

    struct stat info;
    // lstat() examines the link itself, where stat() would follow it. Had the new file taken the
    // place of the link instead of its target, S_ISLNK would be false.
    ASSERT_EQ(lstat(claude.file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Prova::leggi(vero), "{\n  \"hooks\": {},\n  \"model\": \"opus\"\n}\n");
    EXPECT_EQ(modo(vero), 0600u);
}

// `cambio` plays the agent, since it runs after riscrivi() has read the file and before scrivi()
// compares it. The first pass sees "suo" appear and writes nothing; the second reads the file with
// "suo" and adds "nostro", so both members survive. A callback can therefore run twice and must be
// repeatable.
TEST_F(ConfigurazioneAgente, RicominciaUnaVoltaQuandoLAgenteCambiaIlFile) {
    Agente cursor = agente("cursor");
    Prova::scrivi(cursor.file, "{\"version\": 1}");
    int volte = 0;
    Collegamenti::riscrivi(
        cursor,
        [&](Json::Valore& c) {
            // The agent rewrites its file while the first change is under way.
            if (++volte == 1) Prova::scrivi(cursor.file, "{\"version\": 1, \"suo\": true}");
            c["nostro"] = true;
        },
        adesso);
    EXPECT_EQ(volte, 2);
    EXPECT_EQ(Prova::leggi(cursor.file),
              "{\n  \"nostro\": true,\n  \"suo\": true,\n  \"version\": 1\n}\n");
}

TEST_F(ConfigurazioneAgente, SiArrendeQuandoLAgenteCambiaIlFileDueVolte) {
    Agente cursor = agente("cursor");
    Prova::scrivi(cursor.file, "{\"version\": 1}");
    int volte = 0;
    try {
        Collegamenti::riscrivi(
            cursor,
            [&](Json::Valore& c) {
                // The counter makes the content differ from what the current pass read: "version"
                // becomes "volta": 1, then "volta": 2. Repeating the same text would make the
                // second comparison succeed and the change go through.
                Prova::scrivi(cursor.file, "{\"volta\": " + std::to_string(++volte) + "}");
                c["nostro"] = true;
            },
            adesso);
        ADD_FAILURE() << "no error";
    } catch (const ErroreBrevano& e) {
        EXPECT_EQ(e.codice(), 2);
        EXPECT_EQ(std::string(e.what()), "Il file " + cursor.file +
                                             " è cambiato mentre lo aggiornavo: non l'ho "
                                             "toccato. Riprova.");
    }
    EXPECT_EQ(volte, 2);
    // What remains is the agent's last write, without "nostro".
    EXPECT_EQ(Prova::leggi(cursor.file), "{\"volta\": 2}");
}

// The expected type is std::system_error, not the ErroreBrevano of an unreadable configuration:
// riscrivi() lets failures of the file operations through to its caller.
TEST_F(ConfigurazioneAgente, UnaScritturaFallitaLasciaTuttoComEra) {
    // The agent's folder is a file: the configuration cannot be written.
    Agente gemini = agente("gemini");
    Prova::scrivi(casa / ".gemini", "non una cartella");
    EXPECT_THROW(Collegamenti::riscrivi(
                     gemini, [](Json::Valore& c) { c["a"] = 1; }, adesso),
                 std::system_error);
    EXPECT_EQ(Prova::leggi(casa / ".gemini"), "non una cartella");
}

TEST_F(ConfigurazioneAgente, LaCopiaTieneIByteEIlModoInCartelle0700) {
    Agente antigravity = agente("antigravity");
    // The unusual spacing would not survive being parsed and written again, so equality shows that
    // the copy is made from the bytes and not from the JSON.
    const std::string originale = "{ \"mio\" : \"/segreto\" }\n";
    Prova::scrivi(antigravity.file, originale);
    ASSERT_EQ(chmod(antigravity.file.c_str(), 0600), 0);

    Collegamenti::salvaCopia(antigravity, adesso);

    std::string cartella = Collegamenti::cartellaCopie() + "/20260314-093005";
    // The part of the path below the home is .gemini/config/hooks.json, with each "/" turned into
    // "__".
    std::string copia = cartella + "/.gemini__config__hooks.json";
    EXPECT_EQ(Prova::leggi(copia), originale);
    EXPECT_EQ(modo(copia), 0600u);
    EXPECT_EQ(modo(cartella), 0700u);
    EXPECT_EQ(modo(Collegamenti::cartellaCopie()), 0700u);
}

// The first two copies share the folder 20260314-093005 and the same name, and
// File::creaSenzaSostituire() leaves the existing one alone, so the older content wins. One second
// later the folder is a new one and the changed content is kept there.
TEST_F(ConfigurazioneAgente, NelloStessoSecondoRestaLaPrimaCopia) {
    Agente claude = agente("claude");
    Prova::scrivi(claude.file, "{\"prima\": 1}");
    Collegamenti::salvaCopia(claude, adesso);
    Prova::scrivi(claude.file, "{\"dopo\": 2}");
    Collegamenti::salvaCopia(claude, adesso);
    Collegamenti::salvaCopia(claude, adesso + std::chrono::seconds(1));

    std::string cartelle = Collegamenti::cartellaCopie();
    EXPECT_EQ(Prova::leggi(cartelle + "/20260314-093005/.claude__settings.json"), "{\"prima\": 1}");
    EXPECT_EQ(Prova::leggi(cartelle + "/20260314-093006/.claude__settings.json"), "{\"dopo\": 2}");
}

TEST_F(ConfigurazioneAgente, LaCopiaSiChiamaComeIlPercorsoSottoLaCasa) {
    Agente claude = agente("claude");
    Prova::scrivi(claude.file, "{}");
    // The name expected with "/" as the home: just the leading slash goes and the others become
    // "__", so /x/.claude/settings.json would give x__.claude__settings.json. The loop ends
    // because the replacement holds no "/".
    std::string sottoRadice = claude.file.substr(1);
    for (std::size_t pos; (pos = sottoRadice.find('/')) != std::string::npos;)
        sottoRadice.replace(pos, 1, "__");
    struct Caso {
        std::string casa;
        const char* cartella;
        std::string nome;
    };
    const Caso casi[] = {
        {casa.percorso(), "20260314-093005", ".claude__settings.json"},
        {casa.percorso() + "/", "20260314-093006", ".claude__settings.json"},
        // The fallback home when HOME is unset and unknown.
        {"/", "20260314-093007", sottoRadice},
    };
    Date::Istante quando = adesso;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.casa);
        // Only the home changes, while `file` still points to the same configuration, so the
        // differences in the name come from nomeCopia() alone.
        claude.casa = caso.casa;
        Collegamenti::salvaCopia(claude, quando);
        // The first two cases expect the same file name, so a different second gives each its own
        // folder and keeps one from reading the other's copy.
        quando += std::chrono::seconds(1);
        EXPECT_EQ(
            Prova::leggi(Collegamenti::cartellaCopie() + "/" + caso.cartella + "/" + caso.nome),
            "{}");
    }
}

// A regular file stands where the backup folder should be, so salvaCopia() fails. riscrivi() calls
// it before scrivi(), and that order is what keeps a configuration from being replaced without a
// backup.
TEST_F(ConfigurazioneAgente, UnaCopiaMancataFermaLaScrittura) {
    Agente codex = agente("codex");
    const std::string originale = "{\"model\": \"o3\"}\n";
    Prova::scrivi(codex.file, originale);
    Prova::scrivi(casa / "copie", "non una cartella");
    EXPECT_THROW(Collegamenti::riscrivi(
                     codex, [](Json::Valore& c) { c["hooks"] = Json::Valore::object(); }, adesso),
                 std::system_error);
    EXPECT_EQ(Prova::leggi(codex.file), originale);
}

// The check for a missing file comes before the folders are created, so not even an empty dated
// folder is left.
TEST_F(ConfigurazioneAgente, LaCopiaDiUnFileMancanteNonCreaNulla) {
    Collegamenti::salvaCopia(agente("codex"), adesso);
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
}

TEST_F(ConfigurazioneAgente, RifiutaINumeriCheNonTornerebberoUguali) {
    struct Caso {
        const char* testo;
        const char* numero;  // null: written back
    };
    // The case that succeeds has to stay last: it creates the backup folder, whose absence the
    // refused cases check. Its strings hold texts that would be refused as numbers, one of them
    // after an escaped quote, to show that numeroNonFedele() skips whole strings. 0.50 is refused
    // although it equals 0.5, because the text is compared and not the value.
    const Caso casi[] = {
        {R"({"limite": 123456789012345678901234567890})", "123456789012345678901234567890"},
        {R"({"a": [1, {"b": 0.30000000000000004440892098500626}]})",
         "0.30000000000000004440892098500626"},
        {R"({"minimo": -9223372036854775809})", "-9223372036854775809"},
        {R"({"e": 1e5})", "1e5"},
        {R"({"zero": -0})", "-0"},
        {R"({"mezzo": 0.50})", "0.50"},
        {R"({"interi": [0, -12, 9223372036854775807, 18446744073709551615],
             "decimali": [0.5, -3.25, 1.0, 0.30000000000000004],
             "testi": ["1e5", "0.30000000000000004440892098500626 \" 1e5", "-0"]})",
         nullptr},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.testo);
        Agente claude = agente("claude");
        Prova::scrivi(claude.file, caso.testo);
        auto cambio = [](Json::Valore& c) { c["hooks"] = Json::Valore::object(); };
        if (!caso.numero) {
            Collegamenti::riscrivi(claude, cambio, adesso);
            std::string scritto = Prova::leggi(claude.file);
            // The space before and the comma or line feed after are part of the search, so a
            // longer number containing the same digits does not match.
            for (const char* numero : {" -12,", " 9223372036854775807,", " 18446744073709551615\n",
                                       " 0.30000000000000004\n", " 1.0,", " -3.25,"})
                EXPECT_NE(scritto.find(numero), std::string::npos) << numero;
            continue;
        }
        try {
            Collegamenti::riscrivi(claude, cambio, adesso);
            ADD_FAILURE() << "no error";
        } catch (const ErroreBrevano& e) {
            EXPECT_EQ(e.codice(), 2);
            EXPECT_EQ(std::string(e.what()), "Il file " + claude.file + " contiene il numero " +
                                                 caso.numero +
                                                 ", che non riscriverei identico: non l'ho "
                                                 "toccato.");
        }
        // The numbers are checked before `cambio` and the backup, so a refusal leaves the original
        // bytes and no copy.
        EXPECT_EQ(Prova::leggi(claude.file), caso.testo);
        EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
    }
}

TEST(Nostro, SoloIlProgrammaDiBrevanoTraVirgolette) {
    struct Caso {
        const char* comando;
        bool nostro;
    };
    // The accepted forms exercise primaParola(): "/opt/a\"b/brevano-hook" loses its backslash, and
    // the three adjacent quoted parts of the "prezzi" case join into
    // /opt/prezzi$HOME/brevano-hook. Among the refused ones, a bare brevano-hook lacks the opening
    // double quote, "/opt/brevano-hook/avvia" has another last component, and after "/usr/bin/env"
    // the program's name is in the second word, which is not examined.
    const Caso casi[] = {
        // Every form our linking wrote.
        {R"("/usr/libexec/brevano/brevano-hook" claude 2>/dev/null || true)", true},
        {R"("/Applications/Brevano.app/Contents/Helpers/brevano-hook" codex cambi 2>/dev/null || true)",
         true},
        {R"("/Applications/Fendro.app/Contents/Helpers/fendro-hook" claude)", true},
        {R"("/opt/Brevano App/brevano-hook" antigravity sincronizza 2>/dev/null || echo '{}')",
         true},
        {R"("/opt/a\"b/brevano-hook" cursor 2>/dev/null || echo '{}')", true},
        {R"("/opt/\$HOME/brevano-hook" claude 2>/dev/null || true)", true},
        {R"("/opt/prezzi"'$'"HOME/brevano-hook" gemini 2>/dev/null || true)", true},
        {R"("/opt/a\\b/\`x\`/brevano-hook" claude cambi 2>/dev/null || true)", true},
        // The user's own commands, our names in them or not.
        {R"(cat "$CLAUDE_PROJECT_DIR/BREVANO.md" 2>/dev/null; cat "$CLAUDE_PROJECT_DIR/docs/ARCHITECTURE.md")",
         false},
        {R"(grep -q 'In corso' BREVANO.md && echo "Lavori in corso")", false},
        {R"(npx prettier --write "$CLAUDE_PROJECT_DIR"/BREVANO.md)", false},
        {"lint-notes BREVANO.md", false},
        {"brevano-hook claude", false},
        {R"("/opt/brevano-hook.sh" claude)", false},
        {R"("/opt/brevano-hook/avvia" claude)", false},
        {R"("/usr/bin/env" /opt/brevano/brevano-hook claude)", false},
        {R"("/opt/Fendro.app/altro" "/x/brevano-hook")", false},
        {"", false},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.comando);
        Json::Valore gestore = {{"type", "command"}, {"command", caso.comando}};
        EXPECT_EQ(Collegamenti::nostro(gestore), caso.nostro);
    }
    // Handlers without a usable command: no "command" member, a "command" that is a list, a bare
    // string that would be a valid command line, and null. nostro() must answer false before it
    // takes a string reference from them.
    for (const char* json : {R"({"name":"brevano-contesto"})", R"({"command":["brevano-hook"]})",
                             R"("\"/x/brevano-hook\" claude")", "null"})
        EXPECT_FALSE(Collegamenti::nostro(*Json::leggi(json))) << json;
}

TEST_F(ConfigurazioneAgente, AttivoCercaLeVociNostreAllInizioDellaChat) {
    struct Caso {
        const char* id;
        const char* testo;  // null: no file
        bool attivo;
    };
    // A group matches if any of its handlers is Brevano's, even the second, but a handler placed
    // directly in the list counts just for Cursor, whose event is spelled "sessionStart". One
    // under PostToolUse does not link the agent. For Antigravity the member's name decides and its
    // value is ignored, even null; the last case has the right name but a trailing comment makes
    // leggi() throw, which attivo() turns into false.
    const Caso casi[] = {
        {"claude", nullptr, false},
        {"claude",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"mio.sh"},
                                                {"command":"\"/x/brevano-hook\" claude"}]}]}})",
         true},
        {"claude",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"cat \"$CLAUDE_PROJECT_DIR/BREVANO.md\""}]}]}})",
         false},
        {"claude",
         R"({"hooks":{"PostToolUse":[{"hooks":[{"command":"\"/x/brevano-hook\" claude"}]}]}})",
         false},
        {"claude", R"({"hooks":{"SessionStart":[{"command":"\"/x/brevano-hook\" claude"}]}})",
         false},
        {"claude", R"({"hooks":{"SessionStart":{"hooks":[{"command":"\"/x/brevano-hook\""}]}}})",
         false},
        {"claude", R"({"hooks":"\"/x/brevano-hook\""})", false},
        {"codex",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/x/fendro-hook\" codex"}]}]}})",
         true},
        {"cursor", R"({"hooks":{"sessionStart":[{"command":"\"/x/brevano-hook\" cursor"}]}})",
         true},
        {"cursor", R"({"hooks":{"SessionStart":[{"command":"\"/x/brevano-hook\" cursor"}]}})",
         false},
        {"antigravity", R"({"brevano-contesto":{}})", true},
        {"antigravity", R"({"fendro-contesto":null})", true},
        {"antigravity", R"({"altro":{"SessionStart":[{"command":"\"/x/brevano-hook\""}]}})", false},
        {"antigravity",
         R"({"brevano-altro":{}, "my-tools":{"SessionStart":[{"command":"lint-notes BREVANO.md"}]}})",
         false},
        {"antigravity", "{\"brevano-contesto\":{}} // mio", false},
    };
    for (const Caso& caso : casi) {
        // A null text needs the substitute, because a std::string cannot be joined with a null
        // pointer.
        SCOPED_TRACE(std::string(caso.id) + " " + (caso.testo ? caso.testo : "(none)"));
        Agente scelto = agente(caso.id);
        unlink(scelto.file.c_str());
        if (caso.testo) Prova::scrivi(scelto.file, caso.testo);
        EXPECT_EQ(Collegamenti::attivo(scelto), caso.attivo);
    }
}

}  // namespace
