/*
 * Checks the showcase pictures in both languages at two levels. Vetrina_ runs the whole showcase
 * through Pitture::vetrina into a folder and looks at the files: their names, sizes, repeatability
 * and what a search changes. Scena_ starts a model of its own and draws from it directly, so it
 * can also read the state the drawing leaves in the model. Dates come from one fixed instant,
 * without which two runs could not be compared byte for byte.
 */
#include "app/showcase/scatti_vetrina.hpp"

#include <filesystem>

#include "app/setup/accensione.hpp"
#include "app/showcase/istantanea.hpp"
#include "app/showcase/pitture.hpp"
#include "app/showcase/prova_vetrina.hpp"
#include "app/showcase/tempo_fermo.hpp"
#include "app/showcase/vetrina.hpp"
#include "app/windows/prova_finestre.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/lingua.hpp"

namespace {

namespace fs = std::filesystem;

const Date::Istante adesso = Prova::alle(2026, 12, 1, 10);

// Light picture name to its width and maximum height.
const std::map<std::string, std::pair<int, int>> dimensioni = {
    {"menu.png", {460, 1400}},     {"quaderno.png", {720, 1600}},     {"collegati.png", {720, 1600}},
    {"generale.png", {720, 1600}}, {"impostazioni.png", {640, 1900}}, {"altri-tool.png", {660, 600}},
    {"versioni.png", {720, 520}},  {"archivio.png", {720, 400}},      {"avvisi.png", {460, 500}},
    {"ricerca.png", {640, 900}},   {"installazione.png", {620, 680}}, {"prova.png", {620, 680}},
};

// Cuts the four characters of ".png", so `nome` has to end in it: "menu.png" gives
// "menu-scuro.png".
std::string scuro(const std::string& nome) {
    return nome.substr(0, nome.size() - 4) + "-scuro.png";
}

// Twelve light names give 24, seven give 14.
std::set<std::string> conScuri(const std::set<std::string>& chiari) {
    std::set<std::string> tutti;
    for (const std::string& nome : chiari) {
        tutti.insert(nome);
        tutti.insert(scuro(nome));
    }
    return tutti;
}

// A word of example 1's «Stato», in the interface language.
std::string parola() {
    return Lingua::italiano() ? "prenotazioni" : "booking";
}

class Vetrina_ : public ProvaVetrina::InLingua {
protected:
    Vetrina_() { ProvaFinestre::applicazione(); }

    // A whole showcase run into `dove`.
    void vetrina(const std::string& dove, std::optional<std::string> ricerca = std::nullopt) {
        Pitture::vetrina(dove, adesso, ricerca);
    }
};

// The names are compared as a set, so an extra file fails as much as a missing one. The two
// welcome pictures must be exactly 680 pixels high; the others may be lower than their maximum.
TEST_P(Vetrina_, TheTwentyFourPicturesOfTheTable) {
    vetrina(cartella.percorso());
    std::set<std::string> chiari;
    for (const auto& [nome, dimensione] : dimensioni) chiari.insert(nome);
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), conScuri(chiari));
    EXPECT_EQ(conScuri(chiari).size(), 24u);
    ProvaVetrina::controllaImmagini(cartella.percorso(), dimensioni, {"installazione.png", "prova.png"}, scuro);
}

TEST_P(Vetrina_, TheSameClockGivesTheSameFiles) {
    Prova::Cartella seconda;
    vetrina(cartella.percorso());
    vetrina(seconda.percorso());
    // Compared with == inside EXPECT_TRUE so that a failure prints the file's name and not the
    // bytes of two pictures.
    for (const std::string& nome : ProvaVetrina::nomi(cartella.percorso()))
        EXPECT_TRUE(Prova::leggi(cartella / nome) == Prova::leggi(seconda / nome)) << nome;
}

// Three runs: no search, a word that is found and one that is not. The hit replaces the copy mark
// in the model, which may show only in the menu and notebook pictures, light and dark; a search
// without hits must give the same bytes as no search.
TEST_P(Vetrina_, ASearchHitTakesThePlaceOfTheCopyMark) {
    Prova::Cartella senza;
    Prova::Cartella nessuna;
    vetrina(senza.percorso());
    vetrina(cartella.percorso(), parola());
    vetrina(nessuna.percorso(), "zzzzqqq");
    for (const std::string& nome : ProvaVetrina::nomi(senza.percorso())) {
        const bool cambia = nome.starts_with("quaderno") || nome.starts_with("menu");
        EXPECT_EQ(Prova::leggi(cartella / nome) != Prova::leggi(senza / nome), cambia) << nome;
        EXPECT_TRUE(Prova::leggi(nessuna / nome) == Prova::leggi(senza / nome)) << nome;
    }
}

TEST_P(Vetrina_, AFolderThatCannotBeMadeGetsNothing) {
    // A plain file stands where the parent folder would have to be, so creating the folder fails;
    // the run must go on without throwing and write nothing elsewhere in `cartella`.
    Prova::scrivi(cartella / "file", "in the way");
    vetrina(cartella / "file/immagini");
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), std::set<std::string>{"file"});
}

TEST_P(Vetrina_, TheRealHomeIsLeftAsItWas) {
    // The user's own world: preferences naming a project, its notebook, a
    // read log, the general notebook and a linked agent.
    const std::string nascosto = Prova::casa() + "/Progetti/segreto";
    Prova::scrivi(nascosto + "/BREVANO.md", "# Brevano — segreto\n\n## Stato\n- Riga vera.\n");
    Prova::scrivi(PreferenzeFile::percorsoPredefinito(), "{\"progetti\":[\"" + nascosto + "\"]}");
    ProvaSetup::installa("claude");
    Collegamenti::attiva(*Agente::agente("claude"), "/opt/brevano-hook", adesso);
    Letture::registra("claude", {nascosto + "/BREVANO.md"}, adesso);
    Quaderno::creaGenerale();
    // The snapshot holds modification times too, so a file rewritten with the same content would
    // also show.
    const std::map<std::string, std::string> prima = ProvaVetrina::fotografia(Prova::casa());

    vetrina(cartella.percorso());
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()).size(), 24u);
    EXPECT_EQ(ProvaVetrina::fotografia(Prova::casa()), prima);
    fs::remove_all(Prova::casa() + "/Progetti");
}

// --- On a model of the test's own ------------------------------------------

class Scena_ : public ProvaVetrina::ConScena {
  protected:
    // The pictures of a showcase model on `vetrina`.
    Progetti& scatta(Progetti::Vetrina vetrina, const std::optional<std::string>& ricerca) {
        // The bench hands out its model by reference, so the tests can read it after the drawing.
        Progetti& progetti = banco.avvia(std::move(vetrina));
        Vetrina::scatta(cartella.percorso(), scena(banco.ambiente(false)), ricerca);
        return progetti;
    }
};

TEST_P(Scena_, WithoutProjectsTheFourteenThatNeedNone) {
    // An empty project list leaves seven pictures in two appearances.
    scatta(Progetti::Vetrina{{}, Vetrina::agentiCollegati(), temporanea.percorso(), {}}, std::nullopt);
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()),
              conScuri({"menu.png", "generale.png", "impostazioni.png", "altri-tool.png", "ricerca.png",
                        "installazione.png", "prova.png"}));
}

TEST_P(Scena_, TheCopyMarkOrTheHitStayAndTheNoticesGo) {
    std::optional<Progetti::Vetrina> vetrina = Vetrina::prepara(adesso);
    ASSERT_TRUE(vetrina);
    // `vetrina` is passed by copy, so the second run below starts from the same prepared world.
    Progetti& progetti = scatta(*vetrina, std::nullopt);
    const std::string primo = progetti.elenco().front().id();
    EXPECT_EQ(progetti.copiato(), primo);
    EXPECT_EQ(progetti.lunghezzaCopiata(), 2400);
    EXPECT_TRUE(progetti.rigaDaMostrare().empty());
    EXPECT_TRUE(progetti.avvisi().empty());
    EXPECT_TRUE(progetti.spostate().empty());
    EXPECT_TRUE(progetti.tolte().empty());

    Progetti& cercati = scatta(*vetrina, parola());
    EXPECT_FALSE(cercati.copiato());
    ASSERT_TRUE(cercati.rigaDaMostrare().contains(primo));
    const Ricerca::Risultato& riga = cercati.rigaDaMostrare().at(primo);
    EXPECT_EQ(riga.sezione, "stato");
    EXPECT_NE(riga.riga.find(parola()), std::string::npos);
}

TEST_P(Scena_, ANotebookTallerThanItsPictureIsDrawnAtTheHit) {
    std::string testo = Quaderno::modello("lungo");
    // Each line goes to the end of the section, so the one searched for ends up below 120 others,
    // further down than the picture reaches.
    for (int i = 0; i < 120; ++i) testo = Vetrina::inserisci("riga " + std::to_string(i), "Stato", testo);
    testo = Vetrina::inserisci("la riga cercata", "Stato", testo);
    Prova::scrivi(temporanea / "lungo/BREVANO.md", testo);
    Progetti& progetti = banco.avvia(Progetti::Vetrina{{temporanea / "lungo"}, {}, temporanea.percorso(), {}});
    Ambiente ambiente = banco.ambiente(false);
    // Runs the window's scroll to the hit on the next turn of the event loop and drops the later
    // clearing; the checks below rely on both.
    PianificatoreFermo pianificatore;
    ambiente.piattaforma.pianificatore = &pianificatore;
    const Scena scena = this->scena(ambiente);
    const std::string id = progetti.elenco().front().id();
    auto scatta = [&](const std::string& file) {
        Istantanea::scatta([&] { return scena.quaderno(id); }, Istantanea::Aspetto::chiaro, {720, 1600}, file);
        return Prova::leggi(file);
    };

    // Taken before any hit is set, so it shows the notebook from its top.
    const std::string intero = scatta(cartella / "intero.png");
    progetti.impostaRigaDaMostrare(id, Ricerca::cerca("cercata", {progetti.elenco().front().quaderno()}).at(0));
    const std::string allaRiga = scatta(cartella / "riga.png");
    EXPECT_EQ(ProvaVetrina::leggiImmagine(cartella / "riga.png")->altezza, 1600);
    EXPECT_NE(allaRiga, intero);
    // The clearing of the hit, due seconds later, never ran.
    EXPECT_TRUE(progetti.rigaDaMostrare().contains(id));

    // A hit within the picture's top leaves its top where it was.
    progetti.impostaRigaDaMostrare(id, Ricerca::cerca("riga 0", {progetti.elenco().front().quaderno()}).at(0));
    scatta(cartella / "cima.png");
    // Only the top 150 rows are compared; below them the two pictures may differ.
    EXPECT_EQ(QImage(QString::fromStdString(cartella / "cima.png")).copy(0, 0, 720, 150),
              QImage(QString::fromStdString(cartella / "intero.png")).copy(0, 0, 720, 150));
}

// testing::Bool() runs each test twice, once per language.
INSTANTIATE_TEST_SUITE_P(Lingue, Vetrina_, testing::Bool(), ProvaSetup::nomeLingua);
INSTANTIATE_TEST_SUITE_P(Lingue, Scena_, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
