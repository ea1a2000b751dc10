/*
 * Checks the menu window by what it shows and what it asks of the application. A test prepares
 * projects, agent links, clock or language on the bench, starts the model with avvia(), builds the
 * menu with menu(), then finds its parts by object name and compares texts, colours, counters and
 * heights. The bench's application records the calls it gets, and its dialogs supply the folder
 * chooser's answers. The order matters: avvia() drops the current menu, so menu() has to follow
 * it. The language and the screen variable belong to the process and outlive a single menu.
 */
#include "app/windows/menu_view.hpp"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <filesystem>

#include "app/windows/componenti.hpp"
#include "app/windows/parte_che_scorre.hpp"
#include "app/windows/prova_finestre.hpp"
#include "core/links/agente.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using ProvaFinestre::gira;

// Keeps one menu between calls: `avvia` destroys it before the model is replaced, and `menu` puts
// a new one in its place. A pointer to a part of the menu is good only until the next such call.
class MenuViewTest : public ProvaFinestre::ProvaVista<MenuView> {
protected:
    // The bench's model, built anew (the menu on the old one goes first).
    Progetti& avvia(std::optional<Progetti::Vetrina> vetrina = std::nullopt) {
        vista_.reset();
        return banco.avvia(std::move(vetrina));
    }

    // The menu, built and shown on the bench's model.
    MenuView& menu(bool conApplicazione = true) {
        // The new menu is built before the assignment destroys the previous one, so for a moment
        // both stand on the same model. Tests call this again after a change of language to read
        // the texts of a menu built in it.
        vista_ = std::make_unique<MenuView>(banco.ambiente(conApplicazione));
        vista_->show();
        gira();
        return *vista_;
    }
};

// A showcase with nothing but its agent links filled in; tests that need projects push them into
// the result before they pass it to `avvia`.
Progetti::Vetrina vetrinaCon(std::map<std::string, bool> collegamenti) {
    Progetti::Vetrina vetrina;
    vetrina.collegamenti = std::move(collegamenti);
    return vetrina;
}

// An agent that is listed but off counts as not connected: the header changes title and icon
// colour, hides the list of names and offers the button instead.
TEST_F(MenuViewTest, HeaderWithNoAgentOffersTheSettings) {
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        avvia(vetrinaCon({{"claude", false}}));
        menu();
        EXPECT_EQ(testo("titoloTestata"), italiano ? "Nessuna AI collegata" : "No AI connected");
        EXPECT_EQ(trova<Simbolo>("iconaTestata")->colore(), Stile::Colore::arancioSistema);
        EXPECT_FALSE(visibile("collegati"));
        auto* scegli = trova<QPushButton>("scegliAgenti");
        EXPECT_TRUE(scegli->isVisible());
        EXPECT_EQ(scegli->text().toStdString(), italiano ? "Scegli quali AI collegare" : "Choose which AIs to connect");
        scegli->click();
        // The recorded calls are not cleared between the two languages, so only the last one is
        // compared.
        EXPECT_EQ(banco.applicazione.chiamate.back(), "apriImpostazioni");
    }
}

TEST_F(MenuViewTest, HeaderNamesTheConnectedAgentsInCatalogueOrder) {
    struct Caso {
        std::map<std::string, bool> collegamenti;
        const char* italiano;
        const char* inglese;
    };
    // A std::map keeps its keys sorted, so the menu gets claude, codex, cursor however a case is
    // written. Codex is off in both cases and must leave no name behind.
    const Caso casi[] = {
        {{{"claude", true}, {"codex", false}}, "Collegato a: Claude Code", "Connected to: Claude Code"},
        {{{"cursor", true}, {"codex", false}, {"claude", true}},
         "Collegato a: Claude Code, Grok Build (ex Cursor)",
         "Connected to: Claude Code, Grok Build (ex Cursor)"},
    };
    for (const Caso& caso : casi) {
        for (bool italiano : {true, false}) {
            Lingua::imposta(italiano);
            avvia(vetrinaCon(caso.collegamenti));
            menu();
            EXPECT_EQ(testo("titoloTestata"), italiano ? "Brevano attivo" : "Brevano is active");
            EXPECT_EQ(testo("collegati"), italiano ? caso.italiano : caso.inglese);
            EXPECT_EQ(trova<Simbolo>("iconaTestata")->colore(), Stile::Colore::accento);
            EXPECT_FALSE(visibile("scegliAgenti"));
        }
    }
}

TEST_F(MenuViewTest, OnlyTheWorkingChatsCounterIsHighlighted) {
    // The notebooks are written to disk during the test and must count as updated today, so the
    // model's clock is set to the real time first.
    banco.finti.orologio.imposta(std::chrono::system_clock::now());
    const std::string lavoro = "# P\n\n## Chi ci lavora adesso\n- claude · sul menu\n";
    banco.progetto("uno", lavoro);
    banco.progetto("due", "# P\n\n## Stato\n- pronto\n");
    // Without notebook text this one still counts among the 3 projects, but not among the 2
    // updated today.
    banco.progetto("senza", std::nullopt);
    avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        menu();
        auto* progetti = trova<Contatore>("contatoreProgetti");
        auto* chat = trova<Contatore>("contatoreChat");
        auto* oggi = trova<Contatore>("contatoreOggi");
        EXPECT_EQ(progetti->titolo(), italiano ? "Progetti" : "Projects");
        EXPECT_EQ(chat->titolo(), italiano ? "Chat al lavoro" : "Chats working");
        EXPECT_EQ(oggi->titolo(), italiano ? "Aggiornati oggi" : "Updated today");
        EXPECT_EQ(progetti->valore(), 3);
        EXPECT_FALSE(progetti->evidenziato());
        EXPECT_EQ(chat->valore(), 1);
        EXPECT_TRUE(chat->evidenziato());
        EXPECT_EQ(oggi->valore(), 2);
        EXPECT_FALSE(oggi->evidenziato());
    }

    // The working chat leaves: the counter drops to 0 and loses its highlight.
    Prova::scrivi(banco.progetti().elenco()[0].quaderno(), "# P\n\n## Chi ci lavora adesso\n");
    banco.finti.orologio.avanza(5);
    // The menu is not built again here: the one on show has to follow the model's update by
    // itself.
    banco.progetti().aggiorna();
    gira();
    EXPECT_EQ(trova<Contatore>("contatoreChat")->valore(), 0);
    EXPECT_FALSE(trova<Contatore>("contatoreChat")->evidenziato());
}

TEST_F(MenuViewTest, CodexWarningWhileCodexWaitsForApproval) {
    const std::string casa = Prova::casa();
    std::filesystem::create_directories(casa + "/.codex");
    Progetti& progetti = avvia();
    menu();
    EXPECT_FALSE(visibile("avvisoCodex")) << "Codex not linked";

    progetti.imposta(*Agente::agente("codex"), true);
    // The model's state is asserted before the texts, so that a failure further down points to the
    // menu and not to the model.
    ASSERT_TRUE(progetti.codexInAttesa());
    ASSERT_FALSE(progetti.codexSoloAvvisi());
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        menu();
        EXPECT_TRUE(visibile("avvisoCodex"));
        EXPECT_EQ(testo("testoCodex"),
                  italiano ? "Codex non legge ancora il quaderno: in Codex scrivi /hooks e approva le voci di Brevano."
                           : "Codex doesn't read the notebook yet: in Codex type /hooks and trust Brevano's entries.");
    }

    // Codex read a notebook since it was linked: only the notices wait.
    banco.finti.orologio.avanza(60);
    // Stamped 60 seconds after the linking, on the same bench clock, so that the reading is later
    // than the link.
    Letture::registra("codex", {casa + "/progetto/BREVANO.md"}, banco.finti.orologio.adesso());
    progetti.aggiorna();
    ASSERT_TRUE(progetti.codexSoloAvvisi());
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        menu();
        EXPECT_EQ(testo("testoCodex"),
                  italiano ? "Codex non riceve ancora gli avvisi mentre lavora. In Codex scrivi /hooks e approva le "
                             "voci di Brevano: il loro interruttore deve essere acceso."
                           : "Codex doesn't get the notices while it works yet. In Codex type /hooks and trust "
                             "Brevano's entries: their switch must be on.");
    }

    // The last menu is still on show and must hide its warning as soon as the model drops the
    // link, with no rebuild.
    progetti.imposta(*Agente::agente("codex"), false);
    gira();
    EXPECT_FALSE(visibile("avvisoCodex"));
    // Codex's folder and the record of its reading go away, so that a later test does not start
    // with them.
    std::filesystem::remove_all(casa + "/.codex");
    std::filesystem::remove(Letture::percorso());
}

TEST_F(MenuViewTest, ScrollLimitByScreenHeight) {
    const double infinito = std::numeric_limits<double>::infinity();
    struct Caso {
        bool vetrina;
        bool codex;
        std::optional<double> schermo;
        const char* variabile;
        double resto;  // the rest of the menu
        double limite;
    };
    // With 400 for the rest, a screen of 1000 gives 510, which is 490 less, and the Codex warning
    // takes 60 more: 450. At 600 the same sum gives only 110, and the least height of 220 yields
    // to the 600 - 400 = 200 left. No screen counts as 800: 310 and 250. In the showcase the
    // variable replaces the screen and the warning changes nothing, so 900 gives 410 either way;
    // text that is not wholly a finite number means no limit.
    const Caso casi[] = {
        {false, false, 1000, nullptr, 400, 510},  {false, true, 1000, nullptr, 400, 450},
        {false, false, 600, nullptr, 400, 200},   {false, true, 600, nullptr, 400, 200},
        {false, false, std::nullopt, nullptr, 400, 310}, {false, true, std::nullopt, nullptr, 400, 250},
        {false, false, 1000, "700", 400, 510},  // the variable counts only in the showcase
        {true, false, 1000, "700", 400, 220},     {true, false, 1000, "900", 400, 410},
        {true, true, 1000, "900", 400, 410},      {true, false, 1000, nullptr, 400, infinito},
        {true, false, 1000, "abc", 400, infinito}, {true, false, 1000, "", 400, infinito},
        {true, false, 1000, "900px", 400, infinito}, {true, false, 1000, "950.5", 400, 460.5},
        {true, false, 1000, "inf", 400, infinito},
        // The rest of the menu is taller than the room left for it: the
        // limit leaves it room, down to the floor.
        {false, false, 800, nullptr, 560, 240},  {false, true, 800, nullptr, 560, 240},
        {false, true, 800, nullptr, 540, 250},   {false, false, 700, nullptr, 560, 140},
        {true, false, 1000, "800", 560, 240},
        // Where the screen is too short for the rest and 220, the floor
        // gives way to the room left, down to 100.
        {false, false, 500, nullptr, 420, 100},  {true, false, 1000, "600", 300, 220},
    };
    // Among the cases with a taller rest, 800 - 560 leaves 240, less than 310, so 240 wins; with
    // 540 and the warning 260 is left, but 250 is less. 500 - 420 leaves 80, held at 100. Exact
    // comparison works here: whole and half numbers are exact in a double, and infinity equals
    // itself.
    for (const Caso& caso : casi) {
        EXPECT_EQ(limiteParteCheScorre(caso.vetrina, caso.codex, caso.schermo, caso.variabile, caso.resto),
                  caso.limite)
            << caso.vetrina << caso.codex << (caso.variabile ? caso.variabile : "(none)") << caso.resto;
    }
    // A window's frame takes its part of the screen's height.
    EXPECT_EQ(limiteParteCheScorre(false, false, 1000, nullptr, 400, 34), 476);
    // The frame comes off the screen before the rest does: 600 - 34 - 377 leaves 189, under the
    // usual 220, so 189 is the limit. In the check above, 1000 - 34 - 490 gives 476.
    EXPECT_EQ(limiteParteCheScorre(false, false, 600, nullptr, 377, 34), 189);
}

TEST_F(MenuViewTest, ScrollingPartTakesItsContentsHeightUpToTheLimit) {
    // Qt needs its application object before the first widget, and this test builds its widgets
    // without the bench's model or menu.
    ProvaFinestre::applicazione();
    // One content under the limit of 400 and one over it: 150 is taken whole with nothing to
    // scroll, 900 is cut to 400 and scrolls.
    for (int contenuto : {150, 900}) {
        QWidget finestra;
        finestra.setFixedWidth(424);
        auto* colonna = new QVBoxLayout(&finestra);
        colonna->setContentsMargins(0, 0, 0, 0);
        auto* dentro = new QWidget;
        dentro->setFixedHeight(contenuto);
        auto* parte = new ParteCheScorre(dentro);
        // Adding the part to the column makes it a child of `finestra`, which deletes it at the
        // end of each round.
        colonna->addWidget(parte);
        parte->impostaLimite(400);
        finestra.show();
        gira();
        EXPECT_EQ(parte->altezza(), std::min(contenuto, 400));
        EXPECT_EQ(parte->area()->verticalScrollBar()->maximum() > 0, contenuto > 400);

        // The limit is lifted on a part already shown, which must grow back without being built
        // again.
        parte->impostaLimite(std::numeric_limits<double>::infinity());
        gira();
        EXPECT_EQ(parte->altezza(), contenuto) << "no limit: the content whole";
    }
}

// A content whose height follows its width, counting the widths it is
// measured at: a long list goes through every row at each.
class ContenutoMisurato : public QWidget {
  public:
    bool hasHeightForWidth() const override { return true; }
    // The height is 900 at every width, so the tests know the result beforehand and only the
    // number of calls tells whether a measure took place.
    int heightForWidth(int) const override {
        ++misure;
        return 900;
    }
    QSize sizeHint() const override { return {100, 900}; }
    mutable int misure = 0;
};

TEST_F(MenuViewTest, TheScrollingPartMeasuresItsContentOnlyWhenSomethingChanged) {
    ProvaFinestre::applicazione();
    QWidget finestra;
    finestra.setFixedWidth(424);
    auto* colonna = new QVBoxLayout(&finestra);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* dentro = new ContenutoMisurato;
    auto* parte = new ParteCheScorre(dentro);
    colonna->addWidget(parte);
    parte->impostaLimite(400);
    finestra.show();
    gira();
    ASSERT_EQ(parte->altezza(), 400);

    // The first layout has to measure, so the count starts again only after it has settled.
    dentro->misure = 0;
    parte->impostaLimite(400);
    gira();
    EXPECT_EQ(dentro->misure, 0) << "the same limit: nothing to measure";
    EXPECT_EQ(parte->altezza(), 400);

    // 1000 is more than the content's 900, so the content now decides and the part grows from 400
    // to 900.
    parte->impostaLimite(1000);
    gira();
    EXPECT_EQ(parte->altezza(), 900) << "a new limit measures again";
}

TEST_F(MenuViewTest, ShowcaseScreenVariableCapsTheList) {
    Progetti::Vetrina vetrina;
    for (int i = 0; i < 12; ++i) {
        vetrina.progetti.push_back(banco.progetto("p" + std::to_string(i), "# P\n\n## Stato\n- una riga\n"));
    }
    avvia(vetrina);
    // Set before the menu is built, since the limit is worked out from it. 700 - 490 gives 210,
    // which the least height raises to 220, well under what twelve rows need.
    qputenv("BREVANO_PROVA_SCHERMO", "700");
    menu();
    EXPECT_EQ(vista_->parteCheScorre()->altezza(), 220);
    // Not a number, so in the showcase there is no limit and the twelve rows show whole.
    qputenv("BREVANO_PROVA_SCHERMO", "abc");
    menu();
    EXPECT_GT(vista_->parteCheScorre()->altezza(), 700) << "shown whole";
    // The variable belongs to the whole process: left set, it would also limit the menus of the
    // tests that follow.
    qunsetenv("BREVANO_PROVA_SCHERMO");
    EXPECT_EQ(vista_->height(), vista_->heightForWidth(460)) << "the window takes its content's height";
}

// A long list and an error: all of the menu is on an
// 800-pixel screen, the list scrolling to its end.
TEST_F(MenuViewTest, TheWholeMenuFitsAShortScreen) {
    Progetti::Vetrina vetrina = vetrinaCon({{"claude", true}});
    for (int i = 0; i < 12; ++i) {
        vetrina.progetti.push_back(banco.progetto("p" + std::to_string(i), "# P\n\n## Stato\n- una riga\n"));
    }
    Progetti& progetti = avvia(vetrina);
    progetti.impostaErrore("Il quaderno è stato cambiato da un'altra chat mentre lo modificavi. Ricarica e riprova.");
    qputenv("BREVANO_PROVA_SCHERMO", "800");
    menu();
    // As tall as the update row and the Codex warning together.
    auto* riga = new QWidget;
    riga->setFixedHeight(120);
    // The row comes in when the menu is already shown, so the rest grows by 120 pixels and the
    // limit has to be worked out again; the list gives up that room, not the window's fit.
    vista_->postoRigaAggiornamento()->metti(riga);
    gira();
    EXPECT_LE(vista_->height(), 800);
    // The fit must come from a shorter list: a menu squeezed under the height it asks for would
    // pass the check above too.
    EXPECT_EQ(vista_->height(), vista_->heightForWidth(460));
    QScrollBar* barra = vista_->parteCheScorre()->area()->verticalScrollBar();
    EXPECT_GT(barra->maximum(), 0);
    // Scrolled to its end, the error box and its button are in view.
    barra->setValue(barra->maximum());
    gira();
    QWidget* chiudi = trova("chiudiErrore");
    QWidget* vista = vista_->parteCheScorre()->area()->viewport();
    // The button's rectangle in the viewport's coordinates; `contains` asks for the whole of it,
    // not just a corner. mapTo needs the viewport to be an ancestor of the button, so the error
    // box has to stay inside the scrolling part.
    const QRect inVista(chiudi->mapTo(vista, QPoint(0, 0)), chiudi->size());
    EXPECT_TRUE(vista->rect().contains(inVista));
    qunsetenv("BREVANO_PROVA_SCHERMO");
}

// As a window of its own on a 600-pixel screen, framed by a window manager
// once shown: the menu, frame and all, fits the screen's height, its list
// under its usual least height.
TEST_F(MenuViewTest, AsAFramedWindowTheMenuFitsAShortScreenFrameAndAll) {
    Progetti::Vetrina vetrina = vetrinaCon({{"claude", true}});
    for (int i = 0; i < 12; ++i) {
        vetrina.progetti.push_back(
            banco.progetto("p" + std::to_string(i), "# P\n\n## Stato\n- una riga\n"));
    }
    avvia(vetrina);
    qputenv("BREVANO_PROVA_SCHERMO", "600");
    // Built by hand instead of with `menu`, because the frameless flag has to be in place before
    // the first show.
    vista_ = std::make_unique<MenuView>(banco.ambiente(true));
    vista_->setWindowFlag(Qt::FramelessWindowHint);
    vista_->show();
    gira();
    const int senzaCornice = vista_->height();
    ASSERT_EQ(senzaCornice, 600) << "no frame yet";

    // The offscreen platform gives the frame at the next move, as a window
    // manager does when it puts the window into its frame.
    QWindow* finestra = vista_->windowHandle();
    // The flag is changed on the QWindow and not on the widget: QWidget::setWindowFlag hides a
    // window that is on show, while this one must get its frame and stay visible.
    finestra->setFlags(finestra->flags() & ~Qt::FramelessWindowHint);
    vista_->move(vista_->pos() + QPoint(1, 0));
    gira();
    const QMargins cornice = finestra->frameMargins();
    // With empty margins the sum below would be the same 600 as before the frame, and the test
    // would pass without testing one.
    ASSERT_FALSE(cornice.isNull());
    EXPECT_EQ(vista_->height(), vista_->heightForWidth(460));
    // The menu gives up exactly what the frame takes: with 34 pixels of frame it would be 566
    // tall.
    EXPECT_EQ(vista_->height() + cornice.top() + cornice.bottom(), 600);
    qunsetenv("BREVANO_PROVA_SCHERMO");
}

// Round the menu with Tab, its list scrolled to the end: every stop shows
// its focus and comes into view, the rows among them.
TEST_F(MenuViewTest, EveryTabStopShowsItsFocusAndComesIntoView) {
    Progetti::Vetrina vetrina;
    for (int i = 0; i < 12; ++i) {
        vetrina.progetti.push_back(
            banco.progetto("p" + std::to_string(i), "# P\n\n## Stato\n- una riga\n"));
    }
    Progetti& progetti = avvia(vetrina);
    progetti.impostaErrore("Non va.");
    qputenv("BREVANO_PROVA_SCHERMO", "700");
    menu();
    qunsetenv("BREVANO_PROVA_SCHERMO");
    QScrollBar* barra = vista_->parteCheScorre()->area()->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    // From the end of the list the first rows are out of view, so they pass only if taking the
    // focus scrolls back to them.
    barra->setValue(barra->maximum());
    gira();

    std::size_t righe = 0;
    for (const ProvaFinestre::Fermata& fermata : ProvaFinestre::giroDiTab(*vista_)) {
        EXPECT_TRUE(fermata.segno) << fermata.nome << ": no mark of the focus";
        EXPECT_TRUE(fermata.inVista) << fermata.nome << ": out of view";
        // The comparison adds 1 for a project row and 0 for any other stop.
        righe += fermata.widget->objectName() == "pulsanteRiga";
    }
    EXPECT_EQ(righe, 13u) << "every row, the general notebook's too";
}

// Hosted as the tray's popup hosts it, in a window no taller than the room
// beside the icon, which is less than the menu would take of the screen:
// the menu fits the room, so that its list shows all of its view and every
// stop comes whole into view.
TEST_F(MenuViewTest, InARoomShorterThanTheScreenEveryTabStopComesWholeIntoView) {
    for (int i = 0; i < 12; ++i)
        banco.progetto("p" + std::to_string(i), "# P\n\n## Stato\n- una riga\n");
    // No showcase here: in one only the variable sets the limit, and neither the screen nor the
    // room of the window would count.
    avvia();
    QWidget popup;
    auto* disposizione = new QVBoxLayout(&popup);
    disposizione->setContentsMargins(0, 0, 0, 0);
    // By default a layout keeps its window at least as large as the content's minimum; this popup
    // must be free to be shorter than the menu.
    disposizione->setSizeConstraint(QLayout::SetNoConstraint);
    auto* menu = new MenuView(banco.ambiente(true));
    disposizione->addWidget(menu);
    popup.show();
    gira();
    // Opened again where the room is shorter, as the tray's popup is.
    const int stanza = menu->heightForWidth(460) - 30;
    // The room is 30 pixels less than the menu took by the screen alone, so it is the room that
    // decides. It is set while the popup is hidden, and the menu has to take it up at the next
    // show.
    popup.hide();
    popup.setMaximumHeight(stanza);
    popup.show();
    gira();
    // The height is asked again after the show, because the limit may have changed it; the minimum
    // keeps the popup within the room.
    popup.resize(460, std::min(menu->heightForWidth(460), stanza));
    gira();
    // If the list did not scroll, the room would not be short enough to prove anything about the
    // stops.
    ASSERT_GT(menu->parteCheScorre()->area()->verticalScrollBar()->maximum(), 0);

    EXPECT_EQ(menu->height(), menu->heightForWidth(460)) << "the menu is not squeezed";
    for (const ProvaFinestre::Fermata& fermata : ProvaFinestre::giroDiTab(popup))
        EXPECT_TRUE(fermata.inVista) << fermata.nome << ": out of view";
}

TEST_F(MenuViewTest, ErrorBoxShowsPlainTextUntilDismissed) {
    Progetti& progetti = avvia();
    menu();
    EXPECT_FALSE(visibile("riquadroErrore"));

    // Text that Qt would draw as bold and as an image if the label were left to detect rich text;
    // it has to appear letter by letter.
    progetti.impostaErrore("Non va: <b>grassetto</b> <img src=\"x.png\">");
    gira();
    EXPECT_TRUE(visibile("riquadroErrore"));
    EXPECT_EQ(testo("testoErrore"), "Non va: <b>grassetto</b> <img src=\"x.png\">");
    EXPECT_EQ(trova<Scritta>("testoErrore")->textFormat(), Qt::PlainText);

    // The click clears the model's error at once, while the box is checked only after the events
    // have run.
    QTest::mouseClick(trova<QAbstractButton>("chiudiErrore"), Qt::LeftButton);
    EXPECT_FALSE(progetti.errore().has_value());
    gira();
    EXPECT_FALSE(visibile("riquadroErrore"));

    // A dismissed box must come back for the next error, in the same menu.
    progetti.impostaErrore("Un altro errore");
    gira();
    EXPECT_TRUE(visibile("riquadroErrore"));
    EXPECT_EQ(testo("testoErrore"), "Un altro errore");
}

TEST_F(MenuViewTest, TheSevenButtons) {
    Progetti& progetti = avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        menu();
        std::vector<std::pair<std::string, std::string>> visti;
        // Text and icon are gathered in pairs, so the comparison below covers the order and the
        // number of the buttons as well as their wording.
        for (Pulsante* pulsante : trova("pulsanti")->findChildren<Pulsante*>()) {
            visti.emplace_back(pulsante->text().toStdString(), pulsante->icona());
        }
        const std::vector<std::pair<std::string, std::string>> attesi =
            italiano ? std::vector<std::pair<std::string, std::string>>{
                           {"Aggiungi un progetto…", "plus.circle"}, {"Cerca nei quaderni…", "magnifyingglass"},
                           {"Regole per tutti i progetti…", "globe"}, {"Impostazioni…", "gearshape"},
                           {"Guida", "questionmark.circle"}, {"Controlla aggiornamenti…", "arrow.down.circle"},
                           {"Esci da Brevano", "power"}}
                     : std::vector<std::pair<std::string, std::string>>{
                           {"Add a project…", "plus.circle"}, {"Search notebooks…", "magnifyingglass"},
                           {"Rules for all projects…", "globe"}, {"Settings…", "gearshape"},
                           {"Guide", "questionmark.circle"}, {"Check for updates…", "arrow.down.circle"},
                           {"Quit Brevano", "power"}};
        EXPECT_EQ(visti, attesi);
        EXPECT_EQ(testo("notaUscita"),
                  italiano ? "Se esci, le AI collegate continuano a leggere il quaderno: non serve che l'app resti aperta."
                           : "If you quit, connected AIs keep reading the notebook: the app doesn't need to stay open.");
    }

    const auto pulsanti = trova("pulsanti")->findChildren<Pulsante*>();
    // Seven clicks leave six calls and one dialog: the first button goes to the folder chooser,
    // the others to the application. The rules button opens the general notebook, hence its id
    // among the calls.
    for (Pulsante* pulsante : pulsanti) pulsante->click();
    EXPECT_EQ(banco.finti.dialoghi.scelte.size(), 1u) << "the folder chooser";
    EXPECT_EQ(banco.applicazione.chiamate,
              (std::vector<std::string>{"apriRicerca", "apriQuaderno " + progetti.generale().id(), "apriImpostazioni",
                                        "apriGuida", "controllaAggiornamenti", "esci"}));

    // Before the application has finished launching the openers do nothing.
    banco.applicazione.chiamate.clear();
    menu(false);
    for (Pulsante* pulsante : trova("pulsanti")->findChildren<Pulsante*>()) {
        // The button that adds a project is skipped, as it starts with the folder chooser and not
        // with a call to the application.
        if (pulsante->icona() != "plus.circle") pulsante->click();
    }
    EXPECT_TRUE(banco.applicazione.chiamate.empty());
}

// Return and the keypad's Enter press the focused button, as Space and a
// click do.
TEST_F(MenuViewTest, ReturnAndEnterPressTheFocusedButton) {
    Progetti& progetti = avvia();
    menu();
    vista_->activateWindow();
    // Only the active window gives its widgets the keyboard focus, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista_.get()));
    // In Qt the keypad's Enter is a key of its own and arrives with the keypad modifier, so both
    // keys are tried.
    for (const auto& [tasto, modificatori] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                              std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
        banco.applicazione.chiamate.clear();
        banco.finti.dialoghi.scelte.clear();
        for (Pulsante* pulsante : trova("pulsanti")->findChildren<Pulsante*>()) {
            pulsante->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), pulsante);
            QTest::keyClick(pulsante, tasto, modificatori);
            gira();
        }
        EXPECT_EQ(banco.finti.dialoghi.scelte.size(), 1u) << "the folder chooser";
        EXPECT_EQ(banco.applicazione.chiamate,
                  (std::vector<std::string>{
                      "apriRicerca", "apriQuaderno " + progetti.generale().id(), "apriImpostazioni",
                      "apriGuida", "controllaAggiornamenti", "esci"}));
    }
}

// A project added from the menu opens in its notebook's window, and so does
// one chosen again; a chooser cancelled, or a folder that cannot hold a
// notebook, opens nothing.
TEST_F(MenuViewTest, AddingAProjectOpensItsNotebook) {
    Progetti& progetti = avvia();
    menu();
    const Prova::Cartella cartella;
    const std::string nuovo = cartella / "nuovo";
    std::filesystem::create_directories(nuovo);
    Prova::scrivi(cartella / "file", "x");
    // One answer for each click, in order: cancelled, a plain file, a new folder, and the same
    // folder again.
    banco.finti.dialoghi.cartelle = {std::nullopt, cartella / "file", nuovo, nuovo};
    Pulsante* aggiungi = nullptr;
    // Found by its icon, which is the same in both languages, unlike its text.
    for (Pulsante* pulsante : trova("pulsanti")->findChildren<Pulsante*>())
        if (pulsante->icona() == "plus.circle") aggiungi = pulsante;
    ASSERT_NE(aggiungi, nullptr);

    aggiungi->click();
    aggiungi->click();
    gira();
    EXPECT_TRUE(banco.applicazione.chiamate.empty());
    EXPECT_TRUE(progetti.errore()) << "the file is no folder";
    aggiungi->click();
    aggiungi->click();
    gira();
    // The folder chosen twice is kept once, under its path as id, yet its notebook opens both
    // times.
    ASSERT_EQ(progetti.elenco().size(), 1u);
    EXPECT_EQ(progetti.elenco()[0].id(), nuovo);
    EXPECT_EQ(banco.applicazione.chiamate,
              (std::vector<std::string>{"apriQuaderno " + nuovo, "apriQuaderno " + nuovo}));
}

TEST_F(MenuViewTest, Pictures) {
    // The pictures include a chat at work and a fresh notebook, so the clock follows the real time
    // at which the files are written.
    banco.finti.orologio.imposta(std::chrono::system_clock::now());
    Progetti::Vetrina vetrina = vetrinaCon({{"claude", true}, {"cursor", true}});
    vetrina.progetti = {
        banco.progetto("sito-clienti", "# Sito\n\n## Stato\n- Pagina prezzi rifatta, manca il modulo contatti\n\n"
                                       "## Chi ci lavora adesso\n- claude · modulo contatti\n- codex · test\n"),
        banco.progetto("app-ordini", "# App\n\n## Stato\n- In revisione <b>grassetto</b> e un testo molto lungo "
                                     "che non sta su una riga sola del menu\n"),
        banco.progetto("vecchio", std::nullopt)};
    Progetti& progetti = avvia(vetrina);
    progetti.impostaErrore("Il quaderno è stato cambiato da un'altra chat mentre lo modificavi. Ricarica e riprova.");
    menu();
    ProvaFinestre::salvaImmagini(*vista_, "menu");
    // This drops the first menu with its projects and error; the second picture shows a menu with
    // no projects and no agents.
    avvia(vetrinaCon({}));
    menu();
    ProvaFinestre::salvaImmagini(*vista_, "menu-vuoto");
}

}  // namespace
