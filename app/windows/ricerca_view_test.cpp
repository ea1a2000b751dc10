/*
 * Drives the search window as a user would, against notebooks written for each test and a fake
 * desktop that records what was opened. A test writes its notebooks, starts the model, builds the
 * window with `ricerca` and changes the query with `cerca`; both run the event loop before
 * returning, so the hits are up to date when they are read. Hits, labels and buttons are found by
 * object name, which ties the names used here to those the window gives its widgets. One test
 * stands apart: it calls the static highlighter directly, without a window.
 */
#include "app/windows/ricerca_view.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "app/windows/finestra.hpp"
#include "app/windows/prova_finestre.hpp"
#include "core/links/altri_tool.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using ProvaFinestre::gira;

// A notebook with one section and one "- " line per entry: `quaderno("Stato", {"a"})` gives "# P",
// a blank line, "## Stato" and "- a". The text ends in a newline, so a caller can append a further
// section to it.
std::string quaderno(const std::string& sezione, const std::vector<std::string>& righe) {
    std::string testo = "# P\n\n## " + sezione + "\n";
    for (const std::string& riga : righe) testo += "- " + riga + "\n";
    return testo;
}

// The window under test is held in `vista_` and built by `ricerca`, so `cerca` and the readers
// that look through the whole window need that call first.
class RicercaViewTest : public ProvaFinestre::ProvaVista<RicercaView> {
protected:
    // The general notebook is one file for the whole program, and Pannoro is
    // installed only where a test puts it.
    RicercaViewTest() {
        // An entry left there by an earlier test would add a group and change the counts. Removing
        // a file that does not exist is not an error.
        std::filesystem::remove(Quaderno::percorsoGenerale());
        // `applicazioni` is declared at the end of the class but is already constructed here,
        // since members come before the constructor's body. The last argument replaces any value
        // the variable already has.
        setenv("TESSARO_APPLICAZIONI", applicazioni.percorso().c_str(), 1);
    }
    // The body runs before the members are destroyed, so the variable is gone before the folder it
    // names is let go.
    ~RicercaViewTest() override { unsetenv("TESSARO_APPLICAZIONI"); }

    // The bench's model; the notebooks it opens are recorded in `aperti`.
    Progetti& avvia() {
        // Only for tests that look at `aperti`; the others call `banco.avvia()` directly and leave
        // this callback unset.
        Progetti& progetti = banco.avvia();
        // The callback holds `this`, so it must not be called after the fixture is gone. The id it
        // receives is what `banco.progetto` returned for that project, as the tests compare the
        // two.
        progetti.impostaApriQuaderno([this](const std::string& id) { aperti.push_back(id); });
        return progetti;
    }
    // Can be called again within a test, as the language loops do. Widget pointers taken from the
    // earlier window are dangling after that.
    RicercaView& ricerca(const std::string& iniziale = "") {
        // The new window is constructed before the assignment destroys the old one, so for a
        // moment both exist.
        vista_ = std::make_unique<RicercaView>(banco.ambiente(), iniziale);
        vista_->show();
        gira();
        return *vista_;
    }
    // Replaces the whole text at once, unlike typed keys, then lets the loop run so that the
    // search for it is done on return.
    void cerca(const std::string& testo) {
        vista_->campo()->setText(QString::fromStdString(testo));
        gira();
    }
    std::vector<std::string> aperti;

    void installaPannoro() {
        // The model learns of the new entry only when `aggiornaTool` is called, so a test has to
        // call that after this.
        Prova::scrivi(applicazioni / (std::string(AltriTool::prefissoIdentificatore) + "pannoro.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Pannoro\nExec=pannoro\n");
    }

    // Searches at every depth, in `dentro` or else in the whole window. Tests index the result as
    // the order on screen, so the order of the child widgets has to agree with the layout.
    std::vector<QWidget*> visibili(const char* nome, QWidget* dentro = nullptr) {
        std::vector<QWidget*> trovati;
        for (QWidget* w : (dentro ? dentro : vista_.get())->findChildren<QWidget*>(QString::fromLatin1(nome))) {
            // A widget counts as visible only if all its ancestors are, so hits inside a hidden
            // results pane are left out too.
            if (w->isVisible()) trovati.push_back(w);
        }
        return trovati;
    }
    static std::string scritta(QWidget* dentro, const char* nome) {
        auto* s = dentro->findChild<Scritta*>(QString::fromLatin1(nome));
        return s ? s->text().toStdString() : "<none>";
    }
    // A hit's entry as shown.
    static std::string riga(QWidget* risultato) {
        // Precondition: `risultato` is a hit's widget, since the child is used without a check for
        // null.
        return risultato->findChild<RigaEvidenziata*>(QStringLiteral("riga"))->testo().toStdString();
    }
    // Each group's title and its hits' sections and entries.
    std::vector<std::string> gruppi() {
        // One flat list lets a single comparison check the titles, the icons, the grouping and the
        // order. A hit "Menù nuovo" in project gamma gives "# gamma (book.closed)" followed by its
        // section's title, ": " and the entry.
        std::vector<std::string> righe;
        for (QWidget* gruppo : visibili("gruppo")) {
            righe.push_back("# " + scritta(gruppo, "titolo") + " (" +
                            gruppo->findChild<Simbolo*>(QStringLiteral("simbolo"))->nome() + ")");
            for (QWidget* r : visibili("risultato", gruppo)) righe.push_back(scritta(r, "sezione") + ": " + riga(r));
        }
        return righe;
    }

    // The folder that TESSARO_APPLICAZIONI points to, one per test. Only `installaPannoro` puts
    // anything in it.
    Prova::Cartella applicazioni;
};

TEST_F(RicercaViewTest, AQueryWithoutPartsShowsNothing) {
    // The entry holds both a blank and quotation marks, so a query wrongly cut down to one of
    // those characters would find it.
    banco.progetto("alfa", quaderno("Stato", {"tutto \"pronto\""}));
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        ricerca();
        EXPECT_EQ(vista_->windowTitle().toStdString(), italiano ? "Brevano — Cerca nei quaderni" : "Brevano — Search notebooks");
        EXPECT_EQ(vista_->size(), QSize(640, 560));
        EXPECT_EQ(vista_->campo()->placeholderText().toStdString(),
                  italiano ? "Una parola o una frase (tra virgolette per cercarla esatta)"
                           : "A word or a phrase (in quotes to search it exactly)");
        EXPECT_EQ(testo("spiegazione"),
                  italiano ? "Cerca in tutti i quaderni dei progetti, nelle regole per tutti i progetti e negli "
                             "archivi. Maiuscole e accenti non contano."
                           : "Searches every project notebook, the rules for all projects and the archives. Upper "
                             "case and accents don't matter.");
        // Blanks alone, and straight, angle and curly quotes around nothing or a blank: no part to
        // search for is left, so the results pane stays hidden instead of reporting that nothing
        // was found.
        for (const char* vuota : {"", "   ", "\"\"", "\" \"", "«»", "“ ”"}) {
            cerca(vuota);
            EXPECT_FALSE(visibile("risultati")) << vuota;
            EXPECT_TRUE(visibili("gruppo").empty()) << vuota;
        }
    }
}

TEST_F(RicercaViewTest, TheSummaryCountsTheHitsOrQuotesTheQuery) {
    banco.progetto("alfa", quaderno("Stato", {"menu rifatto", "menu in alto", "pagina prezzi"}));
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        ricerca();
        struct Caso {
            const char* domanda;
            std::string italiano;
            std::string inglese;
        };
        // No hit, one hit and several hits each have their own wording. The first query is quoted
        // back exactly as typed, with its two leading blanks and the trailing one, and "MENU" has
        // to find the two lower-case entries.
        const Caso casi[] = {
            {"  nessuno \"da nessuna parte\" ", "Nessun quaderno contiene «  nessuno \"da nessuna parte\" ».",
             "No notebook contains “  nessuno \"da nessuna parte\" ”."},
            {"prezzi", "1 riga trovata", "1 line found"},
            {"MENU", "2 righe trovate", "2 lines found"},
        };
        for (const Caso& caso : casi) {
            cerca(caso.domanda);
            EXPECT_TRUE(visibile("risultati"));
            EXPECT_EQ(testo("riepilogo"), italiano ? caso.italiano : caso.inglese);
            EXPECT_FALSE(visibile("altri"));
            // The hand-off is offered whatever the count, also when no notebook has a hit.
            EXPECT_TRUE(visibile("passaggioPannoro"));
        }
    }
}

TEST_F(RicercaViewTest, HitsAreGroupedByNotebookGeneralFirstArchiveLast) {
    Prova::scrivi(Quaderno::percorsoGenerale(), quaderno("Direttive", {"2026-11-02 · menu sempre in alto"}));
    const std::string alfa = banco.progetto("alfa", quaderno("Decisioni", {"2026-11-20 · menu a tendina"}) +
                                                        "\n## Da fare\n- rifare il menu\n");
    // The archive lies beside the notebook in the project's folder, and its hits belong to that
    // project's group, after those of the notebook.
    Prova::scrivi(alfa + "/BREVANO-archivio.md", "# Archivio\n\n## Decisioni\n- 2025-01-02 · vecchio menu\n");
    // A project without a hit gets no group at all, not an empty one.
    banco.progetto("beta", quaderno("Stato", {"nessuna parola cercata"}));
    // The accent is folded away, so the query "menu" finds "Menù", while the entry is still shown
    // as written.
    const std::string gamma = banco.progetto("gamma", quaderno("Stato", {"Menù nuovo"}));
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        ricerca("menu");
        const std::string decisioni = Ricerca::titoloSezione("decisioni");
        const std::string dafare = Ricerca::titoloSezione("dafare");
        // Section titles follow the language and are therefore asked of `Ricerca`; project names
        // stay the same. The five hits are one general, three of alfa (two from the notebook, one
        // from the archive) and one of gamma.
        EXPECT_EQ(gruppi(), (std::vector<std::string>{
                                std::string("# ") + (italiano ? "Regole per tutti i progetti" : "Rules for all projects") +
                                    " (globe)",
                                Ricerca::titoloSezione("direttive") + ": 2026-11-02 · menu sempre in alto",
                                "# alfa (book.closed)", decisioni + ": 2026-11-20 · menu a tendina",
                                dafare + ": rifare il menu",
                                std::string(italiano ? "Archivio" : "Archive") + ": 2025-01-02 · vecchio menu",
                                "# gamma (book.closed)", Ricerca::titoloSezione("stato") + ": Menù nuovo"}));
        EXPECT_EQ(testo("riepilogo"), italiano ? "5 righe trovate" : "5 lines found");
        // In the order above: 0 is the general rule, 1 the dated decision, 2 the undated task, 3
        // the archived line and 4 gamma's.
        const std::vector<QWidget*> risultati = visibili("risultato");
        EXPECT_EQ(scritta(risultati[1], "data"), "· 2026-11-20");
        // An entry without a date has no date label at all, rather than an empty one.
        EXPECT_EQ(risultati[2]->findChild<Scritta*>(QStringLiteral("data")), nullptr);
        EXPECT_EQ(risultati[1]->toolTip().toStdString(),
                  italiano ? "Apri il quaderno su questa riga" : "Open the notebook at this line");
        EXPECT_EQ(risultati[3]->toolTip().toStdString(), italiano ? "Apri l'archivio" : "Open the archive");
    }
    (void)gamma;
}

TEST_F(RicercaViewTest, AHitOpensItsNotebookAtTheLineOrItsArchive) {
    const std::string alfa = banco.progetto("alfa", quaderno("Stato", {"menu rifatto"}));
    Prova::scrivi(alfa + "/BREVANO-archivio.md", "# Archivio\n\n- vecchio menu\n");
    Progetti& progetti = avvia();
    ricerca("menu");
    const std::vector<QWidget*> risultati = visibili("risultato");
    ASSERT_EQ(risultati.size(), 2u);
    // The point is relative to the hit: 200 pixels in and 10 above its lower edge, so a click away
    // from the centre has to work as well.
    QTest::mouseClick(risultati[0], Qt::LeftButton, {}, QPoint(200, risultati[0]->height() - 10));
    gira();
    EXPECT_EQ(aperti, std::vector<std::string>{alfa});
    // Opening takes two things: the id handed to the callback, and the line left in the model
    // under that id for the notebook to show.
    ASSERT_EQ(progetti.rigaDaMostrare().count(alfa), 1u);
    EXPECT_EQ(progetti.rigaDaMostrare().at(alfa).riga, "menu rifatto");

    QTest::mouseClick(visibili("risultato")[1], Qt::LeftButton);
    gira();
    // An archive goes to the desktop as a file, so the count of opened notebooks stays at one.
    EXPECT_EQ(banco.finti.desktop.argomenti("apriFile"), std::vector<std::string>{alfa + "/BREVANO-archivio.md"});
    EXPECT_EQ(aperti.size(), 1u);
}

TEST_F(RicercaViewTest, EachTimeTheWindowComesForwardTheKeyboardIsInTheField) {
    const std::string alfa =
        banco.progetto("alfa", quaderno("Stato", {"menu rifatto", "menu nuovo"}));
    Progetti& progetti = avvia();
    ricerca("menu");
    // A second window of the program, there to take the activation away from the search window.
    QWidget altra;
    altra.resize(200, 100);
    auto avanti = [&](QWidget& finestra) {
        Finestra::portaDavanti(finestra);
        // The window system grants activation some time after the request, and no widget has the
        // keyboard until then, so the focus can be checked only after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        gira();
    };
    auto nelCampo = [&] {
        EXPECT_EQ(QApplication::focusWidget(), vista_->campo());
        // The whole query is selected, so the next key typed replaces it.
        EXPECT_EQ(vista_->campo()->selectedText(), vista_->campo()->text());
    };
    avanti(*vista_);
    nelCampo();

    // A click opens the hit and leaves the keyboard in the field.
    QWidget* primo = visibili("risultato").at(0);
    // The click goes to the window's handle, so Qt itself finds the widget under the point, as
    // with a real mouse. `mapTo` turns the hit's own (20, 10) into the window's coordinates.
    QTest::mouseClick(vista_->windowHandle(), Qt::LeftButton, {},
                      primo->mapTo(vista_.get(), QPoint(20, 10)));
    gira();
    EXPECT_EQ(aperti, std::vector<std::string>{alfa});
    EXPECT_EQ(QApplication::focusWidget(), vista_->campo());

    // Tab reaches the hits in their order, and a hit with the keyboard
    // shows it.
    const QImage senza = primo->grab().toImage();
    QTest::keyClick(vista_->campo(), Qt::Key_Tab);
    gira();
    ASSERT_EQ(QApplication::focusWidget(), primo);
    EXPECT_NE(primo->grab().toImage(), senza) << "a focus mark";
    QTest::keyClick(primo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), visibili("risultato").at(1));

    // Return, or Enter, on a focused hit opens it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    gira();
    EXPECT_EQ(aperti, (std::vector<std::string>{alfa, alfa}));
    EXPECT_EQ(progetti.rigaDaMostrare().at(alfa).riga, "menu nuovo");
    // The keypad's Enter is a key code of its own, distinct from Return, and carries the keypad
    // modifier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    gira();
    EXPECT_EQ(aperti.size(), 3u);

    // Away and back: the keyboard is in the field again, Space types there
    // and opens nothing.
    avanti(altra);
    avanti(*vista_);
    nelCampo();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    gira();
    EXPECT_EQ(aperti.size(), 3u);
    // The space replaced the selected "menu" instead of being added to it.
    EXPECT_EQ(vista_->campo()->text().toStdString(), " ");
}

// From the field, Down goes to the first hit and on through the hits, Up
// back to the field; Return, or the keypad's Enter, opens the first hit,
// also right after a key typed before the search ran.
TEST_F(RicercaViewTest, DownAndReturnInTheFieldReachTheHits) {
    const std::string alfa =
        banco.progetto("alfa", quaderno("Stato", {"menu rifatto", "menu nuovo"}));
    Progetti& progetti = avvia();
    ricerca("menu");
    Finestra::portaDavanti(*vista_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista_.get()));
    gira();
    QLineEdit* campo = vista_->campo();
    ASSERT_EQ(QApplication::focusWidget(), campo);
    const std::vector<QWidget*> risultati = visibili("risultato");
    ASSERT_EQ(risultati.size(), 2u);

    // The focus moves while the key is being handled, so the loop need not run between these
    // steps.
    QTest::keyClick(campo, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), risultati[0]);
    QTest::keyClick(risultati[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), risultati[1]);
    QTest::keyClick(risultati[1], Qt::Key_Up);
    // Up on the first hit leaves the list and goes back to the field.
    QTest::keyClick(risultati[0], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), campo);
    EXPECT_TRUE(aperti.empty());

    QTest::keyClick(campo, Qt::Key_Return);
    gira();
    EXPECT_EQ(aperti, std::vector<std::string>{alfa});
    EXPECT_EQ(progetti.rigaDaMostrare().at(alfa).riga, "menu rifatto");
    QTest::keyClick(campo, Qt::Key_Enter, Qt::KeypadModifier);
    gira();
    EXPECT_EQ(aperti.size(), 2u);

    campo->clear();
    // The loop is not run between the typing and Return, so the hits for "nuovo" may not be built
    // yet. Opening the first hit of the earlier query would give "menu rifatto", so the window has
    // to bring the search up to date first.
    QTest::keyClicks(campo, "nuovo");
    QTest::keyClick(campo, Qt::Key_Return);
    gira();
    EXPECT_EQ(aperti.size(), 3u);
    EXPECT_EQ(progetti.rigaDaMostrare().at(alfa).riga, "menu nuovo");

    // No hit: nothing opens, and the focus stays in the field.
    campo->setText("zebra");
    // Again no pause after the change: the hits of "nuovo" must not be opened or focused for
    // "zebra".
    QTest::keyClick(campo, Qt::Key_Return);
    QTest::keyClick(campo, Qt::Key_Down);
    gira();
    EXPECT_EQ(aperti.size(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), campo);
}

// The darkest ink of a picture in light mode, the lightest in dark mode.
int inchiostro(const QImage& immagine, bool scuro) {
    // Starts at the far end of the scale, so the first pixel replaces it: in light mode, pixels of
    // lightness 240, 90 and 240 give 90. A picture without pixels returns the starting value.
    int estremo = scuro ? 0 : 255;
    for (int y = 0; y < immagine.height(); ++y) {
        for (int x = 0; x < immagine.width(); ++x) {
            const int luce = QColor(immagine.pixel(x, y)).lightness();
            estremo = scuro ? std::max(estremo, luce) : std::min(estremo, luce);
        }
    }
    return estremo;
}

TEST_F(RicercaViewTest, TheSectionAndDateOfAHitAreInTheSecondaryColour) {
    banco.progetto("alfa", quaderno("Decisioni", {"2026-11-20 · menu a tendina"}));
    banco.avvia();
    ricerca("menu");
    QWidget* risultato = visibili("risultato").at(0);
    for (bool scuro : {false, true}) {
        ProvaFinestre::impostaAspetto(scuro);
        // Read inside the loop, after the appearance is set, because the colour depends on the
        // current palette.
        const QColor secondario = Stile::tinta(Stile::Colore::secondario, QApplication::palette());
        for (const char* nome : {"sezione", "data"}) {
            const QImage immagine =
                risultato->findChild<Scritta*>(QString::fromLatin1(nome))->grab().toImage();
            // The colour as it lands on the background.
            const int fondo = QColor(immagine.pixel(0, 0)).lightness();
            // The secondary colour is partly transparent, so its text lands between the background
            // and the full colour. With a background of 240, a colour of 0 and an alpha of 0.5,
            // that is 240 + (0 - 240) * 0.5 = 120. The corner pixel stands for the background, so
            // no letter may reach it.
            const double atteso = fondo + (secondario.lightness() - fondo) * secondario.alphaF();
            EXPECT_NEAR(inchiostro(immagine, scuro), atteso, 16)
                << nome << (scuro ? " dark" : " light");
        }
    }
    // Back to light mode, so that the dark appearance does not carry over into what runs next.
    ProvaFinestre::impostaAspetto(false);
}

TEST_F(RicercaViewTest, TheEntryIsShownLiterallyWithTheMatchesHighlighted) {
    // Tags, an ampersand and a link: shown as rich text, the entry would lose its tags and offer a
    // link to click.
    const std::string linea = "perché <b>grassetto</b> & <a href=\"https://x.example\">link</a>";
    banco.progetto("alfa", quaderno("Stato", {linea}));
    banco.avvia();
    ricerca("PERCHE link");
    QWidget* risultato = visibili("risultato").at(0);
    auto* mostrata = risultato->findChild<RigaEvidenziata*>(QStringLiteral("riga"));
    EXPECT_EQ(mostrata->testo().toStdString(), linea);
    // The search includes the ">" and "<" around the word, and the 1 added steps over the ">" to
    // the word itself.
    const int link = static_cast<int>(QString::fromStdString(linea).indexOf(QStringLiteral(">link<"))) + 1;
    // Each pair is a start and a length. "PERCHE" matches "perché" at 0 for 6 units, despite its
    // case and the missing accent.
    EXPECT_EQ(mostrata->tratti(), (std::vector<RigaEvidenziata::Tratto>{{0, 6}, {link, 4}}));
    // The text lets mouse events through, so a click on it reaches the hit beneath.
    EXPECT_TRUE(mostrata->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Clicking the hit never opens the address in its text.
    QTest::mouseClick(risultato, Qt::LeftButton, {}, mostrata->geometry().center());
    gira();
    EXPECT_TRUE(banco.finti.desktop.argomenti("apriIndirizzo").empty());
}

TEST(RicercaViewEvidenziato, HighlightsEveryPartOnceInUtf16Positions) {
    using Tratti = std::vector<RigaEvidenziata::Tratto>;
    struct Caso {
        std::string riga;
        const char* domanda;
        Tratti atteso;
    };
    // In "abcabc", "ab" covers 0-1 and 3-4 and "bc" covers 1-2 and 4-5. They merge into 0-2 and
    // 3-5, and since those two touch they become the single stretch {0, 6}.
    const Caso casi[] = {
        {"Città e città", "citta", {{0, 5}, {8, 5}}},
        {"abcabc", "bc ab", {{0, 6}}},            // overlapping stretches merge
        {"a < b", "<", {{2, 1}}},
        {"nulla", "x", {}},
        {"🙂 menu", "MENU", {{3, 4}}},             // an emoji takes two UTF-16 units
        {"e\u0301 menu", "menu", {{3, 4}}},     // "é" as two code points, one character
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(RicercaView::evidenziato(caso.riga, Ricerca::parti(caso.domanda)), caso.atteso) << caso.riga;
    }
}

TEST_F(RicercaViewTest, AtMost200HitsWithANoteFromThe200th) {
    std::vector<std::string> righe;
    // Entries "voce 0" to "voce 249", 50 more than the window shows.
    for (int i = 0; i < 250; ++i) righe.push_back("voce " + std::to_string(i));
    banco.progetto("alfa", quaderno("Da fare", righe));
    banco.avvia();
    ricerca();
    struct Caso {
        const char* domanda;
        const char* riepilogo;
        bool altri;
    };
    // The phrase "voce 1" matches 1, 10-19 and 100-199: 111 lines.
    for (const Caso caso : {Caso{"voce", "200 righe trovate", true}, Caso{"\"voce 1\"", "111 righe trovate", false}}) {
        cerca(caso.domanda);
        EXPECT_EQ(testo("riepilogo"), caso.riepilogo);
        EXPECT_EQ(visibile("altri"), caso.altri);
    }
    // Read while the note is hidden, since the last query stayed below the limit; its text is
    // there all the same.
    EXPECT_EQ(testo("altri"), "Ci sono altri risultati: scrivi qualche parola in più.");

    // Exactly 200 hits: the note too.
    righe.resize(200);
    Prova::scrivi(banco.progetti().elenco()[0].quaderno(), quaderno("Da fare", righe));
    // The notebook was rewritten on disk behind the model's back, so the model has to read it
    // again before the search.
    banco.progetti().aggiorna();
    cerca("voce");
    EXPECT_EQ(visibili("risultato").size(), 200u);
    // The note says that the limit was reached, not that further hits exist: here there are none
    // beyond the 200.
    EXPECT_TRUE(visibile("altri"));
}

TEST_F(RicercaViewTest, HitsFollowTheNotebooksWhileTheWindowIsOpen) {
    const std::string alfa = banco.progetto("alfa", quaderno("Stato", {"menu rifatto"}));
    Progetti& progetti = banco.avvia();
    ricerca("tendina");
    EXPECT_EQ(testo("riepilogo"), "Nessun quaderno contiene «tendina».");
    Prova::scrivi(alfa + "/BREVANO.md", quaderno("Stato", {"menu a tendina"}));
    // The query is left alone; the model's published change is all that makes the window search
    // again.
    progetti.aggiorna();
    gira();
    EXPECT_EQ(testo("riepilogo"), "1 riga trovata");
}

TEST_F(RicercaViewTest, ClosedTheWindowLetsGoOfWhatItsSearchesKept) {
    const std::string alfa = banco.progetto("alfa", quaderno("Stato", {"menu rifatto"}));
    Progetti& progetti = banco.avvia();
    ricerca("menu");
    EXPECT_EQ(testo("riepilogo"), "1 riga trovata");
    // Shows that the search really keeps memory, without which the zero after closing would prove
    // nothing.
    EXPECT_GT(progetti.byteRicerca(), 0u);

    vista_->close();
    gira();
    EXPECT_EQ(progetti.byteRicerca(), 0u);
    // Closed, it does not search again when the notebooks change; shown
    // again, it does.
    Prova::scrivi(alfa + "/BREVANO.md", quaderno("Stato", {"menu rifatto", "menu a tendina"}));
    // A search run by the closed window would make the count of bytes rise again, so the zero
    // below shows that none took place.
    progetti.aggiorna();
    gira();
    EXPECT_EQ(progetti.byteRicerca(), 0u);

    vista_->show();
    gira();
    // The line added while the window was closed is found without touching the query.
    EXPECT_EQ(testo("riepilogo"), "2 righe trovate");
    EXPECT_GT(progetti.byteRicerca(), 0u);
}

TEST_F(RicercaViewTest, TheHandOffToPannoroSaysWhatHappened) {
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        // The second pass would otherwise start with what the first left behind: Pannoro installed
        // and its scheme registered. On the first pass there is nothing to remove.
        std::filesystem::remove(applicazioni / (std::string(AltriTool::prefissoIdentificatore) + "pannoro.desktop"));
        banco.progetti().aggiornaTool();
        banco.finti.desktop.schemi.clear();
        ricerca("menu \"a tendina\"");
        EXPECT_EQ(trova<PulsanteCollegamento>("cercaConPannoro")->text().toStdString(),
                  italiano ? "Cerca anche nelle chat con Pannoro" : "Also search your chats with Pannoro");
        EXPECT_EQ(testo("spiegazionePannoro"),
                  italiano ? "Pannoro ritrova quello che hai detto nelle chat con le AI: scoprilo su tessaro.example."
                           : "Pannoro finds what you said in your AI chats: find out more on tessaro.example.");
        clicca("cercaConPannoro");
        // Not installed: the button opens Pannoro's page, and nothing is copied.
        EXPECT_EQ(banco.finti.desktop.argomenti("apriIndirizzo").back(), AltriTool::pagina("pannoro"));
        EXPECT_FALSE(vista_->copiataPerPannoro());

        const std::string installato = italiano ? "Pannoro ritrova quello che hai detto nelle chat con le AI."
                                                : "Pannoro finds what you said in your AI chats.";
        installaPannoro();
        banco.progetti().aggiornaTool();
        // The blank at the end has to reach the clipboard unchanged, as it is the text typed that
        // is handed over, not its parsed parts.
        cerca("menu \"a tendina\" ");
        EXPECT_EQ(testo("spiegazionePannoro"), installato);
        clicca("cercaConPannoro");
        // Installed but without a registered scheme, Pannoro cannot be given the query in an
        // address, so the query goes to the clipboard and the explanation tells the user to paste
        // it.
        EXPECT_TRUE(vista_->copiataPerPannoro());
        EXPECT_EQ(banco.finti.desktop.appunti, "menu \"a tendina\" ");
        EXPECT_EQ(testo("spiegazionePannoro"),
                  italiano ? "Pannoro è aperto e la ricerca è negli appunti: incollala nel suo campo di ricerca."
                           : "Pannoro is open and the search is on the clipboard: paste it into its search field.");
        // Typing on keeps the mark.
        cerca("menu");
        EXPECT_TRUE(vista_->copiataPerPannoro());

        // With the scheme registered the query travels in the address, so the mark left by the
        // earlier copy is cleared and the explanation returns to its plain wording.
        banco.finti.desktop.schemi = {"pannoro"};
        clicca("cercaConPannoro");
        EXPECT_FALSE(vista_->copiataPerPannoro());
        EXPECT_EQ(banco.finti.desktop.argomenti("apriIndirizzo").back(), "pannoro://cerca?q=menu");
        EXPECT_EQ(testo("spiegazionePannoro"), installato);
    }
}

}  // namespace

namespace {

// Checks nothing itself; it saves pictures of the window to be looked at. The entries cover a text
// long enough to wrap, tags shown literally, an accented match, an undated task and an archived
// line.
TEST_F(RicercaViewTest, Pictures) {
    Prova::scrivi(Quaderno::percorsoGenerale(),
                  quaderno("Direttive", {"2026-11-02 · il menu resta sempre in alto, anche su mobile"}));
    const std::string sito = banco.progetto(
        "sito", quaderno("Decisioni", {"2026-11-20 · menu a tendina al posto della barra laterale: più spazio "
                                       "per i contenuti e meno clic su mobile",
                                       "2026-11-22 · colori del <b>menu</b> presi dal logo"}) +
                    "\n## Da fare\n- rifare il Menù della pagina prezzi\n");
    Prova::scrivi(sito + "/BREVANO-archivio.md", "# Archivio\n\n## Decisioni\n- 2025-01-02 · vecchio menu a icone\n");
    banco.avvia();
    ricerca("menu");
    vista_->resize(640, 560);
    gira();
    ProvaFinestre::salvaImmagini(*vista_, "ricerca");
    // The second picture shows the window without hits, its summary quoting a query that has
    // quotation marks of its own.
    cerca("nessuna \"riga così\"");
    ProvaFinestre::salvaImmagini(*vista_, "ricerca-vuota");
}

}  // namespace
