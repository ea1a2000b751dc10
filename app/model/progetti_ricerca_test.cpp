#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "app/model/progetti.hpp"
#include "core/base/testo.hpp"
#include "core/links/altri_tool.hpp"

namespace {

using Strings = std::vector<std::string>;

class ProgettiRicerca : public CasaModello {
protected:
    // `n` entries "riga <i> <parola>" in the «Stato» section.
    static std::string righe(int n, const std::string& parola) {
        std::string testo = "# q\n\n## Stato\n";
        for (int i = 0; i < n; ++i) testo += "- riga " + std::to_string(i) + " " + parola + "\n";
        return testo;
    }
};

TEST_F(ProgettiRicerca, AtMost200HitsGeneralNotebookFirst) {
    scrivi(Quaderno::percorsoGenerale(), righe(150, "tutte"));
    const std::string a = progetto("Projects/a", righe(100, "tutte"));
    const std::string senza = casa / "Projects/senza";
    scrivi(senza + "/BREVANO-archivio.md", "- tutte archiviata\n");
    finti.preferenze.imposta("progetti", Strings{senza, a});
    Progetti& p = modello();

    const std::vector<Ricerca::Risultato> trovati = p.cercaNeiQuaderni("Tutte");
    ASSERT_EQ(trovati.size(), 200u);
    EXPECT_EQ(trovati[0].progetto, Quaderno::percorsoGenerale());
    EXPECT_EQ(trovati[149].riga, "riga 149 tutte");
    EXPECT_EQ(trovati[150].progetto, a + "/BREVANO.md");
    EXPECT_EQ(trovati[199].riga, "riga 49 tutte");
    EXPECT_TRUE(p.cercaNeiQuaderni("").empty());
    EXPECT_TRUE(p.cercaNeiQuaderni("archiviata").empty());

    // What the search window shows at the head of each group.
    EXPECT_TRUE(p.progettoDelQuaderno(trovati[0].progetto)->generale);
    EXPECT_EQ(p.progettoDelQuaderno(trovati[150].progetto)->cartella, a);
    EXPECT_FALSE(p.progettoDelQuaderno(a));

    // A change shows at the next keystroke.
    scrivi(a + "/BREVANO.md", righe(1, "nuova"), finti.orologio.adesso() + std::chrono::seconds(1));
    EXPECT_EQ(p.cercaNeiQuaderni("nuova").size(), 1u);
}

// The search follows the projects registered and removed between two
// keystrokes, and after letting go of what it kept.
TEST_F(ProgettiRicerca, FollowsTheProjectsAsTheyChange) {
    const std::string a = progetto("Projects/a", righe(1, "cercata"));
    const std::string b = progetto("Projects/b", righe(2, "cercata"));
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = modello();
    EXPECT_EQ(p.cercaNeiQuaderni("cercata").size(), 1u);
    ASSERT_TRUE(p.aggiungi(b));
    EXPECT_EQ(p.cercaNeiQuaderni("cercata").size(), 3u);
    p.togli(p.elenco().front());
    EXPECT_EQ(p.cercaNeiQuaderni("cercata").size(), 2u);
    p.lasciaRicerca();
    EXPECT_EQ(p.byteRicerca(), 0u);
    EXPECT_EQ(p.cercaNeiQuaderni("cercata").size(), 2u);
}

TEST_F(ProgettiRicerca, AHitOpensItsNotebookAtTheLine) {
    const std::string a = progetto("Projects/a", righe(2, "cercata"));
    scrivi(a + "/BREVANO-archivio.md", "- vecchia cercata\n");
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = modello();
    Strings aperti;
    p.impostaApriQuaderno([&](const std::string& cartella) { aperti.push_back(cartella); });

    const std::vector<Ricerca::Risultato> trovati = p.cercaNeiQuaderni("cercata");
    ASSERT_EQ(trovati.size(), 3u);
    p.mostraRisultato(trovati[1]);
    EXPECT_EQ(p.rigaDaMostrare().at(a), trovati[1]);
    EXPECT_EQ(aperti, Strings{a});

    // An archive hit opens the archive file and leaves the model alone.
    ASSERT_EQ(trovati[2].sezione, "archivio");
    p.mostraRisultato(trovati[2]);
    EXPECT_EQ(finti.desktop.argomenti("apriFile"), Strings{a + "/BREVANO-archivio.md"});
    EXPECT_EQ(aperti.size(), 1u);

    // A hit of a notebook that is not registered opens nothing.
    Ricerca::Risultato estraneo = trovati[0];
    estraneo.progetto = estraneo.quaderno = casa / "altro/BREVANO.md";
    p.mostraRisultato(estraneo);
    EXPECT_EQ(aperti.size(), 1u);
    EXPECT_EQ(p.rigaDaMostrare().size(), 1u);
}

TEST_F(ProgettiRicerca, AnArchiveHitOpensOnlyAPlainArchiveFile) {
    const std::string a = progetto("Projects/a");
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = modello();
    scrivi(casa / "programma.sh", "#!/bin/sh\n");
    ASSERT_EQ(symlink((casa / "programma.sh").c_str(), (a + "/BREVANO-archivio.md").c_str()), 0);
    p.mostraRisultato({a + "/BREVANO-archivio.md", a + "/BREVANO.md", "archivio", "x", 0});
    p.mostraRisultato({casa / "programma.sh", a + "/BREVANO.md", "archivio", "x", 0});
    EXPECT_TRUE(finti.desktop.chiamate.empty());
}

TEST_F(ProgettiRicerca, TheHandOffToTheCompanionSearchTool) {
    Progetti& p = modello();
    const std::string domanda = "a&b=c#d+e fà";

    // Not installed: its web page.
    EXPECT_FALSE(p.cercaConPannoro(domanda));
    EXPECT_EQ(finti.desktop.argomenti("apriIndirizzo"),
              Strings{std::string(AltriTool::sitoProduttore) + "pannoro/"});

    // Installed and handling its addresses: the query travels as one value.
    const std::string voce = installaTool("pannoro");
    finti.desktop.chiamate.clear();
    finti.desktop.schemi = {"pannoro"};
    EXPECT_FALSE(p.cercaConPannoro(domanda));
    EXPECT_EQ(finti.desktop.argomenti("apriIndirizzo"),
              Strings{"pannoro://cerca?q=a%26b%3Dc%23d%2Be%20f%C3%A0"});
    EXPECT_TRUE(finti.desktop.appunti.empty());

    // Installed but not handling them: the text goes to the clipboard and
    // the tool starts.
    finti.desktop.chiamate.clear();
    finti.desktop.schemi.clear();
    EXPECT_TRUE(p.cercaConPannoro(domanda));
    EXPECT_EQ(finti.desktop.appunti, domanda);
    EXPECT_EQ(finti.desktop.argomenti("avviaApplicazione"), Strings{voce});
    EXPECT_TRUE(finti.desktop.argomenti("apriIndirizzo").empty());
}

TEST_F(ProgettiRicerca, CopiedMarkLastsEightSecondsFromItsProjectsFirstCopy) {
    const std::string a = progetto("Projects/a", "# a\n\n## Stato\n- città più bella\n");
    const std::string b = progetto("Projects/b");
    finti.preferenze.imposta("progetti", Strings{a, b});
    Progetti& p = modello();

    p.copiaPerChatWeb(di(a));
    EXPECT_EQ(p.copiato(), a);
    EXPECT_EQ(p.lunghezzaCopiata(), static_cast<int>(Testo::caratteri(finti.desktop.appunti)));
    EXPECT_LT(p.lunghezzaCopiata(), static_cast<int>(finti.desktop.appunti.size()));
    EXPECT_NE(finti.desktop.appunti.find("città più bella"), std::string::npos);

    finti.pianificatore.avanza(3);
    p.copiaPerChatWeb(di(b));
    finti.pianificatore.avanza(5);  // a's reset: b's mark stays
    EXPECT_EQ(p.copiato(), b);
    finti.pianificatore.avanza(3);
    EXPECT_FALSE(p.copiato());

    // The same project copied again 5 seconds later: the first copy's reset
    // ends the mark 8 seconds after the first copy.
    p.copiaPerChatWeb(di(a));
    finti.pianificatore.avanza(5);
    p.copiaPerChatWeb(di(a));
    finti.pianificatore.avanza(2.9);
    EXPECT_EQ(p.copiato(), a);
    finti.pianificatore.avanza(0.1);
    EXPECT_FALSE(p.copiato());
}

TEST_F(ProgettiRicerca, OnlyAnExistingNotebookCanBeCopied) {
    const std::string a = progetto("Projects/a");
    finti.preferenze.imposta("progetti", Strings{a, casa / "sparito"});
    Progetti& p = modello();
    EXPECT_TRUE(p.puoCopiare(di(a)));
    EXPECT_FALSE(p.puoCopiare(p.elenco()[1]));
    p.copiaPerChatWeb(p.elenco()[1]);
    EXPECT_TRUE(finti.desktop.chiamate.empty());
    EXPECT_FALSE(p.copiato());

    // The general notebook is copied as the rules for all projects.
    p.copiaPerChatWeb(p.generale());
    EXPECT_TRUE(finti.desktop.appunti.starts_with("Queste sono le mie regole per tutti i progetti"));
    EXPECT_EQ(p.copiato(), p.generale().cartella);

    // A reset falling due after the model is gone does nothing.
    modello();
    finti.pianificatore.avanza(10);
}

TEST_F(ProgettiRicerca, TheShowcaseShowsUsualPaths) {
    EXPECT_EQ(modello().percorsoDaMostrare("/tmp/x/Progetti/a"), "/tmp/x/Progetti/a");
    Progetti& p = modello(Progetti::Vetrina{
        .progetti = {}, .collegamenti = {}, .base = "/tmp/x", .proposte = {}});
    EXPECT_EQ(p.percorsoDaMostrare("/tmp/x/Progetti/a/BREVANO.md"), "~/Projects/a/BREVANO.md");
    EXPECT_EQ(p.percorsoDaMostrare("/tmp/x/Generale/BREVANO.md"),
              "~/.local/share/Brevano/Generale/BREVANO.md");
    EXPECT_EQ(p.percorsoDaMostrare("/altrove/a"), "/altrove/a");
}

}  // namespace
