/*
 * Drives the model's refresh call by call against a temporary home with a fake clock, preferences
 * and desktop, and checks which step runs at which call and what the observers hear. A test writes
 * its files and preferences first, then builds the model, which reads them at the start; only
 * after that does it listen for notices, change something and refresh again. Time passes only when
 * a test moves the fake clock, so the slower steps are reached by counting calls.
 */
#include "app/model/progetti.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "core/base/json.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegati_contesto.hpp"

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// A notebook whose directives are already at the top.
const std::string ordinato =
    "# P\n\n## Direttive\n- scrivi in italiano\n\n## Stato\n- 2026-11-30 · pronto\n";

// A refresh tests the counter before raising it: when giri() is n, the next call does the steps
// due at n. So fino(15) stops just before the 15-call step, and fino(16) has run it. The helpers
// use the model through `progetti`, which must be built before they are called.
class AggiornaTest : public CasaModello {
  protected:
    // Links an agent by hand: a Brevano entry at its chat start.
    void collegaClaude() {
        Prova::scrivi(casa / ".claude/settings.json",
                      R"({"hooks":{"SessionStart":[{"hooks":[{"type":"command",)"
                      R"("command":"\"/x/brevano-hook\" claude"}]}]}})");
    }

    // Runs refresh calls until giri() is `giri`.
    void fino(std::int64_t giri) {
        while (progetti->giri() < giri) progetti->aggiorna();
    }

    // Records the masks the model sends.
    std::vector<Progetti::Campi> ricevuti;
    // The observer hears only what is published after this call, so the notices of the start never
    // reach `ricevuti`.
    void ascolta() {
        progetti->osserva([this](Progetti::Campi campi) { ricevuti.push_back(campi); });
    }
};

TEST_F(AggiornaTest, IlPrimoGiroFaIPassiDa30EDa15MaNonPota) {
    const Date::Istante quieto = finti.orologio.adesso() - 1h;
    const std::string disordinato =
        "# P\n\n## Stato\n- 2026-11-30 · pronto\n\n## Direttive\n- una\n";
    // The directives stand below the state here, so the periodic pass has something to move.
    const std::string a = progetto("a", disordinato, quieto);
    finti.preferenze.imposta("progetti", Strings{a});
    installaTool("pannoro");

    Progetti& p = avviato();
    EXPECT_EQ(p.giri(), 1);
    // Every 30th call: the directives pass; every 15th: the companion tools.
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), Quaderno::direttiveInCima(disordinato));
    EXPECT_EQ(p.appTool().size(), 1u);
    EXPECT_EQ(finti.preferenze.lista("direttiveInCima"), Strings{a + "/BREVANO.md"});

    // A tool installed now shows at call 15, not before.
    installaTool("vescolo");
    // The calls numbered up to 14 are done after this; the one that follows is number 15 and looks
    // for the tools again.
    fino(15);
    EXPECT_EQ(p.appTool().size(), 1u);
    p.aggiorna();
    EXPECT_EQ(p.appTool().size(), 2u);

    // Pruning runs at call 1800, not before.
    const std::string quaderno = a + "/BREVANO.md";
    // One copy is 40 days old and the other new. Both are saved after the start, so that only the
    // pruning of a later call can remove the old one.
    Copie::salva("vecchia", quaderno, finti.orologio.adesso() - std::chrono::days(40));
    Copie::salva("nuova", quaderno, finti.orologio.adesso());
    // Counted after both saves, so that copies left by the start's own work do not matter: the
    // test looks only at the difference.
    const std::size_t copie = Copie::elenco(quaderno).size();
    fino(1800);
    EXPECT_EQ(Copie::elenco(quaderno).size(), copie);
    p.aggiorna();
    EXPECT_EQ(p.giri(), 1801);
    // Exactly one copy goes, the old one. The clock has stood still through all these calls, so
    // the new one has not aged.
    EXPECT_EQ(Copie::elenco(quaderno).size(), copie - 1);
}

TEST_F(AggiornaTest, UnGiroSenzaNovitaNonAvvisaNessuno) {
    const std::string a = progetto("a", ordinato, finti.orologio.adesso() - 1h);
    const std::string b = progetto("b", ordinato, finti.orologio.adesso() - 1h);
    // The third folder is never created. Its notebook has no fingerprint, so every call tries to
    // read it again, and that must not count as a change.
    finti.preferenze.imposta("progetti", Strings{a, b, casa / "senza"});
    Letture::registra("claude", {a + "/BREVANO.md"}, finti.orologio.adesso());
    collegaClaude();
    installaTool("pannoro");

    Progetti& p = modello();
    EXPECT_TRUE(p.collegamenti().at("claude"));
    EXPECT_EQ(p.letture().perAgente.at("claude").quaderno, a + "/BREVANO.md");
    ascolta();
    finti.orologio.avanza(60);
    fino(61);  // two 30-call and four 15-call steps among them
    EXPECT_EQ(ricevuti, std::vector<Progetti::Campi>{});
}

TEST_F(AggiornaTest, OgniNovitaSiPubblicaColSuoCampo) {
    const std::string a = progetto("a", ordinato);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = modello();
    ascolta();

    // The clock moves so that the rewritten notebook gets a later modification time, which the
    // model must show too.
    finti.orologio.avanza(10);
    progetto("a", ordinato + "- 2026-12-01 · nuovo\n");
    p.aggiorna();
    EXPECT_EQ(ricevuti, std::vector<Progetti::Campi>{Progetti::campoElenco});
    EXPECT_EQ(p.elenco()[0].testo, ordinato + "- 2026-12-01 · nuovo\n");
    EXPECT_EQ(p.elenco()[0].modificato, finti.orologio.adesso());

    ricevuti.clear();
    scrivi(Quaderno::percorsoGenerale(), "## Direttive\n- sempre\n");
    p.aggiorna();
    EXPECT_EQ(ricevuti, std::vector<Progetti::Campi>{Progetti::campoGenerale});
    EXPECT_EQ(p.generale().testo, "## Direttive\n- sempre\n");

    ricevuti.clear();
    Letture::registra("codex", {a + "/BREVANO.md"}, finti.orologio.adesso());
    collegaClaude();
    p.aggiorna();
    // Two notices, not one with both bits: readings and links are each compared and published on
    // their own, in this order. Changed notebooks, instead, are gathered into a single notice.
    EXPECT_EQ(ricevuti,
              (std::vector<Progetti::Campi>{Progetti::campoLetture, Progetti::campoCollegamenti}));
    EXPECT_TRUE(p.collegamenti().at("claude"));
    // An agent that is not linked still has its entry, with false, so at() finds it.
    EXPECT_FALSE(p.collegamenti().at("codex"));
    EXPECT_EQ(p.letture().perAgente.count("codex"), 1u);
}

// A write the kernel tells no watcher of (through a memory map) is found by
// the periodic pass's look at every notebook at the latest; the changes after
// it show at once again.
TEST_F(AggiornaTest, UnaScritturaSenzaEventoSiVedeAlPassaggioPeriodico) {
    const std::string a = progetto("a", ordinato);
    finti.preferenze.imposta("progetti", Strings{a});
    Progetti& p = avviato();
    fino(2);  // every notebook watched from here on

    const std::string quaderno = a + "/BREVANO.md";
    const int fd = open(quaderno.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The mapping has to be shared: with a private one the change would stay in this process and
    // never reach the file.
    void* mappa = mmap(nullptr, ordinato.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor, which can be closed before the check below.
    close(fd);
    ASSERT_NE(mappa, MAP_FAILED);
    // One byte replaces another, so the size stays the same and only the file's times can give the
    // change away.
    static_cast<char*>(mappa)[2] = 'Q';  // "# P" becomes "# Q"
    // The synchronous flush makes sure the file's times are updated before the refresh compares
    // them.
    ASSERT_EQ(msync(mappa, ordinato.size(), MS_SYNC), 0);
    munmap(mappa, ordinato.size());
    std::string mappato = ordinato;
    mappato[2] = 'Q';

    // Includes call 30, which looks at every notebook whether or not its watch reported anything.
    // Finding a change no watch told of also restarts the watching.
    fino(31);
    EXPECT_EQ(p.elenco()[0].testo, mappato);

    // These are calls 31 and 32, far from the next periodic look at 60: each change must show in
    // the very next call.
    for (const char* riga : {"- 2026-12-01 · uno\n", "- 2026-12-01 · due\n"}) {
        finti.orologio.avanza(10);
        progetto("a", ordinato + riga);
        p.aggiorna();
        EXPECT_EQ(p.elenco()[0].testo, ordinato + riga);
    }
}

// A notice names the notebooks the refresh read again, so that a view of one
// project knows whether it is touched; a change of the list names nobody and
// touches every project.
TEST_F(AggiornaTest, LAvvisoNominaIQuaderniRiletti) {
    const std::string a = progetto("a", ordinato);
    const std::string b = progetto("b", ordinato);
    finti.preferenze.imposta("progetti", Strings{a, b});
    Progetti& p = modello();
    std::vector<Progetti::Cambio> cambi;
    p.osserva([&](const Progetti::Cambio& cambio) { cambi.push_back(cambio); });

    finti.orologio.avanza(10);
    progetto("b", ordinato + "- 2026-12-01 · nuovo\n");
    scrivi(Quaderno::percorsoGenerale(), "## Direttive\n- sempre\n");
    p.aggiorna();
    // One notice for both notebooks, since the refresh publishes only after it has gone through
    // the list and the general one.
    ASSERT_EQ(cambi.size(), 1u);
    EXPECT_EQ(cambi[0].campi, Progetti::campoElenco | Progetti::campoGenerale);
    // Both fields are accounted for by the notebooks in `riletti`, so nothing is left over that
    // would touch the other projects.
    EXPECT_EQ(cambi[0].altri, 0u);
    EXPECT_EQ(cambi[0].riletti, (std::set<std::string, std::less<>>{b, p.generale().id()}));
    EXPECT_TRUE(cambi[0].tocca(b));
    EXPECT_FALSE(cambi[0].tocca(a));

    p.togli(di(a));
    ASSERT_EQ(cambi.size(), 2u);
    // Removing a project changes the list itself, not a notebook's text: the field goes to
    // `altri`, and even `b`, which was not read again, counts as touched.
    EXPECT_EQ(cambi[1].altri, Progetti::campoElenco);
    EXPECT_TRUE(cambi[1].riletti.empty());
    EXPECT_TRUE(cambi[1].tocca(b));

    // Gathered, the notices touch what either touched.
    Progetti::Cambio insieme = cambi[0];
    // The first notice alone did not touch `a`; joined with the change of the list it does.
    insieme.unisci(cambi[1]);
    EXPECT_EQ(insieme.campi, Progetti::campoElenco | Progetti::campoGenerale);
    EXPECT_TRUE(insieme.tocca(a));
}

TEST_F(AggiornaTest, UnMessaggioDiUnaCartellaNuovaLaRegistraUnaVolta) {
    const std::string a = progetto("a", ordinato);
    // The project is registered through a link, while the third message names the real folder.
    // Both paths are resolved before they are compared, so no second entry appears.
    std::filesystem::create_directory_symlink(a, casa / "via");
    finti.preferenze.imposta("progetti", Strings{casa / "via"});
    installaTool("pannoro");
    Progetti& p = modello();
    ascolta();

    const std::string nuova = casa / "nuova";
    std::filesystem::create_directories(nuova);
    auto messaggio = [](const std::string& cartella, const std::string& testo) {
        return Json::scrivi(
            {{"da", "pannoro"}, {"tipo", "decisione"}, {"progetto", cartella}, {"testo", testo}});
    };
    Prova::scrivi(casa / "tessaro/per-brevano/1.json", messaggio(nuova, "si usa Postgres"));
    // Same folder as the first message: by the time this one's turn comes the folder is already in
    // the list, hence one notice and one new preference entry.
    Prova::scrivi(casa / "tessaro/per-brevano/2.json", messaggio(nuova, "niente ORM"));
    Prova::scrivi(casa / "tessaro/per-brevano/3.json", messaggio(a, "già registrata"));
    p.aggiorna();

    EXPECT_EQ(ricevuti, std::vector<Progetti::Campi>{Progetti::campoElenco});
    EXPECT_EQ(finti.preferenze.lista("progetti"), (Strings{casa / "via", nuova}));
    ASSERT_EQ(p.elenco().size(), 2u);
    // Messages are received at the end of a refresh, after the notebooks were reloaded, so the new
    // entry has only its folder for now.
    EXPECT_EQ(p.elenco()[1].testo, "");  // read at the next call
    p.aggiorna();
    EXPECT_NE(p.elenco()[1].testo.find("niente ORM"), std::string::npos);
}

TEST_F(AggiornaTest, SenzaCursorLeRegoleNovitaVannoNelCestino) {
    const std::string a = progetto("a", ordinato);
    const std::string regola = a + "/" + std::string(Collegati::regolaCursor);
    Prova::scrivi(regola, std::string(Collegati::firmaRegola) + "\nvecchie novità\n");
    const std::string senza = casa / "senza";
    // This file carries the signature as well; only the missing notebook sets the two folders
    // apart, and the pass skips a project without one.
    Prova::scrivi(senza + "/" + std::string(Collegati::regolaCursor),
                  std::string(Collegati::firmaRegola));
    finti.preferenze.imposta("progetti", Strings{a, senza});

    avviato();
    // The project without a notebook keeps its file.
    EXPECT_EQ(finti.desktop.argomenti("cestina"), Strings{regola});
    EXPECT_FALSE(std::filesystem::exists(regola));
}

TEST_F(AggiornaTest, UnaPassataDelleRegoleDiCursorLeggeICollegamentiUnaVolta) {
    // Three folders of `a` derive from `b`, which has news; `c` has no link.
    const std::string b = progetto("b", ordinato +
                                            "\n## Novità per i progetti collegati\n"
                                            "- 2026-11-20 · API nuova\n");
    const std::string a = progetto("a", ordinato);
    const std::string c = progetto("c", ordinato);
    for (const char* nome : {"uno", "due", "tre"}) {
        std::filesystem::create_directories(a + "/" + nome);
        Collegati::imposta(a + "/" + nome, b);
    }
    // Written before the start, so that the link to Cursor is already known when the rules are
    // first brought in line.
    Prova::scrivi(casa / ".cursor/hooks.json",
                  R"({"version":1,"hooks":{"sessionStart":[{"command":)"
                  R"("\"/x/brevano-hook\" cursor"}]}})");
    finti.preferenze.imposta("progetti", Strings{a, b, c});
    avviato();
    ASSERT_TRUE(progetti->collegamenti().at("cursor"));
    // The start may have written the rule files; without them, what is found later must come from
    // call 15.
    for (const std::string& cartella : {a, b, c})
        std::filesystem::remove(cartella + "/" + std::string(Collegati::regolaCursor));

    int aperture = 0;
    // Counts the openings of the links file alone, out of all the files the refresh opens.
    Prova::primaDiAprire() = [&](const char* percorso) {
        if (percorso == Collegati::percorso()) ++aperture;
    };
    fino(16);  // call 15 brings the rule files in line
    // The hook refers to a local variable and must not outlive this test.
    Prova::primaDiAprire() = nullptr;

    // One opening for three projects: the pass shares a single snapshot of the links among them.
    EXPECT_EQ(aperture, 1);
    const Date::Istante oggi = finti.orologio.adesso();
    EXPECT_EQ(Prova::leggi(a + "/" + std::string(Collegati::regolaCursor)),
              Collegati::testoRegolaCursor(a, oggi).value());
    // The deriving folders are named in alphabetical order, not in the order they were linked.
    EXPECT_NE(Prova::leggi(b + "/" + std::string(Collegati::regolaCursor))
                  .find("Questo progetto è il riferimento di: due, tre, uno.\n"),
              std::string::npos);
    // Not even the folder is created for a project without links, neither by the start nor by call
    // 15.
    EXPECT_FALSE(std::filesystem::exists(c + "/.cursor"));
}

TEST_F(AggiornaTest, InVetrinaSiRicaricaMaNonSiCuraNulla) {
    const std::string a = progetto("a", ordinato + "- 2026-11-29 · uno\n- 2026-11-29 · due\n");
    Progetti::Vetrina vetrina;
    vetrina.progetti = {a};
    vetrina.collegamenti = {{"claude", true}, {"codex", false}};
    collegaClaude();
    Progetti& p = modello(vetrina);
    // Equal to the two given entries and no more: read from the agents' files, the map would also
    // have one for Cursor.
    EXPECT_EQ(p.collegamenti(), vetrina.collegamenti);
    ascolta();

    finti.orologio.avanza(10);
    // The notebook loses all its text, which outside the showcase is a matter for the loss check.
    // Here the new text is published, with no warning and no copy saved.
    progetto("a", "");
    p.aggiorna();
    EXPECT_EQ(ricevuti, std::vector<Progetti::Campi>{Progetti::campoElenco});
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_TRUE(Copie::elenco(a + "/BREVANO.md").empty());
}

}  // namespace
