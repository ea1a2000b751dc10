// The program run as a process, each run with a home folder of its own: the
// command-line modes, the one running copy, and the program installed into
// a temporary prefix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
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
    std::string errori;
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
        avvia(processo, programma, argomenti, ambiente());
    }

    void avvia(QProcess& processo, const std::string& programma,
               const std::vector<std::string>& argomenti,
               const QProcessEnvironment& ambiente) const {
        QStringList lista;
        for (const std::string& argomento : argomenti) lista << QString::fromStdString(argomento);
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::SeparateChannels);
        processo.start(QString::fromStdString(programma), lista);
        ASSERT_TRUE(processo.waitForStarted(attesaMassima)) << programma;
    }

    Esito esegui(const std::vector<std::string>& argomenti,
                 const std::string& programma = BREVANO_PROGRAMMA) const {
        return esegui(argomenti, programma, ambiente());
    }

    Esito esegui(const std::vector<std::string>& argomenti, const std::string& programma,
                 const QProcessEnvironment& ambiente) const {
        QProcess processo;
        avvia(processo, programma, argomenti, ambiente);
        Esito esito;
        if (!processo.waitForFinished(attesaMassima)) {
            processo.kill();
            processo.waitForFinished();
            ADD_FAILURE() << programma << " did not end";
            return esito;
        }
        esito.stato = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
        esito.uscita = processo.readAllStandardOutput().toStdString();
        esito.errori = processo.readAllStandardError().toStdString();
        return esito;
    }

    // Starts the program as the one running copy and waits until it listens:
    // the socket it names in its lock file.
    std::string avviaPrima(QProcess& prima, const QProcessEnvironment& ambiente,
                           const std::string& blocco) const {
        // The lock file a copy before left there is no sign of this one.
        std::filesystem::remove(blocco);
        avvia(prima, BREVANO_PROGRAMMA, {}, ambiente);
        for (int volta = 0; volta < 600 && !Prova::leggi(blocco).ends_with('\n'); ++volta) {
            if (prima.state() != QProcess::Running) {
                ADD_FAILURE() << prima.readAllStandardError().toStdString();
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string riga = Prova::leggi(blocco);
        EXPECT_TRUE(riga.ends_with('\n')) << blocco;
        return riga.substr(0, riga.find('\n'));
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

// Whatever the folders the session offers, a second launch reaches the
// first copy (its status says whether the request went through) and ends,
// while the first copy goes on; also when it comes from another environment
// (a runtime folder where the first had none, or none where it had one).
TEST_F(Programma, UnaSecondaCopiaPassaLaManoAllaPrima) {
    // A runtime folder that others can write, where another copy of someone
    // else's holds "brevano.lock".
    const Prova::Cartella aperta;
    chmod(aperta.percorso().c_str(), 0777);
    const int altrui = open((aperta / "brevano.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(altrui, 0);
    ASSERT_EQ(flock(altrui, LOCK_EX | LOCK_NB), 0);
    // The lock lies under the account's home as the password database gives
    // it, whatever the launch's environment says.
    const std::string blocco = Percorsi::cartellaDatiIn(Percorsi::casaDellAccount()) + "/brevano.lock";
    const struct {
        const char* nome;
        std::optional<std::string> runtime;  // nothing: unset
    } casi[] = {
        {"runtime folder of ours", runtime.percorso()},
        {"runtime folder not writable", "/proc"},
        {"runtime folder that others can write", aperta.percorso()},
        {"no runtime folder", {}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QProcessEnvironment ambiente = this->ambiente();
        if (caso.runtime)
            ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(*caso.runtime));
        else
            ambiente.remove("XDG_RUNTIME_DIR");
        // Another launch sees other data and home folders too.
        QProcessEnvironment altro = ambiente;
        if (caso.runtime)
            altro.remove("XDG_RUNTIME_DIR");
        else
            altro.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.percorso()));
        altro.insert("XDG_DATA_HOME", QString::fromStdString(casa / "altri-dati"));
        altro.insert("HOME", QString::fromStdString(casa / "altra-casa"));

        QProcess prima;
        ASSERT_FALSE(avviaPrima(prima, ambiente, blocco).empty());
        for (const QProcessEnvironment& seconda : {ambiente, altro}) {
            Esito esito = esegui({}, BREVANO_PROGRAMMA, seconda);
            EXPECT_EQ(esito.stato, 0) << esito.errori;
            EXPECT_EQ(prima.state(), QProcess::Running);
        }
        prima.kill();
        prima.waitForFinished(attesaMassima);
    }
    close(altrui);
}

// The session's end quits as "Esci" does: at SIGTERM (logout, shutdown) or
// SIGHUP the socket goes, also the one beside the lock where the runtime
// folder's path is too long for it.
TEST_F(Programma, AllaFineDellaSessioneLaPresaVaVia) {
    const std::string lunga = casa / std::string(120, 'r');
    std::filesystem::create_directories(lunga);
    chmod(lunga.c_str(), 0700);
    const struct {
        const char* nome;
        int segnale;
        bool lunga;
    } casi[] = {{"SIGTERM", SIGTERM, false}, {"SIGHUP, long folders", SIGHUP, true}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QProcessEnvironment ambiente = this->ambiente();
        const std::string blocco =
            Percorsi::cartellaDatiIn(Percorsi::casaDellAccount()) + "/brevano.lock";
        if (caso.lunga) ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(lunga));
        QProcess prima;
        const std::string presa = avviaPrima(prima, ambiente, blocco);
        ASSERT_FALSE(presa.empty());
        ASSERT_TRUE(std::filesystem::exists(presa));
        const std::string cartella = presa.substr(0, presa.rfind('/'));
        if (caso.lunga) {
            EXPECT_EQ(cartella, Percorsi::cartellaDi(blocco)) << presa;  // beside the lock
        } else {
            EXPECT_EQ(cartella, runtime.percorso());
        }

        ASSERT_EQ(kill(static_cast<pid_t>(prima.processId()), caso.segnale), 0);
        ASSERT_TRUE(prima.waitForFinished(attesaMassima));
        EXPECT_EQ(prima.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(prima.exitCode(), 0);
        EXPECT_FALSE(std::filesystem::exists(presa));
    }
}

// Without a graphical session a normal launch says so in one line and ends
// with status 1; the picture modes and the link mode need none.
TEST_F(Programma, SenzaSessioneGraficaUnaRiga) {
    QProcessEnvironment senza = ambiente();
    senza.remove("QT_QPA_PLATFORM");
    QProcessEnvironment morto = senza;
    // A display that is set but where no server answers.
    morto.insert("DISPLAY", ":250");
    for (const QProcessEnvironment& ambiente : {senza, morto}) {
        SCOPED_TRACE(ambiente.value("DISPLAY", "-").toStdString());
        Esito esito = esegui({}, BREVANO_PROGRAMMA, ambiente);
        EXPECT_EQ(esito.stato, 1);
        EXPECT_EQ(esito.errori,
                  "Brevano ha bisogno di una sessione grafica: avvialo dal desktop.\n");
    }
    EXPECT_EQ(esegui({"--collega"}, BREVANO_PROGRAMMA, senza).stato, 0);
    EXPECT_EQ(esegui({"--istantanea", casa / "immagini"}, BREVANO_PROGRAMMA, senza).stato, 0);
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
          prefisso / "share/brevano/guida/index.html", prefisso / "share/brevano/guida/en.html"})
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

// Installs from one build tree into two prefixes at once: each desktop
// entry names its own program, written per install, never through a file
// of the build tree. A path holding "%" and "=" is started through a fixed
// "sh -c" line that gets it as an argument.
TEST_F(Programma, OgniInstallazioneHaLaSuaVoce) {
    const Prova::Cartella cartella;
    const std::string prefissi[] = {cartella / "uno", cartella / "50%=sconto"};
    QProcess installa[2];
    for (int i = 0; i < 2; ++i)
        avvia(installa[i], BREVANO_CMAKE, {"--install", BREVANO_BUILD, "--prefix", prefissi[i]});
    for (QProcess& processo : installa) {
        ASSERT_TRUE(processo.waitForFinished(attesaMassima));
        ASSERT_EQ(processo.exitCode(), 0) << processo.readAllStandardError().toStdString();
    }

    std::string doppio = prefissi[1];
    doppio.replace(doppio.find('%'), 1, "%%");
    const std::string exec[] = {
        prefissi[0] + "/bin/brevano",
        R"(sh -c "exec \\"\\$0\\"" )" + doppio + "/bin/brevano",
    };
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(Prova::leggi(prefissi[i] + "/share/applications/brevano.desktop")
                      .find("\nExec=" + exec[i] + "\n"),
                  std::string::npos)
            << Prova::leggi(prefissi[i] + "/share/applications/brevano.desktop");
    for (const auto& voce :
         std::filesystem::directory_iterator(std::string(BREVANO_BUILD) + "/app/resources"))
        EXPECT_NE(voce.path().extension(), ".desktop") << voce.path();
}

}  // namespace
