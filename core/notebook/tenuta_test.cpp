#include "core/notebook/tenuta.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/base/prova_troncamento.hpp"
#include "core/base/prova_senza_lease.hpp"
#include "core/base/prova_utente.hpp"
#include "core/base/scrittori.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace {

namespace fs = std::filesystem;

const Date::Istante adesso = Prova::alle(2026, 12, 1, 10);

// A notebook in a fresh folder, with the copies and the data folder beside
// it; every held file is judged at the end, as the program does before it
// quits.
class TenutaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prima_ = Copie::cartella();
        Copie::cartella() = cartella_ / "copie";
        const char* dati = getenv("XDG_DATA_HOME");
        datiPrima_ = dati ? dati : "";
        setenv("XDG_DATA_HOME", (cartella_ / "dati").c_str(), 1);
        fs::create_directories(progetto());
        Prova::scrivi(quaderno(), "- uno\n");
    }
    void TearDown() override {
        refresh(2);
        Tenuta::chiudi(adesso);
        Copie::cartella() = prima_;
        setenv("XDG_DATA_HOME", datiPrima_.c_str(), 1);
    }

    std::string progetto() const { return cartella_ / "p"; }
    std::string quaderno() const { return cartella_ / "p/BREVANO.md"; }
    // The names beside the notebook, sorted.
    std::vector<std::string> nomi() const {
        std::vector<std::string> risultato;
        for (const auto& voce : fs::directory_iterator(progetto()))
            risultato.push_back(voce.path().filename().string());
        std::sort(risultato.begin(), risultato.end());
        return risultato;
    }
    // The held file's path; empty when none.
    static std::string tenuto() {
        std::vector<std::string> tenuti = Tenuta::tenuti();
        return tenuti.empty() ? "" : tenuti.front();
    }
    // `n` refreshes' judgements of the held files, the notices they raised. A
    // merge is a write too: the file it displaces is held two refreshes in turn.
    static std::vector<Tenuta::Perdita> refresh(int n = 1) {
        std::vector<Tenuta::Perdita> perdite;
        for (int i = 0; i < n; ++i)
            for (Tenuta::Perdita& persa : Tenuta::giudica(adesso)) perdite.push_back(persa);
        return perdite;
    }
    // Our write over whatever the notebook holds.
    bool scriviNostro(const std::string& testo = "- nostro\n",
                      Tenuta::Chi chi = Tenuta::Chi::utente) {
        return Tenuta::scriviSe(
            quaderno(), testo, [] { return true; }, File::Sincronia::no, 0644, chi);
    }
    // An agent's append handle on the notebook, as `exec 3>>BREVANO.md`.
    int apri() { return open(quaderno().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); }
    static void accoda(int fd, const std::string& testo) {
        ASSERT_EQ(write(fd, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
    }
    // Runs `corsa` in a child process, as a run of the program that ends
    // without quitting (killed); whether it answered true.
    static bool inUnaCorsaUccisa(const std::function<bool()>& corsa) {
        const pid_t figlio = fork();
        if (figlio == 0) _exit(corsa() ? 0 : 1);
        int stato = 0;
        return figlio > 0 && waitpid(figlio, &stato, 0) == figlio && WIFEXITED(stato) &&
               WEXITSTATUS(stato) == 0;
    }

    Prova::Cartella cartella_;
    std::string prima_, datiPrima_;
};

// A notebook the program must not write (a link to a file that does not
// exist, or to a file out of the project) is refused before anything is
// written.
TEST_F(TenutaTest, ANotebookThatMustNotBeWrittenIsRefused) {
    fs::remove(quaderno());
    fs::create_symlink("manca.md", quaderno());
    EXPECT_THROW(scriviNostro(), Quaderno::NonScrivibile);
    EXPECT_FALSE(fs::exists(progetto() + "/manca.md"));

    const std::string fuori = cartella_ / "fuori.md";
    Prova::scrivi(fuori, "- di fuori\n");
    fs::remove(quaderno());
    fs::create_symlink(fuori, quaderno());
    EXPECT_THROW(scriviNostro(), Quaderno::NonScrivibile);
    EXPECT_EQ(Prova::leggi(fuori), "- di fuori\n");
    EXPECT_FALSE(Tenuta::tiene());
}

// A notebook with a second name could be changed only in place: care and
// the other automatic writes leave it alone, and say why; the user's own
// save writes it in place, after a copy of what it held.
TEST_F(TenutaTest, ANotebookWithASecondNameIsWrittenInPlaceOnlyForTheUser) {
    ASSERT_EQ(link(quaderno().c_str(), (cartella_ / "altro-nome.md").c_str()), 0);
    EXPECT_TRUE(Tenuta::nonCurato(quaderno()));
    EXPECT_FALSE(scriviNostro("- automatico\n", Tenuta::Chi::automatica));
    EXPECT_EQ(Prova::leggi(quaderno()), "- uno\n");

    EXPECT_TRUE(scriviNostro("- dell'utente\n", Tenuta::Chi::utente));
    EXPECT_EQ(Prova::leggi(cartella_ / "altro-nome.md"), "- dell'utente\n");
    std::vector<Copie::Copia> copie = Copie::elenco(quaderno());
    ASSERT_FALSE(copie.empty());
    EXPECT_EQ(copie.front().testo(), "- uno\n");
    EXPECT_FALSE(Tenuta::tiene());
}

// The writer is killed in the instant between its write in place and the
// cut of the old tail. Care never writes such a notebook, so nothing is
// mixed; the user's own save leaves the text it replaced in the copy it
// took first.
TEST_F(TenutaTest, AWriterKilledInTheMiddleOfAnInPlaceWrite) {
    const std::string vecchio = "- uno\n- due\n- tre\n";
    Prova::scrivi(quaderno(), vecchio);
    ASSERT_EQ(link(quaderno().c_str(), (cartella_ / "altro-nome.md").c_str()), 0);
    // Whether the write ran to the cut, where it was killed.
    auto uccisoAlTaglio = [&](Tenuta::Chi chi) {
        const pid_t figlio = fork();
        if (figlio == 0) {
            Prova::primaDiTroncare() = [](int) { raise(SIGKILL); };
            scriviNostro("- nuovo\n", chi);
            _exit(0);
        }
        int stato = 0;
        return waitpid(figlio, &stato, 0) == figlio && WIFSIGNALED(stato);
    };
    EXPECT_FALSE(uccisoAlTaglio(Tenuta::Chi::automatica));
    EXPECT_EQ(Prova::leggi(quaderno()), vecchio);

    EXPECT_TRUE(uccisoAlTaglio(Tenuta::Chi::utente));
    EXPECT_EQ(Prova::leggi(quaderno()), "- nuovo\n" + vecchio.substr(8));
    std::vector<Copie::Copia> copie = Copie::elenco(quaderno());
    ASSERT_FALSE(copie.empty());
    EXPECT_EQ(copie.front().testo(), vecchio);
}

// Nobody holds the notebook open: the displaced file is still held, out of
// the project, through one whole refresh, then goes.
TEST_F(TenutaTest, WithoutAWriterTheDisplacedFileGoesAfterOneWholeRefresh) {
    ASSERT_TRUE(scriviNostro());
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
    const std::string nome = tenuto();
    ASSERT_FALSE(nome.empty());
    EXPECT_TRUE(refresh().empty());  // the refresh the write happened in
    EXPECT_EQ(tenuto(), nome);
    EXPECT_FALSE(Tenuta::tiene(quaderno()));  // care need not wait for it
    EXPECT_TRUE(refresh().empty());
    EXPECT_FALSE(Tenuta::tiene());
    EXPECT_FALSE(fs::exists(nome));
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");
}

// An agent's open() found the notebook at its path before our text took its
// place, and counts as a writer only after our write looked for one (the
// kernel resolves the path first): it appends into the displaced file,
// nobody holding it open when we looked. Its line is merged a refresh later.
TEST_F(TenutaTest, AnOpenThatFoundTheNotebookBeforeOurWriteKeepsItsLine) {
    int trovato = -1;  // the file the agent's open() found, not yet open for writing
    Prova::primaDiAprire() = [&](const char* percorso) {
        if (trovato < 0 && percorso == quaderno()) trovato = open(percorso, O_PATH | O_CLOEXEC);
    };
    const bool scritto = scriviNostro();
    Prova::primaDiAprire() = nullptr;
    ASSERT_TRUE(scritto);
    ASSERT_GE(trovato, 0);
    // The open completes now, on the file it found.
    const int agente =
        open(("/proc/self/fd/" + std::to_string(trovato)).c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(agente, 0);
    accoda(agente, "- due\n");
    close(agente);
    close(trovato);
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n- due\n");
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_FALSE(Tenuta::tiene());
}

// An agent keeps its append handle across our write and writes through it
// much later: the displaced file is held out of the project, for as long as
// the handle is open, then what it wrote is merged onto our text.
TEST_F(TenutaTest, TheDisplacedFileIsHeldWhileAProcessHoldsItOpenForWriting) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");
    ASSERT_FALSE(tenuto().empty());
    EXPECT_TRUE(Tenuta::tiene(quaderno()));
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
    for (int giro = 0; giro < 5; ++giro) EXPECT_TRUE(Tenuta::giudica(adesso).empty());
    File::togliProvvisoriVecchi(progetto(), std::time(nullptr) + 3600);
    EXPECT_TRUE(fs::exists(tenuto()));

    accoda(agente, "- due\n");
    EXPECT_TRUE(Tenuta::giudica(adesso).empty());  // still open: it may write more
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");
    accoda(agente, "- tre\n");
    close(agente);
    EXPECT_TRUE(Tenuta::giudica(adesso).empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n- due\n- tre\n");
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_FALSE(Tenuta::tiene());
}

// An automatic write waits while a process holds the notebook open for
// writing; the user's goes ahead.
TEST_F(TenutaTest, AnAutomaticWriteWaitsForItsTurn) {
    int agente = apri();
    EXPECT_FALSE(scriviNostro("- automatico\n", Tenuta::Chi::automatica));
    EXPECT_EQ(Prova::leggi(quaderno()), "- uno\n");
    EXPECT_FALSE(Tenuta::tiene());
    EXPECT_TRUE(scriviNostro("- dell'utente\n", Tenuta::Chi::utente));
    close(agente);
    EXPECT_TRUE(scriviNostro("- automatico\n", Tenuta::Chi::automatica));
}

// The agent rewrote the line our write changed, and the notebook changed it
// again: the notebook keeps its text, the agent's is kept as a backup copy,
// and only the lines it wrote after our check that the notebook lacks are
// reported.
TEST_F(TenutaTest, AConflictIsKeptAsACopy) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    ASSERT_EQ(ftruncate(agente, 0), 0);
    accoda(agente, "- UNO\n- due\n");
    close(agente);
    Prova::scrivi(quaderno(), "- di un altro\n");
    std::vector<Tenuta::Perdita> perdite = refresh(2);
    ASSERT_EQ(perdite.size(), 1u);
    EXPECT_EQ(perdite[0].quaderno, quaderno());
    EXPECT_EQ(perdite[0].perdita, Copie::Perdita::righePerse(2, 2));
    EXPECT_EQ(perdite[0].copia.testo(), "- UNO\n- due\n");
    EXPECT_EQ(Prova::leggi(quaderno()), "- di un altro\n");
    EXPECT_FALSE(Tenuta::tiene());
}

// `git clean -fdx` removes the held file after the agent wrote into it: the
// text read through our descriptor is merged; nothing throws. A file that
// took its name since is not ours to remove.
TEST_F(TenutaTest, AHeldFileRemovedUnderUsIsStillMerged) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    accoda(agente, "- due\n");
    ASSERT_EQ(unlink(tenuto().c_str()), 0);
    std::vector<Tenuta::Perdita> perdite;
    EXPECT_NO_THROW(perdite = refresh(2));
    EXPECT_TRUE(perdite.empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n- due\n");
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_FALSE(Tenuta::tiene(quaderno()));
    close(agente);

    agente = apri();
    ASSERT_TRUE(scriviNostro("- altro\n"));
    const std::string nome = tenuto();
    ASSERT_EQ(unlink(nome.c_str()), 0);
    Prova::scrivi(nome, "- di qualcuno\n");
    close(agente);
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_EQ(Prova::leggi(nome), "- di qualcuno\n");
}

// Quitting: a held file still written stays on disk, for the next start to
// merge.
TEST_F(TenutaTest, AtQuitAFileStillWrittenStaysForTheNextStart) {
    int agente = apri();
    ASSERT_TRUE(inUnaCorsaUccisa([&] {
        if (!scriviNostro()) return false;
        Tenuta::chiudi(adesso);
        return Tenuta::tiene();
    }));
    accoda(agente, "- due\n");
    close(agente);
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");
    EXPECT_TRUE(Tenuta::riprendi(adesso).empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n- due\n");
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_FALSE(Tenuta::tiene());
}

// A program killed during a hold leaves the held file: the next start finds
// it through the record and merges what the agent wrote; a file that merely
// bears a held file's name (committed, copied by a clone) is left alone.
TEST_F(TenutaTest, AHeldFileLeftByAKilledProgramIsJudgedAtStartUp) {
    const std::string estraneo = progetto() + "/.BREVANO.md.brevano-tenuto-0123456789ab";
    Prova::scrivi(estraneo, "- uno\n- vecchia\n");
    int agente = apri();
    ASSERT_TRUE(inUnaCorsaUccisa([&] { return scriviNostro() && Tenuta::tiene(); }));
    accoda(agente, "- due\n");
    close(agente);
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");

    EXPECT_TRUE(Tenuta::riprendi(adesso).empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n- due\n");
    EXPECT_EQ(Prova::leggi(estraneo), "- uno\n- vecchia\n");
    EXPECT_TRUE(refresh(2).empty());
    EXPECT_FALSE(Tenuta::tiene());
    EXPECT_TRUE(Tenuta::riprendi(adesso).empty());  // once
}

// A held file of a project under git is none of the repository's business:
// `git status` does not list it.
TEST_F(TenutaTest, AHeldFileIsNotInGitStatus) {
    const std::string git = "git -C '" + progetto() + "' ";
    ASSERT_EQ(std::system((git + "init -q && " + git + "add BREVANO.md && " + git +
                           "-c user.name=p -c user.email=p@p commit -qm uno")
                              .c_str()),
              0);
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    ASSERT_TRUE(Tenuta::tiene());
    FILE* stato = popen((git + "status --porcelain --untracked-files=all").c_str(), "r");
    std::string righe;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, stato)) righe += buffer;
    pclose(stato);
    EXPECT_EQ(righe, " M BREVANO.md\n");
    close(agente);
}

// Of a notebook this process may not take a lease on (another user's) the
// system cannot tell who writes it: the displaced file is held through one
// whole refresh, as before.
TEST_F(TenutaTest, WhereTheSystemCannotTellItIsHeldThroughOneRefresh) {
    if (geteuid() != 0) GTEST_SKIP() << "makes another user's file: runs as root";
    ASSERT_EQ(chown(quaderno().c_str(), Prova::altroUtente, Prova::altroGruppo), 0);
    Prova::SenzaLease senza;
    ASSERT_TRUE(senza.tolta());
    ASSERT_EQ(Scrittori::di(quaderno()), Scrittori::Risposta::nonSo);
    ASSERT_TRUE(scriviNostro());
    EXPECT_TRUE(Tenuta::tiene(quaderno()));
    Tenuta::giudica(adesso);
    EXPECT_TRUE(Tenuta::tiene(quaderno()));
    Tenuta::giudica(adesso);
    EXPECT_FALSE(Tenuta::tiene(quaderno()));
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
}

}  // namespace
