/*
 * Checks the notice and the cards against a real model whose notebooks are files on disk. Most
 * tests write a notebook, start the model, put one view in a small window, click or type, and then
 * compare the widgets, the files or the recorded calls. The event loop has to run between an
 * action and its check, because views rebuild on request and not inside the click. The last two
 * tests look at the views inside the windows that host them.
 */
#include "app/windows/regole_generali_view.hpp"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

#include "app/windows/menu_view.hpp"
#include "app/windows/prova_finestre.hpp"
#include "app/windows/quaderno_view.hpp"
#include "app/windows/scheda_collegati.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using ProvaFinestre::gira;

// Builds a whole notebook around the given directives: {"usa i tab"} gives "# P", a Direttive
// section with "- usa i tab", and a Stato section with "- ok". Tests compare entire files with
// this text, so a move that altered a blank line or another section would fail too.
std::string quadernoCon(const std::vector<std::string>& direttive) {
    std::string testo = "# P\n\n## Direttive\n";
    for (const std::string& direttiva : direttive) testo += "- " + direttiva + "\n";
    return testo + "\n## Stato\n- ok\n";
}

// The views in a window of their own, above a line that shows where they end.
class RegoleTest : public ::testing::Test {
protected:
    // The general notebook is one file for the whole test program: each
    // test starts without it.
    RegoleTest() { std::filesystem::remove(Quaderno::percorsoGenerale()); }
    // The window goes first, while the model its view refers to still exists. The language is a
    // global setting, so it returns to Italian for the tests that follow.
    ~RegoleTest() override {
        finestra_.reset();
        Lingua::imposta(true);
    }

    // Puts a new view in a new window and lets the event loop run, so that layout and pending
    // rebuilds are done on return. The previous window is deleted here, so references and pointers
    // to its widgets must not be used afterwards.
    template <class Vista>
    Vista& metti() {
        finestra_ = std::make_unique<QWidget>();
        finestra_->resize(640, 500);
        auto* colonna = new QVBoxLayout(finestra_.get());
        colonna->setSpacing(14);
        // Only whether banco_ holds a value counts; the bool inside it is not read.
        auto* vista = new Vista(banco.ambiente(banco_.has_value()));
        colonna->addWidget(vista);
        fine_ = new QWidget;
        fine_->setFixedHeight(1);
        colonna->addWidget(fine_);
        colonna->addStretch(1);
        finestra_->show();
        gira();
        return *vista;
    }

    // Where the views end: the marker line's top.
    int fine() const { return fine_->y(); }

    // A missing object is recorded as a failure with its name, but the test goes on and the caller
    // receives the null pointer.
    template <class T = QWidget>
    T* trova(const char* nome) {
        T* trovato = finestra_->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(trovato, nullptr) << nome;
        return trovato;
    }
    // Counts only what the user can see: a card that is hidden, or sits in a hidden block, is left
    // out even if it is still a child of the window.
    std::vector<QWidget*> schede() {
        std::vector<QWidget*> visibili;
        for (QWidget* w : finestra_->findChildren<QWidget*>(QStringLiteral("schedaRegola"))) {
            if (w->isVisible()) visibili.push_back(w);
        }
        return visibili;
    }
    // Searches inside one widget, because the cards all use the same object names. The named child
    // must exist.
    static std::string scritta(QWidget* dentro, const char* nome) {
        return dentro->findChild<Scritta*>(QString::fromLatin1(nome))->text().toStdString();
    }
    static void premi(QWidget* dentro, const char* nome) {
        QTest::mouseClick(dentro->findChild<QAbstractButton*>(QString::fromLatin1(nome)), Qt::LeftButton);
    }

    // Declared before finestra_, so it is destroyed after it and outlives the views.
    ProvaFinestre::Banco banco;
    std::optional<bool> banco_ = true;  // whether the shell is there
    std::unique_ptr<QWidget> finestra_;
    QWidget* fine_ = nullptr;
};

// One window per language goes through all the cases. The English round opens while the notebook
// still holds the two rules of the last Italian case, so its first case also checks that a visible
// notice disappears.
TEST_F(RegoleTest, TheNoticeCountsTheProposals) {
    struct Caso {
        std::vector<std::string> direttive;
        const char* italiano;
        const char* inglese;
    };
    // Null strings mean that no notice is expected. The last case has a dated directive, which
    // must count like an undated one.
    const Caso casi[] = {
        {{"usa i tab"}, nullptr, nullptr},
        {{"rispondi sempre in italiano"}, "Una regola di un progetto potrebbe valere per tutti.",
         "A rule in one project might apply to all."},
        {{"rispondi sempre in italiano", "2026-11-02 · chiedi prima di cancellare"},
         "2 regole dei progetti potrebbero valere per tutti.", "2 rules in your projects might apply to all."},
    };
    // No notebook text is given here; the loop writes the file for each case.
    const std::string alfa = banco.progetto("alfa", std::nullopt);
    Progetti& progetti = banco.avvia();
    // The notice follows the notebook as the refresh reads it.
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        AvvisoRegole& avviso = metti<AvvisoRegole>();
        for (const Caso& caso : casi) {
            Prova::scrivi(alfa + "/BREVANO.md", quadernoCon(caso.direttive));
            // The model reads the changed file in aggiorna(), and the view follows once the event
            // loop has run.
            progetti.aggiorna();
            gira();
            if (caso.italiano == nullptr) {
                EXPECT_FALSE(avviso.isVisible());
                // With the notice hidden, the marker line sits right at the layout's top margin:
                // neither the view's height nor the spacing of 14 is left above it.
                EXPECT_EQ(fine(), finestra_->layout()->contentsMargins().top());
                continue;
            }
            EXPECT_TRUE(avviso.isVisible());
            EXPECT_EQ(scritta(&avviso, "testo"), italiano ? caso.italiano : caso.inglese);
            EXPECT_EQ(trova<QPushButton>("guarda")->text().toStdString(), italiano ? "Guarda e decidi…" : "Review…");
        }
    }
}

// The first click must record exactly one call, carrying the general notebook's id. The second
// window has no shell, so its click must leave the count at 1.
TEST_F(RegoleTest, ReviewOpensTheGeneralNotebookOnceTheShellIsThere) {
    banco.progetto("alfa", quadernoCon({"rispondi sempre in italiano"}));
    Progetti& progetti = banco.avvia();
    metti<AvvisoRegole>();
    QTest::mouseClick(trova<QPushButton>("guarda"), Qt::LeftButton);
    EXPECT_EQ(banco.applicazione.chiamate, std::vector<std::string>{"apriQuaderno " + progetti.generale().id()});

    banco_.reset();
    metti<AvvisoRegole>();
    QTest::mouseClick(trova<QPushButton>("guarda"), Qt::LeftButton);
    EXPECT_EQ(banco.applicazione.chiamate.size(), 1u);
}

// Three directives give two cards: "usa i tab" is not proposed, and the date in Alfa's directive
// must not show.
TEST_F(RegoleTest, CardsNameTheProjectAndShowTheDirectiveAlone) {
    banco.progetto("Alfa", quadernoCon({"2026-11-02 · rispondi sempre in italiano"}));
    banco.progetto("Beta", quadernoCon({"non usare il cestino", "usa i tab"}));
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        SchedeRegole& vista = metti<SchedeRegole>();
        EXPECT_TRUE(vista.isVisible());
        const std::vector<QWidget*> trovate = schede();
        // An assertion that stops the test, since the lines below index both cards.
        ASSERT_EQ(trovate.size(), 2u);
        EXPECT_EQ(scritta(trovate[0], "progetto"), italiano ? "Progetto Alfa" : "Project Alfa");
        EXPECT_EQ(scritta(trovate[0], "direttiva"), "rispondi sempre in italiano");
        EXPECT_EQ(scritta(trovate[1], "progetto"), italiano ? "Progetto Beta" : "Project Beta");
        EXPECT_EQ(scritta(trovate[1], "direttiva"), "non usare il cestino");
        EXPECT_EQ(trovate[0]->findChild<PulsantePrincipale*>("sposta")->text().toStdString(),
                  italiano ? "Sposta nelle regole per tutti" : "Move to rules for all");
        EXPECT_EQ(trovate[0]->findChild<QPushButton*>("lascia")->text().toStdString(),
                  italiano ? "Lascia nel progetto" : "Keep in the project");
    }
}

TEST_F(RegoleTest, KeepingTakesTheCardAwayAndIsStoredOnce) {
    banco.progetto("alfa", quadernoCon({"rispondi sempre in italiano", "scrivi i commit in inglese"}));
    Progetti& progetti = banco.avvia();
    metti<SchedeRegole>();
    ASSERT_EQ(schede().size(), 2u);
    // The id is taken before the click, because the proposal leaves the list once it is kept.
    const std::string id = progetti.proposteRegole()[0].id();
    QWidget* prima = schede()[0];
    // Two clicks with no event loop between them: the card is still there for the second, and the
    // stored list must hold the id once. After gira() the cards are looked up again instead of
    // using prima, whose card has been taken away.
    premi(prima, "lascia");
    premi(prima, "lascia");
    gira();
    EXPECT_EQ(banco.finti.preferenze.lista("regoleLasciate"), std::vector<std::string>{id});
    ASSERT_EQ(schede().size(), 1u);
    EXPECT_EQ(scritta(schede()[0], "direttiva"), "scrivi i commit in inglese");

    // The last one kept: nothing is left, and nothing takes room.
    premi(schede()[0], "lascia");
    gira();
    EXPECT_FALSE(trova("schedeRegole")->isVisible());
    EXPECT_EQ(fine(), finestra_->layout()->contentsMargins().top());
}

TEST_F(RegoleTest, MovingPutsTheDirectiveInTheGeneralNotebook) {
    const std::string alfa = banco.progetto("alfa", quadernoCon({"rispondi sempre in italiano", "usa i tab"}));
    Progetti& progetti = banco.avvia();
    // An old error is set first, so the later check for no error proves that a successful move
    // clears it.
    progetti.impostaErrore("vecchio");
    metti<SchedeRegole>();
    premi(schede()[0], "sposta");
    gira();
    // The directive must leave the project file, with everything else unchanged, and must arrive
    // as a list item in the general notebook.
    EXPECT_EQ(Prova::leggi(alfa + "/BREVANO.md"), quadernoCon({"usa i tab"}));
    EXPECT_NE(Prova::leggi(Quaderno::percorsoGenerale()).find("- rispondi sempre in italiano\n"), std::string::npos);
    EXPECT_EQ(progetti.errore(), std::nullopt);
    EXPECT_TRUE(schede().empty());
}

// The file changes on disk with no refresh, so the card still offers the old directive. The move
// must notice this, leave both files as they were and report it in the current language.
TEST_F(RegoleTest, AMoveAfterAnOutsideChangeWritesNothing) {
    const std::string alfa = banco.progetto("alfa", quadernoCon({"rispondi sempre in italiano"}));
    Progetti& progetti = banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        metti<SchedeRegole>();
        // Another chat rewrites the directive before the click.
        const std::string cambiato = quadernoCon({"rispondi sempre in italiano, anche nei commit"});
        Prova::scrivi(alfa + "/BREVANO.md", cambiato);
        const std::string generale = Prova::leggi(Quaderno::percorsoGenerale());
        premi(schede()[0], "sposta");
        gira();
        EXPECT_EQ(Prova::leggi(alfa + "/BREVANO.md"), cambiato);
        EXPECT_EQ(Prova::leggi(Quaderno::percorsoGenerale()), generale);
        EXPECT_EQ(progetti.errore(),
                  italiano ? "Il quaderno del progetto è cambiato mentre spostavo la regola: non ho toccato niente. Riprova."
                           : "The project's notebook changed while I was moving the rule: I didn't touch anything. Try again.");
        // Puts the original directive back and refreshes the model, so that the English round has
        // a card to click again.
        Prova::scrivi(alfa + "/BREVANO.md", quadernoCon({"rispondi sempre in italiano"}));
        progetti.aggiorna();
    }
}

// Tries Return and the keypad's Enter on the window, then Return with the move button itself
// focused. The file and the card must survive all three.
TEST_F(RegoleTest, NoCardTakesTheReturnKey) {
    const std::string alfa = banco.progetto("alfa", quadernoCon({"rispondi sempre in italiano"}));
    banco.avvia();
    metti<SchedeRegole>();
    QTest::keyClick(finestra_.get(), Qt::Key_Return);
    QTest::keyClick(finestra_.get(), Qt::Key_Enter, Qt::KeypadModifier);
    schede()[0]->findChild<QWidget*>("sposta")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    gira();
    EXPECT_EQ(Prova::leggi(alfa + "/BREVANO.md"), quadernoCon({"rispondi sempre in italiano"}));
    EXPECT_EQ(schede().size(), 1u);
}

}  // namespace

namespace {

// The same class shows both kinds of notebook: opened on the general one it holds the rule cards
// and no SchedaCollegati, and opened on a project it is the other way round.
TEST_F(RegoleTest, TheHostsPlaceTheViewsWhereTheyBelong) {
    const std::string alfa = banco.progetto("alfa", quadernoCon({"usa i tab"}));
    Progetti& progetti = banco.avvia();
    MenuView menu(banco.ambiente());
    menu.show();
    gira();
    // No proposal: the notice's place takes no room in the menu.
    EXPECT_FALSE(menu.postoAvvisoRegole()->isVisible());
    // The directive appears while the menu is already open, so this checks that the notice's place
    // opens up without a new menu.
    Prova::scrivi(alfa + "/BREVANO.md", quadernoCon({"rispondi sempre in italiano"}));
    progetti.aggiorna();
    gira();
    EXPECT_TRUE(menu.postoAvvisoRegole()->isVisible());

    QuadernoView generale(banco.ambiente(), progetti.generale().id());
    QuadernoView progetto(banco.ambiente(), alfa);
    EXPECT_NE(generale.findChild<SchedeRegole*>(), nullptr);
    EXPECT_EQ(generale.findChild<SchedaCollegati*>(), nullptr);
    EXPECT_EQ(progetto.findChild<SchedeRegole*>(), nullptr);
    EXPECT_NE(progetto.findChild<SchedaCollegati*>(), nullptr);
}

// Saves pictures of both hosts, with one long dated directive and one short one. The third, "usa i
// tab", makes no card, hence the count of 2.
TEST_F(RegoleTest, Pictures) {
    banco.progetto("Alfa", quadernoCon({"2026-11-02 · rispondi sempre in italiano, anche quando la domanda è in "
                                        "inglese e il codice ha commenti in inglese"}));
    banco.progetto("Beta", quadernoCon({"chiedi prima di cancellare file", "usa i tab"}));
    Progetti& progetti = banco.avvia();
    QuadernoView generale(banco.ambiente(), progetti.generale().id());
    generale.resize(720, 680);
    generale.show();
    gira();
    EXPECT_EQ(generale.findChild<SchedeRegole*>()->schede().size(), 2u);
    ProvaFinestre::salvaImmagini(generale, "quaderno-regole");

    MenuView menu(banco.ambiente());
    menu.show();
    gira();
    EXPECT_TRUE(menu.findChild<AvvisoRegole*>()->isVisible());
    ProvaFinestre::salvaImmagini(menu, "menu-regole");
}

}  // namespace
