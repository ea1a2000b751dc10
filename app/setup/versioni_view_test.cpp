/*
 * Checks the view of a notebook's copies by making real project folders, showing the view, acting
 * on it with mouse and keyboard, and reading back its widgets and the notebook file. The selection
 * rule is tested alone, without a window; the other tests use a fixture and run once per language.
 * A usual test makes a project, calls vista(), acts, then compares whole texts. Widgets are found
 * by the object names the view gives them, so those names are part of what is tested. The view
 * refreshes on request, so gira() has to run between an action and the checks that follow it.
 */
#include "app/setup/versioni_view.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <filesystem>

#include "app/setup/prova_cura.hpp"
#include "app/setup/testi_cura.hpp"
#include "app/windows/componenti.hpp"

namespace {

using ProvaCura::perdi;
using ProvaCura::quaderno;
using ProvaFinestre::gira;

class VersioniViewTest : public ProvaSetup::InLingua {
  protected:
    // The view goes first, while the bench and the language set-up it was built on still stand.
    void TearDown() override {
        vista_.reset();
        InLingua::TearDown();
    }

    // Shows a new view in place of the previous one, so references and widget pointers from an
    // earlier call are no longer valid. Without `fisse` the list comes from the copies on disk.
    VersioniView& vista(const std::string& id,
                        std::optional<std::vector<Copie::Copia>> fisse = std::nullopt) {
        // Closing is just counted: the view stays alive and shown afterwards, so a test can still
        // look at it.
        vista_ = std::make_unique<VersioniView>(
            banco.ambiente(), id, [this] { ++chiusure; }, std::move(fisse));
        vista_->show();
        // Lets the pass that showing the view asks for take place before the test reads anything.
        gira();
        return *vista_;
    }
    // Searches the whole tree under the view and gives null when no widget has both that name and
    // that type.
    template <class T = QWidget>
    T* trova(const QString& nome) {
        return vista_->findChild<T*>(nome);
    }
    // isVisible() is also false when a widget around it is hidden, so this tells what the user
    // could see. A missing widget counts as not visible.
    bool visibile(const char* nome) {
        QWidget* w = trova(QString::fromLatin1(nome));
        return w != nullptr && w->isVisible();
    }
    // Row 0 is the newest copy. The view renames its rows at each pass, so fetch the row again
    // after an action instead of keeping the pointer.
    QAbstractButton* riga(int i) {
        return trova<QAbstractButton>(QStringLiteral("copia%1").arg(i));
    }
    std::string righe(int i) {
        return riga(i)->findChild<QLabel*>(QStringLiteral("righe"))->text().toStdString();
    }
    // Which rows are highlighted as the selected copy.
    std::vector<bool> selezione() {
        // Stops at the first missing row, so the length of the result checks how many copies are
        // listed as well as which is selected.
        std::vector<bool> scelte;
        for (int i = 0; riga(i) != nullptr; ++i) scelte.push_back(riga(i)->isChecked());
        return scelte;
    }
    std::string anteprima() {
        return trova<QPlainTextEdit>(QStringLiteral("anteprima"))->toPlainText().toStdString();
    }
    void clicca(QAbstractButton* pulsante) {
        QTest::mouseClick(pulsante, Qt::LeftButton);
        gira();
    }
    // A project whose notebook went from 10 entries to `poi`, one change
    // after the other: one copy per text, newest first.
    std::string progetto(std::vector<int> poi) {
        // The bench starts before the changes, so the running model sees each of them. For
        // progetto({4, 0}) the file ends with 0 entries and the copies have 0, 4 and 10, newest
        // first; progetto({}) leaves the first text alone.
        const std::string sito = banco.finestre.progetto("sito", quaderno(10));
        banco.avvia();
        for (int righe : poi) perdi(banco, sito + "/BREVANO.md", righe);
        return sito;
    }

    // Declared before vista_ because the view works on the bench's environment: members are
    // destroyed in reverse order, so the bench outlives the view.
    ProvaSetup::Banco banco;
    std::unique_ptr<VersioniView> vista_;
    int chiusure = 0;
};

TEST(VersioniViewSelezione, PickedElseTheOneBeforeTheCurrent) {
    // The paths lead to no files: selezionata() compares them as text and opens nothing.
    auto copie = [](int n) {
        std::vector<Copie::Copia> elenco;
        for (int i = 0; i < n; ++i) elenco.push_back({"/c/" + std::to_string(i), {}, 1});
        return elenco;
    };
    EXPECT_EQ(VersioniView::selezionata(copie(0), std::nullopt, true), std::nullopt);
    // A single copy is selected even though it is the current notebook, as there is none before
    // it.
    EXPECT_EQ(VersioniView::selezionata(copie(1), std::nullopt, true), 0u);
    EXPECT_EQ(VersioniView::selezionata(copie(3), std::nullopt, true), 1u);
    EXPECT_EQ(VersioniView::selezionata(copie(3), "/c/2", true), 2u);
    // An explicit pick of the current notebook is kept, although the default would be 1.
    EXPECT_EQ(VersioniView::selezionata(copie(3), "/c/0", true), 0u);
    EXPECT_EQ(VersioniView::selezionata(copie(3), "/c/9", true), 1u);  // pruned meanwhile
    // The pick is gone and there is no second copy, so both fallbacks are used up and the first
    // one is left.
    EXPECT_EQ(VersioniView::selezionata(copie(1), "/c/9", true), 0u);
    // Without the notebook the newest copy is the one before it.
    EXPECT_EQ(VersioniView::selezionata(copie(3), std::nullopt, false), 0u);
    EXPECT_EQ(VersioniView::selezionata(copie(3), "/c/2", false), 2u);
    EXPECT_EQ(VersioniView::selezionata(copie(3), "/c/9", false), 0u);
    EXPECT_EQ(VersioniView::selezionata(copie(0), std::nullopt, false), std::nullopt);
}

TEST_P(VersioniViewTest, NoCopiesYet) {
    const std::string sito = progetto({});
    // A project has a copy from the start, so the empty list has to be passed in. An empty list
    // given is not the same as none given, which would read the copies from disk.
    vista(sito, std::vector<Copie::Copia>{});
    EXPECT_EQ(trova<QLabel>(QStringLiteral("titolo"))->text().toStdString(),
              it() ? "Versioni precedenti · sito" : "Previous versions · sito");
    // The number of days is written out here, so a change of Copie::giorni shows up as a failure.
    EXPECT_EQ(trova<QLabel>(QStringLiteral("spiegazione"))->text().toStdString(),
              it() ? "Brevano salva una copia del quaderno a ogni cambio e la tiene 30 giorni. La "
                     "prima è il "
                     "quaderno di adesso."
                   : "Brevano saves a copy of the notebook at every change and keeps it for 30 "
                     "days. The first "
                     "one is the current notebook.");
    EXPECT_TRUE(visibile("nessunaCopia"));
    EXPECT_EQ(trova<QLabel>(QStringLiteral("nessunaCopia"))->text().toStdString(),
              it() ? "Ancora nessuna copia." : "No copies yet.");
    EXPECT_FALSE(visibile("corpo"));
    // With no copies there is no selection, and so nothing to restore.
    EXPECT_FALSE(visibile("ripristina"));
    EXPECT_TRUE(visibile("chiudi"));
    // Written as numbers rather than with the view's constants, so that a change of size has to be
    // made in both places.
    EXPECT_EQ(vista_->size(), QSize(720, 520));
    clicca(trova<QAbstractButton>(QStringLiteral("chiudi")));
    EXPECT_EQ(chiusure, 1);
}

TEST_P(VersioniViewTest, OneCopyIsTheCurrentNotebookAndCannotBeRestored) {
    // One entry, to check the singular form of the count as well.
    const std::string sito = banco.finestre.progetto("sito", quaderno(1));
    banco.avvia();
    vista(sito);
    EXPECT_FALSE(visibile("nessunaCopia"));
    EXPECT_EQ(selezione(), std::vector<bool>{true});
    EXPECT_EQ(righe(0), it() ? "adesso · 1 riga" : "now · 1 line");
    EXPECT_EQ(anteprima(), quaderno(1));
    EXPECT_FALSE(visibile("ripristina"));
}

TEST_P(VersioniViewTest, TheCopyBeforeTheCurrentIsSelectedAtFirst) {
    const std::string sito = progetto({4, 0});
    Progetti& progetti = banco.progetti();
    const std::vector<Copie::Copia> copie = progetti.versioni(*progetti.progetto(sito));
    // Stops the test here if a copy is missing, since the lines below index all three.
    ASSERT_EQ(copie.size(), 3u);
    vista(sito);

    EXPECT_EQ(selezione(), (std::vector<bool>{false, true, false}));
    // The expected date is computed from all three copies together, as the view does: copies made
    // moments apart may need their seconds.
    EXPECT_EQ(riga(1)->findChild<QLabel*>(QStringLiteral("data"))->text().toStdString(),
              TestiCura::date({copie[0].data, copie[1].data, copie[2].data})[1]);
    EXPECT_EQ(righe(0), it() ? "adesso · 0 righe" : "now · 0 lines");
    EXPECT_EQ(righe(1), it() ? "4 righe" : "4 lines");
    EXPECT_EQ(righe(2), it() ? "10 righe" : "10 lines");
    EXPECT_EQ(anteprima(), quaderno(4));
    EXPECT_TRUE(visibile("ripristina"));
    EXPECT_EQ(trova<QAbstractButton>(QStringLiteral("ripristina"))->text().toStdString(),
              it() ? "Ripristina questa versione" : "Restore this version");

    // The current notebook can be picked and read, but the restore button goes away, as there is
    // nothing to put back.
    clicca(riga(0));
    EXPECT_EQ(selezione(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(visibile("ripristina"));
    clicca(riga(2));
    EXPECT_EQ(selezione(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(anteprima(), quaderno(10));
    EXPECT_TRUE(visibile("ripristina"));

    // The picked copy is pruned while the view is open: back to the default.
    std::filesystem::remove(copie[2].percorso);
    // Removing the file tells the view nothing; showing it again makes it read the copies anew.
    vista_->hide();
    vista_->show();
    gira();
    // The picked path matches no copy now, so the selection falls back to the second of the two
    // left, the one with 4 entries.
    EXPECT_EQ(selezione(), (std::vector<bool>{false, true}));
    EXPECT_EQ(anteprima(), quaderno(4));
}

TEST_P(VersioniViewTest, RestoreOnlyAfterTheQuestionThenClose) {
    const std::string sito = progetto({4, 0});
    Progetti& progetti = banco.progetti();
    const std::vector<Copie::Copia> copie = progetti.versioni(*progetti.progetto(sito));
    VersioniView& v = vista(sito);
    // Picks the oldest copy, not the default one, so that the test tells a restore of the pick
    // from a restore of the default.
    clicca(riga(2));
    DialoghiFinti& dialoghi = banco.finti().dialoghi;

    // The number is the index of the button the fake dialog answers with: 0 is Restore, 1 is
    // Cancel.
    dialoghi.pulsanti = {1};  // Cancel
    clicca(trova<QAbstractButton>(QStringLiteral("ripristina")));
    ASSERT_EQ(dialoghi.avvisi.size(), 1u);
    const Avviso& domanda = dialoghi.avvisi[0];
    const std::string data = TestiCura::date({copie[0].data, copie[1].data, copie[2].data})[2];
    EXPECT_EQ(domanda.titolo, it() ? "Rimettere la versione del " + data + "?"
                                   : "Put back the version from " + data + "?");
    EXPECT_EQ(
        domanda.testo,
        it() ? "Il quaderno di adesso resta fra le versioni precedenti: puoi tornarci quando vuoi."
             : "The current notebook stays among the previous versions: you can go back to it "
               "whenever you like.");
    EXPECT_EQ(domanda.pulsanti, (it() ? std::vector<std::string>{"Ripristina", "Annulla"}
                                      : std::vector<std::string>{"Restore", "Cancel"}));
    // After a refusal the file still has its 0 entries and the view has not asked to close.
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(0));
    EXPECT_EQ(chiusure, 0);

    dialoghi.pulsanti = {-1};  // the question closed without an answer
    // The key goes to the view, not to a button, and the growing count of questions shows that it
    // reached the restore button.
    QTest::keyClick(&v, Qt::Key_Return);
    gira();
    EXPECT_EQ(dialoghi.avvisi.size(), 2u);
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(0));

    // Return asks too; yes restores the picked copy and closes the view.
    dialoghi.pulsanti = {0};
    QTest::keyClick(&v, Qt::Key_Return);
    gira();
    EXPECT_EQ(dialoghi.avvisi.size(), 3u);
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(10));
    EXPECT_EQ(chiusure, 1);
    EXPECT_FALSE(progetti.errore());
    // The replaced text stays among the copies, the restored one is the newest.
    const std::vector<Copie::Copia> dopo = progetti.versioni(*progetti.progetto(sito));
    // Restoring adds a copy instead of going back in the list: the 10 entries come first again and
    // the 0 they replaced are right behind.
    EXPECT_EQ(dopo[0].testo(), quaderno(10));
    EXPECT_EQ(dopo[1].testo(), quaderno(0));
}

TEST_P(VersioniViewTest, AnUnreadableCopyShowsNothingAndRestoresNothing) {
    const std::string sito = progetto({4});
    Progetti& progetti = banco.progetti();
    const std::vector<Copie::Copia> copie = progetti.versioni(*progetti.progetto(sito));
    // The second line holds bytes that are not valid UTF-8. Index 1 is the copy the view selects
    // at first, so no click is needed.
    Prova::scrivi(copie[1].percorso, "- una\n\xff\xfe rotta\n");
    vista(sito);
    // The first line is readable, yet the count is 0: a copy that cannot be decoded counts as
    // empty as a whole instead of being shown in part.
    EXPECT_EQ(righe(1), it() ? "0 righe" : "0 lines");
    EXPECT_EQ(anteprima(), "");
    ProvaFinestre::salvaImmagini(*vista_,
                                 it() ? "versioni-illeggibile" : "versioni-illeggibile-en");

    // Even with a yes the file keeps its 4 entries. The model holds the error message, and the
    // view closes all the same, leaving the message to the window.
    banco.finti().dialoghi.pulsanti = {0};
    clicca(trova<QAbstractButton>(QStringLiteral("ripristina")));
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(4));
    EXPECT_EQ(progetti.errore(), it() ? "Questa copia non si può leggere: il quaderno resta com'è."
                                      : "This copy cannot be read: the notebook stays as it is.");
    EXPECT_EQ(chiusure, 1);
}

TEST_P(VersioniViewTest, EachDateStaysOnOneLine) {
    const std::string sito = progetto({});
    // Made-up copies with fixed times, so the text does not depend on when the test runs; 22 and 9
    // give hours with different numbers of digits on a 12-hour clock.
    std::vector<Copie::Copia> copie;
    for (int ora : {22, 9})
        copie.push_back({sito + "/" + std::to_string(ora), Prova::alle(2026, 12, 17, ora, 42), 1});
    vista(sito, copie);
    QWidget* dentro = trova<QScrollArea>(QStringLiteral("areaElenco"))->viewport();
    // The viewport's parent is the scroll area itself, whose width never goes below 190.
    EXPECT_GE(dentro->parentWidget()->width(), 190);
    for (int i = 0; i < 2; ++i) {
        auto* data = riga(i)->findChild<QLabel*>(QStringLiteral("data"));
        // The minutes differ in the two copies, so each reads just as it would alone, without
        // seconds.
        EXPECT_EQ(data->text().toStdString(), TestiCura::data(copie[i].data));
        // Two ways to lose part of a date are checked: a label narrower than its text here, and
        // below a right edge, in viewport coordinates, beyond the visible part of the list.
        EXPECT_GE(data->width(), data->fontMetrics().horizontalAdvance(data->text()))
            << data->text().toStdString();
        EXPECT_LE(data->mapTo(dentro, QPoint(data->width(), 0)).x(), dentro->width());
    }
}

// Two copies of the same minute read apart in the list and in the restore
// question: their dates carry the seconds, the others' do not.
TEST_P(VersioniViewTest, CopiesOfTheSameMinuteShowTheirSeconds) {
    const std::string sito = progetto({});
    std::vector<Copie::Copia> copie;
    // Two copies at 9:53, newest first, while the third, at 9:10, has its minute to itself and
    // shows no seconds even though its time has 30.
    for (int secondo : {41, 7}) copie.push_back({sito + "/a" + std::to_string(secondo), Prova::alle(2026, 12, 18, 9, 53, secondo)});
    copie.push_back({sito + "/b", Prova::alle(2026, 12, 18, 9, 10, 30)});
    vista(sito, copie);
    const std::vector<std::string> attese =
        it() ? std::vector<std::string>{"18 dic 2026, 09:53:41", "18 dic 2026, 09:53:07", "18 dic 2026, 09:10"}
             : std::vector<std::string>{"Dec 18, 2026 at 9:53:41 AM", "Dec 18, 2026 at 9:53:07 AM",
                                        "Dec 18, 2026 at 9:10 AM"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(riga(i)->findChild<QLabel*>(QStringLiteral("data"))->text().toStdString(), attese[i]);

    banco.finti().dialoghi.pulsanti = {1};  // Cancel
    // No row was picked and the notebook is there, so the question is about the second copy, the
    // one at 7 seconds.
    clicca(trova<QAbstractButton>(QStringLiteral("ripristina")));
    ASSERT_EQ(banco.finti().dialoghi.avvisi.size(), 1u);
    EXPECT_EQ(banco.finti().dialoghi.avvisi[0].titolo,
              it() ? "Rimettere la versione del 18 dic 2026, 09:53:07?"
                   : "Put back the version from Dec 18, 2026 at 9:53:07 AM?");
}

// Gone with its folder, the notebook has no current copy: the newest is
// dated like the others and selected, and nothing can be restored, saying why.
TEST_P(VersioniViewTest, ANotebookGoneWithItsFolderHasNoCurrentCopyAndNoRestore) {
    const std::string sito = progetto({4});
    std::filesystem::remove_all(sito);
    // Makes the model look at the disk again, so that it knows the folder is gone before the view
    // is built.
    banco.progetti().aggiorna();
    VersioniView& v = vista(sito);
    // With no current notebook the default is the first copy, not the second.
    EXPECT_EQ(selezione(), (std::vector<bool>{true, false}));
    // The first row has no "now" in front, as it is not the notebook of this moment.
    EXPECT_EQ(righe(0), it() ? "4 righe" : "4 lines");
    EXPECT_EQ(anteprima(), quaderno(4));
    EXPECT_EQ(trova<QLabel>(QStringLiteral("spiegazione"))->text().toStdString(),
              it() ? "Brevano salva una copia del quaderno a ogni cambio e la tiene 30 giorni. La "
                     "prima è l'ultima versione del quaderno, che ora non c'è."
                   : "Brevano saves a copy of the notebook at every change and keeps it for 30 "
                     "days. The first one is the last version of the notebook, which is not "
                     "there now.");
    EXPECT_TRUE(visibile("cartellaSparita"));
    EXPECT_EQ(trova<QLabel>(QStringLiteral("cartellaSparita"))->text().toStdString(),
              it() ? "La cartella del progetto non c'è più. Le copie si possono leggere, ma non "
                     "ripristinare finché non torna."
                   : "The project folder is gone. The copies can be read, but not restored until "
                     "it comes back.");
    auto* ripristina = trova<QAbstractButton>(QStringLiteral("ripristina"));
    // Visible because copy 0 is not current here, disabled because there is no folder to write
    // into.
    EXPECT_TRUE(ripristina->isVisible());
    EXPECT_FALSE(ripristina->isEnabled());
    EXPECT_EQ(ripristina->toolTip().toStdString(),
              it() ? "La cartella del progetto non c'è più." : "The project folder is gone.");
    // A yes stands ready, but Return on a disabled button must not even open the question, so the
    // list of questions stays empty.
    banco.finti().dialoghi.pulsanti = {0};
    QTest::keyClick(&v, Qt::Key_Return);
    gira();
    EXPECT_TRUE(banco.finti().dialoghi.avvisi.empty());
    ProvaFinestre::salvaImmagini(
        *vista_, it() ? "versioni-cartella-sparita" : "versioni-cartella-sparita-en");
}

// A notebook gone from a folder that is still there: its last version is
// selected and can be put back.
TEST_P(VersioniViewTest, ANotebookGoneFromItsFolderCanBePutBack) {
    const std::string sito = progetto({4});
    // Just the file goes; the folder stays, which is what keeps the restore button enabled here.
    std::filesystem::remove(sito + "/BREVANO.md");
    banco.progetti().aggiorna();
    vista(sito);
    EXPECT_EQ(selezione(), (std::vector<bool>{true, false}));
    EXPECT_EQ(righe(0), it() ? "4 righe" : "4 lines");
    EXPECT_FALSE(visibile("cartellaSparita"));
    auto* ripristina = trova<QAbstractButton>(QStringLiteral("ripristina"));
    EXPECT_TRUE(ripristina->isVisible());
    EXPECT_TRUE(ripristina->isEnabled());
    banco.finti().dialoghi.pulsanti = {0};
    clicca(ripristina);
    // The copy put back is the newest, with the 4 entries the notebook had when it was removed.
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(4));
    EXPECT_EQ(chiusure, 1);
}

// The read-only preview, reached from the keyboard, shows a mark all
// around it that stands out by 3:1 from the window, not a caret alone.
TEST_P(VersioniViewTest, ThePreviewMarksItsFocusAllAround) {
    const std::string sito = progetto({4});
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        ProvaFinestre::impostaAspetto(scura);
        // A new view for each look, built after the look is set.
        vista(sito);
        vista_->activateWindow();
        // A widget has the focus only in the active window, so without this wait the checks below
        // could fail for a reason outside the view.
        ASSERT_TRUE(QTest::qWaitForWindowActive(vista_.get()));
        auto* anteprima = trova<QPlainTextEdit>(QStringLiteral("anteprima"));
        // Given the Tab reason, as if reached from the keyboard.
        anteprima->setFocus(Qt::TabFocusReason);
        gira();
        ASSERT_TRUE(anteprima->hasFocus());
        QWidget* fondo = anteprima->parentWidget();  // the box around it
        // Grabs the box rather than the editor, because the mark is drawn around the text and its
        // scroll bar.
        const QImage immagine = fondo->grab().toImage();
        const QRect r = immagine.rect();
        const QColor finestra = vista_->palette().color(QPalette::Window);
        // The middle of each of the four sides, away from the rounded corners. The points come
        // from the image's own rectangle, so they stay on its edge whatever the screen's scale.
        for (const QPoint punto : {QPoint(r.left(), r.center().y()), QPoint(r.right(), r.center().y()),
                                   QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.bottom())}) {
            EXPECT_GE(ProvaFinestre::contrasto(immagine.pixelColor(punto), finestra), 3.0)
                << punto.x() << "," << punto.y();
        }
    }
    // Puts the light look back for the tests that follow.
    ProvaFinestre::impostaAspetto(false);
}

TEST_P(VersioniViewTest, Picture) {
    // Gives four copies, with 0, 7, 12 and 10 entries from the newest; the picture shows the one
    // with 7 selected. Its content is not compared: the test itself checks just that the body is
    // visible.
    const std::string sito = progetto({12, 7, 0});
    vista(sito);
    ProvaFinestre::salvaImmagini(*vista_, it() ? "versioni" : "versioni-en");
    EXPECT_TRUE(visibile("corpo"));
}

// Runs each test of the fixture twice, once per language, with nomeLingua naming the runs.
INSTANTIATE_TEST_SUITE_P(Lingue, VersioniViewTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
