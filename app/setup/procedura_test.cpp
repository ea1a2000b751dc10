/*
 * Drives a Procedura on a real Progetti model, without windows, and checks its step, its switches
 * and its message after each action. A test first prepares the agents' folders and files in an
 * empty home folder, then starts the model with avvia, and only then builds the Procedura, whose
 * switches are already filled in when its constructor returns. What collega did is read back from
 * the model's links and from the agents' files on disk.
 */
#include "app/setup/procedura.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/setup/prova_setup.hpp"
#include "core/base/percorsi.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/lingua.hpp"

namespace {

class ProceduraTest : public ProvaSetup::InLingua {
  protected:
    // The qualified name is needed: inside this class a plain collega would find this member
    // instead of the helper.
    void collega(const std::string& id) { ProvaSetup::collega(banco.progetti(), id); }
    bool collegato(const std::string& id) { return banco.progetti().collegamenti().at(id); }

    // GoogleTest builds a fresh fixture for each test, so the home folder is emptied again every
    // time. That happens before SetUp chooses the language, while avvia, called in the test body,
    // comes after it.
    ProvaSetup::Banco banco;
};

TEST_P(ProceduraTest, RicominciaAccendeLeAIInstallateEMostraGeminiSoloSeCollegato) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("cursor");
    ProvaSetup::installa("gemini");  // installed, not linked: not offered
    banco.avvia();
    Procedura procedura(banco.progetti());
    // The whole map is compared, so gemini must be missing as a key, not just false. codex and
    // antigravity are offered but off, because they are not installed.
    const std::map<std::string, bool> attese{
        {"claude", true}, {"codex", false}, {"cursor", true}, {"antigravity", false}};
    EXPECT_EQ(procedura.scelte(), attese);
    EXPECT_EQ(procedura.passo(), Procedura::benvenuto);

    // Linked already or not, an installed agent starts on; the rest is reset.
    collega("gemini");
    collega("claude");
    // Switch, step and message are all moved away from their starting values, so each check below
    // fails if ricomincia skips one of them.
    procedura.impostaScelta("claude", false);
    procedura.impostaPasso(3);
    procedura.impostaMessaggio("vecchio");
    procedura.ricomincia();
    EXPECT_EQ(procedura.passo(), Procedura::benvenuto);
    EXPECT_FALSE(procedura.messaggio());
    std::map<std::string, bool> conGemini = attese;
    conGemini["gemini"] = true;
    EXPECT_EQ(procedura.scelte(), conGemini);
}

TEST_P(ProceduraTest, ConnettiConLeScelteUgualiAiCollegamentiNonToccaNiente) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    banco.avvia();
    collega("claude");
    const std::string file = Agente::agente("claude")->file;
    const std::string prima = Prova::leggi(file);
    const std::string copie = Percorsi::unisci(Percorsi::cartellaDati(), "copie-configurazioni");
    // Linking claude may already have left copies here. With the folder removed, finding it again
    // later can only mean that procedura.collega ran an operation.
    std::filesystem::remove_all(copie);

    Procedura procedura(banco.progetti());
    // codex is installed, so its switch starts on. Turning it off makes every switch match its
    // link: claude on and linked, the others off and unlinked.
    procedura.impostaScelta("codex", false);
    procedura.impostaPasso(Procedura::agenti);
    // An old error in the model must not pass for a failure of this run, or collega would stay on
    // the same step.
    banco.progetti().impostaErrore("un errore di prima");
    procedura.collega();

    EXPECT_EQ(Prova::leggi(file), prima);
    EXPECT_FALSE(std::filesystem::exists(copie)) << "no link operation ran";
    EXPECT_FALSE(std::filesystem::exists(Agente::agente("codex")->file));
    EXPECT_FALSE(banco.progetti().errore());
    EXPECT_FALSE(procedura.messaggio());
    EXPECT_EQ(procedura.passo(), Procedura::progetti);
}

TEST_P(ProceduraTest, ConnettiCollegaEScollegaSecondoLeScelte) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("cursor");
    banco.avvia();
    collega("claude");
    Procedura procedura(banco.progetti());
    // This leaves one agent for each case: claude is linked but off, cursor is on but not linked,
    // and codex is off and not linked.
    procedura.impostaScelta("claude", false);
    procedura.impostaPasso(Procedura::agenti);
    procedura.collega();
    EXPECT_FALSE(collegato("claude"));
    EXPECT_FALSE(Collegamenti::completo(*Agente::agente("claude")));
    EXPECT_TRUE(collegato("cursor"));
    EXPECT_FALSE(collegato("codex"));
    EXPECT_EQ(procedura.passo(), Procedura::progetti);
}

TEST_P(ProceduraTest, UnaAICollegataMaNonInstallataNonVieneToccata) {
    ProvaSetup::installa("claude");
    banco.avvia();
    collega("claude");
    // This value is shared by the whole process and unset again in TearDown. It must change before
    // the Procedura is built, which reads it for its switches.
    Agente::vetrinaInstallati() = std::set<std::string>{};  // nothing counts as installed
    Procedura procedura(banco.progetti());
    // Off while linked means unlink in the test above. Here the agent does not count as installed,
    // so collega must leave its link alone.
    EXPECT_FALSE(procedura.scelta("claude"));
    procedura.impostaPasso(Procedura::agenti);
    procedura.collega();
    EXPECT_TRUE(collegato("claude"));
    EXPECT_EQ(procedura.passo(), Procedura::progetti);
}

TEST_P(ProceduraTest, DueFallimentiLascianoLUltimoMessaggioERestanoAlPasso1) {
    ProvaSetup::installa("claude");
    ProvaSetup::installa("codex");
    // Both files hold valid JSON whose top level is not an object, an array here and a string
    // below, so both links fail.
    ProvaSetup::configura("claude", "[1]\n");
    ProvaSetup::configura("codex", "\"testo\"\n");
    banco.avvia();
    Procedura procedura(banco.progetti());
    procedura.impostaPasso(Procedura::agenti);
    procedura.collega();
    ASSERT_TRUE(procedura.messaggio());
    EXPECT_NE(procedura.messaggio()->find(".codex/hooks.json"), std::string::npos)
        << *procedura.messaggio();
    EXPECT_EQ(procedura.messaggio(), banco.progetti().errore());
    EXPECT_EQ(procedura.passo(), Procedura::agenti);
    EXPECT_EQ(Prova::leggi(Agente::agente("claude")->file), "[1]\n");

    // Fixed, Connect again retries from the same switches and moves on.
    ProvaSetup::configura("claude", "{}\n");
    ProvaSetup::configura("codex", "{}\n");
    procedura.collega();
    EXPECT_FALSE(procedura.messaggio());
    EXPECT_TRUE(collegato("claude"));
    EXPECT_TRUE(collegato("codex"));
    EXPECT_EQ(procedura.passo(), Procedura::progetti);
}

TEST_P(ProceduraTest, TabellaDeiPassaggi) {
    ProvaSetup::installa("claude");
    ProvaSetup::configura("claude", "[1]\n");
    banco.avvia();
    Procedura procedura(banco.progetti());
    struct Caso {
        std::int64_t da;
        void (Procedura::*pulsante)();
        std::int64_t a;
    };
    // The last case must stay last: the checks after the loop need the message it leaves and
    // continue from step 1, where a repaired file lets collega reach step 2.
    const Caso casi[] = {
        {0, &Procedura::avanti, 1},  {1, &Procedura::indietro, 0}, {2, &Procedura::indietro, 1},
        {2, &Procedura::avanti, 3},  {3, &Procedura::indietro, 2}, {3, &Procedura::avanti, 4},
        {1, &Procedura::collega, 1},  // claude's file is not an object: the step stays
    };
    for (const Caso& caso : casi) {
        procedura.impostaPasso(caso.da);
        (procedura.*caso.pulsante)();
        EXPECT_EQ(procedura.passo(), caso.a) << "from step " << caso.da;
    }
    EXPECT_TRUE(procedura.messaggio());
    ProvaSetup::configura("claude", "{}\n");
    procedura.collega();
    EXPECT_EQ(procedura.passo(), 2);
}

INSTANTIATE_TEST_SUITE_P(Lingue, ProceduraTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
