/*
 * Runs the card against notebooks on disk and the stored links, and checks what a user would see.
 * A test writes its notebooks through banco, starts the model with banco.avvia, stores links, then
 * shows the card; gira has to follow a change before the card is checked, because rebuilds are
 * queued on the event loop. Loops over the two languages go Italian first, so the checks after
 * them expect English. The last test draws whole notebook windows and saves pictures of them.
 */
#include "app/windows/scheda_collegati.hpp"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/windows/prova_finestre.hpp"
#include "app/windows/quaderno_view.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using ProvaFinestre::gira;

// A notebook whose «Novità per i progetti collegati» holds `novita`.
std::string quadernoCon(const std::vector<std::string>& novita) {
    // Each line becomes a bullet under the news heading, and the card shows it back without the
    // dash. With no lines the section is there but empty.
    std::string testo = "# P\n\n## Stato\n- ok\n\n## Novità per i progetti collegati\n";
    for (const std::string& riga : novita) testo += "- " + riga + "\n";
    return testo;
}

class SchedaCollegatiTest : public ProvaFinestre::ProvaVista<SchedaCollegati> {
protected:
    // Links live in one file for the whole test program: each test starts
    // with none.
    SchedaCollegatiTest() { std::filesystem::remove(Collegati::percorso()); }
    // Cleared afterwards too, so tests of other fixtures in the same program find no leftover
    // links.
    ~SchedaCollegatiTest() override { std::filesystem::remove(Collegati::percorso()); }

    // Replaces the card with a new one and lets its first queued rebuild run. A new card is needed
    // after a language switch, as its fixed texts are chosen at construction. Pointers to widgets
    // of the former card are dead after this call. The width of 680 is what the wrapping test
    // measures against.
    SchedaCollegati& scheda(const std::string& progetto) {
        vista_ = std::make_unique<SchedaCollegati>(banco.ambiente(), progetto);
        vista_->resize(680, 400);
        vista_->show();
        gira();
        return *vista_;
    }
    // Shows the card again, as reopening its window does.
    void riapri() {
        // Showing a card that is already visible would send no show event, so it is hidden first;
        // the event then queues the rebuild.
        vista_->hide();
        vista_->show();
        gira();
    }

    // Hidden widgets are left out because some stay in the tree and are merely hidden, such as the
    // check mark row while news are pending. The pointers hold just until a rebuild removes their
    // boxes.
    std::vector<QWidget*> tutti(const char* nome) {
        std::vector<QWidget*> visibili;
        for (QWidget* w : vista_->findChildren<QWidget*>(QString::fromLatin1(nome))) {
            if (w->isVisible()) visibili.push_back(w);
        }
        return visibili;
    }
    static std::string scritta(QWidget* dentro, const char* nome) {
        auto* s = dentro->findChild<Scritta*>(QString::fromLatin1(nome));
        // The marker tells a missing label from one whose text is empty.
        return s ? s->text().toStdString() : "<none>";
    }
    // The pending news boxes' texts, in order.
    std::vector<std::string> novitaInAttesa() {
        std::vector<std::string> testi;
        for (QWidget* box : tutti("novita")) testi.push_back(scritta(box, "testoNovita"));
        return testi;
    }
    // Clicks one outcome on the box showing novita. esito is the button's object name, such as
    // rimandata, and not its label, so it works in both languages.
    void decidi(const std::string& novita, const char* esito) {
        for (QWidget* box : tutti("novita")) {
            if (scritta(box, "testoNovita") == novita) {
                QTest::mouseClick(box->findChild<QPushButton*>(QString::fromLatin1(esito)), Qt::LeftButton);
                gira();
                // Leaves at once: the rebuild just run may have deleted boxes that the loop's list
                // still points to.
                return;
            }
        }
        ADD_FAILURE() << "no news box " << novita;
    }
};

// Follows the example text through its whole life: shown with no link, hidden once sito derives
// from core, shown again after unlinking.
TEST_F(SchedaCollegatiTest, AProjectWithoutLinksShowsTheExampleUntilItsFirstLink) {
    const std::string sito = banco.progetto("sito", "# sito\n");
    const std::string core = banco.progetto("core", quadernoCon({}));
    Progetti& progetti = banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        scheda(sito);
        EXPECT_TRUE(visibile("esempio"));
        EXPECT_EQ(testo("esempio"),
                  italiano ? "Per esempio: più siti che nascono dallo stesso core. Collega ogni sito al core, "
                             "anche se sta in una sottocartella di questo progetto."
                           : "For example: several sites built from the same core. Link each site to the core, "
                             "even if it sits in a subfolder of this project.");
        EXPECT_EQ(trova<QPushButton>("collega")->text().toStdString(),
                  italiano ? "Collega una cartella…" : "Link a folder…");
        EXPECT_TRUE(tutti("collegamento").empty());
        EXPECT_TRUE(tutti("bloccoRiferimento").empty());
    }

    progetti.imposta(sito, core);
    // The card was open when the link was stored, so this turn delivers the rebuild asked for by
    // the change signal.
    gira();
    EXPECT_FALSE(visibile("esempio"));
    ASSERT_EQ(tutti("collegamento").size(), 1u);
    QWidget* box = tutti("collegamento")[0];
    EXPECT_EQ(scritta(box, "derivato"), "This project");
    EXPECT_EQ(scritta(box, "riferimento"), "core");

    // Unlinking the only link brings the example back.
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("scollega")), Qt::LeftButton);
    gira();
    // Checks the stored link itself, since an updated card alone would not prove it was removed.
    EXPECT_EQ(Collegati::riferimento(sito), std::nullopt);
    EXPECT_TRUE(tutti("collegamento").empty());
    EXPECT_TRUE(visibile("esempio"));
}

// The folder name is 5 + 150 + 10 = 165 characters and the news line ends in 300 more, with no
// spaces to break at, so both have to wrap inside a word.
TEST_F(SchedaCollegatiTest, ALongFolderNameWrapsInsideTheCard) {
    const std::string sito = banco.progetto("sito", "# sito\n");
    const std::string nome = "core_" + std::string(150, 'c') + "_condiviso";
    const std::string core =
        banco.progetto(nome, quadernoCon({"2026-11-01 · " + std::string(300, 'n')}));
    Progetti& progetti = banco.avvia();
    progetti.imposta(sito, core);
    scheda(sito);
    QWidget* box = tutti("collegamento").at(0);
    auto* riferimento = box->findChild<Scritta*>(QStringLiteral("riferimento"));
    EXPECT_EQ(riferimento->text().toStdString(), nome);
    // The card keeps the width it is given, with everything inside it.
    EXPECT_EQ(vista_->width(), 680);
    // The right edge of a widget in the card's coordinates, however deeply it is nested; 680 is
    // the card's own edge.
    auto destra = [&](QWidget* w) { return w->mapTo(vista_.get(), QPoint(w->width(), 0)).x(); };
    const QFontMetrics metrica(riferimento->font());
    EXPECT_GT(riferimento->height(), metrica.height());
    EXPECT_LE(destra(riferimento), 680);
    // The unlink button stays whole inside the card, and so does the news.
    EXPECT_LE(destra(box->findChild<QPushButton*>(QStringLiteral("scollega"))), 680);
    auto* novita = box->findChild<Scritta*>(QStringLiteral("testoNovita"));
    EXPECT_LE(destra(novita), 680);
    EXPECT_GT(novita->height(), 2 * QFontMetrics(novita->font()).height());
}

// Goes through the three outcomes. Each takes its line off the card the same day, and the
// postponed one alone returns.
TEST_F(SchedaCollegatiTest, DecisionsTakeTheNewsAwayAndPostponedOnesComeBackTomorrow) {
    const std::string sito = banco.progetto("sito", "# sito\n");
    const std::string core = banco.progetto("core", quadernoCon({"2026-11-01 · uno", "2026-11-02 · due", "2026-11-03 · tre"}));
    Progetti& progetti = banco.avvia();
    progetti.imposta(sito, core);
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        scheda(sito);
        QWidget* box = tutti("collegamento")[0];
        EXPECT_EQ(scritta(box, "derivato"), italiano ? "Questo progetto" : "This project");
        EXPECT_EQ(novitaInAttesa(), (std::vector<std::string>{"2026-11-01 · uno", "2026-11-02 · due", "2026-11-03 · tre"}));
        std::vector<std::string> pulsanti;
        for (QPushButton* p : tutti("novita")[0]->findChildren<QPushButton*>()) pulsanti.push_back(p->text().toStdString());
        EXPECT_EQ(pulsanti, italiano ? (std::vector<std::string>{"Applicata", "Rifiutata", "Rimandata"})
                                     : (std::vector<std::string>{"Applied", "Declined", "Postponed"}));
        // The row exists but is hidden while news are pending, and tutti skips it.
        EXPECT_TRUE(tutti("tutteLeNovita").empty());
    }

    decidi("2026-11-02 · due", "rifiutata");
    EXPECT_EQ(novitaInAttesa(), (std::vector<std::string>{"2026-11-01 · uno", "2026-11-03 · tre"}));
    decidi("2026-11-01 · uno", "rimandata");
    decidi("2026-11-03 · tre", "applicata");
    EXPECT_TRUE(novitaInAttesa().empty());
    ASSERT_EQ(tutti("tutteLeNovita").size(), 1u);
    EXPECT_EQ(scritta(tutti("tutteLeNovita")[0], ""), "Has every update.");

    // The next day the postponed line is offered again.
    banco.finti.orologio.avanza(24 * 3600);
    // The clock moved by 24 * 3600 = 86400 seconds, one day, and reopening the card makes it ask
    // for the pending lines again.
    riapri();
    EXPECT_EQ(novitaInAttesa(), std::vector<std::string>{"2026-11-01 · uno"});
    EXPECT_TRUE(tutti("tutteLeNovita").empty());
}

// Checks the cut to five lines and the names listed on each. sette[0] and sette[1] fall off, as 7
// - 5 = 2 is the first index shown.
TEST_F(SchedaCollegatiTest, AReferenceShowsItsLatestFiveNewsAndWhoHasNotDecided) {
    std::vector<std::string> sette;
    for (int i = 1; i <= 7; ++i) sette.push_back("2026-11-0" + std::to_string(i) + " · novità " + std::to_string(i));
    const std::string core = banco.progetto("core", quadernoCon(sette));
    const std::string alfa = banco.progetto("alfa", "# alfa\n");
    const std::string beta = banco.progetto("beta", "# beta\n");
    Progetti& progetti = banco.avvia();
    progetti.imposta(alfa, core);
    progetti.imposta(beta, core);
    progetti.segna(Collegati::Esito::rifiutata, sette[6], alfa);
    progetti.segna(Collegati::Esito::applicata, sette[5], alfa);
    progetti.segna(Collegati::Esito::rimandata, sette[5], beta);
    progetti.segna(Collegati::Esito::rimandata, sette[6], beta);
    progetti.segna(Collegati::Esito::applicata, sette[4], beta);

    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        scheda(core);
        EXPECT_FALSE(visibile("esempio"));
        ASSERT_EQ(tutti("bloccoRiferimento").size(), 1u);
        QWidget* blocco = tutti("bloccoRiferimento")[0];
        EXPECT_EQ(scritta(blocco, "frase"), italiano ? "Questo progetto è il riferimento di: alfa, beta"
                                                     : "This project is the reference for: alfa, beta");
        std::vector<std::string> righe;
        std::vector<std::string> stati;
        for (QWidget* riga : tutti("rigaNovita")) {
            righe.push_back(scritta(riga, "testo"));
            stati.push_back(scritta(riga, "stato"));
        }
        EXPECT_EQ(righe, std::vector<std::string>(sette.begin() + 2, sette.end()));
        const std::string entrambi = italiano ? "Ancora da decidere in: alfa, beta" : "Still to decide in: alfa, beta";
        const std::string decisa = italiano ? "Decisa ovunque" : "Decided everywhere";
        EXPECT_EQ(stati, (std::vector<std::string>{entrambi, entrambi,
                                                   italiano ? "Ancora da decidere in: alfa" : "Still to decide in: alfa",
                                                   decisa, decisa}));
        EXPECT_EQ(tutti("rigaNovita").back()->findChild<Scritta*>(QStringLiteral("stato"))->colore(), Stile::Colore::verde);
        EXPECT_EQ(tutti("rigaNovita").front()->findChild<Scritta*>(QStringLiteral("stato"))->colore(), Stile::Colore::arancio);
    }

    // Tomorrow the postponed lines are undecided again.
    banco.finti.orologio.avanza(24 * 3600);
    riapri();
    // For sette[6] alfa's refusal still stands and beta's postponement has run out, so beta alone
    // is named.
    EXPECT_EQ(scritta(tutti("rigaNovita").back(), "stato"), "Still to decide in: beta");
}

// The block appears because sito derives from core, even though core's notebook has no news
// section; its explanation then stands where the rows would be.
TEST_F(SchedaCollegatiTest, AReferenceWithoutNewsExplainsWhereTheyComeFrom) {
    const std::string core = banco.progetto("core", "# core\n");
    const std::string sito = banco.progetto("sito", "# sito\n");
    Progetti& progetti = banco.avvia();
    progetti.imposta(sito, core);
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        scheda(core);
        QWidget* blocco = tutti("bloccoRiferimento")[0];
        EXPECT_TRUE(blocco->findChild<Scritta*>(QStringLiteral("vuotaNovita"))->isVisible());
        EXPECT_EQ(scritta(blocco, "vuotaNovita"),
                  italiano ? "Quando una novità riguarda anche loro, l'AI che lavora qui ti propone una riga per "
                             "«Novità per i progetti collegati»."
                           : "When an update concerns them too, the AI working here suggests a line for «News for "
                             "linked projects».");
        // The core's own card has no link box: it derives from nothing.
        EXPECT_TRUE(tutti("collegamento").empty());
    }
}

// The derived folder lies inside the project's own, so one card holds both the link box and the
// reference block.
TEST_F(SchedaCollegatiTest, ASubfolderDerivingFromItsProjectShowsBothSides) {
    const std::string progetto = banco.progetto("prodotto", quadernoCon({"2026-11-05 · nuova API"}));
    const std::string sito = progetto + "/sito";
    std::filesystem::create_directories(sito);
    Progetti& progetti = banco.avvia();
    progetti.imposta(sito, progetto);
    scheda(progetto);
    ASSERT_EQ(tutti("collegamento").size(), 1u);
    EXPECT_EQ(scritta(tutti("collegamento")[0], "derivato"), "sito");
    // The reference is this very project, yet the link box uses its folder name; the words for
    // this project are kept for the block's sentence.
    EXPECT_EQ(scritta(tutti("collegamento")[0], "riferimento"), "prodotto");
    EXPECT_EQ(novitaInAttesa(), std::vector<std::string>{"2026-11-05 · nuova API"});
    ASSERT_EQ(tutti("bloccoRiferimento").size(), 1u);
    // No language is set in this test, and the Italian wording is what it expects.
    EXPECT_EQ(scritta(tutti("bloccoRiferimento")[0], "frase"), "Questo progetto è il riferimento di: sito");
}

// Two choosers make a link: first the derived folder, then its reference.
TEST_F(SchedaCollegatiTest, LinkingAFolderAsksForBothFolders) {
    const std::string sito = banco.progetto("sito", "# sito\n");
    const std::string core = banco.progetto("core", quadernoCon({}));
    Progetti& progetti = banco.avvia();
    scheda(sito);

    // Cancelling the first chooser changes nothing.
    clicca("collega");
    // No folder was prepared, so the first chooser counts as cancelled and the second never opens:
    // one request so far.
    EXPECT_EQ(banco.finti.dialoghi.scelte.size(), 1u);
    EXPECT_TRUE(tutti("collegamento").empty());

    banco.finti.dialoghi.cartelle = {sito, core};
    clicca("collega");
    // One chooser from the cancelled try and two from this one make 3. scelte[1] is the first of
    // the new pair, and it starts in the project's folder.
    ASSERT_EQ(banco.finti.dialoghi.scelte.size(), 3u);
    EXPECT_EQ(banco.finti.dialoghi.scelte[1].inizio, sito);
    EXPECT_EQ(Collegati::riferimento(sito), core);
    ASSERT_EQ(tutti("collegamento").size(), 1u);
    EXPECT_EQ(scritta(tutti("collegamento")[0], "riferimento"), "core");
    EXPECT_FALSE(progetti.errore().has_value());
}

}  // namespace

namespace {

// The notebook window of a project that follows a core, with a search hit
// shown and just copied for a web chat.
TEST_F(SchedaCollegatiTest, Pictures) {
    // The second line is the one that sito-clienti records as applied in its own notebook below,
    // under the same text.
    const std::string core = banco.progetto(
        "core", quadernoCon({"2026-11-18 · nuovo componente Menu: sostituisce la barra laterale",
                             "2026-11-25 · i colori stanno ora in tema.css"}));
    const std::string sito = banco.progetto(
        "sito-clienti",
        "# sito-clienti\n\n## Direttive\n- 2026-11-02 · rispondi in italiano\n\n## Stato\n- Pagina prezzi "
        "rifatta\n- Manca il modulo contatti\n\n## Decisioni\n- 2026-11-20 · niente framework: HTML e CSS "
        "scritti a mano, così la pagina resta leggera\n- 2026-11-22 · menu a tendina\n\n## Da fare\n- modulo "
        "contatti\n\n## Novità dal riferimento\n- 2026-11-26 · applicata · 2026-11-25 · i colori stanno ora "
        "in tema.css\n\n## Chi ci lavora adesso\n- claude · modulo contatti\n");
    Progetti& progetti = banco.avvia();
    progetti.imposta(sito, core);
    // The search hit and the copied state are stored in the model before the window is built, so
    // its picture can show them.
    progetti.impostaRigaDaMostrare(sito, Ricerca::Risultato{sito + "/BREVANO.md", sito + "/BREVANO.md", "decisioni",
                                                            "2026-11-22 · menu a tendina", 1});
    progetti.impostaCopiato(sito, 9321);
    QuadernoView finestra(banco.ambiente(), sito);
    finestra.resize(720, 1100);
    finestra.show();
    gira();
    EXPECT_NE(finestra.findChild<SchedaCollegati*>(), nullptr);
    EXPECT_TRUE(finestra.findChild<QWidget*>(QStringLiteral("confermaCopia"))->isVisible());
    ProvaFinestre::salvaImmagini(finestra, "quaderno-collegati");

    // The core's window: the reference block.
    QuadernoView finestraCore(banco.ambiente(), core);
    finestraCore.resize(720, 700);
    finestraCore.show();
    gira();
    ProvaFinestre::salvaImmagini(finestraCore, "quaderno-riferimento");
}

}  // namespace
