/*
 * Exercises the agent list, its rows and the Cursor rule block through their widgets, found mostly
 * by object name. The list tests first set up agents and start the bench, make links where needed,
 * then call elenco(), which shows the list and lets its queued rebuild run. After a press they run
 * the event loop with gira(), except where the row's immediate answer is what is checked. The
 * cases run once for each value of the language parameter, and it() picks the expected texts.
 */
#include "app/setup/elenco_agenti.hpp"

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/setup/avviso_codex.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/procedura.hpp"
#include "app/setup/prova_setup.hpp"
#include "app/windows/componenti.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using Stile::Colore;

class ElencoAgentiTest : public ProvaSetup::InLingua {
  protected:
    void collega(const std::string& id) { ProvaSetup::collega(banco.progetti(), id); }
    // The list, shown, after its queued rebuild.
    ElencoAgenti& elenco(Procedura* scelte = nullptr) {
        elenco_ = std::make_unique<ElencoAgenti>(banco.ambiente(), scelte);
        elenco_->show();
        ProvaFinestre::gira();
        return *elenco_;
    }
    // Needs elenco() to have run. Null means the agent has no row; a row that is hidden but not
    // yet deleted would still be found.
    QWidget* riga(const std::string& id) {
        return elenco_->findChild<QWidget*>(QString::fromStdString("agente-" + id));
    }
    template <class T = QWidget>
    T* in(const std::string& id, const char* nome) {
        QWidget* r = riga(id);
        return r ? r->findChild<T*>(QString::fromLatin1(nome)) : nullptr;
    }
    // A missing part counts as not visible, and isVisible() also needs the parents shown. A false
    // result therefore does not prove that the part exists.
    bool visibile(const std::string& id, const char* nome) {
        QWidget* w = in(id, nome);
        return w != nullptr && w->isVisible();
    }
    std::string distintivoDi(const std::string& id) {
        return in<Etichetta>(id, "distintivo")->testo().toStdString();
    }
    Interruttore* interruttore(const std::string& id) {
        return in<Interruttore>(id, "interruttore");
    }
    std::string testo(const std::string& id, const char* nome) {
        return in<QLabel>(id, nome)->text().toStdString();
    }

    // Declared before elenco_ and so destroyed after it: the list is built on the bench's Ambiente
    // and must go first.
    ProvaSetup::Banco banco;
    std::unique_ptr<ElencoAgenti> elenco_;
};

// The second case has a wait and a link as well and must still say not installed; the third is
// installed with both and must show the wait. Together they pin the order of the tests in
// distintivo().
TEST_P(ElencoAgentiTest, TabellaDeiDistintivi) {
    struct Caso {
        bool installato, inAttesa, collegato;
        Distintivo atteso;
    };
    const Caso casi[] = {
        {false, false, false, {it() ? "non installato" : "not installed", Colore::secondario}},
        {false, true, true, {it() ? "non installato" : "not installed", Colore::secondario}},
        {true,
         true,
         true,
         {it() ? "da approvare in Codex" : "to approve in Codex", Colore::arancio}},
        {true, false, true, {it() ? "collegato" : "connected", Colore::verde}},
        {true, false, false, {it() ? "non collegato" : "not connected", Colore::secondario}},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(distintivo(caso.installato, caso.inAttesa, caso.collegato), caso.atteso)
            << caso.installato << caso.inAttesa << caso.collegato;
}

TEST_P(ElencoAgentiTest, RigheDelleImpostazioni) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("cursor");
    banco.avvia();
    collega("cursor");
    Letture::registra("cursor", {"/progetti/sito/BREVANO.md"}, banco.finti().orologio.adesso());
    // Claude is given a read but no link, to show that the log alone doesn't bring out the
    // last-read line.
    Letture::registra("claude", {"/progetti/sito/BREVANO.md"}, banco.finti().orologio.adesso());
    // Puts the clock 300 seconds after the reads, which the cursor row must give as 5 minutes.
    banco.finti().orologio.avanza(300);
    banco.progetti().aggiorna();
    elenco();

    EXPECT_FALSE(riga("gemini")) << "Gemini CLI is offered only while linked";
    // Not installed: grey badge, its line, a switch that cannot be used.
    EXPECT_EQ(distintivoDi("codex"), it() ? "non installato" : "not installed");
    EXPECT_TRUE(visibile("codex", "nonInstallato"));
    EXPECT_FALSE(interruttore("codex")->isEnabled());
    EXPECT_FALSE(visibile("antigravity", "passoManuale"));
    // Linked Cursor: its restart step, its last read, the rule block.
    EXPECT_EQ(distintivoDi("cursor"), it() ? "collegato" : "connected");
    EXPECT_TRUE(interruttore("cursor")->isChecked());
    EXPECT_TRUE(visibile("cursor", "passoManuale"));
    EXPECT_EQ(testo("cursor", "passoManuale"), *Agente::agente("cursor")->passoManuale);
    EXPECT_EQ(testo("cursor", "ultimaLettura"), it() ? "Ultima lettura del quaderno: 5 minuti fa"
                                                     : "Last read the notebook: 5 minutes ago");
    EXPECT_TRUE(visibile("cursor", "regolaCursor"));
    // Installed, not linked: no manual step, and no last read although the
    // log holds one.
    EXPECT_EQ(distintivoDi("claude"), it() ? "non collegato" : "not connected");
    EXPECT_FALSE(interruttore("claude")->isChecked());
    EXPECT_TRUE(interruttore("claude")->isEnabled());
    EXPECT_FALSE(visibile("claude", "ultimaLettura"));
    EXPECT_FALSE(visibile("claude", "nonInstallato"));
}

TEST_P(ElencoAgentiTest, UnaAICollegataMaNonPiuInstallataRestaMostrataCollegata) {
    ProvaSetup::installa("claude");
    banco.avvia();
    collega("claude");
    Letture::registra("claude", {"/progetti/sito/BREVANO.md"}, banco.finti().orologio.adesso());
    banco.progetti().aggiorna();
    // Emptied after the link was made, so the agent is linked and not installed at once. The badge
    // goes by the installation, while the switch's state and the last read go by the link.
    Agente::vetrinaInstallati() = std::set<std::string>{};
    elenco();
    EXPECT_TRUE(interruttore("claude")->isChecked());
    EXPECT_FALSE(interruttore("claude")->isEnabled());
    EXPECT_EQ(distintivoDi("claude"), it() ? "non installato" : "not installed");
    EXPECT_TRUE(visibile("claude", "ultimaLettura"));
}

TEST_P(ElencoAgentiTest, LInterruttoreTornaIndietroQuandoIlCollegamentoFallisce) {
    ProvaSetup::installa("claude");
    // With this configuration the link fails, as the error checked below confirms; the empty
    // object written later lets the same press succeed.
    ProvaSetup::configura("claude", "[1]\n");
    banco.avvia();
    elenco();
    interruttore("claude")->click();
    // click() runs the handler before returning, so these checks see the row's own rebuild; the
    // ones after gira() check that the queued rebuild leaves the switch off.
    EXPECT_FALSE(interruttore("claude")->isChecked()) << "springs back to the real state";
    ASSERT_TRUE(banco.progetti().errore());
    EXPECT_TRUE(visibile("claude", "erroreRiga"));
    EXPECT_EQ(testo("claude", "erroreRiga"), *banco.progetti().errore());
    ProvaFinestre::gira();
    EXPECT_FALSE(interruttore("claude")->isChecked());
    EXPECT_EQ(distintivoDi("claude"), it() ? "non collegato" : "not connected");

    ProvaSetup::configura("claude", "{}\n");
    interruttore("claude")->click();
    ProvaFinestre::gira();
    EXPECT_TRUE(interruttore("claude")->isChecked());
    EXPECT_TRUE(banco.progetti().collegamenti().at("claude"));
    EXPECT_FALSE(visibile("claude", "erroreRiga"));
    EXPECT_EQ(distintivoDi("claude"), it() ? "collegato" : "connected");
}

TEST_P(ElencoAgentiTest, CodexInAttesaMostraLAvvisoFinoAQuandoEScollegato) {
    ProvaSetup::installa("codex");
    banco.avvia();
    collega("codex");
    elenco();
    EXPECT_EQ(distintivoDi("codex"), it() ? "da approvare in Codex" : "to approve in Codex");
    EXPECT_TRUE(visibile("codex", "passiCodex"));
    EXPECT_FALSE(visibile("codex", "passoManuale"));

    // The agent was linked, so its switch is on and this press unlinks it, which also ends the
    // wait for approval.
    interruttore("codex")->click();
    ProvaFinestre::gira();
    EXPECT_FALSE(banco.progetti().collegamenti().at("codex"));
    EXPECT_EQ(distintivoDi("codex"), it() ? "non collegato" : "not connected");
    EXPECT_FALSE(visibile("codex", "passiCodex"));
}

TEST_P(ElencoAgentiTest, GeminiCollegatoHaIlSuggerimentoESparisceQuandoScollegato) {
    ProvaSetup::installa("gemini");
    banco.avvia();
    collega("gemini");
    elenco();
    ASSERT_TRUE(riga("gemini"));
    EXPECT_TRUE(visibile("gemini", "collegamentoNuovo"));
    interruttore("gemini")->click();
    ProvaFinestre::gira();
    // riga() would still find a row that was merely hidden, so this also requires its deferred
    // deletion to have happened by now.
    EXPECT_FALSE(riga("gemini"));
}

TEST_P(ElencoAgentiTest, NelBenvenutoGliInterruttoriRegistranoSoloLeScelte) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("cursor");
    banco.avvia();
    collega("claude");
    Procedura procedura(banco.progetti());
    // Set against the existing link before the list is built, so that switch and badge must differ
    // in the claude row.
    procedura.impostaScelta("claude", false);
    elenco(&procedura);
    // The badge tells the link, the switch the choice.
    EXPECT_EQ(distintivoDi("claude"), it() ? "collegato" : "connected");
    EXPECT_FALSE(interruttore("claude")->isChecked());
    EXPECT_TRUE(interruttore("cursor")->isChecked());
    EXPECT_FALSE(in(("cursor"), "regolaCursor")) << "no Cursor rule block in the welcome";

    // The two presses go opposite ways: cursor starts chosen and goes off, claude starts unchosen
    // and goes on.
    interruttore("cursor")->click();
    interruttore("claude")->click();
    ProvaFinestre::gira();
    EXPECT_FALSE(procedura.scelta("cursor"));
    EXPECT_TRUE(procedura.scelta("claude"));
    EXPECT_FALSE(banco.progetti().collegamenti().at("cursor"))
        << "nothing is linked before Connect";
    EXPECT_FALSE(interruttore("cursor")->isChecked());
    EXPECT_FALSE(interruttore("codex")->isEnabled());
}

TEST_P(ElencoAgentiTest, RegolaCursorContaLeRegoleScritteENominaLaCartellaMancata) {
    ProvaSetup::installa("cursor");
    const std::string conRegola = banco.finestre.progetto("con-regola", "# Brevano\n");
    Prova::scrivi(conRegola + "/.cursor/rules/brevano.mdc", "regola\n");
    banco.finestre.progetto("senza", "# Brevano\n");
    const std::string bloccato = banco.finestre.progetto("bloccato", "# Brevano\n");
    // A file sits where the rule needs a folder, so writing fails for this project. With one
    // project already holding the rule and one plain, the count starts at 2, and the first press
    // adds 1 and leaves 1.
    Prova::scrivi(bloccato + "/.cursor", "un file, non una cartella\n");
    banco.avvia();
    elenco();
    auto* pulsante = in<QPushButton>("cursor", "aggiungiRegola");
    ASSERT_TRUE(pulsante);
    EXPECT_EQ(pulsante->text().toStdString(),
              it() ? "Aggiungi la regola a 2 progetti" : "Add the rule to 2 projects");
    EXPECT_FALSE(visibile("cursor", "esitoRegola"));

    pulsante->click();
    ProvaFinestre::gira();
    EXPECT_EQ(testo("cursor", "esitoRegola"),
              it() ? "Regola aggiunta a 1 progetti." : "Rule added to 1 projects.");
    ASSERT_TRUE(banco.progetti().errore());
    EXPECT_NE(banco.progetti().errore()->find(bloccato), std::string::npos)
        << *banco.progetti().errore();
    EXPECT_EQ(pulsante->text().toStdString(),
              it() ? "Aggiungi la regola a 1 progetti" : "Add the rule to 1 projects");
    EXPECT_FALSE(visibile("cursor", "tuttiConRegola"));

    std::filesystem::remove(bloccato + "/.cursor");
    pulsante->click();
    ProvaFinestre::gira();
    EXPECT_FALSE(pulsante->isVisible());
    EXPECT_TRUE(visibile("cursor", "tuttiConRegola"));
    // Still 1, not 2: the line tells the result of the last press, not a running total.
    EXPECT_EQ(testo("cursor", "esitoRegola"),
              it() ? "Regola aggiunta a 1 progetti." : "Rule added to 1 projects.");
}

// With no projects the count is 0, which hides the button, and the empty list hides the
// confirmation too.
TEST_P(ElencoAgentiTest, RegolaCursorSenzaProgettiMostraSoloLaSpiegazione) {
    ProvaSetup::installa("cursor");
    banco.avvia();
    elenco();
    EXPECT_TRUE(visibile("cursor", "regolaCursor"));
    EXPECT_FALSE(visibile("cursor", "aggiungiRegola"));
    EXPECT_FALSE(visibile("cursor", "tuttiConRegola"));
}

TEST_P(ElencoAgentiTest, AvvisoCodexNellaLinguaDellInterfaccia) {
    EXPECT_EQ(AvvisoCodex::testo("Brevano"), *Agente::agente("codex")->passoManuale);
    EXPECT_NE(AvvisoCodex::testo("Altro").find("Altro"), std::string::npos);
    PassiCodex passi;
    auto* disegno = passi.findChild<DisegnoCodex*>();
    ASSERT_TRUE(disegno);
    EXPECT_EQ(disegno->accessibleName().toStdString(),
              it() ? "Codex › /hooks · Brevano · acceso" : "Codex › /hooks · Brevano · on");
    // The height is asked for at the same 900 pixels the notice is given. That is far wider than
    // the 320 the drawing may take, so the check below shows that it does not stretch along with
    // the notice.
    passi.resize(900, passi.heightForWidth(900));
    passi.show();
    ProvaFinestre::gira();
    EXPECT_LE(disegno->width(), 320);
    EXPECT_TRUE(passi.findChildren<QAbstractButton*>().empty())
        << "the notice offers nothing to press";
}

// Gives false and true as the parameter, so each TEST_P above runs twice; without an instantiation
// they would not run.
INSTANTIATE_TEST_SUITE_P(Lingue, ElencoAgentiTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
