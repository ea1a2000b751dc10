/*
 * Drives the shell on a test bench with a fake desktop, fake dialogs and fake preferences, and
 * checks what is left on disk, on screen and in the fakes' records. Shell starts the model and
 * builds the Delegato on it; a test then queues the answer to the next dialog in `pulsanti` and
 * reads the alerts from `avvisi`. Disinstalla adds a complete install with linked agents, so that
 * uninstalling finds something in each place it clears. Agent files and preferences must be
 * written before the launch that reads them, and a test that switches the interface language sets
 * Italian again before it ends.
 */
#include "app/delegato.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "app/platform/avvio.hpp"
#include "app/platform/dialoghi_qt.hpp"
#include "app/setup/benvenuto_view.hpp"
#include "app/setup/finestre_setup.hpp"
#include "app/setup/impostazioni_view.hpp"
#include "app/setup/prova_setup.hpp"
#include "app/windows/finestra.hpp"
#include "app/windows/quaderno_view.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegamenti.hpp"
#include "core/links/collegati_contesto.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using ProvaFinestre::gira;

// Claude Code's file holding only our chat-start entry: linked, but by an
// older version that lacks the change checks.
const std::string claudeVecchio =
    R"({"hooks": {"SessionStart": [{"hooks": [{"type": "command", )"
    R"("command": "\"/vecchio/brevano-hook\" claude 2>/dev/null || true"}]}]}})";

// Holds the bench, an install prefix and the shell. Nothing is started by the fixture itself, so a
// test can first prepare the home folder and then choose the Luogo to run with.
class Shell : public testing::Test {
  protected:
    // A model on the fakes, then the shell on it.
    Delegato& avvia(Luogo luogo = {}) {
        // This only builds the shell; the launch sequence is the Delegato's own avvia(), hence the
        // doubled `avvia().avvia()` in the launch tests. Without an argument the Luogo is a build
        // tree with no paths. The bench has to be started before its references and its update
        // checker are taken.
        banco.avvia(false);
        Ambiente a = banco.ambiente();
        delegato = std::make_unique<Delegato>(a.progetti, a.segnale, a.piattaforma,
                                              *banco.aggiornamenti, std::move(luogo));
        return *delegato;
    }
    Finti& finti() { return banco.finti(); }

    // An install layout under a temporary prefix, every file in place.
    Luogo installato() {
        const std::string programma = prefisso / "bin/brevano";
        Luogo luogo = Luogo::installatoIn(programma);
        Prova::scrivi(programma, "programma");
        Prova::scrivi(luogo.hook, "hook");
        Prova::scrivi(luogo.guida, "<html></html>");
        // The hook and the guide written above have already created the two folders in the list,
        // so only the desktop entry and the icon are missing here. Run earlier, this loop would
        // put a plain file where each folder belongs.
        for (const std::string& percorso : luogo.installati)
            if (!File::esiste(percorso)) Prova::scrivi(percorso, "voce");
        return luogo;
    }

    ~Shell() override {
        // The shell goes while the model is still alive, because its destructor takes its callback
        // back from the model. gira() then runs with the bench still in place.
        delegato.reset();
        gira();
    }

    ProvaSetup::Banco banco;  // an empty home folder
    Prova::Cartella prefisso;
    // Null until avvia() is called. Declared after the bench, it would also be destroyed before
    // it.
    std::unique_ptr<Delegato> delegato;
};

// Set up and with an outdated entry, everything calls for linking again except that the program is
// not installed. The file must stay the same to the byte, and no link time may be recorded.
TEST_F(Shell, DaUnaBuildNonRiscriveLeVociVecchie) {
    ProvaSetup::installa("claude");
    ProvaSetup::configura("claude", claudeVecchio);
    finti().preferenze.imposta("configurazioneCompletata", true);
    avvia({false, "/build/app/brevano", "/build/hook/brevano-hook", "", {}}).avvia();
    EXPECT_EQ(Prova::leggi(Agente::agente("claude")->file), claudeVecchio);
    EXPECT_FALSE(finti().preferenze.data("collegatoIl.claude"));
    // Nor does it write open at login from there.
    EXPECT_FALSE(File::esiste(Avvio::voce()));
    // Set up: no window opens.
    EXPECT_EQ(delegato->setup().benvenuto(), nullptr);
}

// The same start as from a build tree, with an install layout as the difference that counts. The
// entry has to be completed, point at the new hook in place of "/vecchio/brevano-hook", and leave
// a link time; open at login is turned on as well.
TEST_F(Shell, InstallatoRicollegaLeVociVecchieESegnaLOra) {
    ProvaSetup::installa("claude");
    ProvaSetup::configura("claude", claudeVecchio);
    finti().preferenze.imposta("configurazioneCompletata", true);
    Luogo luogo = installato();
    // Copied before `luogo` is moved into the shell, after which its strings can no longer be
    // relied on.
    const std::string hook = luogo.hook;
    avvia(std::move(luogo)).avvia();
    const Agente claude = *Agente::agente("claude");
    EXPECT_TRUE(Collegamenti::completo(claude));
    EXPECT_NE(Prova::leggi(claude.file).find(hook), std::string::npos);
    EXPECT_TRUE(finti().preferenze.data("collegatoIl.claude"));
    EXPECT_TRUE(Avvio::attivo());
}

// No preference is set, so setup counts as not complete and the launch itself has to bring up the
// welcome window.
TEST_F(Shell, IlPrimoAvvioApreIlBenvenutoDalPrimoPasso) {
    avvia().avvia();
    gira();
    BenvenutoView* benvenuto = delegato->setup().benvenuto();
    ASSERT_NE(benvenuto, nullptr);
    EXPECT_TRUE(benvenuto->isVisible());
    EXPECT_EQ(benvenuto->windowTitle().toStdString(), "Benvenuto in Brevano");
}

TEST_F(Shell, UnaFinestraPerQuadernoTenutaQuandoSiChiude) {
    const std::string cartella = banco.finestre.progetto("orto", "# Brevano\n");
    Delegato& shell = avvia();
    shell.apriQuaderno(cartella);
    // The second request must find the first window: one entry in the map, not two.
    shell.apriQuaderno(cartella);
    ASSERT_EQ(shell.quaderni().size(), 1u);
    QuadernoView* finestra = shell.quaderni().at(cartella).get();
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_EQ(finestra->windowTitle().toStdString(), "Brevano — Quaderno di orto");
    // No taller than the screen, all of it on the screen.
    const QRect area = finestra->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(finestra->frameGeometry())) << finestra->frameGeometry().y();
    // 680 is the wanted height, cut to the work area: on one 600 high the window is 720 by 600.
    EXPECT_EQ(finestra->size(), QSize(720, std::min(680, area.height())));

    finestra->close();
    EXPECT_FALSE(finestra->isVisible());
    shell.apriQuaderno(cartella);
    // The same pointer shows that closing only hid the window; a new one would have lost whatever
    // the user left in it.
    EXPECT_EQ(shell.quaderni().at(cartella).get(), finestra);
    EXPECT_TRUE(finestra->isVisible());

    const std::string generale = banco.progetti().generale().id();
    shell.apriQuaderno(generale);
    EXPECT_EQ(shell.quaderni().at(generale)->windowTitle().toStdString(),
              "Brevano — Regole per tutti i progetti");
    // An id that matches no project still gets its window, with "Brevano" standing in for the
    // name. With "orto" and the general notebook that makes the three counted below.
    shell.apriQuaderno("/da/nessuna/parte");
    EXPECT_EQ(shell.quaderni().at("/da/nessuna/parte")->windowTitle().toStdString(),
              "Brevano — Quaderno di Brevano");
    EXPECT_EQ(shell.quaderni().size(), 3u);
}

// A notebook window opened while another is open stands a step below and
// right of the last one still open, inside the work area: never hidden
// under it, where a tray alone gives no window list to find it.
TEST_F(Shell, UnQuadernoNuovoNonCopreQuelloAperto) {
    const std::string orto = banco.finestre.progetto("orto", "# Brevano\n");
    const std::string sito = banco.finestre.progetto("sito", "# Brevano\n");
    const std::string app = banco.finestre.progetto("app", "# Brevano\n");
    Delegato& shell = avvia();
    // Opens a notebook and lets the events run before measuring, so the frame compared is the one
    // placed on screen.
    auto aperta = [&](const std::string& id) {
        shell.apriQuaderno(id);
        gira();
        return shell.quaderni().at(id)->frameGeometry();
    };
    const QRect primo = aperta(orto);
    const QRect area = shell.quaderni().at(orto)->screen()->availableGeometry();
    const QRect secondo = aperta(sito);
    // With the first window at (100, 50) and a step of 30, the second would stand at (130, 80).
    EXPECT_EQ(secondo.topLeft(), primo.topLeft() + QPoint(Finestra::passoCascata, Finestra::passoCascata));
    EXPECT_TRUE(area.contains(secondo)) << secondo.bottom();

    // The second closed: the next goes a step from the first.
    shell.quaderni().at(sito)->close();
    // "sito" is hidden, so "orto" is again the last visible window and "app" lands on the corner
    // "sito" had. A step counted from the last window made would land one further on.
    EXPECT_EQ(aperta(app).topLeft(), secondo.topLeft());
    // Alone, a window is centred.
    for (const auto& [id, finestra] : shell.quaderni()) finestra->close();
    const std::string generale = banco.progetti().generale().id();
    // With every window hidden there is nothing to step away from, so the new one is centred
    // though three were made before it.
    EXPECT_EQ(aperta(generale).center().x(), area.center().x());
}

TEST_F(Shell, UscireConUnaBozzaChiedePrima) {
    const std::string modello = "# Brevano\n\n## Stato\n- semina\n";
    const std::string orto = banco.finestre.progetto("orto", modello);
    const std::string sito = banco.finestre.progetto("sito", modello);
    Delegato& shell = avvia();
    // No draft: nothing to ask. An editor opened and left as it was is none.
    EXPECT_TRUE(shell.lasciaUscire());
    shell.apriQuaderno(orto);
    QuadernoView& finestra = *shell.quaderni().at(orto);
    // Opens the text editor without changing anything. lasciaUscire() compares by unsaved text,
    // not by an open editor, so no question may follow.
    QTest::mouseClick(finestra.findChild<QWidget*>("modificaTesto"), Qt::LeftButton);
    gira();
    EXPECT_TRUE(shell.lasciaUscire());
    EXPECT_TRUE(finti().dialoghi.avvisi.empty());

    auto* editor = finestra.findChild<QPlainTextEdit*>("editor");
    const std::string bozza = modello + "- la mia riga\n";
    editor->setPlainText(QString::fromStdString(bozza));
    // Put there so that the alert has a second notebook to leave out: the text checked below names
    // "orto" alone.
    shell.apriQuaderno(sito);  // another window, without a draft

    struct Caso {
        bool italiano;
        int risposta;  // -1: closed, as Escape does
    };
    // Each round refuses to quit, which leaves the draft in place for the next one. The index 2 is
    // the third button and -1 a dialog closed without a choice; both must mean staying.
    for (const Caso caso : {Caso{true, 2}, Caso{true, -1}, Caso{false, 2}}) {
        Lingua::imposta(caso.italiano);
        // Emptied on each round, so that the count of one below belongs to this round's question.
        finti().dialoghi.avvisi.clear();
        finti().dialoghi.pulsanti = {caso.risposta};
        EXPECT_FALSE(shell.lasciaUscire()) << caso.risposta;
        ASSERT_EQ(finti().dialoghi.avvisi.size(), 1u);
        const Avviso& avviso = finti().dialoghi.avvisi[0];
        if (caso.italiano) {
            EXPECT_EQ(avviso.titolo, "Salvare le modifiche prima di uscire?");
            EXPECT_EQ(avviso.testo,
                      "Nel quaderno c'è testo non salvato: orto. Se esci senza salvare, va perso.");
            EXPECT_EQ(avviso.pulsanti, (std::vector<std::string>{"Salva ed esci",
                                                                 "Esci senza salvare", "Annulla"}));
        } else {
            EXPECT_EQ(avviso.titolo, "Save your changes before quitting?");
            EXPECT_EQ(avviso.pulsanti, (std::vector<std::string>{
                                           "Save and quit", "Quit without saving", "Cancel"}));
        }
        EXPECT_EQ(avviso.predefinito, 2u) << "Cancel is the default";
        // Staying keeps the draft, in the editor, unsaved.
        EXPECT_TRUE(finestra.inModifica());
        EXPECT_EQ(editor->toPlainText().toStdString(), bozza);
        EXPECT_EQ(Prova::leggi(orto + "/BREVANO.md"), modello);
    }
    Lingua::imposta(true);

    // Quitting without saving leaves the notebook as it was.
    finti().dialoghi.pulsanti = {1};
    // Only the answer is given; the shell stays alive and the draft stays in the editor, which is
    // what the saving step after it relies on.
    EXPECT_TRUE(shell.lasciaUscire());
    EXPECT_EQ(Prova::leggi(orto + "/BREVANO.md"), modello);

    // Saving, then quitting.
    finti().dialoghi.pulsanti = {0};
    EXPECT_TRUE(shell.lasciaUscire());
    // The file now holds the editor's whole text, with the added line at its end, and the window
    // has left editing.
    EXPECT_EQ(Prova::leggi(orto + "/BREVANO.md"), bozza);
    EXPECT_FALSE(finestra.inModifica());
}

// A line typed in an add field and not added is unsaved text too; saving
// adds it as the card's Add does.
TEST_F(Shell, UscireConUnaRigaNonAggiuntaChiedePrima) {
    const std::string modello = "# Brevano\n\n## Stato\n- semina\n";
    const std::string orto = banco.finestre.progetto("orto", modello);
    Delegato& shell = avvia();
    shell.apriQuaderno(orto);
    QuadernoView& finestra = *shell.quaderni().at(orto);
    // Searched through the card, not the window, so that the field found is the one of the "stato"
    // section.
    auto* campo = finestra.findChild<QWidget*>("scheda-stato")->findChild<QLineEdit*>("campo");
    campo->setText("raccolto");
    finestra.close();  // closed, the window keeps the line

    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        finti().dialoghi.avvisi.clear();
        finti().dialoghi.pulsanti = {2};
        EXPECT_FALSE(shell.lasciaUscire());
        ASSERT_EQ(finti().dialoghi.avvisi.size(), 1u);
        EXPECT_EQ(
            finti().dialoghi.avvisi[0].testo,
            italiano
                ? "Nel quaderno c'è testo non salvato: orto. Se esci senza salvare, va perso."
                : "A notebook holds unsaved text: orto. If you quit without saving, it is lost.");
        // Staying must touch neither side: the line is still in the field and the file has not
        // gained it.
        EXPECT_EQ(campo->text(), "raccolto");
        EXPECT_EQ(Prova::leggi(orto + "/BREVANO.md"), modello);
    }
    Lingua::imposta(true);

    finti().dialoghi.pulsanti = {0};
    EXPECT_TRUE(shell.lasciaUscire());
    // The line goes after the entry already there, and the field is emptied. Left filled, it would
    // count as unsaved and be asked about again at the next quit.
    EXPECT_EQ(banco.progetti().progetto(orto)->righe().at("stato"),
              (std::vector<std::string>{"semina", "raccolto"}));
    EXPECT_TRUE(campo->text().isEmpty());
    EXPECT_FALSE(finestra.testoNonSalvato());
}

TEST_F(Shell, SeIlSalvataggioFallisceNonEsce) {
    const std::string modello = "# Brevano\n\n## Stato\n- semina\n";
    const std::string orto = banco.finestre.progetto("orto", modello);
    Delegato& shell = avvia();
    shell.apriQuaderno(orto);
    QuadernoView& finestra = *shell.quaderni().at(orto);
    QTest::mouseClick(finestra.findChild<QWidget*>("modificaTesto"), Qt::LeftButton);
    gira();
    // The editor has to be filled before the file changes on disk: the clash is between the text
    // it was opened on and what the file holds now.
    finestra.findChild<QPlainTextEdit*>("editor")->setPlainText("# Brevano\n- mia\n");
    // Another chat changed the notebook meanwhile: the save is refused.
    Prova::scrivi(orto + "/BREVANO.md", modello + "- da un'altra chat\n");
    finti().dialoghi.pulsanti = {0};
    // Saving was chosen, so a false here comes from the failed save and not from the answer. The
    // draft must survive it.
    EXPECT_FALSE(shell.lasciaUscire());
    EXPECT_TRUE(finestra.testoNonSalvato());
    // In Qt a widget is visible only if its window is too, so this also shows that the notebook is
    // on screen with its error.
    EXPECT_TRUE(finestra.findChild<QWidget*>("erroreSalvataggio")->isVisible());
}

TEST_F(Shell, UnRisultatoDiRicercaApreIlSuoQuaderno) {
    const std::string cartella =
        banco.finestre.progetto("orto", "# Brevano\n\n## Stato\n- semina dei pomodori\n");
    Delegato& shell = avvia();
    std::vector<Ricerca::Risultato> risultati = banco.progetti().cercaNeiQuaderni("pomodori");
    ASSERT_EQ(risultati.size(), 1u);
    // Goes through the model and not the shell, which tests the callback set in the constructor.
    // The window is filed under the project's folder, the same key a direct opening uses.
    banco.progetti().mostraRisultato(risultati[0]);
    ASSERT_EQ(shell.quaderni().count(cartella), 1u);
    EXPECT_TRUE(shell.quaderni().at(cartella)->isVisible());
}

TEST_F(Shell, OgniAperturaDelleImpostazioniAggiornaUnaVolta) {
    Delegato& shell = avvia();
    // The first opening refreshes once more as the content comes on screen.
    shell.apriImpostazioni();
    for (int volta = 0; volta < 2; ++volta) {
        // Read again on each round, so that every later opening is measured alone: exactly one
        // refresh, neither none nor two.
        const std::int64_t prima = banco.progetti().giri();
        shell.apriImpostazioni();
        EXPECT_EQ(banco.progetti().giri(), prima + 1);
    }
    EXPECT_TRUE(shell.setup().impostazioni()->isVisible());
}

TEST_F(Shell, LaGuidaSiApreSoloQuandoCE) {
    Luogo luogo = installato();
    const std::string guida = luogo.guida;
    const std::string inglese = Percorsi::cartellaDi(guida) + "/en.html";
    Prova::scrivi(inglese, "<html lang=\"en\"></html>");
    Delegato& shell = avvia(std::move(luogo));
    shell.apriGuida();
    Lingua::imposta(false);
    shell.apriGuida();
    // Without its English page, the English interface opens the guide.
    std::filesystem::remove(inglese);
    shell.apriGuida();
    Lingua::imposta(true);
    // One call for each opening so far: the Italian page, the English page, then the Italian one
    // again once "en.html" is gone.
    EXPECT_EQ(finti().desktop.argomenti("apriFile"),
              (std::vector<std::string>{guida, inglese, guida}));
    std::filesystem::remove(guida);
    shell.apriGuida();
    // Still three: with the page itself removed, the fourth request reaches no desktop call.
    EXPECT_EQ(finti().desktop.argomenti("apriFile").size(), 3u);
}

// What uninstalling takes away, put in place.
class Disinstalla : public Shell {
  protected:
    // The agents, the project and the preference come before the shell is built; linking Cursor
    // comes after, since it needs the running model. Claude Code is left without an entry of its
    // own, so a test that wants one writes it.
    void SetUp() override {
        ProvaSetup::installa("claude");
        ProvaSetup::installa("cursor");
        ProvaSetup::installa("codex");
        progetto = banco.finestre.progetto("orto", "# Brevano\n");
        Prova::scrivi(Percorsi::unisci(AltriTool::arrivi(), "1.json"), "{}");
        finti().preferenze.imposta("configurazioneCompletata", true);
        Luogo luogo = installato();
        // Taken before `luogo` is moved into the shell; the tests check these same paths after
        // uninstalling.
        programma = luogo.programma;
        installati = luogo.installati;
        avvia(std::move(luogo));
        ProvaSetup::collega(banco.progetti(), "cursor");
        // A news rule written for Cursor (after the refresh, which would take
        // it away: this project has no news).
        regola = Percorsi::unisci(progetto, std::string(Collegati::regolaCursor));
        Prova::scrivi(regola, std::string(Collegati::firmaRegola) + "\nnovità\n");
        // Codex keeps only a change-check entry: not linked, still ours.
        ProvaSetup::configura(
            "codex", R"({"hooks": {"Stop": [{"hooks": [{"type": "command", )"
                     R"("command": "\"/x/brevano-hook\" codex cambi"}]}]}})");
        // Turns open at login on for the installed program, so that its removal can be seen.
        Avvio::imposta(true, finti().preferenze, programma);
    }

    std::string progetto;
    std::string regola;
    std::string programma;
    std::vector<std::string> installati;
};

TEST_F(Disinstalla, AnnullatoNonToccaNiente) {
    const std::string cursor = Prova::leggi(Agente::agente("cursor")->file);
    const std::string codex = Prova::leggi(Agente::agente("codex")->file);
    // The "Annulla" button and a dialog closed without a choice. Each round shows the question and
    // no closing alert, which gives the two alerts counted below.
    for (int risposta : {1, -1}) {
        finti().dialoghi.pulsanti = {risposta};
        delegato->disinstalla();
    }
    EXPECT_EQ(finti().dialoghi.avvisi.size(), 2u);
    EXPECT_EQ(finti().dialoghi.avvisi[0].titolo, "Scollegare e disinstallare Brevano?");
    EXPECT_EQ(finti().dialoghi.avvisi[0].pulsanti,
              (std::vector<std::string>{"Scollega e disinstalla", "Annulla"}));
    EXPECT_EQ(Prova::leggi(Agente::agente("cursor")->file), cursor);
    EXPECT_EQ(Prova::leggi(Agente::agente("codex")->file), codex);
    EXPECT_TRUE(Avvio::attivo());
    EXPECT_TRUE(File::esiste(regola));
    EXPECT_TRUE(File::esiste(AltriTool::arrivi()));
    // No desktop call of any kind: nothing trashed and no file manager opened.
    EXPECT_TRUE(finti().desktop.chiamate.empty());
    for (const std::string& percorso : installati) EXPECT_TRUE(File::esiste(percorso)) << percorso;
}

// Asked in the real dialog, a Return pressed by habit, the keypad's Enter or
// Escape answers "Annulla": nothing is taken away. The buttons keep their
// order.
TEST_F(Disinstalla, UnInvioNonDisinstalla) {
    DialoghiQt dialoghi;
    Ambiente a = banco.ambiente();
    a.piattaforma.dialoghi = &dialoghi;
    // A second shell on the same model, needed because the fixture's own one was built with the
    // fake dialogs, which never show a real button or take a key.
    delegato = std::make_unique<Delegato>(a.progetti, a.segnale, a.piattaforma,
                                          *banco.aggiornamenti, Luogo::installatoIn(programma));
    const std::string cursor = Prova::leggi(Agente::agente("cursor")->file);
    struct Tasto {
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
    };
    for (const Tasto tasto :
         {Tasto{Qt::Key_Return, Qt::NoModifier}, Tasto{Qt::Key_Enter, Qt::KeypadModifier},
          Tasto{Qt::Key_Escape, Qt::NoModifier}}) {
        std::vector<std::string> pulsanti;
        std::string predefinito;
        // disinstalla() blocks while its dialog is open, so the key has to be queued beforehand;
        // the timer fires inside the dialog's own event loop. Button texts are copied there, while
        // the box still exists.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* pulsante : box->buttons())
                pulsanti.push_back(pulsante->text().toStdString());
            predefinito = box->defaultButton()->text().toStdString();
            // Were the answer to uninstall, its last alert would close too.
            QTimer::singleShot(0, [] {
                if (QWidget* altro = QApplication::activeModalWidget()) altro->close();
            });
            QTest::keyClick(box, tasto.tasto, tasto.modificatori);
        });
        delegato->disinstalla();
        // Lets the closing timer set inside the first one run out now. Left pending, it could
        // close the dialog of the next round.
        gira();
        EXPECT_EQ(predefinito, "Annulla") << tasto.tasto;
        EXPECT_EQ(pulsanti, (std::vector<std::string>{"Scollega e disinstalla", "Annulla"}));
        EXPECT_EQ(Prova::leggi(Agente::agente("cursor")->file), cursor) << tasto.tasto;
        EXPECT_TRUE(Avvio::attivo());
        EXPECT_TRUE(File::esiste(regola));
        for (const std::string& percorso : installati)
            EXPECT_TRUE(File::esiste(percorso)) << percorso;
    }
}

TEST_F(Disinstalla, TogliTuttoEElencaLAgenteCheFallisce) {
    // A number that would not be written back as it was: Claude Code's file
    // is refused, and stays as it is.
    const std::string claude =
        R"({"limite": 1e5, "hooks": {"SessionStart": [{"hooks": [{"type": "command", )"
        R"("command": "\"/x/brevano-hook\" claude"}]}]}})";
    // Written after SetUp so that Claude Code has an entry to remove and a file that refuses the
    // change, next to two agents that go through.
    ProvaSetup::configura("claude", claude);
    finti().dialoghi.pulsanti = {0};
    delegato->disinstalla();

    ASSERT_EQ(finti().dialoghi.avvisi.size(), 2u);
    const Avviso& fine = finti().dialoghi.avvisi[1];
    EXPECT_EQ(fine.titolo, "Alcune AI non sono state scollegate:");
    EXPECT_TRUE(fine.testo.starts_with("Claude Code: Il file ")) << fine.testo;
    // One failure makes one line. A note about the program would have added two line breaks, so
    // this also shows that moving it went well.
    EXPECT_EQ(fine.testo.find('\n'), std::string::npos) << fine.testo;
    EXPECT_EQ(Prova::leggi(Agente::agente("claude")->file), claude);

    // Cursor was fully linked, while Codex held just one change-check entry; neither file may name
    // the hook any more, though Claude Code failed.
    for (const char* id : {"cursor", "codex"}) {
        const Agente agente = *Agente::agente(id);
        EXPECT_EQ(Prova::leggi(agente.file).find("brevano-hook"), std::string::npos) << id;
    }
    EXPECT_FALSE(File::esiste(Avvio::voce()));
    EXPECT_FALSE(File::esiste(regola));
    EXPECT_FALSE(File::esiste(AltriTool::arrivi()));
    for (const std::string& percorso : installati) EXPECT_FALSE(File::esiste(percorso)) << percorso;
    // The file manager is opened only when a piece of the program is left behind.
    EXPECT_TRUE(finti().desktop.argomenti("mostraNelFileManager").empty());
    // Notebooks, data and preferences stay.
    EXPECT_TRUE(File::esiste(Percorsi::unisci(progetto, "BREVANO.md")));
    EXPECT_TRUE(finti().preferenze.booleano("configurazioneCompletata").value_or(false));
}

TEST_F(Disinstalla, SenzaErroriDiceCheETuttoScollegato) {
    finti().dialoghi.pulsanti = {0};
    delegato->disinstalla();
    ASSERT_EQ(finti().dialoghi.avvisi.size(), 2u);
    EXPECT_EQ(finti().dialoghi.avvisi[1].titolo, "Brevano è scollegato da tutte le AI.");
    // Empty because both parts are: no agent failed, and togliProgramma() had nothing to add.
    EXPECT_EQ(finti().dialoghi.avvisi[1].testo, "");
}

TEST_F(Disinstalla, QuandoIlCestinoRifiutaLoDiceEMostraLaCartella) {
    // Makes the fake refuse each move to the Trash, so that all five pieces of the install stay.
    finti().desktop.erroreCestino = "permesso negato";
    finti().dialoghi.pulsanti = {0};
    delegato->disinstalla();
    ASSERT_EQ(finti().dialoghi.avvisi.size(), 2u);
    // No agent failed, so the note stands alone and starts at its first word, without the two line
    // breaks it carries after a list.
    EXPECT_EQ(finti().dialoghi.avvisi[1].testo,
              "Non sono riuscito a spostarmi nel Cestino: trascinami tu, ti apro la cartella.");
    // Every path is tried, but only the first refused one is shown: here the hook's folder, at the
    // head of the list.
    EXPECT_EQ(finti().desktop.argomenti("mostraNelFileManager"),
              std::vector<std::string>{installati[0]});
}

TEST_F(Disinstalla, InstallatoPerTuttoIlSistemaDiceComeToglierlo) {
    if (geteuid() != 0) GTEST_SKIP() << "only an administrator can give files to another user";
    // Only the executable changes hands; the other four pieces stay the user's. One piece owned by
    // someone else is enough to keep the whole install in place.
    ASSERT_EQ(lchown(programma.c_str(), 1, 1), 0);
    finti().dialoghi.pulsanti = {0};
    delegato->disinstalla();
    ASSERT_EQ(finti().dialoghi.avvisi.size(), 2u);
    EXPECT_TRUE(finti().dialoghi.avvisi[1].testo.starts_with(
        "Brevano è installato per tutto il sistema e non posso spostarlo nel Cestino"));
    // The Cursor rule is the user's and goes before the program's turn comes, so it is the one
    // thing sent to the Trash. None of the five installed paths may appear here.
    EXPECT_EQ(finti().desktop.argomenti("cestina"), std::vector<std::string>{regola});
    EXPECT_EQ(finti().desktop.argomenti("mostraNelFileManager"),
              std::vector<std::string>{programma});
    for (const std::string& percorso : installati) EXPECT_TRUE(File::esiste(percorso)) << percorso;
}

}  // namespace
