/*
 * Runs the care notices inside a real menu window over notebooks written for the test, once in
 * each language. A test writes its projects and logs, starts the model with banco.avvia(), damages
 * notebooks with perdi(), and reads the boxes or clicks their buttons. The helpers of the fixture
 * find boxes and their parts by object name in the window held by menu_, so menu() has to come
 * before them. Besides texts and actions, the tests follow the scroll position, the focus, the Tab
 * order, the wrapping of long names and which notebooks are read.
 */
#include "app/setup/avvisi_cura.hpp"

#include <gtest/gtest.h>

#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <filesystem>

#include "app/setup/cura_finestre.hpp"
#include "app/setup/prova_cura.hpp"
#include "app/setup/scritta_con_simbolo.hpp"
#include "app/setup/testi_cura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/menu_view.hpp"
#include "app/windows/parte_che_scorre.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using ProvaCura::perdi;
using ProvaCura::quaderno;
using ProvaFinestre::gira;
using Strings = std::vector<std::string>;

// Three archiving passes: two of "sito" (3 + 1 + 0, 0 + 2 + 0), one of "app".
const char* const spostate =
    R"([{"progetto":"sito","decisioni":3,"stato":1,"dafare":0,"data":818000000},)"
    R"({"progetto":"sito","decisioni":0,"stato":2,"dafare":0,"data":818000100},)"
    R"({"progetto":"app","decisioni":0,"stato":0,"dafare":1,"data":818000200}])";

// Nine removed work lines of two projects.
std::string noveTolte() {
    // Odd numbers go to "sito" and even ones to "app", five lines against four. The number at the
    // end of each line lets a test see which ones a tooltip lists.
    std::string json = "[";
    for (int i = 1; i <= 9; ++i) {
        // The raw pieces end and begin inside the JSON quotes, so the project and the number fall
        // between them: for 2 the result is an object with "app" and "claude · lavoro 2", after a
        // comma.
        json += std::string(i > 1 ? "," : "") + R"({"progetto":")" + (i % 2 ? "sito" : "app") +
                R"(","riga":"claude · lavoro )" + std::to_string(i) + R"(","data":818000000})";
    }
    return json + "]";
}

class AvvisiCuraTest : public ProvaSetup::InLingua {
  protected:
    void TearDown() override {
        // The window goes before the base class undoes its set-up; left to the destructor it would
        // outlive it.
        menu_.reset();
        InLingua::TearDown();
    }

    // The menu window with the notices in their place.
    MenuView& menu(bool conApplicazione = true) {
        // The previous window is destroyed before the next is built, so two menus are not on the
        // bench together.
        menu_.reset();
        Ambiente ambiente = banco.finestre.ambiente(conApplicazione);
        menu_ = std::make_unique<MenuView>(ambiente);
        CuraFinestre::metti(*menu_, ambiente);
        menu_->show();
        gira();
        return *menu_;
    }
    QWidget* vista() { return menu_->findChild<QWidget*>(QStringLiteral("riquadriCura")); }
    // Null when no box has this key. The search goes by name alone, so a box that is hidden is
    // found too.
    QWidget* riquadro(const std::string& chiave) {
        return vista()->findChild<QWidget*>(QString::fromStdString(chiave));
    }
    // The boxes shown, in order.
    std::vector<std::string> riquadri() {
        std::vector<std::string> chiavi;
        // Goes through the layout and not through the children, whose order is that of creation: a
        // box made late may stand first on screen.
        for (int i = 0; i < vista()->layout()->count(); ++i) {
            QWidget* w = vista()->layout()->itemAt(i)->widget();
            if (w != nullptr && w->isVisible()) chiavi.push_back(w->objectName().toStdString());
        }
        return chiavi;
    }
    // `parte` is the object name of a label in the box, such as "testo" or "copia". The box and
    // the label must be there, since the pointers are used directly.
    std::string testo(const std::string& chiave, const char* parte) {
        return riquadro(chiave)
            ->findChild<QLabel*>(QString::fromLatin1(parte))
            ->text()
            .toStdString();
    }
    void clicca(const std::string& chiave, const char* pulsante) {
        auto* p = riquadro(chiave)->findChild<QPushButton*>(QString::fromLatin1(pulsante));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(p, nullptr) << chiave << " " << pulsante;
        EXPECT_EQ(p->font().pixelSize(), Stile::pixel(Stile::Testo::richiamo));
        QTest::mouseClick(p, Qt::LeftButton);
        // Lets the rebuild that the click asked for take place, so the caller can check the boxes
        // at once.
        gira();
    }
    std::string pulsante(const std::string& chiave, const char* nome) {
        return riquadro(chiave)
            ->findChild<QPushButton*>(QString::fromLatin1(nome))
            ->text()
            .toStdString();
    }

    ProvaSetup::Banco banco;
    std::unique_ptr<MenuView> menu_;
};

// A notebook with its lines in place, no logs and short directives gives no key, and the view
// hides itself.
TEST_P(AvvisiCuraTest, NothingToReportTakesNoRoom) {
    banco.finestre.progetto("sito", quaderno(3));
    banco.avvia();
    menu();
    // The view has to exist even with nothing to say; only its visibility changes.
    ASSERT_NE(vista(), nullptr);
    EXPECT_FALSE(vista()->isVisible());
    EXPECT_TRUE(riquadri().empty());
    EXPECT_FALSE(menu_->postoAvvisiCura()->isVisible()) << "no gap in the menu";
}

TEST_P(AvvisiCuraTest, EveryNoticeInItsOrderTheGeneralNotebookFirst) {
    Prova::scrivi(Quaderno::percorsoGenerale(), quaderno(10));
    // progetto() returns the path of the project's folder, which is also its id: it completes the
    // keys of the boxes below, and adding /BREVANO.md gives the notebook.
    const std::string sito = banco.finestre.progetto("sito", quaderno(12));
    const std::string app = banco.finestre.progetto("app", ProvaCura::direttiveLunghe());
    const std::string web = banco.finestre.progetto("web", quaderno(8));
    ProvaCura::registri(banco, spostate, noveTolte());
    Progetti& progetti = banco.avvia();
    // The losses are made in the order web, general, sito, while the boxes are expected as
    // general, sito, web: their place follows the list of notebooks, not the moment of the loss.
    perdi(banco, progetti.elenco()[2].quaderno(), 0);  // web
    perdi(banco, progetti.generale().quaderno(), 1);
    perdi(banco, progetti.elenco()[0].quaderno(), 2);  // sito
    menu();

    const std::string generale = progetti.generale().id();
    EXPECT_TRUE(vista()->isVisible());
    EXPECT_EQ(riquadri(),
              (std::vector<std::string>{"perdita:" + generale, "perdita:" + sito, "perdita:" + web,
                                        "archivio", "direttive:" + app, "tolte"}));

    // Ten lines cut down to one make nine lost out of ten. A notebook left with none gets the
    // other wording, checked on web.
    EXPECT_EQ(testo("perdita:" + generale, "testo"),
              it() ? "Il quaderno di Tutte le chat ha perso 9 righe su 10 tutte insieme."
                   : "The All chats notebook lost 9 of its 10 lines all at once.");
    EXPECT_EQ(testo("perdita:" + web, "testo"),
              it() ? "Il quaderno di web si è svuotato." : "The web notebook was emptied.");
    // The date depends on when the copy was made, so it is taken from the model and formatted as
    // the box does.
    const std::string data = TestiCura::data(progetti.avvisi().at(sito).copia.data);
    EXPECT_EQ(
        testo("perdita:" + sito, "copia"),
        it() ? "C'è la copia di prima (" + data + "): puoi rimetterla con un clic."
             : "There's the copy from before (" + data + "): you can put it back with one click.");
    EXPECT_EQ(pulsante("perdita:" + sito, "ripristina"), it() ? "Ripristina" : "Restore");
    EXPECT_EQ(pulsante("perdita:" + sito, "apriQuaderno"),
              it() ? "Apri il quaderno" : "Open the notebook");
    EXPECT_EQ(pulsante("perdita:" + sito, "vaBene"), it() ? "Va bene così" : "It's fine");

    // The passes add up by project: 3 + 1 + 0 and 0 + 2 + 0 give 6 for sito, and the single line
    // of app takes the singular.
    EXPECT_EQ(testo("archivio", "testo"),
              it() ? "Righe vecchie spostate nell'archivio: sito (6 righe), app (1 riga)."
                   : "Old lines moved to the archive: sito (6 lines), app (1 line).");
    // The tooltip is stored as rich text, so the expected text goes through the same conversion
    // before they are compared.
    EXPECT_EQ(riquadro("archivio")->findChild<ScrittaConSimbolo*>()->toolTip().toStdString(),
              Qt::convertFromPlainText(
                  QString::fromStdString(
                      it() ? "Per tenere corto il quaderno: sono in BREVANO-archivio.md, nella "
                             "cartella del progetto. Le direttive restano tutte nel quaderno."
                           : "To keep the notebook short: they're in BREVANO-archivio.md, in the "
                             "project folder. All directives stay in the notebook."),
                  Qt::WhiteSpaceNormal)
                  .toStdString());
    EXPECT_EQ(pulsante("archivio", "ok"), it() ? "Ok" : "OK");

    // The same count, 6873, is written with a point in Italian and a comma in English.
    EXPECT_EQ(testo("direttive:" + app, "testo"),
              it() ? "Direttive di app lunghe (6.873 caratteri): accorciale, così all'AI arriva "
                     "anche il resto del "
                     "quaderno."
                   : "app directives are long (6,873 characters): shorten them so your AI also "
                     "gets the rest of the "
                     "notebook.");
    EXPECT_EQ(
        riquadro("direttive:" + app)->findChild<ScrittaConSimbolo*>()->toolTip().toStdString(),
        Qt::convertFromPlainText(QString::fromStdString(TestiCura::direttiveLunghe(6873, "app")),
                                 Qt::WhiteSpaceNormal)
            .toStdString());
    EXPECT_EQ(pulsante("direttive:" + app, "apri"), it() ? "Apri" : "Open");

    EXPECT_EQ(testo("tolte", "testo"),
              it() ? "Tolte da «Chi ci lavora adesso» 9 righe vecchie (sito, app)."
                   : "Removed 9 old lines from «Working on it now» (sito, app).");
    // The label counts all nine lines, but the tooltip lists only the later ones: number 4 is
    // there and number 3 is not.
    const QString suggerimento = riquadro("tolte")->findChild<ScrittaConSimbolo*>()->toolTip();
    EXPECT_TRUE(suggerimento.contains("app: claude · lavoro 4")) << suggerimento.toStdString();
    EXPECT_TRUE(suggerimento.contains("sito: claude · lavoro 9"));
    EXPECT_FALSE(suggerimento.contains("sito: claude · lavoro 3"));
}

// The menu keeps its scroll position from one opening to the next, unless a
// notice came meanwhile: then it opens with that notice in view.
TEST_P(AvvisiCuraTest, ANoticeThatCameWhileTheMenuWasClosedIsInViewWhenItOpens) {
    // Twelve projects make the list longer than the window. The check on the scroll bar's maximum
    // guards this: with nothing to scroll, the rest would prove nothing.
    for (int i = 0; i < 12; ++i) banco.finestre.progetto("p" + std::to_string(i), quaderno(12));
    Progetti& progetti = banco.avvia();
    menu();
    QScrollArea* area = menu_->parteCheScorre()->area();
    QScrollBar* barra = area->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    // Leaves the list at its end, as far as it can be from the notices at the top.
    auto chiudiInFondo = [&] {
        barra->setValue(barra->maximum());
        menu_->hide();
        gira();
    };
    // Maps the widget into the coordinates of the visible area and asks for its whole rectangle,
    // so a box that shows only in part does not pass.
    auto inVista = [&](QWidget* w) {
        return area->viewport()->rect().contains(
            QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
    };

    chiudiInFondo();
    // The notebook is damaged while the menu is hidden, so its box is new at the next opening.
    perdi(banco, progetti.elenco()[11].quaderno(), 0);
    menu_->show();
    gira();
    QWidget* nuovo = riquadro("perdita:" + progetti.elenco()[11].id());
    ASSERT_TRUE(nuovo && nuovo->isVisible());
    EXPECT_TRUE(inVista(nuovo));

    // Seen once, it no longer moves the list.
    chiudiInFondo();
    menu_->show();
    gira();
    // The notice is still among the boxes; since it is no longer new, the list stays where it was
    // left.
    EXPECT_EQ(barra->value(), barra->maximum());
}

// The same with the keyboard's focus last on a row at the end of the list:
// the row gets the focus back as the menu comes forward, and the list stays
// on the notice.
TEST_P(AvvisiCuraTest, ANewNoticeStaysInViewWhenTheFocusComesBackToARow) {
    for (int i = 0; i < 12; ++i) banco.finestre.progetto("p" + std::to_string(i), quaderno(12));
    Progetti& progetti = banco.avvia();
    menu();
    QScrollArea* area = menu_->parteCheScorre()->area();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    menu_->activateWindow();
    // Focus is given only within an active window, so the test waits for it before it goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu_.get()));
    std::vector<QWidget*> righe;
    for (QWidget* w : menu_->findChildren<QWidget*>(QStringLiteral("pulsanteRiga")))
        righe.push_back(w);
    ASSERT_FALSE(righe.empty());
    // The row farthest from the notices: bringing it into view would push a box at the top out of
    // sight.
    QWidget* ultima = righe.back();
    ultima->setFocus(Qt::TabFocusReason);
    gira();
    menu_->hide();
    // Another window takes the keyboard meanwhile, as one does when the
    // menu is closed.
    QWidget altra;
    altra.resize(200, 100);
    altra.show();
    altra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&altra));
    gira();

    perdi(banco, progetti.elenco()[0].quaderno(), 0);
    menu_->show();
    menu_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu_.get()));
    gira();
    // Checked before the position, because without the focus back on the row the next check would
    // pass without testing the conflict.
    EXPECT_EQ(QApplication::focusWidget(), ultima) << "the focus is back on the row";
    QWidget* nuovo = riquadro("perdita:" + progetti.elenco()[0].id());
    ASSERT_TRUE(nuovo && nuovo->isVisible());
    EXPECT_TRUE(area->viewport()->rect().contains(
        QRect(nuovo->mapTo(area->viewport(), QPoint(0, 0)), nuovo->size())))
        << "the notice is out of view";
}

// Tab follows the menu from top to bottom, also through the notices, which
// are put in their place after the menu was built, and through a notice that
// comes while the menu is open: the header's button, the notice's buttons,
// then the rows.
TEST_P(AvvisiCuraTest, TheNoticesTakeTheirPlaceInTheTabOrder) {
    banco.finestre.progetto("sito", quaderno(12));
    Progetti& progetti = banco.avvia();
    menu();
    // The menu is already open, so the box is made after the rows and would come last in the round
    // if the order were not set again.
    perdi(banco, progetti.elenco()[0].quaderno(), 0);
    gira();
    QWidget* avviso = riquadro("perdita:" + progetti.elenco()[0].id());
    ASSERT_TRUE(avviso && avviso->isVisible());

    std::vector<std::string> ordine;
    for (const ProvaFinestre::Fermata& fermata : ProvaFinestre::giroDiTab(*menu_)) {
        const std::string nome = fermata.widget->objectName().toStdString();
        // Every stop inside the box counts as the same name, whichever of its buttons it is.
        const std::string voce = avviso->isAncestorOf(fermata.widget) ? "avviso" : nome;
        // Other stops are left out and repeats in a row count once, so three buttons give one
        // "avviso". A return to the box after the rows would add a second one and fail the
        // comparison.
        if ((voce == "scegliAgenti" || voce == "avviso" || voce == "pulsanteRiga") &&
            (ordine.empty() || ordine.back() != voce))
            ordine.push_back(voce);
    }
    EXPECT_EQ(ordine, (Strings{"scegliAgenti", "avviso", "pulsanteRiga"}));
}

// Round the menu with Tab from its header, its list scrolled to the end:
// a notice's "Ok", and every other stop, shows its focus and comes into view.
TEST_P(AvvisiCuraTest, TheNoticesButtonsComeIntoViewWithTheFocus) {
    for (int i = 0; i < 12; ++i) banco.finestre.progetto("p" + std::to_string(i), quaderno(12));
    // Only the archiving log has something to tell, so the notice in this round is the one with
    // "Ok".
    ProvaCura::registri(banco, spostate, "[]");
    banco.avvia();
    menu();
    QScrollArea* area = menu_->parteCheScorre()->area();
    QScrollBar* barra = area->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    // Starting from the end, the stops near the top are out of sight until the list scrolls back
    // to them.
    barra->setValue(barra->maximum());
    for (const ProvaFinestre::Fermata& fermata : ProvaFinestre::giroDiTab(*menu_)) {
        EXPECT_TRUE(fermata.segno) << fermata.nome << ": no mark of the focus";
        EXPECT_TRUE(fermata.inVista) << fermata.nome << ": out of view";
    }
}

// The height of `testo` in lines `larghezza` wide: wrapped at word
// boundaries, and inside a word that is wider than a line.
int altezzaEntro(const QString& testo, const QFont& font, int larghezza) {
    QTextLayout impaginato(testo, font);
    QTextOption opzione;
    opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    impaginato.setTextOption(opzione);
    impaginato.beginLayout();
    qreal altezza = 0;
    // createLine gives an invalid line once the text is used up, which ends the loop. Each line
    // needs its width before the next is made, because the width decides where the next one
    // starts.
    for (QTextLine riga = impaginato.createLine(); riga.isValid(); riga = impaginato.createLine()) {
        riga.setLineWidth(larghezza);
        altezza += riga.height();
    }
    impaginato.endLayout();
    // Rounded up, so that a label a fraction of a pixel too low does not pass.
    return static_cast<int>(std::ceil(altezza));
}

// A project name without a space, wider than the menu, wraps anywhere in
// the notices that name it, as in the cards: nothing is cut.
TEST_P(AvvisiCuraTest, ALongProjectNameWrapsInsteadOfBeingCut) {
    // Thirty characters with hyphens and then sixty without any place to break: only a break
    // inside the word can fit the last part.
    const std::string nome = "progetto-dal-nome-lunghissimo-" + std::string(60, 'x');
    banco.finestre.progetto(nome, ProvaCura::direttiveLunghe());
    ProvaCura::registri(banco, "[]",
                        R"([{"progetto":")" + nome + R"(","riga":"claude · lavoro","data":818000000}])");
    banco.avvia();
    const int larghezza = menu().width();
    // One box built from the log of removed lines and one from a project's directives, since both
    // put the name in their label.
    for (const std::string& chiave : {std::string("tolte"), "direttive:" + banco.progetti().elenco()[0].id()}) {
        SCOPED_TRACE(chiave);
        auto* etichetta = riquadro(chiave)->findChild<Scritta*>(QStringLiteral("testo"));
        ASSERT_NE(etichetta, nullptr);
        EXPECT_NE(etichetta->text().toStdString().find(nome), std::string::npos);
        // The height needed is worked out at the width the label really has. A label that kept the
        // name on one line, or cut the last one, would be lower than that.
        EXPECT_GE(etichetta->contentsRect().height(),
                  altezzaEntro(etichetta->text(), etichetta->font(), etichetta->contentsRect().width()));
        // The right edge of the box, in the menu's coordinates, must not pass the width of the
        // window.
        EXPECT_LE(riquadro(chiave)->mapTo(menu_.get(), QPoint(riquadro(chiave)->width(), 0)).x(), larghezza);
    }
    EXPECT_EQ(menu_->width(), larghezza);
    ProvaFinestre::salvaImmagini(*vista(), it() ? "avvisi-nome-lungo" : "avvisi-nome-lungo-en");
}

TEST_P(AvvisiCuraTest, AProjectFolderDeletedIsSaidGoneWithNoRestore) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(6));
    Progetti& progetti = banco.avvia();
    banco.finti().orologio.avanza(60);
    // The whole folder goes, not just the notebook in it, so the notice has no place to restore
    // to.
    std::filesystem::remove_all(sito);
    progetti.aggiorna();
    progetti.aggiorna();
    menu();

    const std::string chiave = "perdita:" + sito;
    ASSERT_NE(riquadro(chiave), nullptr);
    EXPECT_EQ(testo(chiave, "testo"),
              it() ? "La cartella di sito non c'è più." : "The sito folder is gone.");
    EXPECT_EQ(testo(chiave, "copia"),
              it() ? "Era in " + sito +
                         ". Se l'hai spostata o rinominata, aggiungila di nuovo con «Aggiungi un "
                         "progetto…»."
                   : "It was at " + sito +
                         ". If you moved or renamed it, add it again with «Add a project…».");
    for (const char* nome : {"ripristina", "apriQuaderno"}) {
        auto* p = riquadro(chiave)->findChild<QPushButton*>(QString::fromLatin1(nome));
        // Both forms are accepted: a button that was not made and one that was hidden. isHidden
        // looks at the button's own state, whatever its parents show.
        EXPECT_TRUE(p == nullptr || p->isHidden()) << nome;
    }
    ProvaFinestre::salvaImmagini(*riquadro(chiave), it() ? "h2-cartella-sparita-avviso"
                                                         : "h2-cartella-sparita-avviso-en");
    // The one button left must still be able to clear the notice.
    clicca(chiave, "vaBene");
    EXPECT_TRUE(progetti.avvisi().empty());
}

TEST_P(AvvisiCuraTest, TheButtonsActThroughTheModel) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    const std::string app = banco.finestre.progetto("app", ProvaCura::direttiveLunghe());
    ProvaCura::registri(banco, spostate, noveTolte());
    Progetti& progetti = banco.avvia();
    perdi(banco, sito + "/BREVANO.md", 1);
    menu();

    clicca("perdita:" + sito, "apriQuaderno");
    clicca("direttive:" + app, "apri");
    EXPECT_EQ(banco.finestre.applicazione.chiamate,
              (std::vector<std::string>{"apriQuaderno " + sito, "apriQuaderno " + app}));

    clicca("perdita:" + sito, "ripristina");
    // The file has its ten lines again, exactly as before the loss, and the notice goes with it.
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(10));
    EXPECT_TRUE(progetti.avvisi().empty());
    clicca("archivio", "ok");
    EXPECT_TRUE(progetti.spostate().empty());
    clicca("tolte", "ok");
    EXPECT_TRUE(progetti.tolte().empty());
    // The box about long directives has no button that dismisses it, so it is the one that
    // remains.
    EXPECT_EQ(riquadri(), (std::vector<std::string>{"direttive:" + app}));

    perdi(banco, sito + "/BREVANO.md", 0);
    // A loss that comes with the menu open goes above the box already there, not after it.
    EXPECT_EQ(riquadri(), (std::vector<std::string>{"perdita:" + sito, "direttive:" + app}));
    clicca("perdita:" + sito, "vaBene");
    // "It's fine" clears the notice and leaves the notebook empty, where a restore would have
    // written the copy back.
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(0));
    EXPECT_EQ(riquadri(), (std::vector<std::string>{"direttive:" + app}));
}

TEST_P(AvvisiCuraTest, WithoutTheApplicationTheOpenButtonsDoNothing) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    banco.avvia();
    perdi(banco, sito + "/BREVANO.md", 1);
    // The menu is built with no application to call; the button is still there and the click must
    // pass without effect.
    menu(false);
    clicca("perdita:" + sito, "apriQuaderno");
    EXPECT_TRUE(banco.finestre.applicazione.chiamate.empty());
}

TEST_P(AvvisiCuraTest, AFailedRestoreKeepsTheNoticeAndTheMenuShowsWhy) {
    const std::string sito = banco.finestre.progetto("sito", quaderno(10));
    Progetti& progetti = banco.avvia();
    perdi(banco, sito + "/BREVANO.md", 1);
    MenuView& finestra = menu();
    // The copy went (pruned by hand): nothing can be restored from it.
    std::filesystem::remove(progetti.avvisi().at(sito).copia.percorso);

    clicca("perdita:" + sito, "ripristina");
    // A restore that fails must not touch the file: the one line left after the loss is still
    // there.
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), quaderno(1));
    EXPECT_EQ(riquadri(), (std::vector<std::string>{"perdita:" + sito}));
    // The reason appears in the menu's own error box, while the notice stays as it was and can be
    // used again.
    EXPECT_TRUE(finestra.findChild<QWidget*>(QStringLiteral("riquadroErrore"))->isVisible());
    EXPECT_EQ(finestra.findChild<Scritta*>(QStringLiteral("testoErrore"))->text().toStdString(),
              it() ? "Questa copia non si può leggere: il quaderno resta com'è."
                   : "This copy cannot be read: the notebook stays as it is.");
}

TEST_P(AvvisiCuraTest, AChangedNotebookChangesTheCountsAndNoOtherNotebookIsRead) {
    // This gives sito one work line and one directive, which account for the first figures below:
    // one chat and one rule that might apply to all.
    const std::string lavoro = "## Chi ci lavora adesso\n- claude · sul menu\n";
    const std::string regola = "## Direttive\n- Rispondi sempre in italiano\n";
    banco.finestre.progetto("sito", "# P\n\n" + regola + lavoro);
    const std::string app = banco.finestre.progetto("app", ProvaCura::direttiveLunghe());
    const std::string altro = banco.finestre.progetto("altro", quaderno(2));
    banco.avvia();
    menu();
    auto chat = [&] {
        return menu_->findChild<Contatore*>(QStringLiteral("contatoreChat"))->valore();
    };
    auto proposte = [&] {
        QWidget* avviso = menu_->findChild<QWidget*>(QStringLiteral("avvisoProposte"));
        // A hidden notice counts as an empty text, so a leftover label cannot be taken for a
        // proposal on show.
        if (!avviso->isVisible()) return std::string();
        return avviso->findChild<QLabel*>(QStringLiteral("testo"))->text().toStdString();
    };
    const std::string una = L("Una regola di un progetto potrebbe valere per tutti.",
                              "A rule in one project might apply to all.");
    EXPECT_EQ(chat(), 1);
    EXPECT_EQ(proposte(), una);
    // The long-directives boxes (a loss notice may come and go with the changes).
    auto direttive = [&] {
        Strings chiavi = riquadri();
        // Only the keys of one kind are kept, in their order on screen.
        std::erase_if(chiavi, [](const std::string& c) { return !c.starts_with("direttive:"); });
        return chiavi;
    };
    EXPECT_EQ(direttive(), (Strings{"direttive:" + app}));

    // One notebook changes, twice: the counts follow it, and bringing the
    // menu up to date reads no other notebook.
    struct Caso {
        std::string testo;
        int chat;
        std::string proposte;
        Strings riquadri;
    };
    // In the first case altro gets two work lines, which with the one in sito make 3, and one
    // directive, which makes 2 rules. Its long directives also add a box. In the second it is back
    // to a single plain line, so chats, rules and boxes return to where they started.
    const Caso casi[] = {
        {ProvaCura::direttiveLunghe() + "\n" + lavoro + "- codex · sui test\n" +
             "\n## Direttive\n- Mai cancellare file\n",
         3,
         L("2 regole dei progetti potrebbero valere per tutti.",
           "2 rules in your projects might apply to all."),
         {"direttive:" + app, "direttive:" + altro}},
        {quaderno(1), 1, una, {"direttive:" + app}},
    };
    for (const Caso& caso : casi) {
        banco.finti().orologio.avanza(5);
        Prova::scrivi(altro + "/BREVANO.md", caso.testo);
        banco.progetti().aggiorna();
        Strings letti;
        // Set after the model has read the change, so the list holds just what is opened while the
        // menu is brought up to date.
        Prova::primaDiAprire() = [&](const char* percorso) {
            const std::string quaderno = percorso;
            if (quaderno.ends_with("/BREVANO.md")) letti.push_back(quaderno);
        };
        gira();
        // Removed before anything else is opened: the function refers to `letti`, which ends with
        // this turn of the loop.
        Prova::primaDiAprire() = nullptr;
        // The notebook that changed and the general one may be read again; sito or app in the list
        // would be a needless reading.
        for (const std::string& letto : letti)
            EXPECT_TRUE(letto == altro + "/BREVANO.md" || letto == Quaderno::percorsoGenerale())
                << letto;
        EXPECT_EQ(chat(), caso.chat);
        EXPECT_EQ(proposte(), caso.proposte);
        EXPECT_EQ(direttive(), caso.riquadri);
    }
}

TEST_P(AvvisiCuraTest, Picture) {
    Prova::scrivi(Quaderno::percorsoGenerale(), quaderno(10));
    banco.finestre.progetto("sito", quaderno(12));
    banco.finestre.progetto("app", ProvaCura::direttiveLunghe());
    ProvaCura::registri(banco, spostate, noveTolte());
    Progetti& progetti = banco.avvia();
    // A loss in part and one in full, so the pictures show both wordings along with the other
    // three kinds of box.
    perdi(banco, progetti.generale().quaderno(), 1);
    perdi(banco, progetti.elenco()[0].quaderno(), 0);
    ProvaFinestre::salvaImmagini(menu(), it() ? "menu-avvisi" : "menu-avvisi-en");
    ProvaFinestre::salvaImmagini(*vista(), it() ? "avvisi" : "avvisi-en");  // all of them
    EXPECT_TRUE(vista()->isVisible());
}

// Each test runs twice, with false and with true, and it() tells the expected texts which language
// is in use.
INSTANTIATE_TEST_SUITE_P(Lingue, AvvisiCuraTest, testing::Bool(), ProvaSetup::nomeLingua);

}  // namespace
