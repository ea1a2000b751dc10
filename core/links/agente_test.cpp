/*
 * Checks the agent table against a stand-alone home folder made by each test, so that the hints
 * and configuration files found there are those the test wrote. Hints outside the home folder
 * cannot be controlled this way, so tests that expect an agent to be absent skip when nelSistema()
 * finds one. The interface language and the showcase set outlive a test, so the tests that change
 * them put them back.
 */
#include "core/links/agente.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/base/file.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// Reduces rows to their ids, in order, so that one comparison covers both membership and position.
std::vector<std::string> ids(const std::vector<Agente>& agenti) {
    std::vector<std::string> risultato;
    for (const Agente& agente : agenti) risultato.push_back(agente.id);
    return risultato;
}

// Whether a program path of the agent outside the home folder exists on this
// machine, which would make it installed whatever the test does.
bool nelSistema(const Agente& agente) {
    // Paths under the test's home folder are passed over, since the test itself creates those;
    // what remains is paths such as /usr/bin/gemini.
    for (const std::string& indizio : agente.indizi)
        if (!indizio.starts_with(agente.casa) && File::esiste(indizio)) return true;
    return false;
}

TEST(Agente, IlCatalogoHaCinqueAgentiInOrdine) {
    Prova::Cartella casa;
    std::vector<Agente> agenti = Agente::tutti(casa.percorso());
    EXPECT_EQ(ids(agenti),
              (std::vector<std::string>{"claude", "codex", "cursor", "gemini", "antigravity"}));
    struct Atteso {
        const char* nome;
        const char* file;
        StileConfigurazione stile;
        const char* primoIndizio;
        bool passoManuale;
        bool daProvare;
    };
    // Paired with the catalogue by index, so these rows must keep its order. The paths are
    // relative and are joined to the test's home folder below.
    const Atteso attesi[] = {
        {"Claude Code", ".claude/settings.json", StileConfigurazione::gruppi, ".claude", false,
         false},
        {"Codex", ".codex/hooks.json", StileConfigurazione::gruppi, ".codex", true, false},
        {"Grok Build (ex Cursor)", ".cursor/hooks.json", StileConfigurazione::cursor, ".cursor",
         true, false},
        {"Gemini CLI", ".gemini/settings.json", StileConfigurazione::gruppi,
         ".gemini/settings.json", false, true},
        {"Antigravity", ".gemini/config/hooks.json", StileConfigurazione::antigravity,
         ".gemini/config", true, false},
    };
    for (std::size_t i = 0; i < agenti.size(); ++i) {
        SCOPED_TRACE(agenti[i].id);
        EXPECT_EQ(agenti[i].nome, attesi[i].nome);
        EXPECT_EQ(agenti[i].file, casa / attesi[i].file);
        EXPECT_EQ(agenti[i].stile, attesi[i].stile);
        // The first hint is the one compared; the later ones, such as the program paths, are not
        // checked here.
        EXPECT_EQ(agenti[i].indizi.front(), casa / attesi[i].primoIndizio);
        EXPECT_EQ(agenti[i].passoManuale.has_value(), attesi[i].passoManuale);
        EXPECT_EQ(agenti[i].daProvare, attesi[i].daProvare);
        EXPECT_EQ(agenti[i].casa, casa.percorso());
    }
}

TEST(Agente, IPassiManualiSeguonoLaLinguaAOgniLettura) {
    Prova::Cartella casa;
    // Expects Italian before any call to Lingua::imposta in this test, so a test that switches
    // language must switch back.
    EXPECT_EQ(*Agente::agente("cursor", casa.percorso())->passoManuale,
              "Se Grok Build (ex Cursor) è aperto, chiudilo e riaprilo: legge i collegamenti "
              "all'avvio.");
    Lingua::imposta(false);
    // The row is looked up again after the switch because its text is chosen when the row is
    // built; one fetched earlier would still be in Italian.
    EXPECT_EQ(*Agente::agente("antigravity", casa.percorso())->passoManuale,
              "If Antigravity is open, quit and reopen it: it reads its links at startup.");
    Lingua::imposta(true);
}

TEST(Agente, CercaPerIdEsatto) {
    Prova::Cartella casa;
    EXPECT_EQ(Agente::agente("codex", casa.percorso())->nome, "Codex");
    // "Claude" differs from the id "claude" by its capital alone, which is enough to find nothing.
    EXPECT_FALSE(Agente::agente("Claude", casa.percorso()));
    EXPECT_FALSE(Agente::agente("", casa.percorso()));
}

TEST(Agente, InstallatoDaiSuoiIndizi) {
    Prova::Cartella casa;
    // Both rows are taken before anything is created. installato() looks at the disk at each call,
    // so the same objects give new answers as the files appear.
    Agente gemini = *Agente::agente("gemini", casa.percorso());
    Agente antigravity = *Agente::agente("antigravity", casa.percorso());
    if (nelSistema(gemini) || nelSistema(antigravity)) GTEST_SKIP() << "installed here";
    EXPECT_FALSE(antigravity.installato());

    // This also brings .gemini into being, the parent that both agents share.
    File::creaCartella(casa / ".gemini/config");
    EXPECT_TRUE(antigravity.installato());
    EXPECT_FALSE(gemini.installato()) << "the folder alone is not Gemini CLI";

    // An empty file is enough: the hint is tested for existence, not for content.
    Prova::scrivi(gemini.file, "");
    EXPECT_TRUE(gemini.installato());
}

TEST(Agente, UnCollegamentoSimbolicoRottoNonEUnIndizio) {
    Prova::Cartella casa;
    Agente claude = *Agente::agente("claude", casa.percorso());
    if (nelSistema(claude)) GTEST_SKIP() << "installed here";
    // The .claude folder is left out on purpose, as it is a hint too and would make the agent
    // installed whatever the link does.
    File::creaCartella(casa / ".local/bin");
    ASSERT_EQ(symlink("/nessun/posto/claude", (casa / ".local/bin/claude").c_str()), 0);
    EXPECT_FALSE(claude.installato());
}

TEST(Agente, LaVetrinaDecideDaSola) {
    Prova::Cartella casa;
    File::creaCartella(casa / ".gemini/config");
    Prova::scrivi(casa / ".gemini/settings.json", "{}");
    // The set contradicts the disk both ways: gemini and antigravity have their files but are left
    // out, while the three named have nothing in this home folder.
    Agente::vetrinaInstallati() = std::set<std::string>{"claude", "codex", "cursor"};
    std::vector<std::string> installati;
    for (const Agente& agente : Agente::tutti(casa.percorso()))
        if (agente.installato()) installati.push_back(agente.id);
    // Reset before the comparison, with the answers already collected, so that later tests look at
    // the disk again.
    Agente::vetrinaInstallati().reset();
    EXPECT_EQ(installati, (std::vector<std::string>{"claude", "codex", "cursor"}));
}

TEST(Agente, MostratiTieneGeminiSoloQuandoECollegato) {
    Prova::Cartella casa;
    // No settings file exists yet, so gemini is not linked and four of the five rows remain.
    EXPECT_EQ(ids(Agente::mostrati(casa.percorso())),
              (std::vector<std::string>{"claude", "codex", "cursor", "antigravity"}));
    // Once the JSON is decoded, the command is the quoted program path followed by the agent's id.
    // That makes gemini linked, and it returns to its place between cursor and antigravity rather
    // than at the end.
    Prova::scrivi(
        casa / ".gemini/settings.json",
        R"({"hooks":{"SessionStart":[{"hooks":[{"command":"\"/x/brevano-hook\" gemini"}]}]}})");
    EXPECT_EQ(ids(Agente::mostrati(casa.percorso())),
              (std::vector<std::string>{"claude", "codex", "cursor", "gemini", "antigravity"}));
}

}  // namespace
