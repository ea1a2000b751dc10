/*
 * Drives the welcome window through a FinestreSetup on a test bench with fake dialogs and a fake
 * clock, and checks what the user would see in both languages. A test installs agents or creates
 * projects as it needs them, starts the bench with banco.avvia(), then opens the window; the
 * lookups by object name need that window to exist. Changes to the shared Procedura or to the
 * projects reach the widgets through queued work, so a test runs the event loop with
 * ProvaFinestre::gira() before it looks at them. Two free functions, testoLettura and
 * condizioneCodex, are checked from tables without a window.
 */
#include "app/setup/benvenuto_view.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/model/installazione.hpp"
#include "app/platform/avvio.hpp"
#include "app/setup/avviso_codex.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/finestre_setup.hpp"
#include "app/setup/procedura.hpp"
#include "app/setup/prova_setup.hpp"
#include "app/windows/componenti.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

class BenvenutoTest : public ProvaSetup::InLingua {
  protected:
    void TearDown() override {
        // The windows were built on the bench's environment and update object, so they go first,
        // while the rest of the test is still standing.
        finestre_.reset();
        InLingua::TearDown();
    }

    // Supplies the bench's projects, so a test names just the agent. The ProvaSetup:: prefix is
    // needed: a bare collega would find this method instead.
    void collega(const std::string& id) { ProvaSetup::collega(banco.progetti(), id); }
    // The welcome window as the shell opens it, after its queued rebuild.
    BenvenutoView& apri() {
        // Made on the first call and kept, so a second apri() in the same test reopens the window
        // instead of building another.
        if (!finestre_)
            finestre_ = std::make_unique<FinestreSetup>(banco.ambiente(), *banco.aggiornamenti,
                                                        Installazione::programma());
        finestre_->apriBenvenuto(true);
        ProvaFinestre::gira();
        return *finestre_->benvenuto();
    }
    Procedura& procedura() { return finestre_->procedura(); }
    void vaiA(std::int64_t passo) {
        // The step changes in Procedura at once but the widgets follow in the queued rebuild;
        // without the event loop a test would still see the previous step.
        procedura().impostaPasso(passo);
        ProvaFinestre::gira();
    }
    template <class T = QWidget>
    T* trova(const char* nome) {
        // Searches the whole tree below the window and gives null when the name or the type does
        // not match. Renaming an object in the view therefore breaks these tests at run time, not
        // when compiling.
        return finestre_->benvenuto()->findChild<T*>(QString::fromLatin1(nome));
    }
    bool visibile(const char* nome) {
        QWidget* w = trova(nome);
        // isVisible is false while a parent is hidden too, so a widget inside a step that is not
        // shown counts as not visible, and so does a missing one.
        return w != nullptr && w->isVisible();
    }
    std::vector<std::string> righe(const char* contenitore) {
        std::vector<std::string> testi;
        // Collects the labels at any depth under the container, which must exist, and skips the
        // hidden ones, so the result is the text on screen.
        for (auto* scritta : trova(contenitore)->findChildren<Scritta*>())
            if (scritta->isVisible()) testi.push_back(scritta->text().toStdString());
        return testi;
    }

    // Declared before finestre_ because members are destroyed in reverse order: the windows must
    // not outlive the bench they refer to.
    ProvaSetup::Banco banco;
    std::unique_ptr<FinestreSetup> finestre_;
};

TEST_P(BenvenutoTest, TestoDellaLettura) {
    const Date::Istante adesso = Prova::alle(2026, 12, 1, 10, 0, 0);
    const std::string generale = "/casa/.local/share/Brevano/Generale/BREVANO.md";
    struct Caso {
        std::string quaderno;
        double secondiFa;
        std::string it, en;
    };
    // 59 seconds is still under a minute and reads "just now"; 300 seconds is 300 / 60 = 5
    // minutes.
    const Caso casi[] = {
        {generale, 59, "Codex ha letto il quaderno di Tutte le chat · adesso",
         "Codex read the notebook of All chats · just now"},
        {"/progetti/sito/BREVANO.md", 300, "Codex ha letto il quaderno di sito · 5 minuti fa",
         "Codex read the notebook of sito · 5 minutes ago"},
        // Another spelling of the general notebook's path is just a folder.
        {"/casa/.local/share/Brevano//Generale/BREVANO.md", 0,
         "Codex ha letto il quaderno di Generale · adesso",
         "Codex read the notebook of Generale · just now"},
    };
    for (const Caso& caso : casi) {
        // Dates the read back from `adesso`. The cast is needed because std::chrono::seconds does
        // not take a double.
        const Lettura lettura{"codex", caso.quaderno,
                              adesso - std::chrono::seconds(static_cast<int>(caso.secondiFa))};
        EXPECT_EQ(testoLettura("Codex", lettura, generale, adesso), it() ? caso.it : caso.en);
    }
}

TEST_P(BenvenutoTest, CondizioneDiCodex) {
    struct Caso {
        bool inAttesa, collegato, letto, attesa;
    };
    // Waiting is enough by itself; otherwise Codex must be linked and not have read. Six of the
    // eight combinations are listed: waiting without being linked is left out.
    const Caso casi[] = {
        {true, true, true, true},                                  // waiting although it has read
        {true, true, false, true},    {false, true, false, true},  // linked, never read
        {false, true, true, false},                                // linked, approved, read
        {false, false, false, false}, {false, false, true, false},
    };
    // The three flags are printed on a failure, so "010" points to the row that is not waiting,
    // linked and never read.
    for (const Caso& caso : casi)
        EXPECT_EQ(condizioneCodex(caso.inAttesa, caso.collegato, caso.letto), caso.attesa)
            << caso.inAttesa << caso.collegato << caso.letto;
}

TEST_P(BenvenutoTest, CornicePassoDopoPasso) {
    ProvaSetup::installa("claude");
    banco.avvia();
    BenvenutoView& vista = apri();
    EXPECT_EQ(vista.width(), 620);
    EXPECT_EQ(vista.windowTitle().toStdString(),
              it() ? "Benvenuto in Brevano" : "Welcome to Brevano");
    // One separator fewer than there are titles: four for five steps.
    EXPECT_EQ(vista.findChildren<QLabel*>("separatore").size(), 4u);
    const char* passi[] = {"passoBenvenuto", "passoAgenti", "passoProgetti", "passoProva",
                           "passoFatto"};
    const char* etichette[][2] = {{"Avanti", "Next"},
                                  {"Collega le AI scelte", "Connect the selected AIs"},
                                  {"Avanti", "Next"},
                                  {"Avanti", "Next"},
                                  {"Inizia", "Start"}};
    // The titles count from 1 but the object names from 0, so titoloPasso0 carries "1. Welcome".
    const char* titoli[][2] = {{"1. Benvenuto", "1. Welcome"},
                               {"2. AI", "2. AIs"},
                               {"3. Progetti", "3. Projects"},
                               {"4. Prova", "4. Test"},
                               {"5. Fatto", "5. Done"}};
    for (int passo = 0; passo < 5; ++passo) {
        vaiA(passo);
        // Looks at all five steps each time, not just the current one, so a step left visible or a
        // title left bold after the change fails too.
        for (int altro = 0; altro < 5; ++altro) {
            EXPECT_EQ(visibile(passi[altro]), altro == passo) << passo << " " << passi[altro];
            auto* titolo =
                trova<Scritta>(QStringLiteral("titoloPasso%1").arg(altro).toLatin1().constData());
            EXPECT_EQ(titolo->text().toStdString(), titoli[altro][it() ? 0 : 1]);
            EXPECT_EQ(titolo->font().weight() == QFont::DemiBold, altro == passo);
        }
        // Back shows on steps 1 to 3: the first has nothing before it, and the last offers just
        // Start.
        EXPECT_EQ(visibile("indietro"), passo >= 1 && passo <= 3) << passo;
        EXPECT_EQ(trova<QAbstractButton>("avanti")->text().toStdString(),
                  etichette[passo][it() ? 0 : 1]);
    }
}

TEST_P(BenvenutoTest, SuUnoSchermoBassoStaNelloSchermoEIlPassoScorre) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    banco.avvia();
    BenvenutoView& vista = apri();
    // The available area leaves out what the system reserves, such as a taskbar; the frame, title
    // bar included, has to fit in it.
    const QRect area = vista.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(vista.frameGeometry())) << vista.frameGeometry().y();
    // Shortened, as centring it on a short screen does.
    vista.resize(BenvenutoView::larghezza, 450);
    vaiA(1);
    // The rebuild for the new step must not bring the window back to its preferred height of 680.
    EXPECT_EQ(vista.size(), QSize(BenvenutoView::larghezza, 450));
    // The header and the primary button stay whole; the step scrolls.
    for (const char* nome : {"testataPassi", "avanti"}) {
        QWidget* parte = trova(nome);
        // mapTo turns the part's corner into window coordinates; its own geometry is relative to
        // its parent and could not be compared with the window's rectangle.
        EXPECT_TRUE(vista.rect().contains(QRect(parte->mapTo(&vista, QPoint()), parte->size())))
            << nome;
    }
    // A maximum above 0 means the content is taller than the visible area, so there is something
    // to scroll.
    EXPECT_GT(trova<QScrollArea>("areaPasso")->verticalScrollBar()->maximum(), 0);
}

// On a short screen, round every step with Tab: each stop shows its focus
// and comes into view; the step's scrolling area is no stop of its own.
TEST_P(BenvenutoTest, OgniFermataDiTabSiVedeEVieneInVista) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    banco.avvia();
    BenvenutoView& vista = apri();
    vista.resize(BenvenutoView::larghezza, 450);
    for (int passo = 0; passo < 5; ++passo) {
        vaiA(passo);
        // Starts from the top, so a stop further down comes into view only if moving the focus
        // scrolls to it.
        trova<QScrollArea>("areaPasso")->verticalScrollBar()->setValue(0);
        for (const ProvaFinestre::Fermata& fermata : ProvaFinestre::giroDiTab(vista)) {
            EXPECT_TRUE(fermata.segno) << passo << " " << fermata.nome << ": no mark of the focus";
            EXPECT_TRUE(fermata.inVista) << passo << " " << fermata.nome << ": out of view";
        }
    }
}

TEST_P(BenvenutoTest, InvioPremeIlPulsantePrincipale) {
    banco.avvia();
    BenvenutoView& vista = apri();
    // The key goes to the window itself, with no button chosen, and must act as a click on the
    // primary button.
    QTest::keyClick(&vista, Qt::Key_Return);
    EXPECT_EQ(procedura().passo(), Procedura::agenti);
    QTest::keyClick(&vista, Qt::Key_Return);  // Connect, with nothing installed
    EXPECT_EQ(procedura().passo(), Procedura::progetti);
    // Tells the two buttons apart by the step reached: from step 2, Back would lead to 1, while
    // the primary button leads to 3.
    QTest::keyClick(trova("indietro"),
                    Qt::Key_Return);  // a focused button leaves Return to the window
    EXPECT_EQ(procedura().passo(), Procedura::prova);
}

TEST_P(BenvenutoTest, IlMessaggioDiConnessioneRestaFinoAllaProssimaApertura) {
    ProvaSetup::installa("claude");
    // The configuration is valid JSON but an array where an object is expected, so connecting
    // fails and the step must not advance.
    ProvaSetup::configura("claude", "[1]\n");
    banco.avvia();
    apri();
    vaiA(Procedura::agenti);
    trova<QAbstractButton>("avanti")->click();
    ProvaFinestre::gira();
    EXPECT_EQ(procedura().passo(), Procedura::agenti);
    ASSERT_TRUE(visibile("messaggio"));
    EXPECT_EQ(trova<QLabel>("messaggio")->text().toStdString(), *banco.progetti().errore());
    // Back moves to another step, and the message sits outside the steps, so it has to survive the
    // rebuild.
    trova<QAbstractButton>("indietro")->click();
    ProvaFinestre::gira();
    EXPECT_TRUE(visibile("messaggio")) << "Back keeps it";
    apri();
    EXPECT_FALSE(visibile("messaggio"));
}

TEST_P(BenvenutoTest, AgentiEProgetti) {
    ProvaSetup::installa("codex");
    banco.finestre.progetto("sito", "# Brevano — sito\n");
    banco.avvia();
    apri();
    vaiA(Procedura::agenti);
    // Turning off the choice for Codex must not hide the notice, which here depends on Codex being
    // installed.
    procedura().impostaScelta("codex", false);
    ProvaFinestre::gira();
    auto* passoAgenti = trova("passoAgenti");
    PassiCodex* avviso = nullptr;
    // Searching by type also finds PassiCodex widgets nested deeper in the step; the notice wanted
    // here is the one whose direct parent is the step.
    for (auto* passi : passoAgenti->findChildren<PassiCodex*>())
        if (passi->parentWidget() == passoAgenti) avviso = passi;
    ASSERT_TRUE(avviso);
    EXPECT_TRUE(avviso->isVisible())
        << "Codex is installed: the notice shows whatever its switch says";

    vaiA(Procedura::progetti);
    EXPECT_EQ(righe("elencoProgetti"), std::vector<std::string>{"sito"});
    const std::string nuovo = banco.finestre.progetto("app", std::nullopt);
    // Queued before the click, because the folder dialog that the button opens takes its answer
    // from this list.
    banco.finti().dialoghi.cartelle.push_back(nuovo);
    trova<QPushButton>("aggiungiProgetto")->click();
    ProvaFinestre::gira();
    EXPECT_EQ(righe("elencoProgetti"), (std::vector<std::string>{"sito", "app"}));
}

TEST_P(BenvenutoTest, LaProvaMostraLeLettureInDiretta) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    const std::string sito = banco.finestre.progetto("sito", "# Brevano — sito\n");
    banco.avvia();
    apri();
    vaiA(Procedura::prova);
    // Both agents are installed but neither is linked yet, and the step lists linked agents.
    EXPECT_TRUE(righe("letture").empty());
    EXPECT_FALSE(visibile("codexProva"));

    collega("claude");
    collega("codex");
    ProvaFinestre::gira();
    EXPECT_EQ(righe("letture"),
              (std::vector<std::string>{it() ? "Claude Code: in attesa della prima chat"
                                             : "Claude Code: waiting for the first chat",
                                        it() ? "Codex: in attesa della prima chat"
                                             : "Codex: waiting for the first chat"}));
    EXPECT_TRUE(visibile("codexProva"));

    banco.finti().orologio.avanza(30);
    // Recorded at the clock's present time, so its age is 0 and the line says "just now". Codex
    // has still read nothing, which keeps its notice visible below.
    Letture::registra("claude", {sito + "/BREVANO.md"}, banco.finti().orologio.adesso());
    banco.progetti().aggiorna();  // the 2-second refresh
    ProvaFinestre::gira();
    EXPECT_EQ(righe("letture")[0], it() ? "Claude Code ha letto il quaderno di sito · adesso"
                                        : "Claude Code read the notebook of sito · just now");
    EXPECT_TRUE(visibile("codexProva"));

    vaiA(Procedura::fatto);
    EXPECT_TRUE(visibile("promemoriaCodex"));
    // Once unlinked, Codex is neither waiting nor linked without a read, so the reminder goes.
    banco.progetti().imposta(*Agente::agente("codex"), false);
    ProvaFinestre::gira();
    EXPECT_FALSE(visibile("promemoriaCodex"));
}

TEST_P(BenvenutoTest, IniziaScriveLeSceltePoiChiudeERiapreDaCapo) {
    banco.avvia();
    BenvenutoView& vista = apri();
    vaiA(Procedura::fatto);
    // These pointers are used again after the window is closed and reopened, which works because
    // the same window and its switches are kept.
    auto* aggiornamenti = trova<Casella>("casellaAggiornamenti");
    auto* accensione = trova<Casella>("casellaAccensione");
    EXPECT_TRUE(aggiornamenti->accesa());
    EXPECT_TRUE(accensione->accesa());
    EXPECT_NE(aggiornamenti->etichetta()->text().toStdString().find("aggiornamenti.esempio.it"),
              std::string::npos);

    // No event loop runs after this click: the choices must be written by the time it returns,
    // while closing is left to the queue.
    trova<QAbstractButton>("avanti")->click();
    EXPECT_TRUE(banco.aggiornamenti->controlloAutomatico());
    EXPECT_TRUE(banco.aggiornamenti->domandaFatta());
    EXPECT_TRUE(Avvio::attivo());
    EXPECT_TRUE(banco.progetti().configurazioneCompletata());
    EXPECT_TRUE(vista.isVisible()) << "closes after Start returns";
    ProvaFinestre::gira();
    EXPECT_FALSE(vista.isVisible());
    EXPECT_EQ(procedura().passo(), Procedura::fatto);

    // Reopened: the same window from step 0, the switches as they were left.
    aggiornamenti->casella()->click();
    accensione->etichetta()->setFocus();
    // Sends press and release to the label, not the box, and so goes through Casella::eventFilter.
    QTest::mouseClick(accensione->etichetta(), Qt::LeftButton);
    EXPECT_FALSE(accensione->accesa()) << "a click on the label toggles the box";
    EXPECT_EQ(&apri(), &vista);
    EXPECT_EQ(procedura().passo(), Procedura::benvenuto);
    EXPECT_TRUE(vista.isVisible());
    vaiA(Procedura::fatto);
    EXPECT_FALSE(vista.controllaAggiornamenti());
    EXPECT_FALSE(vista.apriAllAccensione());
    trova<QAbstractButton>("avanti")->click();
    EXPECT_FALSE(banco.aggiornamenti->controlloAutomatico());
    // The last line of the bench's log shows that the refusal was passed on, not just kept in the
    // switch.
    EXPECT_EQ(banco.registro.back(), "aggiornamenti automatici: spenti");
    EXPECT_FALSE(Avvio::attivo());
    EXPECT_FALSE(File::esiste(Avvio::voce()));
}

TEST_P(BenvenutoTest, SenzaFeedLaCasellaDegliAggiornamentiLoDice) {
    // Starts the bench without an update feed.
    banco.avvia(false);
    apri();
    vaiA(Procedura::fatto);
    auto* aggiornamenti = trova<Casella>("casellaAggiornamenti");
    EXPECT_FALSE(aggiornamenti->isEnabled());
    EXPECT_FALSE(aggiornamenti->accesa());
    EXPECT_EQ(aggiornamenti->etichetta()->text().toStdString(), Aggiornamenti::testoSenzaFeed());
    // Start still counts the update question as answered, with automatic checks off, although the
    // user could not touch the switch.
    trova<QAbstractButton>("avanti")->click();
    EXPECT_TRUE(banco.aggiornamenti->domandaFatta());
    EXPECT_EQ(banco.registro.back(), "aggiornamenti automatici: spenti");
}

TEST_P(BenvenutoTest, LaPrimaVoltaSiApreIlBenvenuto) {
    banco.avvia();
    // Uses its own FinestreSetup because apri() opens the window unconditionally, while here the
    // decision to open is what is tested.
    FinestreSetup finestre(banco.ambiente(), *banco.aggiornamenti, Installazione::programma());
    finestre.apriSeDaConfigurare();
    ASSERT_TRUE(finestre.benvenuto());
    EXPECT_TRUE(finestre.benvenuto()->isVisible());
    // Closing does not complete the setup, so the next line sets the flag directly.
    finestre.benvenuto()->close();
    banco.progetti().impostaConfigurazioneCompletata(true);
    // A fresh object, as on the next launch: benvenuto() stays null because nothing opened the
    // window.
    FinestreSetup dopo(banco.ambiente(), *banco.aggiornamenti, Installazione::programma());
    dopo.apriSeDaConfigurare();
    EXPECT_FALSE(dopo.benvenuto());
}

// With BREVANO_SALVA_IMMAGINI set: the five steps, light and dark.
TEST_P(BenvenutoTest, Immagini) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    ProvaSetup::installa("cursor");
    const std::string sito = banco.finestre.progetto("sito-vetrina", "# Brevano — sito\n");
    banco.finestre.progetto("app-mobile", "# Brevano — app\n");
    banco.avvia();
    collega("claude");
    collega("codex");
    Letture::registra("claude", {sito + "/BREVANO.md"}, banco.finti().orologio.adesso());
    // Moves the clock on after the read, so the check step shows an age of 420 / 60 = 7 minutes.
    banco.finti().orologio.avanza(420);
    banco.progetti().aggiorna();
    BenvenutoView& vista = apri();
    for (int passo = 0; passo < 5; ++passo) {
        vaiA(passo);
        if (passo == 1) {
            // Puts an error on the agents step so that its image includes the red line; the reset
            // at the end of the loop keeps it out of the following images.
            procedura().impostaMessaggio(
                it() ? "Il file ~/.cursor/hooks.json non è leggibile: non l'ho toccato."
                     : "The file ~/.cursor/hooks.json can't be read: I didn't touch it.");
            ProvaFinestre::gira();
        }
        ProvaFinestre::salvaImmagini(vista,
                                     "benvenuto-" + std::to_string(passo) + (it() ? "-it" : "-en"));
        procedura().impostaMessaggio(std::nullopt);
    }
}

// Bool() runs each test twice, with the parameter false and then true; it() picks the expected
// texts accordingly.
INSTANTIATE_TEST_SUITE_P(Lingue, BenvenutoTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
