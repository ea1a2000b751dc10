/*
 * Runs the project operations against real notebooks in a test home, with fake preferences,
 * dialogs and clock. A typical test writes notebooks, registers their folders, starts the model,
 * acts, and then checks the file on disk, the model's list and the error text. The order matters:
 * the model works from what its last refresh read, so a file changed behind its back stays unseen
 * until aggiorna or an operation that reads again. Some tests use a hook that runs before a file
 * is opened, to count reads or to slip in another writer, and clear it afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "app/model/progetti.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

const std::string direttiva = "## Direttive\n- 2026-01-01 · rispondi sempre in italiano\n";
// Must match the Italian text of messaggioCambiato word for word, since the tests compare the
// whole error.
const std::string cambiato =
    "Il quaderno è stato cambiato da un'altra chat mentre lo modificavi. Ricarica e riprova.";

// registra has to come before the modello() call that should see the list, because the model takes
// its projects from the stored preference.
class ProgettiOperazioni : public CasaModello {
protected:
    // Registers the folders as the stored project list.
    void registra(const Strings& cartelle) { finti.preferenze.imposta("progetti", cartelle); }
};

TEST_F(ProgettiOperazioni, ADismissedProposalIsStoredOnce) {
    const std::string a = progetto("Projects/a", "# a\n\n" + direttiva);
    // This folder has the same directive in a file with another name. It must give no proposal,
    // which is why exactly one is expected below.
    const std::string senza = casa / "Projects/senza";
    std::filesystem::create_directories(senza);
    scrivi(senza + "/altro.md", direttiva);
    registra({a, senza});
    Progetti& p = modello();
    const std::vector<RegoleGenerali::Proposta> proposte = p.proposteRegole();
    ASSERT_EQ(proposte.size(), 1u);
    EXPECT_EQ(proposte[0].quaderno, a + "/BREVANO.md");

    int avvisi = 0;
    p.osserva([&](Progetti::Campi campi) { avvisi += (campi & Progetti::campoAltro) != 0; });
    p.lasciaRegola(proposte[0]);
    p.lasciaRegola(proposte[0]);
    EXPECT_EQ(finti.preferenze.lista("regoleLasciate"), Strings{proposte[0].id()});
    // One id is stored, yet each of the two calls notifies.
    EXPECT_EQ(avvisi, 2);
    EXPECT_TRUE(p.proposteRegole().empty());
}

// The proposals come from each notebook as the refresh last read it: a
// missing or unreadable notebook has none, a directive the general notebook
// holds (without regard to case and date) is not proposed, nor is one the
// user kept; no notebook is read to list them.
TEST_F(ProgettiOperazioni, ProposalsFromTheNotebooksAsLastRead) {
    // Upper case and a date, against a plain "Rispondi in italiano" in the first project: the
    // folded forms are equal, so that directive is not proposed.
    scrivi(Quaderno::percorsoGenerale(), "## Direttive\n- 2026-01-01 · RISPONDI IN ITALIANO\n");
    const std::string a =
        progetto("Projects/a",
                 "## Direttive\n- Rispondi in italiano\n- Scrivi breve\n"
                 "- Usa CMake\n- Mai cancellare file\n## Stato\n- Scrivi i test\n");
    const std::string b = progetto("Projects/b", "## Direttive\n- Scrivi breve\n");
    // The byte 0xff cannot occur in UTF-8, so this notebook counts as unreadable and its directive
    // is left out.
    const std::string rotto = progetto("Projects/rotto", "## Direttive\n- Scrivi breve\n\xff");
    const std::string manca = casa / "Projects/manca";
    const std::string generale = Percorsi::cartellaDi(Quaderno::percorsoGenerale());
    // Spells out the stored form of an id: the notebook's path, a bar, then the directive's line.
    // Changing that form would bring dismissed proposals back.
    finti.preferenze.imposta("regoleLasciate", Strings{a + "/BREVANO.md|- Mai cancellare file"});
    registra({a, rotto, manca, b, generale});
    Progetti& p = modello();

    Strings aperti;
    // Records each file opened while the proposals are listed; the list must stay empty.
    Prova::primaDiAprire() = [&](const char* percorso) { aperti.push_back(percorso); };
    const std::vector<RegoleGenerali::Proposta> proposte = p.proposteRegole();
    Prova::primaDiAprire() = nullptr;
    // "Scrivi breve" appears twice because the two projects are separate proposals. "Usa CMake" is
    // neither general nor dismissed, so it was already left out of the candidates before
    // perOgniProposta ran.
    EXPECT_EQ(proposte, (std::vector<RegoleGenerali::Proposta>{
                            {a + "/BREVANO.md", RegoleGenerali::Direttiva{{"- Scrivi breve"}}},
                            {b + "/BREVANO.md", RegoleGenerali::Direttiva{{"- Scrivi breve"}}}}));
    EXPECT_EQ(p.numeroProposteRegole(), 2u);
    EXPECT_EQ(aperti, Strings{});

    // An unreadable general notebook holds nothing.
    scrivi(Quaderno::percorsoGenerale(), "## Direttive\n- Rispondi in italiano\n\xff");
    finti.orologio.avanza(5);
    p.aggiorna();
    // The two from before, plus "Rispondi in italiano" from the first project, which no readable
    // general rule covers any more.
    EXPECT_EQ(p.proposteRegole().size(), 3u);
    EXPECT_EQ(p.numeroProposteRegole(), 3u);
}

TEST_F(ProgettiOperazioni, MovingARuleChangedMeanwhileTouchesNothing) {
    const std::string a = progetto("Projects/a", "# a\n\n" + direttiva);
    registra({a});
    Progetti& p = modello();
    const RegoleGenerali::Proposta proposta = p.proposteRegole().at(0);
    const std::string generale = Prova::leggi(p.generale().quaderno());

    // The model is not refreshed after this write, so the proposal in hand refers to a line the
    // notebook no longer has.
    scrivi(a + "/BREVANO.md", "# a\n\n## Direttive\n- 2026-01-01 · rispondi in inglese\n");
    const std::int64_t giri = p.giri();
    p.spostaRegola(proposta);
    EXPECT_EQ(p.errore(),
              "Il quaderno del progetto è cambiato mentre spostavo la regola: non ho toccato "
              "niente. Riprova.");
    // The count of refreshes grows by one, which shows that a refused move still reads the
    // notebooks again.
    EXPECT_EQ(p.giri(), giri + 1);
    EXPECT_EQ(Prova::leggi(p.generale().quaderno()), generale);

    scrivi(a + "/BREVANO.md", "# a\n\n" + direttiva, finti.orologio.adesso() + 1s);
    p.aggiorna();  // proposals come from the notebooks as the refresh read them
    p.spostaRegola(p.proposteRegole().at(0));
    // The successful move also clears the message left by the refused one.
    EXPECT_FALSE(p.errore());
    EXPECT_NE(p.generale().testo.find("rispondi sempre in italiano"), std::string::npos);
    EXPECT_EQ(p.elenco()[0].testo.find("rispondi sempre"), std::string::npos);
}

TEST_F(ProgettiOperazioni, AFailedMoveSaysWhereTheRuleIs) {
    const std::string a = progetto("Projects/a", "# a\n\n" + direttiva);
    const std::string quaderno = a + "/BREVANO.md";
    registra({a});
    Progetti& p = modello();
    const std::string generale = p.generale().quaderno();
    const std::string primaGenerale = Prova::leggi(generale);
    const std::string rimasta =
        "Ho aggiunto la regola a quelle per tutti, ma il quaderno del progetto è cambiato nel "
        "frattempo: lì c'è ancora. Toglila con «Modifica il testo».";

    // The general notebook cannot be written: the system's error, nothing moved.
    {
        // The folder stays locked until the end of this block. The lock has no effect for a user
        // who ignores permissions, such as root, so the test is skipped there.
        CartellaBloccata blocco(Percorsi::cartellaDi(generale));
        if (!blocco.bloccata()) GTEST_SKIP() << "the folder cannot be made read-only here";
        p.spostaRegola(p.proposteRegole().at(0));
    }
    ASSERT_TRUE(p.errore());
    EXPECT_NE(p.errore()->find(generale), std::string::npos) << *p.errore();
    EXPECT_EQ(Prova::leggi(generale), primaGenerale);
    EXPECT_EQ(Prova::leggi(quaderno), "# a\n\n" + direttiva);

    // An agent writes the project notebook while the general one is written:
    // the rule is in both.
    const std::string dellAgente = "# a\n\n" + direttiva + "- dell'agente\n";
    // Acts once, at the first file opened while the general notebook is being written. That places
    // the agent's change after the project notebook was checked and before the rule is removed
    // from it.
    Prova::primaDiAprire() = [&, fatto = false](const char*) mutable {
        if (fatto || !Prova::inScrittura(generale)) return;
        scrivi(quaderno, dellAgente, finti.orologio.adesso() + 1s);
        fatto = true;
    };
    p.spostaRegola(p.proposteRegole().at(0));
    // The hook refers to local variables of this test, so it must not outlive them.
    Prova::primaDiAprire() = nullptr;
    EXPECT_EQ(p.errore(), rimasta);
    EXPECT_NE(Prova::leggi(generale).find("rispondi sempre in italiano"), std::string::npos);
    EXPECT_EQ(Prova::leggi(quaderno), dellAgente);
    // The rule is still in the project notebook, but it is general now and is therefore no longer
    // proposed.
    EXPECT_TRUE(p.proposteRegole().empty());

    // The project notebook cannot be written: the same, with the system's error.
    Lingua::imposta(false);
    scrivi(quaderno, "# a\n\n## Direttive\n- scrivi breve\n", finti.orologio.adesso() + 2s);
    p.aggiorna();
    {
        // This time the project folder is locked and the general one is not, so the first write
        // succeeds and the second fails.
        CartellaBloccata blocco(a);
        p.spostaRegola(p.proposteRegole().at(0));
    }
    ASSERT_TRUE(p.errore());
    // The open parenthesis at the end shows that the system's error follows the explanation.
    EXPECT_TRUE(p.errore()->starts_with(
        "I added the rule to the rules for all, but the project's notebook changed meanwhile: it "
        "is still there. Remove it with «Edit text». ("))
        << *p.errore();
    EXPECT_NE(p.errore()->find(quaderno), std::string::npos);
    EXPECT_NE(Prova::leggi(generale).find("scrivi breve"), std::string::npos);
    EXPECT_EQ(Prova::leggi(quaderno), "# a\n\n## Direttive\n- scrivi breve\n");
}

// The project folder is deleted while its window is open: a save or an
// added line says so in the interface language and creates nothing.
TEST_F(ProgettiOperazioni, AWriteIntoAFolderThatIsGoneSaysSo) {
    const std::string a = progetto("Projects/a", "# a\n\n## Stato\n- pronto\n");
    registra({a});
    Progetti& p = modello();
    // The folder goes after the model has read it, so the list still holds the project when the
    // writes are tried.
    std::filesystem::remove_all(a);
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        const std::string messaggio =
            (italiano ? "La cartella del progetto non c'è più: " : "The project folder is gone: ") +
            a;
        EXPECT_FALSE(p.aggiungiRiga("una riga", "stato", p.elenco().at(0)));
        EXPECT_EQ(p.errore(), messaggio);
        // Cleared so that the next check cannot pass on the message of the call before.
        p.impostaErrore(std::nullopt);
        // An empty base would suit a missing notebook, so it must be the check of the folder that
        // refuses this save.
        EXPECT_FALSE(p.scrivi("# nuovo\n", p.elenco().at(0), ""));
        EXPECT_EQ(p.errore(), messaggio);
    }
    // A refused write must not bring the folder back.
    EXPECT_FALSE(File::esiste(a));
}

// Whether the folder went with the notebook is read with the notebook, and a
// change of it alone is published.
TEST_F(ProgettiOperazioni, TheRefreshTellsAFolderThatWentOrCameBack) {
    const std::string a = progetto("Projects/a", "# a\n");
    registra({a});
    Progetti& p = modello();
    int cambi = 0;
    p.osserva([&cambi](Progetti::Campi campi) { cambi += (campi & Progetti::campoElenco) != 0; });
    std::filesystem::remove(a + "/BREVANO.md");
    p.aggiorna();
    // Just the notebook is gone here. That is published as a change, but the folder is not marked
    // as gone.
    EXPECT_FALSE(p.elenco()[0].cartellaSparita);
    EXPECT_EQ(cambi, 1);

    // The notebook was missing already: only its folder goes, then comes back.
    std::filesystem::remove_all(a);
    p.aggiorna();
    EXPECT_TRUE(p.elenco()[0].cartellaSparita);
    EXPECT_EQ(cambi, 2);
    // Nothing changed since the last refresh, so the count of published changes stays at two.
    p.aggiorna();
    EXPECT_EQ(cambi, 2);
    std::filesystem::create_directories(a);
    p.aggiorna();
    EXPECT_FALSE(p.elenco()[0].cartellaSparita);
    EXPECT_EQ(cambi, 3);
    // With the folder back, a missing notebook can be written again from an empty base.
    EXPECT_TRUE(p.scrivi("# di nuovo\n", p.elenco()[0], ""));
}

// The proposal's path is not a project of the model, so it can only come from the showcase data.
TEST_F(ProgettiOperazioni, TheShowcaseProposesItsOwnExamples) {
    const std::vector<RegoleGenerali::Proposta> esempi = {
        {"/vetrina/BREVANO.md", {{"- scrivi in italiano"}}}};
    Progetti& p = modello(Progetti::Vetrina{
        .progetti = {}, .collegamenti = {}, .base = "", .proposte = esempi});
    EXPECT_EQ(p.proposteRegole(), esempi);
}

// Four starting points: a has nothing, b has its own rule, c has a link to a missing target, and d
// has a plain file where the folder should go. Only a may get the rule.
TEST_F(ProgettiOperazioni, TheCursorRuleIsCreatedOnceAndNeverReplacesAFile) {
    const std::string a = progetto("Projects/a");
    const std::string b = progetto("Projects/b");
    const std::string c = progetto("Projects/c");
    const std::string d = progetto("Projects/d");
    scrivi(b + "/.cursor/rules/brevano.mdc", "la mia regola");
    // A link planted by a cloned repository, pointing nowhere yet.
    std::filesystem::create_directories(c + "/.cursor/rules");
    ASSERT_EQ(symlink((casa / "bersaglio").c_str(), (c + "/.cursor/rules/brevano.mdc").c_str()), 0);
    scrivi(d + "/.cursor", "un file, non una cartella");
    registra({a, b, c, d});
    Progetti& p = modello();
    EXPECT_FALSE(p.haRegolaCursor(di(a)));

    EXPECT_EQ(p.aggiungiRegoleCursor(), 1);
    // The files in b and c are passed over without a message, so the error comes from d.
    EXPECT_TRUE(p.errore());  // d's folder cannot be made
    EXPECT_EQ(Prova::leggi(a + "/.cursor/rules/brevano.mdc"), Progetti::testoRegolaCursor());
    EXPECT_EQ(Prova::leggi(b + "/.cursor/rules/brevano.mdc"), "la mia regola");
    // Creating the rule through the link would have made this target, outside the project.
    EXPECT_FALSE(File::esiste(casa / "bersaglio"));
    EXPECT_FALSE(File::esiste(p.generale().cartella + "/.cursor"));
    EXPECT_TRUE(p.haRegolaCursor(di(a)));
    // A second run finds the rule in a and creates nothing.
    EXPECT_EQ(p.aggiungiRegoleCursor(), 0);

    const std::string testo = Progetti::testoRegolaCursor();
    EXPECT_TRUE(testo.starts_with(
        "---\ndescription: Brevano, il quaderno condiviso del progetto\nalwaysApply: true\n---\n"
        "Questo progetto usa Brevano: il quaderno BREVANO.md (nella cartella del progetto) è "));
    EXPECT_EQ(testo.find("{percorso}"), std::string::npos);
}

TEST_F(ProgettiOperazioni, TheMenusCounters) {
    const std::string a = progetto(
        "Projects/a", "# a\n\n## Chi ci lavora adesso\n- claude · x\n- codex · y\n");
    const std::string b = progetto("Projects/b", "# b\n\n## Chi ci lavora adesso\n- gemini · z\n");
    // Same text with a modification time one day back, so b still counts for the chats but not for
    // the notebooks changed today.
    scrivi(b + "/BREVANO.md", Prova::leggi(b + "/BREVANO.md"), finti.orologio.adesso() - 24h);
    scrivi(Quaderno::percorsoGenerale(), "## Chi ci lavora adesso\n- non conta\n");
    registra({a, b, casa / "sparito"});
    std::filesystem::create_directories(casa / ".claude");
    Progetti& p = modello();
    // Two lines from a and one from b. The general notebook's line and the missing folder add
    // nothing.
    EXPECT_EQ(p.chatAlLavoro(), 3);
    EXPECT_EQ(p.aggiornatiOggi(), 1);
    // The agent's folder exists in the home, but that alone does not make it connected; the
    // imposta call below does.
    EXPECT_TRUE(p.agentiCollegati().empty());
    p.imposta(*Agente::agente("claude"), true);
    ASSERT_EQ(p.agentiCollegati().size(), 1u);
    EXPECT_EQ(p.agentiCollegati()[0].id, "claude");
}

TEST_F(ProgettiOperazioni, TheChooserStartsWhereProjectsLive) {
    {
        Progetti& p = modello();
        EXPECT_EQ(p.cartellaDeiProgetti(), casa.percorso());
        std::filesystem::create_directories(casa / "Sviluppo");
        std::filesystem::create_directories(casa / "Developer");
        // Both folders exist; Developer wins because it comes before Sviluppo in the order tried,
        // not because of when it was made.
        EXPECT_EQ(p.cartellaDeiProgetti(), casa / "Developer");
    }
    // The project's parent does not exist yet, so the choice falls through to the usual folders;
    // once it exists it comes first.
    registra({casa / "lavoro/a"});
    EXPECT_EQ(modello().cartellaDeiProgetti(), casa / "Developer");  // its parent is missing
    std::filesystem::create_directories(casa / "lavoro");
    EXPECT_EQ(modello().cartellaDeiProgetti(), casa / "lavoro");
}

TEST_F(ProgettiOperazioni, ChoosingAFolderAddsItWithANotebook) {
    Progetti& p = modello();
    std::filesystem::create_directories(casa / "nuovo");
    // The fake dialog gives these answers in turn: first a cancel, then the new folder.
    finti.dialoghi.cartelle = {std::nullopt, casa / "nuovo"};
    EXPECT_EQ(p.scegliCartella(), std::nullopt);
    EXPECT_TRUE(p.elenco().empty());
    EXPECT_EQ(p.scegliCartella(), casa / "nuovo");

    ASSERT_EQ(finti.dialoghi.scelte.size(), 2u);
    const SceltaCartella& scelta = finti.dialoghi.scelte[1];
    EXPECT_EQ(scelta.pulsante, "Usa questa cartella");
    EXPECT_EQ(scelta.messaggio,
              "Scegli la cartella del progetto: Brevano ci mette il quaderno BREVANO.md.");
    EXPECT_TRUE(scelta.nuoveCartelle);
    ASSERT_EQ(p.elenco().size(), 1u);
    EXPECT_EQ(p.elenco()[0].cartella, casa / "nuovo");
    // The text is already in the list, so adding refreshed the model after creating the notebook.
    EXPECT_EQ(p.elenco()[0].testo, Prova::leggi(casa / "nuovo/BREVANO.md"));
    EXPECT_EQ(finti.preferenze.lista("progetti"), Strings{casa / "nuovo"});
}

TEST_F(ProgettiOperazioni, AddingAgainOnlyRecreatesTheNotebook) {
    const std::string a = progetto("Projects/a");
    registra({a});
    Progetti& p = modello();
    std::filesystem::remove(a + "/BREVANO.md");
    const std::int64_t giri = p.giri();
    EXPECT_TRUE(p.aggiungi(a));
    EXPECT_EQ(p.elenco().size(), 1u);
    EXPECT_TRUE(p.elenco()[0].esiste());
    // One refresh, although the folder was already listed and the list itself did not change.
    EXPECT_EQ(p.giri(), giri + 1);

    // A folder where no notebook can be made is not added.
    scrivi(casa / "file", "x");
    EXPECT_FALSE(p.aggiungi(casa / "file"));
    EXPECT_TRUE(p.errore());
    finti.dialoghi.cartelle = {casa / "file"};
    // The user did choose something here, but the caller gets no folder because adding it failed.
    EXPECT_EQ(p.scegliCartella(), std::nullopt);
    EXPECT_EQ(p.elenco().size(), 1u);

    // Removing keeps the notebook on disk.
    p.togli(p.elenco()[0]);
    EXPECT_TRUE(p.elenco().empty());
    // The empty list is stored too, so the project does not return at the next start.
    EXPECT_EQ(finti.preferenze.lista("progetti"), Strings{});
    EXPECT_TRUE(File::esiste(a + "/BREVANO.md"));
}

TEST_F(ProgettiOperazioni, TheGeneralFolderIsTheGeneralProject) {
    Progetti& primo = modello();
    const std::string generale = primo.generale().cartella;
    registra({generale});
    Progetti& p = modello();
    // The same folder is both in the list and the general project; the lookup must answer with the
    // general one.
    EXPECT_TRUE(p.progetto(generale)->generale);
    EXPECT_FALSE(p.progetto(casa / "nessuno"));
}

TEST_F(ProgettiOperazioni, TheEditorsSaveWritesOnlyOverWhatItStartedFrom) {
    const std::string a = progetto("Projects/a", "# a\n");
    registra({a});
    Progetti& p = modello();

    // The base equals what is on disk, so the save goes through and the list shows the new text at
    // once.
    EXPECT_TRUE(p.scrivi("# a\n- nuova\n", di(a), "# a\n"));
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), "# a\n- nuova\n");
    EXPECT_EQ(p.elenco()[0].testo, "# a\n- nuova\n");
    EXPECT_FALSE(p.errore());

    // Another chat wrote meanwhile: refused, and the message says why.
    scrivi(a + "/BREVANO.md", "# a\n- dell'altra chat\n");
    // The base is the text this model saved last, but the file has moved on; the file decides, not
    // the model's memory.
    EXPECT_FALSE(p.scrivi("# a\n- mia\n", di(a), "# a\n- nuova\n"));
    EXPECT_EQ(p.errore(), cambiato);
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), "# a\n- dell'altra chat\n");

    // A notebook that vanished is written anew from an empty base.
    std::filesystem::remove(a + "/BREVANO.md");
    EXPECT_TRUE(p.scrivi("# di nuovo\n", di(a), ""));
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), "# di nuovo\n");
}

TEST_F(ProgettiOperazioni, ASaveThatFailsDoesNotTakeTheAgentsTextForItsOwn) {
    std::string pieno = "# a\n\n## Stato\n";
    // Nine dated points; the short text keeps the first alone. The difference is the loss expected
    // at the end.
    for (int i = 1; i <= 9; ++i) pieno += "- 2026-11-30 · punto " + std::to_string(i) + "\n";
    const std::string corto = "# a\n\n## Stato\n- 2026-11-30 · punto 1\n";
    const std::string a = progetto("Projects/a", pieno);
    registra({a});
    Progetti& p = modello();
    {
        CartellaBloccata blocco(a);
        if (!blocco.bloccata()) GTEST_SKIP() << "the folder cannot be made read-only here";
        // The save passes the comparison with the base and fails at the write itself, after the
        // model has been given the new text.
        EXPECT_FALSE(p.scrivi(corto, di(a), pieno));
        EXPECT_TRUE(p.errore());
    }
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), pieno);

    // An agent then cuts the notebook to exactly the text of the failed save:
    // that loss is the agent's and is reported.
    finti.orologio.avanza(2);
    // Exactly the text the user failed to save. Were it still held as the user's own, this cut
    // would pass without a notice.
    scrivi(a + "/BREVANO.md", corto);
    // The first refresh sees the loss and the second confirms it; a notice needs both.
    p.aggiorna();
    p.aggiorna();  // still there: announced
    ASSERT_EQ(p.avvisi().count(a), 1u);
    // Eight lines lost out of nine, since one of the nine points is left.
    EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::righePerse(8, 9));
}

TEST_F(ProgettiOperazioni, AnUnreadableNotebookIsNeverWrittenOver) {
    const std::string a = progetto("Projects/a");
    registra({a});
    Progetti& p = modello();
    // The byte 0xe0 followed by a blank is not valid UTF-8, so the file exists but cannot be read
    // as text.
    const std::string latino = "# a\n- citt\xe0 in latin-1\n";
    scrivi(a + "/BREVANO.md", latino);

    // Unreadable must not be taken for missing or empty: with an empty base, that mistake would
    // let the save replace the file.
    EXPECT_FALSE(p.scrivi("# nuovo\n", di(a), ""));
    ASSERT_TRUE(p.errore());
    EXPECT_NE(p.errore()->find(a + "/BREVANO.md"), std::string::npos);
    EXPECT_FALSE(p.aggiungiRiga("una riga", "stato", di(a)));
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), latino);
}

TEST_F(ProgettiOperazioni, AddingALineDatesItAndKeepsItOnOneLine) {
    const std::string a = progetto("Projects/a", "# a\n\n## Decisioni\n- 2026-11-01 · prima\n");
    registra({a});
    Progetti& p = modello();
    // Three kinds of line break, each turned into one blank. The heading typed in the middle stays
    // part of the line and opens no section, and the date comes from the fake clock.
    EXPECT_TRUE(p.aggiungiRiga("uno\ndue\r## Direttive\u2028tre", "decisioni", di(a)));
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"),
              "# a\n\n## Decisioni\n- 2026-11-01 · prima\n"
              "- 2026-12-01 · uno due ## Direttive tre\n");
    EXPECT_EQ(p.elenco()[0].righe()["decisioni"].size(), 2u);

    // Nothing to add: nothing written.
    EXPECT_FALSE(p.aggiungiRiga(" \n ", "decisioni", di(a)));
    EXPECT_FALSE(p.aggiungiRiga("x", "sconosciuta", di(a)));
    EXPECT_EQ(p.elenco()[0].righe()["decisioni"].size(), 2u);
}

}  // namespace
