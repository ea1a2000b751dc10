/*
 * Checks the model's agent links and folder links against a home folder on disk, with the clock,
 * preferences and dialogs replaced by the fakes in `finti`. The first fixture links agents, writes
 * Codex's approvals and records reads, and its tests move the clock and the reads around the link
 * time. The second adds two listed projects and a nested notebook, then drives the two-step
 * chooser with prepared answers. Expected core errors are taken from the core itself, so the tests
 * check that the model passes them on unchanged.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "app/model/progetti.hpp"
#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/links/collegamenti.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/letture.hpp"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class ProgettiAgenti : public CasaModello {
protected:
    // An installed agent: its folder in the home folder exists.
    Agente installato(const std::string& id, const std::string& cartella) {
        std::filesystem::create_directories(casa / cartella);
        // The optional is dereferenced unchecked, so `id` must be one that Agente::agente knows.
        return *Agente::agente(id);
    }

    // Codex's settings trusting every own handler of its hooks file but those
    // at `tranne` (an event as Codex names it, "post_tool_use").
    void approva(const Agente& codex, const std::string& tranne = "") {
        // Needs a hooks file with a "hooks" object, so the agent must be linked before this is
        // called.
        const Json::Valore hooks = Json::leggi(Prova::leggi(codex.file))->at("hooks");
        std::string impostazioni = "model = \"gpt-5\"\n";
        for (const auto& [evento, gruppi] : hooks.items()) {
            std::string serpente;
            // Puts an underscore before each capital but the first and lowers the letters:
            // "PostToolUse" becomes "post_tool_use". The casts to unsigned char are needed because
            // the cctype functions are undefined for negative values.
            for (char c : evento) {
                if (std::isupper(static_cast<unsigned char>(c)) && !serpente.empty()) serpente += '_';
                serpente += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if (serpente == tranne) continue;
            // Each handler is keyed by file, event, group index and handler index, both counted
            // from zero, so the first handler of the first group ends in ":0:0".
            for (std::size_t n = 0; n < gruppi.size(); ++n)
                for (std::size_t k = 0; k < gruppi[n]["hooks"].size(); ++k)
                    impostazioni += "\n[hooks.state.\"" + codex.file + ":" + serpente + ":" +
                                    std::to_string(n) + ":" + std::to_string(k) +
                                    "\"]\ntrusted_hash = \"sha256:x\"\n";
        }
        // Replaces the whole settings file, so a later call with `tranne` withdraws an approval
        // that an earlier call gave.
        Prova::scrivi(Collegamenti::codexConfig(), impostazioni);
    }

    // Records a read of a notebook by the agent at `quando` and refreshes.
    void leggi(Progetti& p, const std::string& agente, Date::Istante quando) {
        Letture::registra(agente, {casa / "Projects/p/BREVANO.md"}, quando);
        // The model answers from the reads it holds, so a new one counts only after a refresh.
        p.aggiorna();
    }

    // A whole second, so tests can add or subtract small steps around it and know what the
    // rounding gives.
    const Date::Istante dieci = Prova::alle(2026, 12, 1, 10, 0, 0);
};

TEST_F(ProgettiAgenti, ALinkInTheMiddleOfASecondCountsFromItsStart) {
    const Agente codex = installato("codex", ".codex");
    Progetti& p = modello();
    // The link happens at 10:00:00.700 but is stored as 10:00:00. Without the rounding, the read
    // at 10:00:00 below would seem 700 ms too early and Codex would look as if it had never read.
    finti.orologio.imposta(dieci + 700ms);
    p.imposta(codex, true);
    EXPECT_EQ(finti.preferenze.data("collegatoIl.codex"), dieci);
    EXPECT_TRUE(p.collegamenti().at("codex"));

    // Read at 10:00:00: since linking, so only the approvals decide.
    leggi(p, "codex", dieci);
    EXPECT_TRUE(p.codexInAttesa());
    EXPECT_TRUE(p.codexSoloAvvisi());
    approva(codex);
    EXPECT_FALSE(p.codexInAttesa());
    EXPECT_FALSE(p.codexSoloAvvisi());
}

TEST_F(ProgettiAgenti, CodexWaitsUntilItReadsAndEveryHandlerIsApproved) {
    const Agente codex = installato("codex", ".codex");
    Progetti& p = modello();
    finti.orologio.imposta(dieci);
    p.imposta(codex, true);
    approva(codex);

    // No read at all, then a read from before the link: not reading yet.
    EXPECT_TRUE(p.inAttesaDiApprovazione(codex));
    EXPECT_FALSE(p.codexSoloAvvisi());
    // 09:59:59 is before the link at 10:00:00, so even with every handler approved this read does
    // not end the wait.
    leggi(p, "codex", dieci - 1s);
    EXPECT_TRUE(p.codexInAttesa());
    EXPECT_FALSE(p.codexSoloAvvisi());

    // Reading, every handler approved: not waiting.
    leggi(p, "codex", dieci + 5s);
    EXPECT_FALSE(p.codexInAttesa());

    // One change handler not approved: reading, but no notices yet.
    approva(codex, "post_tool_use");
    EXPECT_TRUE(p.codexInAttesa());
    EXPECT_TRUE(p.codexSoloAvvisi());

    // Unlinked: nothing waits, and the link time stays.
    p.imposta(codex, false);
    // The entry stays in the map with the value false; `at` would throw if unlinking removed it.
    EXPECT_FALSE(p.collegamenti().at("codex"));
    EXPECT_FALSE(p.codexInAttesa());
    EXPECT_EQ(finti.preferenze.data("collegatoIl.codex"), dieci);
}

TEST_F(ProgettiAgenti, OnlyCodexOutsideTheShowcaseEverWaits) {
    const Agente claude = installato("claude", ".claude");
    const Agente codex = installato("codex", ".codex");
    {
        Progetti& p = modello();
        p.imposta(claude, true);
        p.imposta(codex, true);
        // Claude is linked and has no read either, yet it does not wait, because the check stops
        // at any id other than "codex".
        EXPECT_FALSE(p.inAttesaDiApprovazione(claude));
        EXPECT_TRUE(p.inAttesaDiApprovazione(codex));
    }
    // The showcase data says Codex is linked, so the false answers below come from the showcase
    // itself and not from a missing link.
    Progetti& p = modello(Progetti::Vetrina{
        .progetti = {}, .collegamenti = {{"codex", true}}, .base = "", .proposte = {}});
    EXPECT_TRUE(p.collegamenti().at("codex"));
    EXPECT_FALSE(p.inAttesaDiApprovazione(codex));
    EXPECT_FALSE(p.codexInAttesa());
}

TEST_F(ProgettiAgenti, AnAgentNotInstalledIsNotLinked) {
    const Agente cursor = *Agente::agente("cursor");
    // No folder was created for this agent, and the test means nothing if it counts as installed.
    ASSERT_FALSE(cursor.installato());
    Progetti& p = modello();
    // Taken before the attempt, so the difference counts only the refresh made by imposta.
    const std::int64_t giri = p.giri();
    p.imposta(cursor, true);
    ASSERT_TRUE(p.errore());
    EXPECT_NE(p.errore()->find("non è installato"), std::string::npos);
    // The link throws before the time is stored, so a failed attempt leaves neither a preference
    // nor a hooks file.
    EXPECT_FALSE(finti.preferenze.valore("collegatoIl.cursor"));
    EXPECT_FALSE(File::esiste(cursor.file));
    EXPECT_EQ(p.giri(), giri + 1);  // refreshed all the same
}

TEST_F(ProgettiAgenti, TheSetupFlagIsAPreference) {
    Progetti& p = modello();
    EXPECT_FALSE(p.configurazioneCompletata());
    p.impostaConfigurazioneCompletata(true);
    EXPECT_TRUE(p.configurazioneCompletata());
    EXPECT_EQ(finti.preferenze.booleano("configurazioneCompletata"), true);
}

TEST_F(ProgettiAgenti, TheLastReadOfANotebook) {
    const std::string a = progetto("Projects/p");
    // The list is stored before the model is created, so that elenco()[0] is this project.
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = modello();
    EXPECT_FALSE(p.ultimaLettura(p.elenco()[0]));
    leggi(p, "claude", dieci);
    EXPECT_EQ(p.ultimaLettura(p.elenco()[0]), (Lettura{"claude", a + "/BREVANO.md", dieci}));
}

// A project "sito" with a folder app and a sub-project blog with its own
// notebook, and a project "core" to follow.
class ProgettiCollegati : public ProgettiAgenti {
protected:
    // The members below are initialised before this body runs, so their paths can be used here.
    // The blog is created on disk but not listed: only sito and core are projects of the model.
    ProgettiCollegati() {
        std::filesystem::create_directories(app);
        progetto("Projects/sito/blog");
        finti.preferenze.imposta("progetti", Strings{sito, core});
    }

    // The message the core gives when linking these folders fails.
    static std::string erroreDi(const std::string& derivato, const std::string& riferimento) {
        try {
            Collegati::imposta(derivato, riferimento);
        } catch (const ErroreBrevano& errore) {
            return errore.what();
        }
        // Reached only when the link was accepted and so really stored; callers must check that
        // they did not get this value.
        return "linked";
    }

    // The order of these members matters: app is built from sito, which must be initialised first.
    const std::string sito = progetto("Projects/sito");
    const std::string core = progetto("Projects/core");
    const std::string app = sito + "/app";
    const std::string fuori =
        "Quella cartella ha un suo quaderno o sta fuori da questo progetto: collegala dal suo "
        "quaderno.";
};

TEST_F(ProgettiCollegati, TheTwoStepChooserLinksAFolderToItsReference) {
    Progetti& p = modello();
    // An old message is planted to show that a successful link clears it.
    p.impostaErrore("vecchio");
    // Answers are used in order: first the derived folder, then its reference.
    finti.dialoghi.cartelle = {app, core};
    p.collegaCartella(di(sito));

    ASSERT_EQ(finti.dialoghi.scelte.size(), 2u);
    for (const SceltaCartella& scelta : finti.dialoghi.scelte) {
        EXPECT_EQ(scelta.pulsante, "Scegli");
        EXPECT_EQ(scelta.inizio, sito);
        EXPECT_FALSE(scelta.nuoveCartelle);
    }
    EXPECT_TRUE(finti.dialoghi.scelte[0].messaggio.starts_with("1 di 2 · "));
    EXPECT_TRUE(finti.dialoghi.scelte[1].messaggio.starts_with("2 di 2 · "));

    EXPECT_EQ(Collegati::riferimento(app), core);
    EXPECT_FALSE(p.errore());
    EXPECT_EQ(p.collegamentiDi(di(sito)), (std::vector<Progetti::Collegamento>{{app, core}}));
    EXPECT_EQ(p.riferimenti(di(core)), Strings{core});
    EXPECT_NE(Prova::leggi(sito + "/BREVANO.md").find("## Novità dal riferimento"),
              std::string::npos);
    EXPECT_NE(Prova::leggi(core + "/BREVANO.md").find("## Novità per i progetti collegati"),
              std::string::npos);
    // The same folder is named by where it is seen from. From core, app lies in another project
    // and gets that project's name in front; from sito the relative path is enough. A folder
    // outside every project keeps only its last part, "x".
    EXPECT_EQ(p.nome(app, di(core)), "sito/app");
    EXPECT_EQ(p.nome(core, di(sito)), "core");
    EXPECT_EQ(p.nome(app, di(sito)), "app");
    EXPECT_EQ(p.nome(casa / "altrove/x", di(sito)), "x");

    // The general notebook has no links of its own.
    EXPECT_TRUE(p.collegamentiDi(p.generale()).empty());
    EXPECT_TRUE(p.riferimenti(p.generale()).empty());

    // Removing the link clears an older message.
    p.impostaErrore("vecchio");
    p.imposta(app, std::nullopt);
    EXPECT_FALSE(Collegati::riferimento(app));
    EXPECT_FALSE(p.errore());
}

TEST_F(ProgettiCollegati, AFolderOutsideTheProjectIsRefusedBeforeTheSecondStep) {
    Progetti& p = modello();
    std::filesystem::create_directories(casa / "altrove");
    // Three ways to be refused: a subfolder with its own notebook, a folder outside the projects,
    // and another project.
    for (const std::string& scelta : {sito + "/blog", casa / "altrove", core}) {
        finti.dialoghi.scelte.clear();
        // A valid second answer is ready, so a missing early return would show up as a second
        // dialog and a link.
        finti.dialoghi.cartelle = {scelta, core};
        p.impostaErrore(std::nullopt);
        p.collegaCartella(di(sito));
        EXPECT_EQ(p.errore(), fuori) << scelta;
        EXPECT_EQ(finti.dialoghi.scelte.size(), 1u) << scelta;
    }
    EXPECT_TRUE(Collegati::tutti().empty());
}

TEST_F(ProgettiCollegati, CancellingEitherStepChangesNothing) {
    Progetti& p = modello();
    finti.dialoghi.cartelle = {std::nullopt};
    p.collegaCartella(di(sito));
    finti.dialoghi.cartelle = {app, std::nullopt};
    p.collegaCartella(di(sito));
    // One dialog from the first attempt, cancelled at once, and two from the second, cancelled at
    // the reference.
    EXPECT_EQ(finti.dialoghi.scelte.size(), 3u);
    EXPECT_FALSE(p.errore());
    EXPECT_FALSE(File::esiste(Collegati::percorso()));
}

TEST_F(ProgettiCollegati, TheCoresLinkErrorsReachTheMessage) {
    Progetti& p = modello();
    std::filesystem::create_directories(casa / "altrove");
    // Both attempts must fail, which gives the expected texts without copying them here and leaves
    // no link behind.
    const std::string daSe = erroreDi(app, app);
    const std::string senzaQuaderno = erroreDi(app, casa / "altrove");
    ASSERT_NE(daSe, "linked");
    ASSERT_NE(senzaQuaderno, "linked");

    // app belongs to sito's notebook, so the model's own check passes and the refusal of a folder
    // linked to itself comes from the core.
    finti.dialoghi.cartelle = {app, app};
    p.collegaCartella(di(sito));
    EXPECT_EQ(p.errore(), daSe);  // code 3
    finti.dialoghi.cartelle = {app, casa / "altrove"};
    p.collegaCartella(di(sito));
    EXPECT_EQ(p.errore(), senzaQuaderno);  // code 4
    EXPECT_TRUE(Collegati::tutti().empty());
}

TEST_F(ProgettiCollegati, PendingNewsAndDecisions) {
    scrivi(core + "/BREVANO.md",
           "# core\n\n## Novità per i progetti collegati\n- 2026-11-30 · nuova API di stampa\n");
    Progetti& p = modello();
    // Here the derived folder is the whole project, not a subfolder.
    p.imposta(sito, core);
    // Asked with the fake clock's time, the same the model uses, so both lists can be compared.
    const Strings novita = Collegati::pendenti(sito, finti.orologio.adesso());
    ASSERT_EQ(novita.size(), 1u);
    EXPECT_EQ(p.pendenti(di(sito)),
              (std::vector<Progetti::Pendente>{{{sito, core}, novita}}));
    EXPECT_EQ(p.numeroPendenti(di(sito)), 1);

    // Once decided, the item is no longer pending, and the link with no news left drops out of the
    // list altogether.
    p.segna(Collegati::Esito::applicata, novita[0], sito);
    EXPECT_TRUE(p.pendenti(di(sito)).empty());
    EXPECT_EQ(p.numeroPendenti(di(sito)), 0);
    EXPECT_NE(p.elenco()[0].testo.find("applicata"), std::string::npos);  // refreshed
}

}  // namespace
