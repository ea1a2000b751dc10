// The files the model's writes displaced while an agent held the notebook
// open: held out of the project for as long as it writes, merged onto the
// notebook, left for the next start at quit and found after a crash, never
// the end of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "app/model/progetti.hpp"
#include "core/base/json.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/base/prova_senza_lease.hpp"
#include "core/base/prova_utente.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/tenuta.hpp"

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// A notebook with two status lines and, when asked, work lines.
std::string quaderno(const Strings& lavoro = {}) {
    std::string testo =
        "# P\n\n## Direttive\n- in italiano\n\n## Stato\n"
        "- 2026-11-30 · uno\n- 2026-11-30 · due\n\n## Chi ci lavora adesso\n";
    for (const std::string& riga : lavoro) testo += "- " + riga + "\n";
    return testo;
}

// A work line left more than a day before the fake clock's now, and one of
// an agent at work.
const std::string vecchia = "2026-11-28 10:00 · claude · vecchia";
const std::string nuova = "- 2026-12-01 10:05 · codex · scritta tenendo il file aperto\n";

class TenutaModello : public CasaModello {
  protected:
    void TearDown() override {
        Prova::primaDiAprire() = nullptr;
        for (int fd : aperti_) close(fd);
    }
    // A project whose notebook, quiet for an hour, holds a stale work line.
    std::string progettoVecchio(const std::string& nome = "a") {
        return progetto(nome, quaderno({vecchia}), finti.orologio.adesso() - 1h);
    }
    // An agent's append handle on the notebook, as `exec 3>>BREVANO.md`.
    int apri(const std::string& file) {
        int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        aperti_.push_back(fd);
        return fd;
    }
    void chiudi(int fd) {
        std::erase(aperti_, fd);
        close(fd);
    }
    // Builds the model on the project in folder `a`, whose first refresh
    // writes its notebook: the agent opens its handle while that write is
    // under way, after every check of ours, so that the file our text
    // displaces is the one it holds. Its descriptor, or -1.
    int apreDuranteLaScrittura(const std::string& a) {
        const std::string file = a + "/BREVANO.md";
        int fd = -1;
        Prova::primaDiAprire() = [this, file, &fd](const char*) {
            if (fd < 0 && Prova::inScrittura(file)) fd = apri(file);
        };
        finti.preferenze.imposta("progetti", Strings{a});
        avviato();
        Prova::primaDiAprire() = nullptr;
        return fd;
    }
    static void accoda(int fd, const std::string& testo) {
        ASSERT_EQ(write(fd, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
    }
    // Refreshes for `secondi` seconds of the fake clock.
    void perSecondi(Progetti& p, int secondi) {
        for (int s = 0; s < secondi; s += 2) {
            finti.orologio.avanza(2);
            p.aggiorna();
        }
    }
    // The files held for the notebook in `cartella`, wherever they lie.
    static Strings tenuti(const std::string& cartella) {
        Strings nomi;
        for (const std::string& nome : Tenuta::tenuti())
            if (nome.find("/BREVANO.md-") != std::string::npos || nome.starts_with(cartella + "/"))
                nomi.push_back(nome);
        return nomi;
    }
    // Whatever lies beside the notebook in `cartella` but the notebook.
    static Strings accanto(const std::string& cartella) {
        Strings nomi;
        for (const auto& voce : std::filesystem::directory_iterator(cartella))
            if (voce.path().filename() != "BREVANO.md") nomi.push_back(voce.path().string());
        return nomi;
    }
    // A companion tool's decision for the project in `cartella`, as it arrives.
    void messaggio(const std::string& cartella, const std::string& testo) {
        Prova::scrivi(casa / "tessaro/per-brevano/1.json", Json::scrivi({{"da", "pannoro"},
                                                                         {"tipo", "decisione"},
                                                                         {"progetto", cartella},
                                                                         {"testo", testo}}));
    }

  private:
    std::vector<int> aperti_;
};

// An agent that keeps an append handle on the notebook and writes through it
// 5 s after a care pass: while it holds the notebook open, care leaves it
// alone; its line lands in the notebook.
TEST_F(TenutaModello, UnQuadernoApertoInScritturaNonSiCura) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apri(q);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();  // the start's care passes
    EXPECT_EQ(p.tolte().numero, 0u);
    perSecondi(p, 5);
    accoda(agente, nuova);
    EXPECT_EQ(Prova::leggi(q), quaderno({vecchia}) + nuova);
    chiudi(agente);

    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(p.tolte().numero, 1u);
    EXPECT_EQ(Prova::leggi(q), quaderno() + nuova);
    EXPECT_TRUE(p.avvisi().empty());
}

// The agent opened its handle in the instant of a care write: the file our
// text displaced is held for as long as it keeps the handle, past any number
// of refreshes; its line written 5 s later is merged onto the care edit
// once it lets go.
TEST_F(TenutaModello, UnaManigliaTenutaOltreIlGiroNonPerdeLaRiga) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    Progetti& p = *progetti;
    EXPECT_EQ(p.tolte().numero, 1u);
    EXPECT_EQ(Prova::leggi(q), quaderno());

    perSecondi(p, 5);
    accoda(agente, nuova);
    perSecondi(p, 6);
    EXPECT_EQ(tenuti(a).size(), 1u);  // still open: it may write more
    chiudi(agente);
    p.aggiorna();
    EXPECT_EQ(Prova::leggi(q), quaderno() + nuova);
    EXPECT_TRUE(p.avvisi().empty());
    perSecondi(p, 4);  // the merge's own write is held through a refresh in turn
    EXPECT_TRUE(tenuti(a).empty());
    EXPECT_TRUE(accanto(a).empty());
}

// The user saves the notebook while a logger holds it open for appending:
// the save goes ahead, and the logger's next line, written into the file
// the save displaced, is merged onto the user's text: neither is undone.
TEST_F(TenutaModello, UnSalvataggioMentreUnLoggerScriveTieneEntrambi) {
    const std::string a = progetto("a", quaderno(), finti.orologio.adesso() - 1h);
    const std::string q = a + "/BREVANO.md";
    int logger = apri(q);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();
    const std::string salvato =
        Testo::sostituisciTutti(quaderno(), "· due\n", "· due\n- 2026-12-01 · tre\n");
    ASSERT_TRUE(p.scrivi(salvato, di(a), quaderno()));
    EXPECT_EQ(Prova::leggi(q), salvato);

    accoda(logger, nuova);
    chiudi(logger);
    perSecondi(p, 4);
    EXPECT_EQ(Prova::leggi(q), salvato + nuova);
    EXPECT_TRUE(p.avvisi().empty());
    perSecondi(p, 4);
    EXPECT_TRUE(tenuti(a).empty());
}

// A companion tool's decision arrives while a logger holds the notebook open
// for appending: it waits for its turn, the logger's lines stay where they
// are, and once the logger lets go the decision is written, its message
// removed only then.
TEST_F(TenutaModello, UnMessaggioAspettaCheIlLoggerChiuda) {
    const std::string a = progetto("a", quaderno(), finti.orologio.adesso() - 1h);
    const std::string q = a + "/BREVANO.md";
    installaTool("pannoro");
    int logger = apri(q);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();
    messaggio(a, "si usa Postgres");
    perSecondi(p, 4);
    accoda(logger, nuova);
    EXPECT_EQ(Prova::leggi(q), quaderno() + nuova);
    chiudi(logger);

    perSecondi(p, 4);
    const std::string testo = Prova::leggi(q);
    EXPECT_NE(testo.find("si usa Postgres"), std::string::npos) << testo;
    EXPECT_NE(testo.find(nuova), std::string::npos) << testo;
    EXPECT_FALSE(std::filesystem::exists(casa / "tessaro/per-brevano/1.json"));
    EXPECT_TRUE(p.avvisi().empty());
}

// Where the agent's text and the notebook's changed the same line, the
// notebook keeps its text; the agent's is kept as a backup copy and the loss
// notice points at it, counting only the lines it wrote after our check
// that the notebook lacks.
TEST_F(TenutaModello, UnConflittoSiConservaESiAnnuncia) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    Progetti& p = *progetti;
    ASSERT_EQ(p.tolte().numero, 1u);
    const std::string dellAgente = quaderno({"2026-12-01 10:05 · codex · riscritta"});
    ASSERT_EQ(ftruncate(agente, 0), 0);
    accoda(agente, dellAgente);
    chiudi(agente);
    const std::string dellAltro = quaderno({"2026-12-01 10:07 · gemini · altro"});
    finti.orologio.avanza(2);
    scrivi(q, dellAltro);

    p.aggiorna();
    p.aggiorna();  // held through one whole refresh
    EXPECT_EQ(Prova::leggi(q), dellAltro);
    ASSERT_EQ(p.avvisi().count(a), 1u);
    const Progetti::AvvisoPerdita& avviso = p.avvisi().at(a);
    EXPECT_EQ(avviso.perdita, Copie::Perdita::righePerse(1, 4));
    EXPECT_EQ(avviso.righe, Strings{"- 2026-12-01 10:05 · codex · riscritta"});
    EXPECT_EQ(avviso.copia.testo(), dellAgente);
}

// Archiving rewrites the notebook while an agent's handle is open across
// it: the agent's next line is not lost.
TEST_F(TenutaModello, LArchivioTieneIlFileDiUnAgenteCheScrive) {
    std::string testo = "# P\n\n## Direttive\n- in italiano\n\n## Decisioni\n";
    for (int i = 1; i <= 13; ++i)
        testo += "- 2026-11-" + std::to_string(10 + i) + " · decisione " + std::to_string(i) + " " +
                 std::string(900, 'x') + "\n";
    testo += "\n## Stato\n- 2026-11-30 · ok\n\n## Da fare\n- [x] fatto\n";
    const std::string a = progetto("a", testo, finti.orologio.adesso() - 1h);
    const std::string q = a + "/BREVANO.md";
    finti.preferenze.imposta("direttiveInCima", Strings{q});
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    Progetti& p = *progetti;
    ASSERT_EQ(p.spostate().size(), 1u);
    ASSERT_EQ(Archivio::proposta(Prova::leggi(q), finti.orologio.adesso()), std::nullopt);

    perSecondi(p, 5);
    accoda(agente, nuova);
    chiudi(agente);
    p.aggiorna();
    EXPECT_NE(Prova::leggi(q).find(nuova), std::string::npos);
    EXPECT_TRUE(p.avvisi().empty());
}

// Quitting while the agent still holds the displaced file open, the
// notebook changed by another meanwhile: the file stays on disk for the next
// start, which merges what the agent wrote, also after the quit.
TEST_F(TenutaModello, UscendoUnFileAncoraScrittoRestaPerIlProssimoAvvio) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    perSecondi(*progetti, 4);
    accoda(agente, nuova);
    ASSERT_EQ(tenuti(a).size(), 1u);
    const std::string dellAltro = quaderno({"2026-12-01 10:07 · gemini · altro"});
    scrivi(q, dellAltro);

    progetti.reset();
    const std::string tardi = "- 2026-12-01 10:09 · codex · dopo l'uscita\n";
    accoda(agente, tardi);
    chiudi(agente);
    Progetti& p = modello();
    p.aggiorna();
    EXPECT_EQ(Prova::leggi(q), dellAltro + nuova + tardi);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_TRUE(tenuti(a).empty());
}

// The notices a quit finds are kept for the next start.
TEST_F(TenutaModello, GliAvvisiTrovatiUscendoSiVedonoAlProssimoAvvio) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    ASSERT_EQ(ftruncate(agente, 0), 0);
    accoda(agente, quaderno({"2026-12-01 10:05 · codex · riscritta"}));
    chiudi(agente);
    scrivi(q, quaderno({"2026-12-01 10:07 · gemini · altro"}));

    progetti.reset();
    Progetti& p = modello();
    p.aggiorna();
    ASSERT_EQ(p.avvisi().count(a), 1u);
    EXPECT_EQ(p.avvisi().at(a).righe, Strings{"- 2026-12-01 10:05 · codex · riscritta"});
}

// A run killed during a hold of a linked notebook's file (BREVANO.md ->
// docs/BREVANO.md), the agent's line in it: the next start finds the held
// file through its record and merges the line. A file another program gave
// a held file's name, beside the notebook, is none of the start's business.
TEST_F(TenutaModello, UnFileTenutoLasciatoDaUnCrashSiTrovaOvunqueSia) {
    const std::string a = casa / "a";
    scrivi(a + "/docs/BREVANO.md", quaderno({vecchia}), finti.orologio.adesso() - 1h);
    std::filesystem::create_symlink("docs/BREVANO.md", a + "/BREVANO.md");
    const std::string estraneo = a + "/.BREVANO.md.brevano-tenuto-0123456789ab";
    Prova::scrivi(estraneo, "- di un altro programma\n");
    finti.preferenze.imposta("progetti", Strings{a});
    const std::string vero = a + "/docs/BREVANO.md";

    const pid_t figlio = fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        // The run that gets killed: its care write displaces the file the
        // agent opened in that instant; the agent writes and the run dies.
        int fd = -1;
        Prova::primaDiAprire() = [&](const char*) {
            if (fd < 0 && Prova::inScrittura(vero)) fd = open(vero.c_str(), O_WRONLY | O_APPEND);
        };
        avviato();
        Prova::primaDiAprire() = nullptr;
        const bool tenuto = fd >= 0 && Prova::leggi(vero) == quaderno() && Tenuta::tiene();
        if (fd >= 0) accoda(fd, nuova);
        _exit(tenuto ? 0 : 1);
    }
    int stato = 0;
    ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
    ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    ASSERT_EQ(Prova::leggi(vero), quaderno());

    Progetti& p = modello();
    p.aggiorna();
    EXPECT_EQ(Prova::leggi(vero), quaderno() + nuova);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_EQ(Prova::leggi(estraneo), "- di un altro programma\n");
    EXPECT_EQ(accanto(a + "/docs"), Strings{});
}

// `git clean -fdx` removes the held file after the agent wrote into it: the
// refresh goes on and merges the text read through our descriptor.
TEST_F(TenutaModello, UnFileTenutoTolto) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    Progetti& p = *progetti;
    accoda(agente, nuova);
    chiudi(agente);
    ASSERT_EQ(tenuti(a).size(), 1u);
    ASSERT_EQ(unlink(tenuti(a)[0].c_str()), 0);

    EXPECT_NO_THROW(p.aggiorna());
    EXPECT_NO_THROW(p.aggiorna());  // held through one whole refresh
    EXPECT_FALSE(p.errore());
    EXPECT_EQ(Prova::leggi(q), quaderno() + nuova);
    EXPECT_TRUE(p.avvisi().empty());
}

// A writer rewrites the notebook in pieces, leaving it emptied for a while:
// the loss is not confirmed while it holds the notebook open for writing,
// and none is left once it is done.
TEST_F(TenutaModello, UnaPerditaNonSiConfermaMentreUnoScriveAncora) {
    const std::string a = progetto(
        "a", quaderno({"2026-12-01 09:00 · codex · uno", "2026-12-01 09:01 · codex · due"}),
        finti.orologio.adesso() - 1h);
    const std::string q = a + "/BREVANO.md";
    const std::string testo = Prova::leggi(q);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();
    int scrittore = open(q.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(scrittore, 0);
    perSecondi(p, 6);
    EXPECT_TRUE(p.avvisi().empty());
    accoda(scrittore, testo);
    close(scrittore);
    perSecondi(p, 4);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_EQ(Prova::leggi(q), testo);
}

// A notebook with a second name could be changed only in place: care leaves
// it alone; the user's own save writes it in place.
TEST_F(TenutaModello, UnQuadernoConDueNomiLoScriveSoloLUtente) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    ASSERT_EQ(link(q.c_str(), (casa / "altro-nome.md").c_str()), 0);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();
    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(p.tolte().numero, 0u);
    EXPECT_EQ(Prova::leggi(q), quaderno({vecchia}));
    ASSERT_TRUE(p.scrivi(quaderno(), di(a), quaderno({vecchia})));
    EXPECT_EQ(Prova::leggi(casa / "altro-nome.md"), quaderno());
}

// Where the system cannot tell whether a process writes the notebook (not
// this process's to lease), a notebook changed in the last two seconds is
// left alone.
TEST_F(TenutaModello, SenzaRispostaDelSistemaSiAspettanoDueSecondi) {
    if (geteuid() != 0) GTEST_SKIP() << "makes another user's notebook: runs as root";
    const std::string a = progetto("a", quaderno({vecchia}), finti.orologio.adesso() - 1s);
    const std::string q = a + "/BREVANO.md";
    ASSERT_EQ(chown(q.c_str(), Prova::altroUtente, Prova::altroGruppo), 0);
    Prova::SenzaLease senza;
    ASSERT_TRUE(senza.tolta());
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();
    EXPECT_EQ(p.tolte().numero, 0u);
    EXPECT_EQ(Prova::leggi(q), quaderno({vecchia}));
    finti.orologio.avanza(2);
    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(p.tolte().numero, 1u);
    EXPECT_EQ(Prova::leggi(q), quaderno());
}

}  // namespace
