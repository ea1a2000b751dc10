/*
 * Tests the settings window through FinestreSetup, the same way in as the application's, on a
 * bench of fakes. Each test starts the bench, opens the window and acts on widgets found by object
 * name; ProvaFinestre::gira() lets pending events run where a result arrives later. The suite is
 * parameterised by language, so expected texts come in Italian and English pairs. Login failures
 * are provoked for real, by a folder standing where the entry should be written.
 */
#include "app/setup/impostazioni_view.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/model/installazione.hpp"
#include "app/platform/avvio.hpp"
#include "app/setup/benvenuto_view.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/finestre_setup.hpp"
#include "app/setup/procedura.hpp"
#include "app/setup/prova_setup.hpp"
#include "app/windows/componenti.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/lingua.hpp"

namespace {

class ImpostazioniTest : public ProvaSetup::InLingua {
  protected:
    void TearDown() override {
        // The views hold references into the bench and its environment, so they are destroyed
        // before the base class tears anything down.
        finestre_.reset();
        InLingua::TearDown();
    }

    FinestreSetup& finestre() {
        // Built at first use rather than in the fixture's set-up, so that a test can call
        // banco.avvia() beforehand.
        if (!finestre_)
            finestre_ = std::make_unique<FinestreSetup>(banco.ambiente(), *banco.aggiornamenti,
                                                        Installazione::programma());
        return *finestre_;
    }
    ImpostazioniView& apri() {
        finestre().apriImpostazioni();
        ProvaFinestre::gira();
        return *finestre().impostazioni();
    }
    template <class T = QWidget>
    T* trova(const char* nome) {
        // Needs apri() to have run, since impostazioni() is null until the first opening. The
        // result is null when no child has both the name and the type T.
        return finestre().impostazioni()->findChild<T*>(QString::fromLatin1(nome));
    }
    bool visibile(const char* nome) {
        QWidget* w = trova(nome);
        // A missing widget counts as not visible, so an EXPECT_FALSE on a mistyped name would pass
        // as well. isVisible() also requires every ancestor to be shown, so a widget in a hidden
        // section gives false.
        return w != nullptr && w->isVisible();
    }
    std::string testo(const char* nome) { return trova<QLabel>(nome)->text().toStdString(); }
    // Open at login fails: its entry's path is taken by a folder.
    void bloccaAvvio() { std::filesystem::create_directories(Avvio::voce()); }
    // Removes whatever stands at the entry's path, be it the blocking folder or a real entry.
    void sbloccaAvvio() { std::filesystem::remove_all(Avvio::voce()); }

    ProvaSetup::Banco banco;
    std::unique_ptr<FinestreSetup> finestre_;
};

TEST_P(ImpostazioniTest, PiedeEErroreDelModello) {
    banco.avvia();
    ImpostazioniView& vista = apri();
    EXPECT_EQ(vista.windowTitle().toStdString(),
              it() ? "Brevano — Impostazioni" : "Brevano — Settings");
    EXPECT_EQ(testo("piede"), it() ? "Brevano 0.9.19 · tutto resta su questo computer"
                                   : "Brevano 0.9.19 · everything stays on this computer");
    EXPECT_FALSE(visibile("errore"));
    // Set on the model alone; the window has to learn of it from the signal, and gira() lets the
    // requested update run.
    banco.progetti().impostaErrore("Il file ~/.claude/settings.json non è leggibile.");
    ProvaFinestre::gira();
    EXPECT_TRUE(visibile("errore"));
    EXPECT_EQ(testo("errore"), "Il file ~/.claude/settings.json non è leggibile.");
    EXPECT_TRUE(visibile("sezioneAltriTool"));
    EXPECT_TRUE(visibile("elencoAltriTool")) << "the tools' view is in its place";
}

TEST_P(ImpostazioniTest, LErroreDellAvvioInArancioFinoAUnCambioRiuscito) {
    banco.avvia();
    apri();
    auto* avvio = trova<Casella>("casellaAvvio");
    EXPECT_FALSE(avvio->accesa());
    EXPECT_FALSE(visibile("erroreAvvio"));

    bloccaAvvio();
    // Clicks the inner check box as a user would, so the change passes through cambiata and
    // cambiaAvvio().
    avvio->casella()->click();
    EXPECT_FALSE(avvio->accesa()) << "springs back";
    ASSERT_TRUE(visibile("erroreAvvio"));
    EXPECT_EQ(trova<Scritta>("erroreAvvio")->colore(), Stile::Colore::arancio);
    // The message must name the folder that holds the entry, so the user knows where to look.
    EXPECT_NE(testo("erroreAvvio").find(Percorsi::cartellaDi(Avvio::voce())), std::string::npos);
    // A refused change must not be stored as the preference either.
    EXPECT_FALSE(banco.finti().preferenze.booleano(std::string(Avvio::chiavePreferenza)));

    sbloccaAvvio();
    // The box sprang back to off, so the same click asks for on once more.
    avvio->casella()->click();
    EXPECT_TRUE(avvio->accesa());
    EXPECT_TRUE(Avvio::attivo());
    EXPECT_FALSE(visibile("erroreAvvio"));
    avvio->casella()->click();
    EXPECT_FALSE(Avvio::attivo());
    EXPECT_FALSE(avvio->accesa());
}

TEST_P(ImpostazioniTest, OgniAperturaMostraLAvvioVeroEUnErroreDelBenvenuto) {
    banco.avvia();
    // Start in the welcome, with open at login refused.
    bloccaAvvio();
    finestre().apriBenvenuto(true);
    // Jumps to the last step, where the button named avanti finishes the procedure, without going
    // through steps 0 to 3.
    finestre().procedura().impostaPasso(Procedura::fatto);
    ProvaFinestre::gira();
    finestre().benvenuto()->findChild<QAbstractButton*>("avanti")->click();
    ProvaFinestre::gira();
    EXPECT_TRUE(banco.progetti().configurazioneCompletata());

    ImpostazioniView& vista = apri();
    // The settings window did not exist when the change failed. It can show the failure because
    // the shared Accensione keeps it and the constructor reads it.
    EXPECT_FALSE(trova<Casella>("casellaAvvio")->accesa());
    EXPECT_TRUE(visibile("erroreAvvio"));

    // Changed outside while the window was closed.
    vista.close();
    sbloccaAvvio();
    // Goes straight to Avvio instead of through the shared Accensione, so the ticked box expected
    // below depends on the state being read again at the opening.
    Avvio::imposta(true, banco.finti().preferenze, Installazione::programma());
    // Moves the window off centre, so that a second centring would change its position and be
    // noticed.
    vista.move(vista.pos() + QPoint(40, 30));
    const QPoint posizione = vista.pos();
    // The same address shows that the window was kept and not built again.
    EXPECT_EQ(&apri(), &vista);
    EXPECT_EQ(vista.pos(), posizione) << "not centred again";
    EXPECT_TRUE(trova<Casella>("casellaAvvio")->accesa());
}

TEST_P(ImpostazioniTest, LaFinestraApertaSegueLAvvioCambiatoDalBenvenuto) {
    banco.avvia();
    apri();
    auto* avvio = trova<Casella>("casellaAvvio");
    EXPECT_FALSE(avvio->accesa());
    // The welcome, run again from this window, ends with its box ticked.
    finestre().apriBenvenuto(true);
    finestre().procedura().impostaPasso(Procedura::fatto);
    ProvaFinestre::gira();
    finestre().benvenuto()->findChild<QAbstractButton*>("avanti")->click();
    ProvaFinestre::gira();
    ASSERT_TRUE(Avvio::attivo());
    // The settings window is not reopened in between, so the tick has to come from
    // Accensione::cambiata.
    EXPECT_TRUE(avvio->accesa());
    EXPECT_FALSE(visibile("erroreAvvio"));

    // Run again with its box unticked.
    finestre().apriBenvenuto(true);
    finestre().procedura().impostaPasso(Procedura::fatto);
    ProvaFinestre::gira();
    finestre().benvenuto()->findChild<Casella*>("casellaAccensione")->mostra(false);
    finestre().benvenuto()->findChild<QAbstractButton*>("avanti")->click();
    ProvaFinestre::gira();
    ASSERT_FALSE(Avvio::attivo());
    EXPECT_FALSE(avvio->accesa());
}

TEST_P(ImpostazioniTest, IPulsantiPassanoPerLApplicazione) {
    banco.avvia();
    apri();
    for (const char* nome : {"apriRegole", "apriGuida", "rifaiProcedura", "disinstalla"})
        trova<QPushButton>(nome)->click();
    // Comparing whole vectors checks the order and the number of calls too: one for each button,
    // four in all.
    const std::vector<std::string> attese{"apriQuaderno " + banco.progetti().generale().id(),
                                          "apriGuida", "apriBenvenuto daCapo", "disinstalla"};
    EXPECT_EQ(banco.finestre.applicazione.chiamate, attese);
    // Return is not bound here.
    QTest::keyClick(finestre().impostazioni(), Qt::Key_Return);
    EXPECT_EQ(banco.finestre.applicazione.chiamate.size(), attese.size());

    // Before the application has finished launching they do nothing.
    ImpostazioniView senza(banco.finestre.ambiente(false), *banco.aggiornamenti,
                           finestre().accensione());
    // This view has no application to call, so the check in each handler stops the click and the
    // recorded count stays at four.
    for (const char* nome : {"apriRegole", "apriGuida", "rifaiProcedura", "disinstalla"})
        senza.findChild<QPushButton*>(nome)->click();
    EXPECT_EQ(banco.finestre.applicazione.chiamate.size(), attese.size());
}

TEST_P(ImpostazioniTest, Aggiornamenti) {
    banco.avvia();
    apri();
    auto* automatico = trova<Casella>("casellaAggiornamenti");
    EXPECT_FALSE(automatico->accesa());
    automatico->casella()->click();
    EXPECT_TRUE(banco.aggiornamenti->controlloAutomatico());
    EXPECT_TRUE(banco.aggiornamenti->domandaFatta());
    EXPECT_EQ(banco.registro.back(), "aggiornamenti automatici: accesi");
    trova<QPushButton>("controllaAdesso")->click();
    // One request in total after ticking the box and pressing the button: the two together must
    // not fetch twice.
    EXPECT_EQ(banco.prelievo.richieste, std::vector<std::string>{ProvaSetup::feed});
    const auto testi = trova("sezioneAggiornamenti")->findChildren<Scritta*>();
    // Searches all the labels of the section, because the explanation has no object name of its
    // own.
    EXPECT_TRUE(std::any_of(testi.begin(), testi.end(), [](const Scritta* s) {
        return s->text().contains(QStringLiteral("aggiornamenti.esempio.it"));
    }));
    EXPECT_EQ(automatico->etichetta()->text().toStdString(),
              L("Controlla gli aggiornamenti una volta al giorno", "Check for updates once a day"));

    // The checkbox names the interval the build sets.
    Aggiornamenti ogniDodici({ProvaSetup::feed, std::chrono::hours(12), "0.9.19"},
                             banco.finestre.finti.dipendenze(), banco.prelievo);
    // A section on its own with a second updater: at 12 hours the label gives the interval in
    // hours, while the bench's updater reads "once a day".
    SezioneAggiornamenti sezione(ogniDodici);
    EXPECT_EQ(sezione.findChild<Casella*>(QStringLiteral("casellaAggiornamenti"))
                  ->etichetta()
                  ->text()
                  .toStdString(),
              L("Controlla gli aggiornamenti ogni 12 ore", "Check for updates every 12 hours"));
}

// With BREVANO_SALVA_IMMAGINI set: the window, light and dark.
TEST_P(ImpostazioniTest, Immagini) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    ProvaSetup::installa("cursor");
    ProvaSetup::configura("codex", "[1]\n");
    const std::string sito = banco.finestre.progetto("sito-vetrina", "# Brevano — sito\n");
    banco.finestre.progetto("app-mobile", "# Brevano — app\n");
    banco.avvia();
    banco.progetti().imposta(*Agente::agente("claude"), true);
    banco.progetti().imposta(*Agente::agente("cursor"), true);
    Letture::registra("claude", {sito + "/BREVANO.md"}, banco.finti().orologio.adesso());
    // Moves the fake clock on by 3 * 3600 = 10800 seconds, so the reading recorded just above is
    // three hours old in the picture.
    banco.finti().orologio.avanza(3 * 3600);
    ImpostazioniView& vista = apri();
    bloccaAvvio();
    trova<Casella>("casellaAvvio")->casella()->click();
    banco.progetti().imposta(*Agente::agente("codex"), true);  // fails: shown in red at the foot
    ProvaFinestre::gira();
    // Makes the window as tall as its content, so the picture shows the whole column without
    // scrolling. The gira() before it lets the error lines appear first, so that their height is
    // counted.
    vista.resize(640, vista.findChild<QWidget*>("contenutoImpostazioni")->sizeHint().height());
    ProvaFinestre::gira();
    ProvaFinestre::salvaImmagini(vista, std::string("impostazioni-") + (it() ? "it" : "en"));
}

// Bool() supplies false and true, and nomeLingua turns each value into a readable test name.
INSTANTIATE_TEST_SUITE_P(Lingue, ImpostazioniTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
