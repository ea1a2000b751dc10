/*
 * Drives the companion tools section with real clicks, against a temporary applications folder and
 * the fakes of the test bench. Applicazioni redirects the folder through an environment variable
 * and writes desktop entries into it, while the fixture builds the section and finds its parts by
 * object name. Tools are installed before the bench starts, except where a test checks that a
 * newcomer appears when the section is shown again. The widget tests run in both languages; the
 * icon test calls the static method directly.
 */
#include "app/setup/sezione_altri_tool.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "app/setup/controlli.hpp"
#include "app/setup/prova_setup.hpp"
#include "core/base/prova.hpp"
#include "core/links/altri_tool.hpp"

namespace {

using ProvaFinestre::gira;

// The tools' applications folder, pointed at a temporary one for the test.
class Applicazioni {
  public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid afterwards.
    Applicazioni() {
        const char* prima = std::getenv("TESSARO_APPLICAZIONI");
        if (prima != nullptr) prima_ = prima;
        setenv("TESSARO_APPLICAZIONI", cartella_.percorso().c_str(), 1);
    }
    // An empty prima_ means the variable was not set at all, so it is removed again rather than
    // left as an empty string.
    ~Applicazioni() {
        if (prima_)
            setenv("TESSARO_APPLICAZIONI", prima_->c_str(), 1);
        else
            unsetenv("TESSARO_APPLICAZIONI");
    }
    // Installs a tool: its desktop entry, with `icona` as Icon= when given.
    std::string installa(const std::string& id, const std::string& icona = "") {
        // The file name depends on the id alone, so installing an id again writes to the same
        // path; the icon test does this to try several icons for pannoro.
        const std::string voce =
            cartella_ / (std::string(AltriTool::prefissoIdentificatore) + id + ".desktop");
        // Without an icon the whole Icon line is left out, which is a different case from a key
        // with an empty value.
        Prova::scrivi(voce, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + id +
                                "\n" + (icona.empty() ? "" : "Icon=" + icona + "\n"));
        return voce;
    }
    std::string operator/(const std::string& nome) const { return cartella_ / nome; }

  private:
    Prova::Cartella cartella_;
    std::optional<std::string> prima_;
};

// A small square picture.
std::string immagine(const std::string& percorso) {
    QImage quadrato(48, 48, QImage::Format_ARGB32);
    quadrato.fill(QColor(11, 114, 133));
    // QImage::save does not create folders, so the file is first written empty through Prova; the
    // theme test needs this for its nested path.
    Prova::scrivi(percorso, "");
    quadrato.save(QString::fromStdString(percorso), "PNG");
    return percorso;
}

class SezioneAltriToolTest : public ProvaSetup::InLingua {
  protected:
    // The section uses the bench's environment, so it is destroyed before the base class starts to
    // tear things down.
    void TearDown() override {
        vista_.reset();
        InLingua::TearDown();
    }

    // A second call replaces the section with a new one on the same bench, so pointers taken from
    // the earlier one are dead. It must be called before riga, parte, visibile or casella, which
    // search vista_.
    SezioneAltriTool& sezione() {
        vista_ = std::make_unique<SezioneAltriTool>(banco.ambiente());
        vista_->setFixedWidth(560);
        vista_->adjustSize();
        vista_->show();
        gira();
        return *vista_;
    }
    QWidget* riga(const std::string& id) {
        return vista_->findChild<QWidget*>(QString::fromStdString("tool-" + id));
    }
    // Returns null when the row has no part of that name, but the row itself must exist.
    QWidget* parte(const std::string& id, const char* nome) {
        return riga(id)->findChild<QWidget*>(QString::fromLatin1(nome));
    }
    // isVisible also needs the parents to be shown, so this is meaningful only after sezione(). A
    // part that was never created counts as not visible.
    bool visibile(const std::string& id, const char* nome) {
        QWidget* w = parte(id, nome);
        return w != nullptr && w->isVisible();
    }
    Casella* casella(const std::string& id) {
        return riga(id)->findChild<Casella*>(QStringLiteral("casella"));
    }

    ProvaSetup::Banco banco;
    // Constructed with the fixture, so the variable already points to the temporary folder when a
    // test calls banco.avvia().
    Applicazioni applicazioni;
    std::unique_ptr<SezioneAltriTool> vista_;
};

// Nothing is installed here, so the three rows must offer their button and hide the rest.
TEST_P(SezioneAltriToolTest, ToolsNotInstalledOfferTheirPage) {
    banco.avvia();
    sezione();
    const std::vector<std::string> frasi =
        it() ? std::vector<std::string>{"Ferma le AI prima che cancellino o rovinino qualcosa",
                                        "Controlla il lavoro delle AI quando hanno finito",
                                        "Ritrova qualsiasi cosa detta in qualsiasi AI"}
             : std::vector<std::string>{"Stops AIs before they delete or break something",
                                        "Checks the AIs' work when they're done",
                                        "Finds anything you said to any AI"};
    const std::vector<std::string> ids = {"morsello", "vescolo", "pannoro"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(static_cast<QLabel*>(parte(ids[i], "frase"))->text().toStdString(), frasi[i]);
        EXPECT_TRUE(visibile(ids[i], "scopri"));
        EXPECT_EQ(static_cast<QPushButton*>(parte(ids[i], "scopri"))->text().toStdString(),
                  it() ? "Scopri" : "Learn more");
        EXPECT_FALSE(visibile(ids[i], "installato"));
        // Holds for two reasons: morsello has no such block at all, while the other two have one
        // that is hidden.
        EXPECT_FALSE(visibile(ids[i], "risultati"));
    }
    QTest::mouseClick(static_cast<QPushButton*>(parte("vescolo", "scopri")), Qt::LeftButton);
    // The fake desktop records the addresses it is asked to open. Comparing with a list of one
    // also proves that the click opened a single page, in the interface language.
    EXPECT_EQ(banco.finti().desktop.argomenti("apriIndirizzo"),
              std::vector<std::string>{it() ? "https://tessaro.example/vescolo/"
                                            : "https://tessaro.example/en/vescolo/"});
}

// Covers the installed state, then follows one switch from the click to the file and back into a
// new section.
TEST_P(SezioneAltriToolTest, InstalledToolsAndTheirSwitches) {
    applicazioni.installa("morsello");
    applicazioni.installa("vescolo", immagine(applicazioni / "vescolo.png"));
    applicazioni.installa("pannoro");
    banco.avvia();
    sezione();
    // Morsello sends nothing: no checkbox. The others, nothing stored: ticked.
    EXPECT_TRUE(visibile("morsello", "installato"));
    EXPECT_FALSE(visibile("morsello", "scopri"));
    // Null and not merely hidden: the block is never built for a tool that sends no results.
    EXPECT_EQ(parte("morsello", "risultati"), nullptr);
    for (const char* id : {"vescolo", "pannoro"}) {
        EXPECT_TRUE(visibile(id, "risultati")) << id;
        EXPECT_TRUE(casella(id)->accesa()) << id;
    }
    EXPECT_EQ(casella("vescolo")->etichetta()->text().toStdString(),
              it() ? "Ricevi gli esiti di Vescolo" : "Receive results from Vescolo");
    EXPECT_EQ(
        static_cast<QLabel*>(parte("vescolo", "didascalia"))->text().toStdString(),
        it() ? "Dopo il controllo di fine lavoro, una riga in «Stato» nel quaderno del progetto."
             : "After the end-of-work check, one line under «Status» in the project's notebook.");
    EXPECT_EQ(casella("pannoro")->etichetta()->text().toStdString(),
              it() ? "Ricevi decisioni da Pannoro" : "Receive decisions from Pannoro");
    EXPECT_EQ(static_cast<QLabel*>(parte("pannoro", "didascalia"))->text().toStdString(),
              it() ? "Le frasi che mandi con «Manda al quaderno» vanno in «Decisioni» nel quaderno "
                     "del progetto."
                   : "The sentences you send with «Send to notebook» go under «Decisions» in the "
                     "project's "
                     "notebook.");
    ProvaFinestre::salvaImmagini(*vista_, it() ? "altri-tool" : "altri-tool-en");

    // Unticking persists: the file says so, and a new section shows it.
    QTest::mouseClick(casella("pannoro")->casella(), Qt::LeftButton);
    gira();
    EXPECT_FALSE(AltriTool::interruttore("pannoro"));
    EXPECT_TRUE(AltriTool::interruttore("vescolo"));
    // Only the switch that was changed is in the file; vescolo is absent from it and still reads
    // as on.
    EXPECT_EQ(Prova::leggi(AltriTool::fileInterruttori()), R"({"pannoro":false})");
    EXPECT_FALSE(casella("pannoro")->accesa());
    // The new section has its own map, filled from the file, so this shows that the choice was
    // stored and not just remembered by the old widget.
    sezione();
    EXPECT_FALSE(casella("pannoro")->accesa());
    EXPECT_TRUE(casella("vescolo")->accesa());
}

// The text breaks off in the middle of false. Even pannoro, the tool it names, must come out on,
// as if nothing had been stored. The file is written before the section is built because the
// switches are read in its constructor.
TEST_P(SezioneAltriToolTest, AMalformedSwitchesFileMeansAllOn) {
    for (const char* id : {"vescolo", "pannoro"}) applicazioni.installa(id);
    Prova::scrivi(AltriTool::fileInterruttori(), R"({"pannoro": fals)");
    banco.avvia();
    sezione();
    EXPECT_TRUE(casella("vescolo")->accesa());
    EXPECT_TRUE(casella("pannoro")->accesa());
}

TEST_P(SezioneAltriToolTest, ATooolInstalledMeanwhileShowsWhenTheSectionComesBack) {
    banco.avvia();
    SezioneAltriTool& vista = sezione();
    applicazioni.installa("vescolo");
    // Running the events is not enough for the row to notice the new entry, so the button is still
    // there.
    gira();
    EXPECT_TRUE(visibile("vescolo", "scopri"));
    // Hiding and showing sends a new show event, which makes the model look again; gira then lets
    // the update reach the row.
    vista.hide();
    vista.show();
    gira();
    EXPECT_TRUE(visibile("vescolo", "installato"));
    EXPECT_TRUE(visibile("vescolo", "risultati"));
}

// There is no bench here, so the application is created explicitly: icons and pixmaps need one.
TEST(SezioneAltriToolIcona, FromTheDesktopEntryElseNone) {
    ProvaFinestre::applicazione();
    Applicazioni applicazioni;
    const std::string png = immagine(applicazioni / "vescolo.png");
    // This file exists and has an image's name, so it passes the isFile check and is rejected only
    // when no pixmap can be made from it.
    Prova::scrivi(applicazioni / "non-immagine.png", "testo");
    EXPECT_FALSE(SezioneAltriTool::icona(applicazioni.installa("vescolo", png)).isNull());
    EXPECT_TRUE(SezioneAltriTool::icona(applicazioni.installa("pannoro")).isNull());
    EXPECT_TRUE(
        SezioneAltriTool::icona(applicazioni.installa("pannoro", applicazioni / "manca.png"))
            .isNull());
    EXPECT_TRUE(
        SezioneAltriTool::icona(applicazioni.installa("pannoro", applicazioni / "non-immagine.png"))
            .isNull());
    EXPECT_TRUE(SezioneAltriTool::icona(applicazioni.installa("pannoro", "nessun-tema-ha-questa"))
                    .isNull());
    // Here the desktop entry itself is missing, so there is not even an Icon key to read.
    EXPECT_TRUE(SezioneAltriTool::icona(applicazioni / "manca.desktop").isNull());

    // A name is looked up in the icon theme.
    const QStringList percorsi = QIcon::themeSearchPaths();
    const QString tema = QIcon::themeName();
    Prova::scrivi(
        applicazioni / "icone/prova/index.theme",
        "[Icon Theme]\nName=prova\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    immagine(applicazioni / "icone/prova/48x48/apps/morsello-prova.png");
    // The lookup needs the theme's folder under this path to be called prova, like the theme name,
    // and index.theme to list the folder that holds the picture.
    QIcon::setThemeSearchPaths({QString::fromStdString(applicazioni / "icone")});
    QIcon::setThemeName(QStringLiteral("prova"));
    EXPECT_FALSE(
        SezioneAltriTool::icona(applicazioni.installa("morsello", "morsello-prova")).isNull());
    // Search paths and theme name are global to the process. The EXPECT above does not end the
    // test on failure, so they are put back either way for the tests that follow.
    QIcon::setThemeSearchPaths(percorsi);
    QIcon::setThemeName(tema);
}

// testing::Bool() gives false and true, so each TEST_P runs once per language.
INSTANTIATE_TEST_SUITE_P(Lingue, SezioneAltriToolTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
