#include "core/links/collegamenti.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/base/file.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace {

const std::string programma = "/usr/libexec/brevano/brevano-hook";

// A file of the testdata folder beside this test.
std::string campione(const std::string& nome) {
    return Prova::leggi(Percorsi::unisci(Percorsi::cartellaDi(__FILE__), "testdata/" + nome));
}

// A home folder of its own, with every agent taken as installed unless a
// test says otherwise.
class Collegamento : public testing::Test {
  protected:
    void SetUp() override {
        Collegamenti::cartellaCopie() = casa / "copie";
        Agente::vetrinaInstallati() =
            std::set<std::string>{"claude", "codex", "cursor", "gemini", "antigravity"};
    }
    void TearDown() override { Agente::vetrinaInstallati().reset(); }

    Agente agente(const std::string& id) { return *Agente::agente(id, casa.percorso()); }

    Prova::Cartella casa;
    const Date::Istante adesso = Prova::alle(2026, 3, 14, 9, 30, 5);
};

TEST(ComandoHook, VirgolettePerTuttiIPercorsi) {
    Prova::Cartella casa;
    auto agente = [&](const char* id) { return *Agente::agente(id, casa.percorso()); };
    struct Caso {
        const char* id;
        std::string programma;
        const char* modo;
        std::string comando;
    };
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
         "\"/opt/\\$HOME/brevano-hook\" cursor cambi 2>/dev/null || echo '{}'"},
        {"antigravity", "/opt/`rm -rf ~`/brevano-hook", "sincronizza",
         "\"/opt/\\`rm -rf ~\\`/brevano-hook\" antigravity sincronizza 2>/dev/null || echo '{}'"},
        {"claude", "/opt/a\\b/$(id)/brevano-hook", "cambi",
         "\"/opt/a\\\\b/\\$(id)/brevano-hook\" claude cambi 2>/dev/null || true"},
        {"claude", "/opt/l'app/brevano-hook", "",
         "\"/opt/l'app/brevano-hook\" claude 2>/dev/null || true"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.programma);
        EXPECT_EQ(Collegamenti::comando(agente(caso.id), caso.programma, caso.modo), caso.comando);
    }
}

TEST(ComandoHook, EventiDeiCambiPerAgente) {
    Prova::Cartella casa;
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
    Lingua::imposta(false);
    Collegamenti::attiva(agente("codex"), programma, adesso);
    Lingua::imposta(true);
    Json::Valore hooks = Collegamenti::leggi(agente("codex").file)["hooks"];
    EXPECT_EQ(hooks["SessionStart"][0]["hooks"][0]["statusMessage"],
              "Brevano · notebook at chat start");
    EXPECT_EQ(hooks["PostToolUse"][0]["hooks"][0]["statusMessage"], "Brevano · notebook notices");
}

TEST_F(Collegamento, DueCollegamentiLascianoUnSoloGruppoDopoQuelliDellUtente) {
    Agente claude = agente("claude");
    const std::string utente = campione("claude-utente.json");
    Prova::scrivi(claude.file, utente);

    Collegamenti::attiva(claude, "/vecchio/posto/brevano-hook", adesso);
    Collegamenti::attiva(claude, programma, adesso + std::chrono::seconds(1));
    EXPECT_EQ(Prova::leggi(claude.file), campione("claude-utente-collegato.json"));
    EXPECT_EQ(
        Prova::leggi(Collegamenti::cartellaCopie() + "/20260314-093005/.claude__settings.json"),
        utente);

    Collegamenti::disattiva(claude, adesso + std::chrono::seconds(2));
    EXPECT_EQ(Prova::leggi(claude.file), campione("claude-utente-scollegato.json"));
    EXPECT_EQ(Json::leggi(Prova::leggi(claude.file)), Json::leggi(utente));
    EXPECT_FALSE(Collegamenti::attivo(claude));
}

TEST_F(Collegamento, UnGruppoMistoSeNeVaIntero) {
    Agente codex = agente("codex");
    Prova::scrivi(codex.file, R"({"hooks": {"PostToolUse": [
        {"matcher": "Bash", "hooks": [{"type": "command", "command": "mio.sh"}]},
        {"hooks": [{"type": "command", "command": "altro.sh"},
                   {"type": "command", "command": "/Applications/Fendro.app/fendro-hook codex"}]}],
        "SessionStart": [{"hooks": [{"command": "\"/x/fendro-hook\" codex"}]}]}})");
    Collegamenti::disattiva(codex, adesso);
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
      }
    ]
  }
}
)");
}

TEST_F(Collegamento, ScollegareTieneListeVuoteEValoriCheNonSonoVoci) {
    Agente claude = agente("claude");
    Prova::scrivi(claude.file, R"({"hooks": {"Stop": [], "Nota": "brevano",
        "SessionStart": ["brevano", 7, {"hooks": [{"command": "brevano-hook claude"}]}]}})");
    Collegamenti::disattiva(claude, adesso);
    EXPECT_EQ(Collegamenti::leggi(claude.file),
              Json::leggi(R"({"hooks": {"Stop": [], "Nota": "brevano",
                                       "SessionStart": ["brevano", 7]}})"));
}

TEST_F(Collegamento, ScollegareUnFileSoloNostroLasciaHooksVuoto) {
    Agente claude = agente("claude");
    Collegamenti::attiva(claude, programma, adesso);
    Collegamenti::disattiva(claude, adesso);
    EXPECT_EQ(Prova::leggi(claude.file), "{\n  \"hooks\": {}\n}\n");
}

TEST_F(Collegamento, CursorTieneLaSuaVersione) {
    Agente cursor = agente("cursor");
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
    Prova::scrivi(antigravity.file, R"({
        "altro-tool": {"SessionStart": [{"type": "command", "command": "altro"}]},
        "fendro-contesto": {"SessionStart": []},
        "hooks": {"SessionStart": [{"command": "mio.sh"}]}})");
    Collegamenti::attiva(antigravity, programma, adesso);
    Json::Valore configurazione = Collegamenti::leggi(antigravity.file);
    Json::Valore attese = *Json::leggi(campione("antigravity.json"));
    attese["altro-tool"] =
        *Json::leggi(R"({"SessionStart": [{"type": "command", "command": "altro"}]})");
    attese["hooks"] = *Json::leggi(R"({"SessionStart": [{"command": "mio.sh"}]})");
    EXPECT_EQ(configurazione, attese);

    Collegamenti::disattiva(antigravity, adesso);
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
    EXPECT_FALSE(File::esiste(casa / ".claude"));
}

TEST_F(Collegamento, RifiutaUnProgrammaCheRomperebbeIlComando) {
    Agente claude = agente("claude");
    const std::string utente = campione("claude-utente.json");
    Prova::scrivi(claude.file, utente);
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
    const std::string testo =
        "// mie impostazioni\n{\"hooks\": {\"SessionStart\": [{\"hooks\": [{\"command\": "
        "\"brevano-hook\"}]}]}}\n";
    Prova::scrivi(claude.file, testo);
    EXPECT_THROW(Collegamenti::attiva(claude, programma, adesso), ErroreBrevano);
    Collegamenti::disattiva(claude, adesso);  // not linked as far as can be read: nothing to do
    EXPECT_EQ(Prova::leggi(claude.file), testo);
    EXPECT_FALSE(File::esiste(Collegamenti::cartellaCopie()));
}

TEST_F(Collegamento, Completezza) {
    struct Caso {
        const char* id;
        const char* testo;
        bool completo;
    };
    const Caso casi[] = {
        {"claude", R"({"hooks":{"SessionStart":[{"hooks":[{"command":"brevano"}]}]}})", false},
        {"claude",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"brevano"}]}],
             "PostToolUse":[{"hooks":[{"command":"brevano"}]}],
             "UserPromptSubmit":[{"hooks":[{"command":"mio"}]}]}})",
         false},
        {"claude",
         R"({"hooks":{"SessionStart":[{"hooks":[{"command":"/vecchio/fendro-hook"}]}],
             "PostToolUse":[{"hooks":[{"command":"fendro"}]}],
             "UserPromptSubmit":[{"hooks":[{"command":"fendro"}]}]}})",
         true},
        {"claude", R"({"hooks":{"PostToolUse":[{"hooks":[{"command":"brevano"}]}],
                                "UserPromptSubmit":[{"hooks":[{"command":"brevano"}]}]}})",
         false},
        {"gemini", R"({"hooks":{"SessionStart":[{"hooks":[{"command":"brevano"}]}]}})", true},
        {"cursor", R"({"hooks":{"sessionStart":[{"command":"brevano"}],
                                "postToolUse":[{"command":"brevano"}],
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
    Agente::vetrinaInstallati() = std::set<std::string>{"claude", "codex", "gemini", "antigravity"};
    // Claude Code: an old link without the change entries.
    Prova::scrivi(
        agente("claude").file,
        R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/vecchio/fendro-hook\" claude"}]}]}})");
    // Codex: complete, written by a copy that has moved since: left alone.
    Collegamenti::attiva(agente("codex"), "/altrove/brevano-hook", adesso);
    const std::string codex = Prova::leggi(agente("codex").file);
    // Cursor: linked but not installed.
    Prova::scrivi(agente("cursor").file, R"({"hooks":{"sessionStart":[{"command":"brevano"}]}})");
    // Gemini CLI: complete as soon as it is linked.
    Collegamenti::attiva(agente("gemini"), "/altrove/brevano-hook", adesso);
    // Antigravity: the sync entry is missing.
    Prova::scrivi(agente("antigravity").file,
                  R"({"brevano-contesto":{"SessionStart":[],"PreInvocation":[]}})");

    std::vector<Agente> ricollegati =
        Collegamenti::aggiornaVecchi(programma, adesso, casa.percorso());

    std::vector<std::string> ids;
    for (const Agente& agente : ricollegati) ids.push_back(agente.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"claude", "antigravity"}));
    EXPECT_EQ(Prova::leggi(agente("claude").file), campione("claude.json"));
    EXPECT_EQ(Prova::leggi(agente("antigravity").file), campione("antigravity.json"));
    EXPECT_EQ(Prova::leggi(agente("codex").file), codex);
    EXPECT_FALSE(Collegamenti::completo(agente("cursor")));
}

TEST_F(Collegamento, AggiornaVecchiTaceSuIFallimenti) {
    Agente claude = agente("claude");
    Prova::scrivi(claude.file, R"({"hooks":{"SessionStart":[{"hooks":[{"command":"brevano"}]}]}})");
    EXPECT_TRUE(
        Collegamenti::aggiornaVecchi("/a\ncapo/brevano-hook", adesso, casa.percorso()).empty());
    EXPECT_FALSE(Collegamenti::completo(claude));
}

// Codex's approval records, read as text from its settings file.
class ApprovazioniCodex : public testing::Test {
  protected:
    void hooks(const std::string& testo) { Prova::scrivi(fileHooks, testo); }
    void impostazioni(const std::string& testo) { Prova::scrivi(fileConfig, testo); }
    std::vector<std::string> attese() {
        return Collegamenti::codexDaApprovare(fileHooks, fileConfig);
    }
    // The header of one handler's approval record.
    std::string intestazione(const std::string& percorso, const char* evento, int n, int k) {
        return "[hooks.state.\"" + percorso + ":" + evento + ":" + std::to_string(n) + ":" +
               std::to_string(k) + "\"]\n";
    }

    Prova::Cartella casa;
    std::string fileHooks = casa / ".codex/hooks.json";
    std::string fileConfig = casa / ".codex/config.toml";
};

const char* const tuttiNostri = R"({"hooks": {
    "SessionStart": [{"hooks": [{"command": "brevano-hook codex"}]}],
    "PostToolUse": [{"matcher": "*", "hooks": [{"command": "brevano-hook codex cambi"}]}],
    "UserPromptSubmit": [{"hooks": [{"command": "brevano-hook codex cambi"}]}]}})";

TEST_F(ApprovazioniCodex, TutteApprovate) {
    hooks(tuttiNostri);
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
    hooks(R"({"hooks": {"SessionStart": [
        {"hooks": [{"command": "uno.sh"}]},
        "non un gruppo",
        {"hooks": [{"command": "brevano-hook codex"}]}]}})");
    impostazioni(intestazione(fileHooks, "session_start", 0, 0) + "trusted_hash = \"x\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"SessionStart"}));
    impostazioni(intestazione(fileHooks, "session_start", 2, 0) + "trusted_hash = \"x\"\n");
    EXPECT_TRUE(attese().empty());
}

TEST_F(ApprovazioniCodex, IlTrustedHashContaSoloNellaSuaSezione) {
    hooks(tuttiNostri);
    impostazioni(intestazione(fileHooks, "session_start", 0, 0) + "enabled = true\n" +
                 intestazione(fileHooks, "post_tool_use", 0, 0) + "trusted_hash = \"x\"\n" +
                 intestazione(fileHooks, "user_prompt_submit", 0, 0) + "enabled = false\n" +
                 "[altro]\ntrusted_hash = \"y\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"SessionStart", "UserPromptSubmit"}));
}

TEST_F(ApprovazioniCodex, DueVociInAttesaSullaStessaChiamataContanoDueVolte) {
    hooks(R"({"hooks": {"PostToolUse": [
        {"hooks": [{"command": "brevano-hook codex cambi"}, {"command": "mio.sh"},
                   {"command": "fendro-hook codex cambi"}]}]}})");
    EXPECT_EQ(attese(), (std::vector<std::string>{"PostToolUse", "PostToolUse"}));
    impostazioni(intestazione(fileHooks, "post_tool_use", 0, 2) + "trusted_hash = \"x\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"PostToolUse"}));
}

TEST_F(ApprovazioniCodex, ValeAncheIlPercorsoRisoltoDelFileHooks) {
    std::string vero = casa / "dotfiles/codex-hooks.json";
    Prova::scrivi(vero, tuttiNostri);
    File::creaCartella(casa / ".codex");
    ASSERT_EQ(symlink(vero.c_str(), fileHooks.c_str()), 0);
    impostazioni(intestazione(vero, "session_start", 0, 0) + "trusted_hash = \"x\"\n" +
                 intestazione(fileHooks, "post_tool_use", 0, 0) + "trusted_hash = \"y\"\n");
    EXPECT_EQ(attese(), (std::vector<std::string>{"UserPromptSubmit"}));
}

TEST_F(ApprovazioniCodex, FileHooksMancanteORottoNonHaAttese) {
    EXPECT_TRUE(attese().empty());
    for (const char* testo : {"{\"hooks\": ", "[]", "{\"hooks\": []}", "{}"}) {
        hooks(testo);
        EXPECT_TRUE(attese().empty()) << testo;
    }
}

}  // namespace
