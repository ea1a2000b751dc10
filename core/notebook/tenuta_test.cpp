#include "core/notebook/tenuta.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/prova.hpp"
#include "core/base/prova_senza_lease.hpp"
#include "core/base/prova_utente.hpp"
#include "core/base/scrittori.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace {

namespace fs = std::filesystem;

const Date::Istante adesso = Prova::alle(2026, 12, 1, 10);

// A notebook in a fresh folder, with the copies beside it; every held file
// is judged at the end, as the program does before it quits.
class TenutaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prima_ = Copie::cartella();
        Copie::cartella() = cartella_ / "copie";
        fs::create_directories(progetto());
        Prova::scrivi(quaderno(), "- uno\n");
    }
    void TearDown() override {
        Tenuta::giudicaTutti(adesso);
        Copie::cartella() = prima_;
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
    std::string tenuto() const {
        for (const std::string& nome : nomi())
            if (Tenuta::nomeTenuto(nome)) return progetto() + "/" + nome;
        return "";
    }
    // Our write over whatever the notebook holds.
    bool scriviNostro(const std::string& testo = "- nostro\n") {
        return Tenuta::scriviSe(
            quaderno(), testo, [] { return true; }, File::Sincronia::no);
    }
    // An agent's append handle on the notebook, as `exec 3>>BREVANO.md`.
    int apri() { return open(quaderno().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); }
    static void accoda(int fd, const std::string& testo) {
        ASSERT_EQ(write(fd, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
    }

    Prova::Cartella cartella_;
    std::string prima_;
};

TEST(TenutaNomi, AHeldFileHasANameOfItsOwn) {
    EXPECT_TRUE(Tenuta::nomeTenuto(".BREVANO.md.brevano-tenuto-0123456789ab"));
    for (const char* nome :
         {".BREVANO.md.brevano-provvisorio-0123456789ab", ".BREVANO.md.brevano-tenuto-0123456789a",
          ".brevano-tenuto-0123456789ab", "BREVANO.md.brevano-tenuto-0123456789ab",
          ".BREVANO.md.brevano-tenuto-0123456789aB", "BREVANO.md"})
        EXPECT_FALSE(Tenuta::nomeTenuto(nome)) << nome;
}

// A notebook the program must not write (here a link to a file that does
// not exist) is refused before anything is written.
TEST_F(TenutaTest, ANotebookThatMustNotBeWrittenIsRefused) {
    fs::remove(quaderno());
    fs::create_symlink("manca.md", quaderno());
    EXPECT_THROW(scriviNostro(), Quaderno::NonScrivibile);
    EXPECT_FALSE(fs::exists(progetto() + "/manca.md"));
    EXPECT_FALSE(Tenuta::tiene());
}

// Nobody holds the notebook open: nothing is held.
TEST_F(TenutaTest, WithoutAWriterNothingIsHeld) {
    ASSERT_TRUE(scriviNostro());
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
    EXPECT_FALSE(Tenuta::tiene(quaderno()));
}

// An agent keeps its append handle across our write and writes through it
// much later: the displaced file is held, under its own name that no cleanup
// touches, for as long as the handle is open, then goes back in place.
TEST_F(TenutaTest, TheDisplacedFileIsHeldWhileAProcessHoldsItOpenForWriting) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");
    ASSERT_FALSE(tenuto().empty());
    EXPECT_TRUE(Tenuta::tiene(quaderno()));
    for (int giro = 0; giro < 5; ++giro) EXPECT_TRUE(Tenuta::giudica(adesso).empty());
    File::togliProvvisoriVecchi(progetto(), std::time(nullptr) + 3600);
    EXPECT_EQ(nomi().size(), 2u);

    accoda(agente, "- due\n");
    EXPECT_TRUE(Tenuta::giudica(adesso).empty());  // still open: it may write more
    EXPECT_EQ(Prova::leggi(quaderno()), "- nostro\n");
    accoda(agente, "- tre\n");
    close(agente);
    EXPECT_TRUE(Tenuta::giudica(adesso).empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- uno\n- due\n- tre\n");
    Tenuta::giudica(adesso);  // our text, displaced in turn, nobody writes
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
    EXPECT_FALSE(Tenuta::tiene(quaderno()));
}

// The notebook changed again before the agent's end could go back: kept as
// a backup copy, and only the lines it wrote after our check that the
// notebook lacks are reported.
TEST_F(TenutaTest, AnEndThatCannotGoBackIsKeptAsACopy) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    accoda(agente, "- due\n- tre\n");
    close(agente);
    Prova::scrivi(quaderno(), "- di un altro\n- tre\n");
    std::vector<Tenuta::Perdita> perdite = Tenuta::giudica(adesso);
    ASSERT_EQ(perdite.size(), 1u);
    EXPECT_EQ(perdite[0].quaderno, quaderno());
    EXPECT_EQ(perdite[0].perdita, Copie::Perdita::righePerse(1, 3));
    EXPECT_EQ(perdite[0].copia.testo(), "- uno\n- due\n- tre\n");
    EXPECT_EQ(Prova::leggi(quaderno()), "- di un altro\n- tre\n");
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
}

// `git clean -fdx` removes the held file after the agent wrote into it: the
// text read through our descriptor is kept as a copy; nothing throws.
TEST_F(TenutaTest, AHeldFileRemovedUnderUsIsKeptAsACopy) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    accoda(agente, "- due\n");
    ASSERT_EQ(unlink(tenuto().c_str()), 0);
    std::vector<Tenuta::Perdita> perdite;
    EXPECT_NO_THROW(perdite = Tenuta::giudica(adesso));
    ASSERT_EQ(perdite.size(), 1u);
    EXPECT_EQ(perdite[0].perdita, Copie::Perdita::righePerse(1, 2));
    EXPECT_EQ(perdite[0].copia.testo(), "- uno\n- due\n");
    EXPECT_FALSE(Tenuta::tiene(quaderno()));
    close(agente);

    // Replaced by another file of that name: that one is not ours to remove.
    agente = apri();
    ASSERT_TRUE(scriviNostro("- altro\n"));
    const std::string nome = tenuto();
    ASSERT_EQ(unlink(nome.c_str()), 0);
    Prova::scrivi(nome, "- di qualcuno\n");
    close(agente);
    EXPECT_TRUE(Tenuta::giudica(adesso).empty());
    EXPECT_EQ(Prova::leggi(nome), "- di qualcuno\n");
}

// Quitting: every held file is judged, also one still open for writing.
TEST_F(TenutaTest, BeforeQuittingEveryHeldFileIsJudged) {
    int agente = apri();
    ASSERT_TRUE(scriviNostro());
    accoda(agente, "- due\n");
    EXPECT_TRUE(Tenuta::giudicaTutti(adesso).empty());
    EXPECT_EQ(Prova::leggi(quaderno()), "- uno\n- due\n");
    EXPECT_FALSE(Tenuta::tiene());
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
    close(agente);
}

// A program killed during a hold leaves the held file, named after the text
// it held at the check: at the next start it is judged against the
// notebook (that text found again among the copies), never removed unseen
// by a cleanup; one that a running program holds is left to it.
TEST_F(TenutaTest, AHeldFileLeftByAKilledProgramIsJudgedAtStartUp) {
    const std::string visto = "- uno\n- vecchia\n";
    Prova::scrivi(quaderno(), visto);
    Copie::salva(visto, quaderno(), adesso);
    std::string codice = Copie::codice(visto);
    codice.insert(0, 16 - codice.size(), '0');
    const std::string lasciato = progetto() + "/.BREVANO.md.brevano-tenuto-" + codice.substr(0, 12);
    int agente = apri();
    ASSERT_TRUE(scriviNostro("- uno\n"));
    EXPECT_EQ(tenuto(), lasciato);
    close(agente);
    Tenuta::giudica(adesso);
    ASSERT_EQ(tenuto(), "");

    // As a kill -9 leaves it: the agent's end written after the check.
    Prova::scrivi(lasciato, visto + "- due\n");
    Prova::scrivi(quaderno(), "- uno\n- di un altro\n");
    int bloccato = open(lasciato.c_str(), O_RDONLY);
    ASSERT_EQ(flock(bloccato, LOCK_EX), 0);
    File::togliProvvisoriVecchi(progetto(), std::time(nullptr) + 3600);
    EXPECT_TRUE(Tenuta::riprendiLasciati(progetto(), adesso).empty());
    EXPECT_TRUE(fs::exists(lasciato));
    close(bloccato);

    std::vector<Tenuta::Perdita> perdite = Tenuta::riprendiLasciati(progetto(), adesso);
    ASSERT_EQ(perdite.size(), 1u);
    EXPECT_EQ(perdite[0].quaderno, quaderno());
    EXPECT_EQ(perdite[0].perdita, Copie::Perdita::righePerse(1, 3));  // "due", not "vecchia"
    EXPECT_EQ(perdite[0].copia.testo(), visto + "- due\n");
    EXPECT_EQ(nomi(), std::vector<std::string>{"BREVANO.md"});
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
