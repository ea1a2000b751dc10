/*
 * Draws pictures into temporary folders and checks the files that result. One group hands
 * Istantanea::scatta small widgets of known size and reads back height, width and background. A
 * second runs Pitture::istantanea with preferences in memory at a fixed time, and compares names
 * and sizes with a table kept here. The last builds its model on a bench, so it can observe the
 * model while Istantanea::salva draws.
 */
#include "app/showcase/istantanea.hpp"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>

#include "app/model/preferenze.hpp"
#include "app/showcase/pitture.hpp"
#include "app/showcase/prova_vetrina.hpp"
#include "app/windows/prova_finestre.hpp"

namespace {

using Istantanea::Aspetto;
using ProvaVetrina::leggiImmagine;

// A plain block of `altezza` pixels that wants `larghezza` pixels of width.
std::unique_ptr<QWidget> blocco(int altezza, int larghezza = 50) {
    auto blocco = std::make_unique<QLabel>(QStringLiteral("blocco"));
    blocco->setMinimumSize(larghezza, altezza);
    blocco->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return blocco;
}

// A scrolling part whose content is `altezza` pixels tall.
std::unique_ptr<QWidget> rotolo(int altezza) {
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(true);
    area->setWidget(blocco(altezza).release());
    return area;
}

// The application is set up first, because preparaApplicazione sets fonts and style on it. Each
// test gets a new fixture, but that preparation does its work once per process.
class Scatta : public testing::Test {
protected:
    Scatta() {
        ProvaFinestre::applicazione();
        Istantanea::preparaApplicazione();
    }
    std::optional<ProvaVetrina::Immagine> scatta(std::unique_ptr<QWidget> (*vista)(int, int), int alta,
                                                 Istantanea::Dimensione dimensione, int larga = 50) {
        const std::string file = cartella / "vista.png";
        // scatta reports nothing and leaves an old file in place when it fails, so a picture from
        // an earlier call must go or it would be read as the new one.
        std::filesystem::remove(file);
        Istantanea::scatta([&] { return vista(alta, larga); }, Aspetto::chiaro, dimensione, file);
        return leggiImmagine(file);
    }
    static std::unique_ptr<QWidget> rotoloDi(int altezza, int) { return rotolo(altezza); }

    Prova::Cartella cartella;
};

TEST_F(Scatta, TheHeightIsTheViewsOwnBetween100AndTheMaximum) {
    struct Caso {
        int alta;
        int massima;
        int attesa;
    };
    // 40 is raised to the minimum of 100, 300 is kept and 3000 is cut to 1200. In the last case
    // the maximum wins over the minimum, because it is applied last: min(80, max(100, 40)) is 80.
    for (Caso caso : {Caso{40, 1200, 100}, Caso{300, 1200, 300}, Caso{3000, 1200, 1200}, Caso{40, 80, 80}}) {
        std::optional<ProvaVetrina::Immagine> immagine = scatta(blocco, caso.alta, {300, caso.massima});
        ASSERT_TRUE(immagine) << caso.alta;
        EXPECT_EQ(immagine->altezza, caso.attesa) << caso.alta;
        EXPECT_EQ(immagine->larghezza, 300) << caso.alta;
    }
}

TEST_F(Scatta, TheWidthIsExactWhateverTheViewWants) {
    // The second block asks for three times the picture's width: the window's layout has no size
    // constraint, so the window stays at 300.
    for (int larga : {10, 900}) {
        std::optional<ProvaVetrina::Immagine> immagine = scatta(blocco, 200, {300, 1200}, larga);
        ASSERT_TRUE(immagine);
        EXPECT_EQ(immagine->larghezza, 300) << larga;
    }
}

TEST_F(Scatta, AScrollingPartShowsItsWholeContentUpToTheMaximum) {
    // The area starts with a smaller viewport and altezzaDistesa adds the missing rows until all
    // 800 fit; the ten pixels of slack leave room for a frame around it.
    std::optional<ProvaVetrina::Immagine> immagine = scatta(rotoloDi, 800, {300, 1200});
    ASSERT_TRUE(immagine);
    EXPECT_GE(immagine->altezza, 800);
    EXPECT_LE(immagine->altezza, 810);
    immagine = scatta(rotoloDi, 5000, {300, 1200});
    ASSERT_TRUE(immagine);
    EXPECT_EQ(immagine->altezza, 1200);
}

TEST_F(Scatta, TheBackgroundFollowsTheAppearanceOrIsGiven) {
    const std::string file = cartella / "sfondo.png";
    for (Aspetto aspetto : Istantanea::aspetti) {
        // The 20 pixel block leaves most of the 200 by 100 picture to the background. A palette
        // that did not switch would fail one of the two limits.
        Istantanea::scatta([] { return blocco(20); }, aspetto, {200, 200}, file);
        std::optional<ProvaVetrina::Immagine> immagine = leggiImmagine(file);
        ASSERT_TRUE(immagine);
        if (aspetto == Aspetto::chiaro)
            EXPECT_GT(immagine->luminosita, 180);
        else
            EXPECT_LT(immagine->luminosita, 100);
    }
    Istantanea::scatta([] { return blocco(20); }, Aspetto::chiaro, {200, 200}, file, QColor(255, 0, 0));
    QImage immagine(QString::fromStdString(file));
    // scatta fills the image with the colour and then renders the window's children without its
    // own background, so a corner the block does not reach keeps the exact red.
    EXPECT_EQ(immagine.pixelColor(0, 0), QColor(255, 0, 0));
}

TEST_F(Scatta, APictureIsWrittenWholeOrNotAtAll) {
    // Written: the file alone, nothing left beside it.
    Istantanea::scatta([] { return blocco(20); }, Aspetto::chiaro, {200, 200}, cartella / "a.png");
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), std::set<std::string>{"a.png"});

    // A folder in the way and a missing folder: nothing written or left.
    std::filesystem::create_directory(cartella / "b.png");
    Istantanea::scatta([] { return blocco(20); }, Aspetto::chiaro, {200, 200}, cartella / "b.png");
    // scatta makes no folders, unlike salva: a missing one has to stay missing.
    Istantanea::scatta([] { return blocco(20); }, Aspetto::chiaro, {200, 200}, cartella / "no/c.png");
    EXPECT_TRUE(std::filesystem::is_directory(cartella / "b.png"));
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), (std::set<std::string>{"a.png", "b.png"}));
}

// --- The snapshot set -------------------------------------------------------

class Salva : public ProvaVetrina::InLingua {
protected:
    Salva() { ProvaFinestre::applicazione(); }

    // The set for a project list (also an empty one) in `cartella`.
    void salva(const std::vector<std::string>& progetti, const std::string& dove) {
        PreferenzeMemoria preferenze;
        preferenze.imposta("progetti", progetti);
        Pitture::istantanea(dove, preferenze, Prova::alle(2026, 12, 1, 10));
    }

    // Light names with the width and the greatest height that Istantanea::salva passes to scatta;
    // the real height can be lower. A picture added or resized there needs the same change here.
    static std::map<std::string, std::pair<int, int>> dimensioni(bool conProgetto) {
        std::map<std::string, std::pair<int, int>> attese = {
            {"menu-chiaro.png", {460, 1200}},          {"impostazioni-chiaro.png", {640, 1200}},
            {"benvenuto-1-chiaro.png", {620, 680}},    {"benvenuto-2-chiaro.png", {620, 680}},
            {"benvenuto-3-chiaro.png", {620, 680}},    {"benvenuto-4-chiaro.png", {620, 680}},
            {"benvenuto-5-chiaro.png", {620, 680}},    {"generale-chiaro.png", {720, 1400}},
            {"icona-attiva-chiaro.png", {220, 80}},    {"icona-attenzione-chiaro.png", {220, 80}},
        };
        if (conProgetto) attese["quaderno-chiaro.png"] = {720, 1400};
        return attese;
    }
    // Swaps the ending, so the name has to end in chiaro.png: menu-chiaro.png loses its last 10
    // characters and menu- becomes menu-scuro.png.
    static std::string scuro(const std::string& nome) {
        return nome.substr(0, nome.size() - std::string("chiaro.png").size()) + "scuro.png";
    }
    static std::set<std::string> tutti(bool conProgetto) {
        std::set<std::string> nomi;
        for (const auto& [nome, dimensione] : dimensioni(conProgetto)) {
            nomi.insert(nome);
            nomi.insert(scuro(nome));
        }
        return nomi;
    }
};

TEST_P(Salva, WithoutProjectsTheTwentyPicturesOfTheTable) {
    salva({}, cartella.percorso());
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), tutti(false));
    // Checks the table itself, ten names twice over: a picture lost both there and in salva would
    // pass the comparison above.
    EXPECT_EQ(tutti(false).size(), 20u);
    ProvaVetrina::controllaImmagini(
        cartella.percorso(), dimensioni(false),
        {"benvenuto-1-chiaro.png", "benvenuto-2-chiaro.png", "benvenuto-3-chiaro.png", "benvenuto-4-chiaro.png",
         "benvenuto-5-chiaro.png", "icona-attiva-chiaro.png", "icona-attenzione-chiaro.png"},
        scuro);
}

TEST_P(Salva, WithAProjectItsNotebookToo) {
    Prova::Cartella progetto;
    Prova::scrivi(progetto / "BREVANO.md", "# Brevano — prova\n\n## Stato\n- Tutto a posto.\n");
    // A folder named with a trailing slash: the same files.
    salva({progetto.percorso()}, cartella.percorso() + "/");
    // salva appends /menu- and the like to the folder as given; the doubled slash that results
    // counts as one in a path.
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), tutti(true));
    EXPECT_EQ(tutti(true).size(), 22u);
    ProvaVetrina::controllaImmagini(cartella.percorso(), {{"quaderno-chiaro.png", {720, 1400}}}, {}, scuro);
}

TEST_P(Salva, AFolderThatCannotBeMadeGetsNothing) {
    Prova::scrivi(cartella / "file", "in the way");
    // A plain file stands where a parent folder is needed. salva carries on after the folder
    // fails, and each write is then skipped.
    salva({}, cartella / "file/immagini");
    EXPECT_EQ(ProvaVetrina::nomi(cartella.percorso()), std::set<std::string>{"file"});
}

INSTANTIATE_TEST_SUITE_P(Lingue, Salva, testing::Bool(), ProvaSetup::nomeLingua);

// --- The snapshot set on a model of the test's own --------------------------

class SalvaScena : public ProvaVetrina::ConScena {
  protected:
    SalvaScena() { banco.finti.orologio.imposta(Prova::alle(2026, 12, 1, 10)); }

    // The set of the model built on the bench's projects, in `dove`.
    Progetti& salva(const std::string& dove, const std::function<void(Progetti&)>& prima = {}) {
        Progetti& progetti = banco.avvia();
        if (prima) prima(progetti);
        Istantanea::salva(dove, scena(banco.ambiente(false)));
        return progetti;
    }
};

TEST_P(SalvaScena, LightAndDarkShowOneStateOfTheModel) {
    // Two work lines left days ago: the model's first refresh removes them.
    banco.progetto("p",
                   "# P\n\n## Stato\n- a metà\n\n## Chi ci lavora adesso\n"
                   "- 2026-11-20 10:00 · Codex · pagina · a.php\n"
                   "- 2026-11-21 11:00 · Claude · menu · b.css\n");
    // The light pass comes first and starts with the menu, so this file appears after the first
    // refresh: changes before it are expected, changes after it could make the two passes differ.
    const std::string primaFoto = cartella / "menu-chiaro.png";
    std::vector<std::string> cambiDopo;  // the model's changes once the first picture exists
    Progetti& progetti = salva(cartella.percorso(), [&](Progetti& progetti) {
        progetti.osserva([&](Progetti::Campi) {
            if (std::filesystem::exists(primaFoto)) cambiDopo.push_back("changed");
        });
    });
    EXPECT_TRUE(cambiDopo.empty());
    // Shows that the refresh really removed both lines; without it, the empty list above could
    // mean that nothing had happened.
    EXPECT_EQ(progetti.tolte().numero, 2u);
    ASSERT_EQ(progetti.elenco().size(), 1u);
    // The pictures show the notebook as it is now: without the removed lines.
    EXPECT_EQ(progetti.elenco().front().testo.find("Codex"), std::string::npos);
}

// The lowest row of a picture where anything is drawn on its background.
int ultimaRigaDisegnata(const QImage& immagine) {
    // The top left pixel stands for the background, so that corner must be blank. Scanning starts
    // at the foot, and a picture of one colour gives -1.
    const QRgb sfondo = immagine.pixel(0, 0);
    for (int y = immagine.height() - 1; y >= 0; --y)
        for (int x = 0; x < immagine.width(); ++x)
            if (immagine.pixel(x, y) != sfondo) return y;
    return -1;
}

TEST_P(SalvaScena, TheMenuShowsItsWholeProjectListWhateverTheScreen) {
    auto menu = [&](int progetti, const std::string& dove) {
        // `dove` is part of the project names, so the second call adds to the first: pochi0 and
        // pochi1, then molti0 to molti7, ten in all.
        for (int i = 0; i < progetti; ++i)
            banco.progetto(dove + std::to_string(i),
                           "# P" + std::to_string(i) + "\n\n## Stato\n- a metà\n");
        salva(cartella / dove);
        return QImage(QString::fromStdString(cartella / (dove + "/menu-scuro.png")));
    };
    const QImage due = menu(2, "pochi");
    const QImage dieci = menu(8, "molti");  // 2 + 8 projects
    // Eight more rows, each well over 20 pixels, within the picture, and
    // the menu's foot at the picture's foot: no empty room below it.
    EXPECT_GT(dieci.height() - due.height(), 8 * 20);
    EXPECT_LT(dieci.height(), 1200);
    for (const QImage& immagine : {due, dieci})
        EXPECT_GT(ultimaRigaDisegnata(immagine), immagine.height() - 40);
}

INSTANTIATE_TEST_SUITE_P(Lingue, SalvaScena, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
