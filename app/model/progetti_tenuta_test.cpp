// The files the model's writes displaced while an agent held the notebook
// open: held for as long as it writes, judged at quit and after a crash,
// never the end of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "app/model/progetti.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/base/prova_senza_lease.hpp"
#include "core/base/prova_utente.hpp"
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
    // The held files beside a notebook.
    static Strings tenuti(const std::string& cartella) {
        Strings nomi;
        for (const auto& voce : std::filesystem::directory_iterator(cartella))
            if (Tenuta::nomeTenuto(voce.path().filename().string()))
                nomi.push_back(voce.path().string());
        return nomi;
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
// of refreshes; its line written 5 s later goes back in place once it lets
// go, and the care edit is made again afterwards.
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
    EXPECT_EQ(Prova::leggi(q), quaderno({vecchia}) + nuova);

    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(Prova::leggi(q), quaderno() + nuova);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_TRUE(tenuti(a).empty());
}

// When the notebook changed again before the end could go back, the agent's
// text is kept as a backup copy and the loss notice points at it, counting
// only the lines it wrote after our check that the notebook lacks.
TEST_F(TenutaModello, LaFineDiUnaScritturaCheNonPuoTornareSiConservaESiAnnuncia) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    Progetti& p = *progetti;
    ASSERT_EQ(p.tolte().numero, 1u);
    accoda(agente, nuova);
    chiudi(agente);
    const std::string dellAltro = quaderno({"2026-12-01 10:07 · gemini · altro"});
    finti.orologio.avanza(2);
    scrivi(q, dellAltro);

    p.aggiorna();
    EXPECT_EQ(Prova::leggi(q), dellAltro);
    ASSERT_EQ(p.avvisi().count(a), 1u);
    const Progetti::AvvisoPerdita& avviso = p.avvisi().at(a);
    EXPECT_EQ(avviso.perdita, Copie::Perdita::righePerse(1, 5));
    EXPECT_EQ(avviso.copia.testo(), quaderno({vecchia}) + nuova);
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

// Quitting with a held file that the agent wrote into and still holds: its
// text goes back in place before the model is gone, nothing stays beside.
TEST_F(TenutaModello, UscendoSiGiudicaOgniFileTenuto) {
    const std::string a = progettoVecchio();
    const std::string q = a + "/BREVANO.md";
    int agente = apreDuranteLaScrittura(a);
    ASSERT_GE(agente, 0);
    Progetti& p = *progetti;
    perSecondi(p, 4);
    accoda(agente, nuova);
    ASSERT_EQ(tenuti(a).size(), 1u);

    progetti.reset();
    EXPECT_EQ(Prova::leggi(q), quaderno({vecchia}) + nuova);
    EXPECT_TRUE(tenuti(a).empty());
    EXPECT_FALSE(Tenuta::tiene());
}

// A run killed during a hold left the held file, the agent's line in it: the
// next start keeps it as a backup copy with a loss notice before anything
// else, and no cleanup removes it unseen.
TEST_F(TenutaModello, UnFileTenutoLasciatoDaUnCrashSiGiudicaAllAvvio) {
    const std::string a = progetto("a", quaderno(), finti.orologio.adesso() - 1h);
    const std::string q = a + "/BREVANO.md";
    const std::string visto = quaderno({vecchia});
    Copie::salva(visto, q, finti.orologio.adesso() - 1h);
    std::string codice = Copie::codice(visto);
    codice.insert(0, 16 - codice.size(), '0');
    const std::string lasciato = a + "/.BREVANO.md.brevano-tenuto-" + codice.substr(0, 12);
    Prova::scrivi(lasciato, visto + nuova);
    scrivi(q, quaderno({"2026-12-01 10:06 · gemini · altra"}), finti.orologio.adesso() - 1h);
    datata(lasciato, finti.orologio.adesso() - 1h);

    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = modello();
    ASSERT_EQ(p.avvisi().count(a), 1u);
    const Progetti::AvvisoPerdita& avviso = p.avvisi().at(a);
    EXPECT_EQ(avviso.perdita, Copie::Perdita::righePerse(1, 5));  // only the agent's line
    EXPECT_EQ(avviso.copia.testo(), visto + nuova);
    EXPECT_TRUE(tenuti(a).empty());
}

// `git clean -fdx` removes the held file after the agent wrote into it: the
// refresh goes on, the text read through our descriptor is kept as a copy
// and the notice says what the notebook lacks.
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
    EXPECT_FALSE(p.errore());
    ASSERT_EQ(p.avvisi().count(a), 1u);
    EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::righePerse(1, 5));
    EXPECT_EQ(p.avvisi().at(a).copia.testo(), quaderno({vecchia}) + nuova);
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
