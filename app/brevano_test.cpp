// The program run as a process, each run with a home folder of its own: the
// command-line modes, the one running copy, and the program installed into
// a temporary prefix.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/prova.hpp"

namespace {

// A safety net for a program that hangs, not a measure.
constexpr int attesaMassima = 60000;

QCoreApplication& applicazione() {
    static int argc = 1;
    static char nome[] = "brevano-prova";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

struct Esito {
    int stato = -1;
    std::string uscita;
};

class Programma : public testing::Test {
  protected:
    Programma() { applicazione(); }

    // The program's environment: everything under the temporary home, no
    // display, the language and the time zone pinned.
    QProcessEnvironment ambiente() const {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (const char* via : {"DISPLAY", "WAYLAND_DISPLAY", "TESSARO_COLLEGAMENTI",
                                "TESSARO_APPLICAZIONI", "TESSARO_PROVA_AGGIORNAMENTO"})
            ambiente.remove(via);
        ambiente.insert("HOME", QString::fromStdString(casa.percorso()));
        ambiente.insert("XDG_DATA_HOME", QString::fromStdString(casa / ".local/share"));
        ambiente.insert("XDG_CONFIG_HOME", QString::fromStdString(casa / ".config"));
        ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.percorso()));
        // The showcase keeps its world folder after the run: inside the home.
        ambiente.insert("TMPDIR", QString::fromStdString(casa.percorso()));
        ambiente.insert("BREVANO_LINGUA", "it");
        ambiente.insert("TZ", "Europe/Rome");
        ambiente.insert("QT_QPA_PLATFORM", "offscreen");
        return ambiente;
    }

    void avvia(QProcess& processo, const std::string& programma,
               const std::vector<std::string>& argomenti) const {
        QStringList lista;
        for (const std::string& argomento : argomenti) lista << QString::fromStdString(argomento);
        processo.setProcessEnvironment(ambiente());
        processo.setProcessChannelMode(QProcess::SeparateChannels);
        processo.start(QString::fromStdString(programma), lista);
        ASSERT_TRUE(processo.waitForStarted(attesaMassima)) << programma;
    }

    Esito esegui(const std::vector<std::string>& argomenti,
                 const std::string& programma = BREVANO_PROGRAMMA) const {
        QProcess processo;
        avvia(processo, programma, argomenti);
        Esito esito;
        if (!processo.waitForFinished(attesaMassima)) {
            processo.kill();
            processo.waitForFinished();
            ADD_FAILURE() << programma << " did not end";
            return esito;
        }
        esito.stato = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
        esito.uscita = processo.readAllStandardOutput().toStdString();
        return esito;
    }

    Prova::Cartella casa;
    Prova::Cartella runtime;
};

TEST_F(Programma, LaModalitaCollegaStampaUnaRigaPerAgente) {
    const struct {
        std::vector<std::string> argomenti;
        std::string uscita;
    } casi[] = {
        {{"--collega"}, ""},
        {{"--collega", "claude", "foo"},
         "collegato: Claude Code → " BREVANO_HOOK "\nagente sconosciuto: foo\n"},
        {{"--collega", "claude", "--istantanea"},
         "collegato: Claude Code → " BREVANO_HOOK "\nagente sconosciuto: --istantanea\n"},
    };
    std::filesystem::create_directories(casa / ".claude");
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.argomenti.size());
        Esito esito = esegui(caso.argomenti);
        EXPECT_EQ(esito.stato, 0);
        EXPECT_EQ(esito.uscita, caso.uscita);
    }
    // No model: no scan, no general notebook, no project list.
    EXPECT_FALSE(File::esiste(casa / ".local/share/Brevano/Generale"));
    EXPECT_EQ(Prova::leggi(casa / ".config/Brevano/preferenze.json").find("\"progetti\""),
              std::string::npos);
}

TEST_F(Programma, LeModalitaDelleImmaginiFinisconoConZero) {
    for (const char* modo : {"--vetrina", "--istantanea"}) {
        Esito esito = esegui({modo, casa / "immagini"});
        EXPECT_EQ(esito.stato, 0) << modo;
        EXPECT_EQ(esito.uscita, "") << modo;
    }
}

TEST_F(Programma, LaMigrazioneCorreTranneConLaVetrina) {
    std::filesystem::create_directories(casa / ".local/share/Fendro/Generale");
    EXPECT_EQ(esegui({"--vetrina", casa / "immagini"}).stato, 0);
    EXPECT_FALSE(File::esiste(casa / ".local/share/Brevano"));
    EXPECT_EQ(esegui({"--collega"}).stato, 0);
    EXPECT_TRUE(File::cartella(casa / ".local/share/Brevano/Generale"));
    EXPECT_FALSE(File::esiste(casa / ".local/share/Fendro"));
}

TEST_F(Programma, UnaSecondaCopiaPassaLaManoAllaPrima) {
    QProcess prima;
    avvia(prima, BREVANO_PROGRAMMA, {});
    // The first copy listens once it holds the lock.
    const std::string presa = runtime / "brevano.sock";
    for (int volta = 0; volta < 600 && !File::esiste(presa); ++volta) {
        ASSERT_EQ(prima.state(), QProcess::Running) << prima.readAllStandardError().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(File::esiste(presa));

    Esito seconda = esegui({});
    EXPECT_EQ(seconda.stato, 0);
    EXPECT_EQ(prima.state(), QProcess::Running);
    prima.kill();
    prima.waitForFinished(attesaMassima);
}

TEST_F(Programma, InstallatoCollegaIlSuoHook) {
    Prova::Cartella prefisso;
    QProcess installa;
    avvia(installa, BREVANO_CMAKE, {"--install", BREVANO_BUILD, "--prefix", prefisso.percorso()});
    ASSERT_TRUE(installa.waitForFinished(attesaMassima));
    ASSERT_EQ(installa.exitCode(), 0) << installa.readAllStandardError().toStdString();

    const std::string programma = prefisso / "bin/brevano";
    const std::string hook = prefisso / "libexec/brevano/brevano-hook";
    for (const std::string& file :
         {programma, hook, prefisso / "share/applications/brevano.desktop",
          prefisso / "share/icons/hicolor/scalable/apps/brevano.svg",
          prefisso / "share/brevano/guida/index.html"})
        EXPECT_TRUE(File::esiste(file)) << file;
    EXPECT_NE(Prova::leggi(prefisso / "share/applications/brevano.desktop")
                  .find("\nExec=" + programma + "\n"),
              std::string::npos);

    std::filesystem::create_directories(casa / ".claude");
    Esito esito = esegui({"--collega", "claude"}, programma);
    EXPECT_EQ(esito.stato, 0);
    EXPECT_EQ(esito.uscita, "collegato: Claude Code → " + hook + "\n");
    EXPECT_NE(Prova::leggi(casa / ".claude/settings.json").find("\"\\\"" + hook + "\\\" claude"),
              std::string::npos);

    // The installed hook answers for a project.
    Prova::scrivi(casa / "orto/BREVANO.md", "# Brevano\n\n## Stato\n- semina dei pomodori\n");
    Esito risposta = esegui({"--prova", casa / "orto"}, hook);
    EXPECT_EQ(risposta.stato, 0);
    EXPECT_NE(risposta.uscita.find("semina dei pomodori"), std::string::npos) << risposta.uscita;
}

}  // namespace
