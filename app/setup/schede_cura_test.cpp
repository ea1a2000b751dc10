/*
 * Checks the care cards inside a real notebook window, with the clock, the desktop and the dialogs
 * replaced by fakes. A test writes its notebooks, starts the model with avvia, causes a loss if it
 * needs one, and then opens the window with finestra, which the lookup helpers depend on. Clicks
 * and keys go to the actual widgets, and the outcome is read from the labels, the model's notices
 * and the notebook file. The folder path that progetto returns also serves as the project's id.
 */
#include "app/setup/schede_cura.hpp"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/setup/cura_finestre.hpp"
#include "app/setup/prova_cura.hpp"
#include "app/setup/scritta_con_simbolo.hpp"
#include "app/setup/testi_cura.hpp"
#include "app/setup/versioni_view.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/quaderno_view.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using ProvaCura::perdi;
using ProvaCura::quaderno;
using ProvaFinestre::gira;

class SchedeCuraTest : public ProvaSetup::InLingua {
  protected:
    // The window is destroyed while the test's language is still set; only then does the base
    // class put Italian back.
    void TearDown() override {
        finestra_.reset();
        InLingua::TearDown();
    }

    // The notebook window of `id` with the care views in their places.
    QuadernoView& finestra(const std::string& id) {
        // Assigning alone would build the new window before destroying the old one. Resetting
        // first means two windows never live together.
        finestra_.reset();
        finestra_ = std::make_unique<QuadernoView>(banco.ambiente(), id);
        CuraFinestre::metti(*finestra_, banco.ambiente());
        finestra_->resize(720, 680);
        finestra_->show();
        gira();
        return *finestra_;
    }
    // Searches only inside the cards, because the versions sheet has widgets with the same names,
    // such as "ripristina" and "titolo". Hidden widgets are found too, which lets visibile answer
    // false. The name must exist, since callers use the pointer unchecked.
    template <class T = QWidget>
    T* trova(const char* nome) {
        return finestra_->findChild<SchedeCura*>()->findChild<T*>(QString::fromLatin1(nome));
    }
    bool visibile(const char* nome) { return trova(nome)->isVisible(); }
    std::string testo(const char* nome) { return trova<QLabel>(nome)->text().toStdString(); }
    // The caller chooses where to search, the window or the sheet. A failed ASSERT leaves only
    // this helper, so the test goes on after a missing button.
    void clicca(QWidget* dove, const char* nome) {
        auto* pulsante = dove->findChild<QAbstractButton*>(QString::fromLatin1(nome));
        ASSERT_NE(pulsante, nullptr) << nome;
        QTest::mouseClick(pulsante, Qt::LeftButton);
        gira();
    }
    // Looked up afresh each time, so a sheet that has been closed and deleted gives null instead
    // of a stale pointer.
    QDialog* foglio() { return finestra_->findChild<QDialog*>(QStringLiteral("foglioVersioni")); }

    // Declared before the window, so it is destroyed after it: the window uses the bench's model
    // and fakes.
    ProvaSetup::Banco banco;
    std::unique_ptr<QuadernoView> finestra_;
};

TEST_P(SchedeCuraTest, TheLossCardRestoresThePreviousVersion) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    Progetti& progetti = banco.avvia();
    perdi(banco, sito + "/BREVANO.md", 1);
    finestra(sito);

    EXPECT_TRUE(visibile("perdita"));
    EXPECT_FALSE(visibile("direttiveLunghe"));
    EXPECT_FALSE(visibile("archivio"));
    EXPECT_EQ(testo("testo"), it() ? "Il quaderno di sito ha perso 9 righe su 10 tutte insieme."
                                   : "The sito notebook lost 9 of its 10 lines all at once.");
    // Taken from the notice while it exists; the restore below removes it.
    const std::string data = TestiCura::data(progetti.avvisi().at(sito).copia.data);
    EXPECT_EQ(testo("spiegazione"),
              it() ? "Se non l'hai voluto tu, rimetti la versione di prima (" + data +
                         ", 10 righe). Quella di adesso resta fra le versioni precedenti."
                   : "If you didn't mean to, put back the previous version (" + data +
                         ", 10 lines). The current one stays among the previous versions.");
    EXPECT_EQ(trova<QAbstractButton>("ripristina")->text().toStdString(),
              it() ? "Ripristina la versione di prima" : "Restore the previous version");

    clicca(finestra_.get(), "ripristina");
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(10));
    EXPECT_TRUE(progetti.avvisi().empty());
    EXPECT_FALSE(finestra_->findChild<SchedeCura*>()->isVisible());
    // The text it replaced stays among the copies.
    EXPECT_EQ(progetti.versioni(*progetti.progetto(sito))[1].testo(), quaderno(1));
}

TEST_P(SchedeCuraTest, AFolderThatIsGoneOffersNoRestore) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    Progetti& progetti = banco.avvia();
    banco.finti().orologio.avanza(60);
    // perdi does not fit here, because it would write the notebook again. The two refreshes it
    // makes are repeated by hand, since the second one announces the loss.
    std::filesystem::remove_all(sito);
    progetti.aggiorna();
    progetti.aggiorna();
    finestra(sito);

    EXPECT_TRUE(visibile("perdita"));
    EXPECT_EQ(testo("testo"),
              it() ? "La cartella di sito non c'è più." : "The sito folder is gone.");
    EXPECT_EQ(testo("spiegazione"), TestiCura::cartellaSparita(sito));
    // Nothing can be put back, but the notice can still be dismissed.
    EXPECT_FALSE(visibile("ripristina"));
    EXPECT_TRUE(visibile("vaBene"));
    ProvaFinestre::salvaImmagini(*finestra_, it() ? "h2-cartella-sparita-quaderno"
                                                  : "h2-cartella-sparita-quaderno-en");
}

TEST_P(SchedeCuraTest, AStrayReturnRestoresNothingItsFineDismisses) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    Progetti& progetti = banco.avvia();
    // Zero entries still leave the title and the "## Stato" heading in the file, so "emptied" is
    // about entries, not bytes.
    perdi(banco, sito + "/BREVANO.md", 0);
    QuadernoView& vista = finestra(sito);
    EXPECT_EQ(testo("testo"),
              it() ? "Il quaderno di sito si è svuotato." : "The sito notebook was emptied.");

    // The key goes first to the window, then to the focused button. Return and the keypad's Enter
    // are different key codes in Qt, so both are tried.
    QTest::keyClick(&vista, Qt::Key_Return);
    trova<QAbstractButton>("ripristina")->setFocus();
    QTest::keyClick(trova<QAbstractButton>("ripristina"), Qt::Key_Return);
    QTest::keyClick(trova<QAbstractButton>("ripristina"), Qt::Key_Enter);
    gira();
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(0));
    EXPECT_EQ(progetti.avvisi().count(sito), 1u);

    // Dismissing drops the notice and leaves the shortened file as it is.
    clicca(finestra_.get(), "vaBene");
    EXPECT_TRUE(progetti.avvisi().empty());
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(0));
}

TEST_P(SchedeCuraTest, LongDirectivesAndTheArchiveLink) {
    const std::string sito = banco.finestre.progetto("sito", ProvaCura::direttiveLunghe());
    const std::string app = banco.finestre.progetto("app", quaderno(2));
    Prova::scrivi(Quaderno::percorsoGenerale(), ProvaCura::direttiveLunghe());
    Prova::scrivi(Archivio::percorso(sito + "/BREVANO.md"), "- 2026-01-01 · vecchia\n");
    // The general notebook gets an archive file as well, so the missing link below comes from its
    // being general, not from a missing file.
    Prova::scrivi(Archivio::percorso(Quaderno::percorsoGenerale()), "- 2026-01-01 · vecchia\n");
    Progetti& progetti = banco.avvia();

    finestra(sito);
    EXPECT_FALSE(visibile("perdita"));
    EXPECT_TRUE(visibile("direttiveLunghe"));
    // The number adds up as 13 for the "## Direttive" line with its newline, plus 70 directives of
    // 98 characters each: 13 + 6,860 = 6,873.
    EXPECT_EQ(trova<ScrittaConSimbolo>("direttiveLunghe")->scritta()->text().toStdString(),
              it() ? "Le direttive di sito sono lunghe (6.873 caratteri). All'inizio della chat "
                     "l'AI riceve al "
                     "massimo 9.500 caratteri, e le direttive vengono prima di tutto il resto: "
                     "accorciale o togli "
                     "quelle che non valgono più."
                   : "The sito directives are long (6,873 characters). At the start of a chat your "
                     "AI gets at most "
                     "9,500 characters, and directives come before everything else: shorten them "
                     "or remove the "
                     "ones that no longer apply.");
    EXPECT_TRUE(visibile("archivio"));
    EXPECT_EQ(trova<ScrittaConSimbolo>("testoArchivio")->scritta()->text().toStdString(),
              it() ? "Le righe vecchie sono in BREVANO-archivio.md"
                   : "The old lines are in BREVANO-archivio.md");
    clicca(finestra_.get(), "apriArchivio");
    // Comparing the whole list also proves that one click opened exactly one file.
    EXPECT_EQ(banco.finti().desktop.argomenti("apriFile"),
              std::vector<std::string>{Archivio::percorso(sito + "/BREVANO.md")});

    // The general notebook has no archive link; a project without an
    // archive file has none either, and no card at all.
    finestra(progetti.generale().id());
    EXPECT_TRUE(visibile("direttiveLunghe"));
    EXPECT_FALSE(visibile("archivio"));
    // Two entries, short directives and no archive file leave no card, so the view itself must be
    // hidden.
    finestra(app);
    EXPECT_FALSE(finestra_->findChild<SchedeCura*>()->isVisible());
}

TEST_P(SchedeCuraTest, TheVersionsSheetOpensAndCloses) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    banco.avvia();
    QuadernoView& vista = finestra(sito);
    clicca(&vista, "versioniPrecedenti");
    ASSERT_NE(foglio(), nullptr);
    EXPECT_TRUE(foglio()->isVisible());
    EXPECT_TRUE(foglio()->isModal());
    EXPECT_TRUE(vista.versioniAperte());
    EXPECT_EQ(foglio()->findChild<QLabel*>(QStringLiteral("titolo"))->text().toStdString(),
              it() ? "Versioni precedenti · sito" : "Previous versions · sito");

    // Return in the sheet only asks; cancelling leaves everything as it was.
    perdi(banco, sito + "/BREVANO.md", 2);
    // The answer has to be queued before the key, because the dialog opens while the key is
    // handled. Here 1 cancels; in the failed restore below, 0 goes ahead.
    banco.finti().dialoghi.pulsanti = {1};
    // Sent to the focused widget, as a real key would be, or to the sheet when nothing has the
    // focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : foglio(),
                    Qt::Key_Return);
    gira();
    // One question was asked, so the key did reach the restore; the sheet and the two-entry file
    // show that cancelling stopped it.
    EXPECT_EQ(banco.finti().dialoghi.avvisi.size(), 1u);
    ASSERT_NE(foglio(), nullptr);
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(2));

    clicca(foglio(), "chiudi");
    // Null means the sheet is no longer among the window's children, not just hidden.
    EXPECT_EQ(foglio(), nullptr);
    EXPECT_FALSE(vista.versioniAperte());
}

TEST_P(SchedeCuraTest, AFailedRestoreClosesTheSheetAndTheWindowShowsWhy) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    Progetti& progetti = banco.avvia();
    perdi(banco, sito + "/BREVANO.md", 1);
    QuadernoView& vista = finestra(sito);
    // The copy before the loss holds bytes that are not text.
    Prova::scrivi(progetti.versioni(*progetti.progetto(sito))[1].percorso, "\xff\xfe rotto");

    clicca(&vista, "versioniPrecedenti");
    ASSERT_NE(foglio(), nullptr);
    // Confirming lets the restore start, and it then fails on the unreadable copy. The sheet must
    // close so that the error in the window can be seen, while the file and the notice stay as
    // they were.
    banco.finti().dialoghi.pulsanti = {0};
    clicca(foglio(), "ripristina");
    EXPECT_EQ(foglio(), nullptr);
    EXPECT_FALSE(vista.versioniAperte());
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(1));
    auto* errore = vista.findChild<QLabel*>(QStringLiteral("errore"));
    EXPECT_TRUE(errore->isVisible());
    EXPECT_EQ(errore->text().toStdString(),
              it() ? "Questa copia non si può leggere: il quaderno resta com'è."
                   : "This copy cannot be read: the notebook stays as it is.");
    EXPECT_EQ(progetti.avvisi().count(sito), 1u);
}

TEST_P(SchedeCuraTest, Picture) {
    // Few long directives, then entries that go.
    std::string direttive = "# P\n\n## Direttive\n";
    // Four lines of 1,603 characters make 6,412, enough for the warning. So few lines also keep
    // the nine lost entries a large part of the notebook, which 70 directives would not.
    for (int i = 0; i < 4; ++i) direttive += "- " + std::string(1600, 'd') + "\n";
    const std::string sito = banco.finestre.progetto("sito", direttive + "\n" + quaderno(10));
    Prova::scrivi(Archivio::percorso(sito + "/BREVANO.md"), "- 2026-01-01 · vecchia\n");
    banco.avvia();
    banco.finti().orologio.avanza(60);
    // Written by hand because perdi would leave out the directives, and their card would vanish
    // from the picture.
    Prova::scrivi(sito + "/BREVANO.md", direttive + "\n" + quaderno(1));
    banco.progetti().aggiorna();
    banco.progetti().aggiorna();  // the loss, still there, is announced
    finestra(sito);
    EXPECT_TRUE(visibile("perdita"));
    EXPECT_TRUE(visibile("direttiveLunghe"));
    EXPECT_TRUE(visibile("archivio"));
    ProvaFinestre::salvaImmagini(*finestra_, it() ? "quaderno-cura" : "quaderno-cura-en");
}

// testing::Bool() runs each test with false and true, and nomeLingua ends its name with "en" or
// "it".
INSTANTIATE_TEST_SUITE_P(Lingue, SchedeCuraTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
