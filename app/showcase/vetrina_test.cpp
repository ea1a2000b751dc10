/*
 * Builds the showcase's world with real files, then reads it back through the core's own functions
 * and through stat(). The Prepara tests run once per interface language and share one fixed
 * instant, from which the expected dates, ages and copy times follow. prepara() redirects global
 * data paths, so calls such as Letture::leggi() answer from the new world only after it, and the
 * order inside a test matters. Projects are told apart by index: 0 to 2 are the examples, 3 is the
 * reference with the shared core folder. The Inserisci tests need no world and compare plain text.
 */
#include "app/showcase/vetrina.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/showcase/prova_vetrina.hpp"
#include "app/windows/prova_finestre.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/lingua.hpp"

namespace {

namespace fs = std::filesystem;

// Fixed rather than read from the clock, so that dated lines can be compared whole: the proposal
// of 2026-11-30 is one day before it, the work line of 2026-11-23 eight days.
const Date::Istante adesso = Prova::alle(2026, 12, 1, 10);

class Prepara : public ProvaVetrina::InLingua {
protected:
    // Prepares the world; the test stops when there is none.
    Progetti::Vetrina prepara() {
        std::optional<Progetti::Vetrina> vetrina = Vetrina::prepara(adesso);
        EXPECT_TRUE(vetrina);
        return vetrina.value_or(Progetti::Vetrina{});
    }
    std::string quaderno(const std::string& cartella) { return cartella + "/BREVANO.md"; }
    // Minutes between the file's modification date and `adesso`.
    double minutiFa(const std::string& file) {
        // Whole seconds, divided as a double: a file 90 seconds old gives 1.5 and not 1, so a date
        // that is off by less than a minute still fails the comparison. Exact equality works below
        // because whole minutes divide without a remainder.
        struct stat dati {};
        EXPECT_EQ(stat(file.c_str(), &dati), 0) << file;
        return static_cast<double>(Date::secondi(adesso) - dati.st_mtim.tv_sec) / 60;
    }
    // The headings of a notebook, in order.
    std::vector<std::string> titoli(const std::string& file) {
        // The headings are kept as written, while Quaderno::righe() answers by section id. The
        // space in "## " matters: a "### " line is not taken.
        std::vector<std::string> trovati;
        for (const std::string& riga : Testo::righe(Prova::leggi(file)))
            if (riga.starts_with("## ")) trovati.push_back(riga.substr(3));
        return trovati;
    }
};

TEST_P(Prepara, AFreshPrivateFolderForEachWorld) {
    // Both worlds have the same instant and the same process id, so the random end of the folder
    // name is all that can keep them apart.
    const Progetti::Vetrina prima = prepara();
    const Progetti::Vetrina seconda = prepara();
    EXPECT_NE(prima.base, seconda.base);
    for (const std::string& base : {prima.base, seconda.base}) {
        EXPECT_EQ(Percorsi::cartellaDi(base), temporanea.percorso());
        EXPECT_TRUE(Percorsi::nome(base).starts_with("brevano-vetrina-" + std::to_string(getpid()) + "-"));
        struct stat dati {};
        ASSERT_EQ(stat(base.c_str(), &dati), 0);
        // st_mode also carries the file type; the mask leaves the permission bits, so a folder's
        // 040700 is compared as 0700.
        EXPECT_EQ(dati.st_mode & 0777, 0700u);
    }
}

TEST_P(Prepara, NoPrivateFolderNoWorldAndNoPathChanged) {
    // Nobody, root included, makes a folder in /proc.
    setenv("TMPDIR", "/proc", 1);
    // Taken before the call that must fail: the test is that the paths stay as they were, whatever
    // they were.
    const std::string generale = Quaderno::percorsoGenerale();
    const std::string letture = Letture::percorso();
    EXPECT_FALSE(Vetrina::prepara(adesso));
    EXPECT_EQ(Quaderno::percorsoGenerale(), generale);
    EXPECT_EQ(Letture::percorso(), letture);
    EXPECT_FALSE(Agente::vetrinaInstallati());
}

TEST_P(Prepara, TheProjectsAndTheDataPathsLiveInTheWorld) {
    const Progetti::Vetrina vetrina = prepara();
    const std::string progetti = vetrina.base + "/Progetti/";
    // The order counts as much as the names, since the other tests pick a project by its index.
    const std::vector<std::string> nomi =
        it() ? std::vector<std::string>{"sito-ristorante", "negozio-online", "libro-ricette", "siti-clienti"}
             : std::vector<std::string>{"restaurant-site", "online-shop", "recipe-book", "client-sites"};
    ASSERT_EQ(vetrina.progetti.size(), 4u);
    for (std::size_t i = 0; i < nomi.size(); ++i) EXPECT_EQ(vetrina.progetti[i], progetti + nomi[i]);

    EXPECT_EQ(Quaderno::percorsoGenerale(), vetrina.base + "/Generale/BREVANO.md");
    EXPECT_EQ(Letture::percorso(), vetrina.base + "/letture.json");
    EXPECT_EQ(AltriTool::fileInterruttori(), vetrina.base + "/altri-tool.json");
    EXPECT_EQ(Copie::cartella(), vetrina.base + "/copie");
    EXPECT_EQ(Collegati::percorso(), vetrina.base + "/collegati.json");
    // The switches' file is given a path in the world but is not created there.
    EXPECT_FALSE(fs::exists(AltriTool::fileInterruttori()));

    // The reference holds the core folder and two client folders. Those two and the first two
    // examples are linked to the core; the third example is left out, so the map has four entries
    // and not five.
    const std::string riferimento = vetrina.progetti[3];
    for (const char* cartella : {"/core", it() ? "/clienti/bar-centrale" : "/clients/central-bar",
                                 it() ? "/clienti/pizzeria-sole" : "/clients/sun-pizzeria"})
        EXPECT_TRUE(fs::is_directory(riferimento + cartella)) << cartella;
    EXPECT_EQ(Collegati::tutti(),
              (Collegati::Mappa{{riferimento + (it() ? "/clienti/bar-centrale" : "/clients/central-bar"),
                                 riferimento + "/core"},
                                {riferimento + (it() ? "/clienti/pizzeria-sole" : "/clients/sun-pizzeria"),
                                 riferimento + "/core"},
                                {vetrina.progetti[0], riferimento + "/core"},
                                {vetrina.progetti[1], riferimento + "/core"}}));

    EXPECT_EQ(vetrina.collegamenti, (std::map<std::string, bool>{{"claude", true},
                                                                {"codex", true},
                                                                {"cursor", true},
                                                                {"gemini", false},
                                                                {"antigravity", false}}));
    // The installed agents are exactly the three that the table above shows as linked.
    EXPECT_EQ(Agente::vetrinaInstallati(), (std::set<std::string>{"claude", "codex", "cursor"}));
    ASSERT_EQ(vetrina.proposte.size(), 1u);
    EXPECT_EQ(vetrina.proposte[0].quaderno, quaderno(vetrina.progetti[0]));
    EXPECT_EQ(vetrina.proposte[0].direttiva.righe,
              std::vector<std::string>{it() ? "- 2026-11-30 · Rispondi sempre con frasi brevi e dammi del tu."
                                            : "- 2026-11-30 · Always answer in short sentences and keep it casual."});
}

TEST_P(Prepara, NotebooksAreBackDatedAndReadByTheirAgents) {
    const Progetti::Vetrina vetrina = prepara();
    const std::vector<std::string>& p = vetrina.progetti;
    // Ages in minutes: 1500 is 25 hours and 2900 is 48 hours and 20 minutes, so the notebooks
    // range from just changed to two days old.
    EXPECT_EQ(minutiFa(quaderno(p[0])), 4);
    EXPECT_EQ(minutiFa(quaderno(p[1])), 95);
    EXPECT_EQ(minutiFa(quaderno(p[2])), 1500);
    EXPECT_EQ(minutiFa(quaderno(p[3])), 30);
    EXPECT_EQ(minutiFa(Quaderno::percorsoGenerale()), 2900);

    const ArchivioLetture letture = Letture::leggi();
    // Three reads for five notebooks: the reference and the general one have none.
    ASSERT_EQ(letture.perQuaderno.size(), 3u);
    struct Attesa {
        std::string agente;
        int minuti;
    };
    // Against the ages above, the first two were read two minutes before their last change (6 and
    // 4, 97 and 95), the third at the same minute as its change.
    const Attesa attese[] = {{"codex", 6}, {"claude", 97}, {"cursor", 1500}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Lettura& lettura = letture.perQuaderno.at(quaderno(p[i]));
        EXPECT_EQ(lettura.agente, attese[i].agente);
        EXPECT_EQ(lettura.data, adesso - std::chrono::minutes(attese[i].minuti));
    }
}

TEST_P(Prepara, OnlyTheReferenceAndExample2GetMoreSections) {
    const Progetti::Vetrina vetrina = prepara();
    // One list serves both runs: the headings stay Italian in the English world too, and only the
    // entries are translated.
    const std::vector<std::string> base = {"Direttive", "Stato", "Decisioni", "Da fare", "Chi ci lavora adesso"};
    for (const std::string& file : {quaderno(vetrina.progetti[0]), quaderno(vetrina.progetti[2]),
                                    Quaderno::percorsoGenerale()})
        EXPECT_EQ(titoli(file), base) << file;
    // One section more than the base five for the second example, two more for the reference. The
    // outcomes and news read below are among them.
    EXPECT_EQ(titoli(quaderno(vetrina.progetti[1])).size(), 6u);
    EXPECT_EQ(titoli(quaderno(vetrina.progetti[3])).size(), 7u);

    const Quaderno::Voci esempio = Quaderno::righe(Prova::leggi(quaderno(vetrina.progetti[0])));
    EXPECT_EQ(esempio.at("direttive").size(), 3u);
    EXPECT_EQ(esempio.at("lavoro"), std::vector<std::string>{it() ? "2026-11-23 10:42 · Codex · pagina prenotazioni · prenota.php, css/" : "2026-11-23 10:42 · Codex · booking page · book.php, css/"});

    // The whole news line, its date included, is kept because the outcome lines must end with it
    // word for word.
    const std::string novita = Quaderno::righe(Prova::leggi(quaderno(vetrina.progetti[3]))).at("novita").at(0);
    EXPECT_TRUE(novita.starts_with("2026-11-22 · ")) << novita;
    const Quaderno::Voci riferimento = Quaderno::righe(Prova::leggi(quaderno(vetrina.progetti[3])));
    // The reference names the client that applied the news: "2026-11-23 · clienti/bar-centrale ·
    // applicata · 2026-11-22 · ...". The project's own outcome below has no client and bears the
    // day of `adesso`; its "applicata" is the same in both languages.
    EXPECT_EQ(riferimento.at("esiti"),
              std::vector<std::string>{"2026-11-23 · " +
                                       std::string(it() ? "clienti/bar-centrale · applicata · "
                                                        : "clients/central-bar · applied · ") +
                                       novita});
    EXPECT_EQ(Quaderno::righe(Prova::leggi(quaderno(vetrina.progetti[1]))).at("esiti"),
              std::vector<std::string>{"2026-12-01 · applicata · " + novita});

    const Quaderno::Voci generale = Quaderno::righe(Prova::leggi(Quaderno::percorsoGenerale()));
    EXPECT_EQ(generale.at("direttive"), Vetrina::direttiveGenerali());
    EXPECT_TRUE(Prova::leggi(Quaderno::percorsoGenerale()).starts_with(it() ? "# Brevano — Generale\n" : "# Brevano — General\n"));
}

TEST_P(Prepara, Example1HasThreeBackupCopies) {
    const Progetti::Vetrina vetrina = prepara();
    const std::string file = quaderno(vetrina.progetti[0]);
    const std::vector<Copie::Copia> copie = Copie::elenco(file);
    ASSERT_EQ(copie.size(), 3u);
    // Newest first. The newest copy has the same age as the notebook's last change, four minutes.
    EXPECT_EQ(copie[0].data, adesso - std::chrono::minutes(4));
    EXPECT_EQ(copie[1].data, adesso - std::chrono::hours(26));
    EXPECT_EQ(copie[2].data, adesso - std::chrono::hours(72));
    const std::string lavoro = "2026-11-23 10:42";
    const std::string foto = it() ? "Foto dei piatti" : "Dish photos";
    // The copies tell a story backwards: the newest equals the notebook, the one of 26 hours ago
    // lacks the work line, the one of 72 hours ago lacks the photos line too. Each therefore
    // differs from the next.
    EXPECT_EQ(copie[0].testo(), Prova::leggi(file));
    EXPECT_EQ(copie[1].testo().find(lavoro), std::string::npos);
    EXPECT_NE(copie[1].testo().find(foto), std::string::npos);
    EXPECT_EQ(copie[2].testo().find(lavoro), std::string::npos);
    EXPECT_EQ(copie[2].testo().find(foto), std::string::npos);
}

TEST_P(Prepara, GeminiIsShownFromTheShowcaseTableNotFromItsConfiguration) {
    // Gemini is really linked in the test home first, so that its absence later can come only from
    // the showcase's tables.
    ProvaSetup::installa("gemini");
    Collegamenti::attiva(*Agente::agente("gemini"), "/opt/brevano-hook", adesso);
    auto haGemini = [] {
        for (const Agente& agente : Agente::mostrati())
            if (agente.id == "gemini") return true;
        return false;
    };
    EXPECT_TRUE(haGemini());
    prepara();
    EXPECT_FALSE(haGemini());
    fs::remove_all(Prova::casa() + "/.gemini");
}

TEST_P(Prepara, CareNoticesForTheFirstProject) {
    const Progetti::Vetrina vetrina = prepara();
    ProvaFinestre::Banco banco;
    Progetti& progetti = banco.avvia(vetrina);
    // A copy of the project and not a reference, as the model is changed further down while this
    // is still used.
    const Progetto primo = progetti.elenco().front();
    Vetrina::preparaAvvisi(progetti, adesso);
    ASSERT_EQ(progetti.avvisi().size(), 1u);
    const Progetti::AvvisoPerdita& avviso = progetti.avvisi().at(primo.id());
    EXPECT_EQ(avviso.perdita, Copie::Perdita::righePerse(9, 12));
    // Index 1, the copy of 26 hours ago: the newest one equals the notebook and would bring
    // nothing back.
    EXPECT_EQ(avviso.copia, Copie::elenco(primo.quaderno()).at(1));
    EXPECT_EQ(progetti.spostate(), (std::vector<Progetti::Spostamento>{{primo.nome(), 6, 2, 1, adesso}}));
    EXPECT_EQ(progetti.tolte().numero, 1u);
    EXPECT_EQ(progetti.tolte().ultime,
              (std::vector<Progetti::RigaTolta>{
                  {primo.nome(),
                   it() ? "2026-11-21 16:05 · Claude Code · foto del menu · img/menu"
                        : "2026-11-21 16:05 · Claude Code · menu photos · img/menu",
                   adesso}}));

    // With a single copy there is no loss notice; the logs stay.
    for (std::size_t i = 1; i < 3; ++i) fs::remove(Copie::elenco(primo.quaderno()).at(1).percorso);
    // The loop removed index 1 twice, reading the list anew each time, so just the newest copy is
    // left. Clearing the first staging here makes the results below those of the second call
    // alone: no notice, and one entry in each log rather than two.
    progetti.impostaPerVetrina(std::nullopt, {}, {}, primo.id());
    Vetrina::preparaAvvisi(progetti, adesso);
    EXPECT_TRUE(progetti.avvisi().empty());
    EXPECT_EQ(progetti.spostate().size(), 1u);
    EXPECT_EQ(progetti.tolte().numero, 1u);
}

// Bool() gives two runs of each Prepara test, one per language; it() tells them which one they are
// in.
INSTANTIATE_TEST_SUITE_P(Lingue, Prepara, testing::Bool(), ProvaSetup::nomeLingua);

TEST(Inserisci, AddsAfterTheSectionsLastLineThatIsNotBlank) {
    // The line of a space and a tab counts as blank, so "- b" goes right under "- a" and the blank
    // lines stay below it. A comment does not count as blank: in the section without entries, "-
    // e" lands under it.
    const std::string testo = "# T\n\n## Stato\n<!-- c -->\n- a\n \t\n\n## Decisioni\n<!-- d -->\n";
    EXPECT_EQ(Vetrina::inserisci("b", "Stato", testo),
              "# T\n\n## Stato\n<!-- c -->\n- a\n- b\n \t\n\n## Decisioni\n<!-- d -->\n");
    EXPECT_EQ(Vetrina::inserisci("e", "Decisioni", testo),
              "# T\n\n## Stato\n<!-- c -->\n- a\n \t\n\n## Decisioni\n<!-- d -->\n- e\n");
}

TEST(Inserisci, ANotExactHeadingDropsTheLine) {
    // Three near misses: a trailing space, a small letter and an indent. Each leaves the text
    // unchanged.
    const std::string testo = "## Stato \n## stato\n  ## Stato\n";
    EXPECT_EQ(Vetrina::inserisci("a", "Stato", testo), testo);
}

TEST(Inserisci, NeverAboveItsHeading) {
    // With blank lines alone in the section, the heading itself is the last line that is not
    // blank.
    EXPECT_EQ(Vetrina::inserisci("a", "Stato", "## Stato\n\n\n"), "## Stato\n- a\n\n\n");
}

}  // namespace
