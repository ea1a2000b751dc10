/*
 * Exercises the project list as a user meets it: texts in both languages, the context menu,
 * clicks, keys, Tab order and the building of rows while scrolling. A test writes its notebooks
 * through the bench, starts the model with banco.avvia(), then builds and shows the section,
 * either through the fixture or inside the long scrolling list. The section only queues its
 * rebuilds, so gira() has to run between a change in the model and the check of what the rows
 * show. Widgets are found by object name, which ties these tests to the names set in the
 * constructors. The bench stands in for the clock, the desktop, the preferences and the
 * application, and records what the rows ask of them.
 */
#include "app/windows/sezione_progetti.hpp"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/windows/componenti.hpp"
#include "app/windows/parte_che_scorre.hpp"
#include "app/windows/prova_finestre.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using namespace std::chrono_literals;
using ProvaFinestre::gira;

// Shared ground for the tests: one bench per test and at most one section held in vista_, with
// helpers that read rows as the user would see them.
class SezioneProgettiTest : public ::testing::Test {
protected:
    // The language and the readings file are not part of the bench and outlast it. Loops over
    // {true, false} end in English, so Italian is set again, and the file goes so that readings
    // registered by one test do not show up in the next. The section is dropped first, while what
    // it displays is still in place.
    ~SezioneProgettiTest() override {
        vista_.reset();
        Lingua::imposta(true);
        std::filesystem::remove(Letture::percorso());
    }

    // Builds a new section at each call and destroys the one before, so row pointers taken earlier
    // are dead afterwards. The section has no ParteCheScorre above it here, so
    // costruisciVisibili() builds every row and indexes in righe() match the project list, with
    // the general notebook last.
    SezioneProgetti& sezione() {
        vista_ = std::make_unique<SezioneProgetti>(banco.ambiente());
        vista_->setFixedWidth(424);
        vista_->show();
        gira();
        return *vista_;
    }
    // Counts built rows, not places; at() throws on an index past the end, which fails the test
    // instead of reading stray memory.
    RigaProgetto* riga(std::size_t i) { return vista_->righe().at(i); }

    // Gives "(hidden)" both for a hidden text and for a name that matches no child, so a renamed
    // widget reads as hidden too. isVisible() also looks at the ancestors: testoNovita counts as
    // hidden when the novita box around it is.
    static std::string testo(QWidget* dove, const char* nome) {
        auto* scritta = dove->findChild<Scritta*>(QString::fromLatin1(nome));
        return scritta && scritta->isVisible() ? scritta->text().toStdString() : "(hidden)";
    }
    // Texts only, in menu order; whether an item is enabled has to be read from its azione.
    static std::vector<std::string> voci(const RigaProgetto* riga) {
        std::vector<std::string> testi;
        for (const auto& voce : riga->vociMenu()) testi.push_back(voce.testo);
        return testi;
    }

    // Declared before vista_ because members are destroyed in reverse order: the section keeps
    // using the bench's model and must go first.
    ProvaFinestre::Banco banco;
    std::unique_ptr<SezioneProgetti> vista_;
};

TEST_F(SezioneProgettiTest, EmptyListShowsTheHintAndTheGeneralRowOnly) {
    Progetti& progetti = banco.avvia();
    // The language is set before the section is built because the widgets keep the text L() gave
    // them when they were filled; a section already shown would not switch by itself.
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        sezione();
        EXPECT_EQ(testo(vista_.get(), "suggerimento"),
                  italiano ? "Aggiungi la cartella di un progetto: Brevano ci crea il quaderno che le AI leggono "
                             "all'inizio di ogni sessione."
                           : "Add a project folder: Brevano creates the notebook there, which your AIs read at the "
                             "start of every session.");
        // The model's list is empty, yet ricostruisci() appends the general notebook after it,
        // which leaves exactly one row.
        ASSERT_EQ(vista_->righe().size(), 1u);
        RigaProgetto* generale = riga(0);
        EXPECT_EQ(generale->id(), progetti.generale().id());
        EXPECT_EQ(generale->findChild<Simbolo*>("icona")->nome(), "globe");
        EXPECT_EQ(testo(generale, "nome"), italiano ? "Tutte le chat" : "All chats");
        EXPECT_EQ(testo(generale, "descrizione"), italiano ? "Vuoto: scrivi qui le direttive valide ovunque"
                                                           : "Empty: write here the directives valid everywhere");
        // DatiRiga::di() fills the last reading for projects only, so the general row has none to
        // show.
        EXPECT_EQ(testo(generale, "lettura"), "(hidden)");
        EXPECT_EQ(voci(generale), (std::vector<std::string>{italiano ? "Copia per una chat web" : "Copy for a web chat",
                                                            italiano ? "Mostra nel file manager" : "Show in File Manager"}))
            << "no removal for the general notebook";
    }
}

TEST_F(SezioneProgettiTest, GeneralRowSaysWhenTheGeneralNotebookIsInUse) {
    const std::string percorso = Quaderno::percorsoGenerale();
    // Kept to be written back at the end: this path is asked of Quaderno, not of the bench.
    const std::string prima = Prova::leggi(percorso);
    // Written before the model starts, so generaleInUso() already holds when the row is first
    // filled.
    Prova::scrivi(percorso, prima + "\n## Direttive\n- rispondi in italiano\n");
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        sezione();
        EXPECT_EQ(testo(riga(0), "descrizione"), italiano ? "Direttive valide in ogni chat, anche fuori dai progetti"
                                                          : "Directives valid in every chat, even outside projects");
    }
    // Reached even after a failed check above, since EXPECT does not leave the test; without it
    // the directives would still be there for later tests.
    Prova::scrivi(percorso, prima);
}

TEST_F(SezioneProgettiTest, ProjectRowShowsItsFirstStatusLineAndItsWork) {
    banco.finti.orologio.imposta(Prova::alle(2026, 12, 17, 12));
    // The first entry carries markup to show that a notebook's text is drawn literally, and the
    // second entry must not appear. One entry in the work section asks for the singular wording.
    const std::string uno = banco.progetto("uno", "# Uno\n\n## Stato\n- <b>prima</b> <img src=\"x.png\">\n- seconda\n\n"
                                                  "## Chi ci lavora adesso\n- claude · menu\n");
    // An empty status section gives no description at all, and three entries in the work section
    // ask for the plural wording.
    banco.progetto("due", "# Due\n\n## Stato\n\n## Chi ci lavora adesso\n- a\n- b\n- c\n");
    banco.progetto("tre", "# Tre\n");
    banco.avvia();
    std::filesystem::last_write_time(uno + "/BREVANO.md", std::filesystem::file_time_type::clock::now());
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        sezione();
        // Three projects and the general notebook.
        ASSERT_EQ(vista_->righe().size(), 4u);
        EXPECT_EQ(testo(riga(0), "nome"), "uno");
        EXPECT_EQ(riga(0)->findChild<Simbolo*>("icona")->nome(), "book.closed");
        EXPECT_EQ(riga(0)->findChild<Simbolo*>("icona")->colore(), Stile::Colore::accento);
        EXPECT_EQ(testo(riga(0), "descrizione"), "<b>prima</b> <img src=\"x.png\">") << "only the first, literally";
        EXPECT_EQ(riga(0)->findChild<Scritta*>("descrizione")->textFormat(), Qt::PlainText);
        EXPECT_EQ(testo(riga(0), "lavoro"), italiano ? "1 chat al lavoro" : "1 chat working");
        EXPECT_EQ(testo(riga(1), "descrizione"), "(hidden)") << "a status section without entries";
        EXPECT_EQ(testo(riga(1), "lavoro"), italiano ? "3 chat al lavoro" : "3 chats working");
        EXPECT_EQ(testo(riga(2), "lavoro"), "(hidden)");
        EXPECT_EQ(testo(riga(2), "testoNovita"), "(hidden)");
        // The reserve is 26 pixels wide while the project can be copied and 0 otherwise; it keeps
        // the texts clear of the copy icon laid over the row.
        EXPECT_EQ(riga(0)->findChild<QWidget*>("riserva")->width(), 26);
    }
}

TEST_F(SezioneProgettiTest, AMissingNotebookKeepsItsRow) {
    // No notebook text is given: the project is listed while its notebook does not exist.
    const std::string cartella = banco.progetto("perso", std::nullopt);
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        sezione();
        RigaProgetto* persa = riga(0);
        EXPECT_EQ(persa->findChild<Simbolo*>("icona")->nome(), "questionmark.folder");
        EXPECT_EQ(persa->findChild<Simbolo*>("icona")->colore(), Stile::Colore::arancioSistema);
        EXPECT_EQ(testo(persa, "eta"), italiano ? "quaderno non trovato" : "notebook not found");
        EXPECT_EQ(persa->findChild<QWidget*>("riserva")->width(), 0);
        // The copy item is missing because puoCopiare() does not hold without a notebook, which is
        // also why the reserve above has no width.
        EXPECT_EQ(voci(persa), (std::vector<std::string>{
                                   italiano ? "Mostra nel file manager" : "Show in File Manager",
                                   italiano ? "Togli dall'elenco (il quaderno resta)" : "Remove from list (the notebook stays)"}));
    }
    // The click still opens the window: apri() passes the id on without asking whether the
    // notebook exists.
    QTest::mouseClick(riga(0)->findChild<QWidget*>("pulsanteRiga"), Qt::LeftButton);
    EXPECT_EQ(banco.applicazione.chiamate, (std::vector<std::string>{"apriQuaderno " + cartella}));
}

TEST_F(SezioneProgettiTest, ReadLineNamesTheAgentAndTheAgeWithoutItsPrefix) {
    const std::string vista = banco.progetto("letto", "# L\n");
    const std::string ignoto = banco.progetto("ignoto", "# I\n");
    Progetti& progetti = banco.avvia();
    // Ages are measured against the bench's clock, so the readings are placed relative to it: 30
    // seconds ago reads as just now, two hours ago as 2 hours.
    const Date::Istante adesso = banco.finti.orologio.adesso();
    Letture::registra("claude", {vista + "/BREVANO.md"}, adesso - 30s);
    // An id that Agente::agente() does not know: the row falls back to the id itself instead of a
    // display name.
    Letture::registra("robot", {ignoto + "/BREVANO.md"}, adesso - 2h);
    // The readings were registered after the model started, so it is refreshed before the section
    // takes its data.
    progetti.aggiorna();
    Lingua::imposta(true);
    sezione();
    EXPECT_EQ(testo(riga(0), "lettura"), "letto da Claude Code · adesso");
    EXPECT_EQ(testo(riga(1), "lettura"), "letto da robot · 2 ore fa");
    Lingua::imposta(false);
    sezione();
    EXPECT_EQ(testo(riga(0), "lettura"), "read by Claude Code · just now");
    EXPECT_EQ(testo(riga(1), "lettura"), "read by robot · 2 hours ago");
}

TEST_F(SezioneProgettiTest, PendingNewsFromTheReference) {
    const std::string riferimento =
        banco.progetto("core", "# Core\n\n## Novità per i progetti collegati\n- 2026-11-01 · nuova API\n");
    const std::string derivato = banco.progetto("sito", "# Sito\n");
    Progetti& progetti = banco.avvia();
    progetti.imposta(derivato, riferimento);
    // The message dereferences the error, which works because a gtest message is evaluated only
    // when the assertion fails, that is when an error is present.
    ASSERT_FALSE(progetti.errore().has_value()) << *progetti.errore();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        sezione();
        EXPECT_EQ(testo(riga(1), "testoNovita"), italiano ? "1 novità dal riferimento da decidere"
                                                     : "1 update from the reference to decide");
        EXPECT_EQ(testo(riga(0), "testoNovita"), "(hidden)");
    }
    // A second entry takes the count from 1 to 2, and with it the text from the singular to the
    // plural form.
    Prova::scrivi(riferimento + "/BREVANO.md",
                  "# Core\n\n## Novità per i progetti collegati\n- 2026-11-01 · nuova API\n- 2026-11-02 · altro\n");
    banco.finti.orologio.avanza(5);
    progetti.aggiorna();
    gira();
    // No new section is built before this check, and the language is still the English left by the
    // loop. Only the reference's notebook was read again, but ciSonoCollegati() makes
    // ricostruisci() refill all rows, the derived one included.
    EXPECT_EQ(testo(riga(1), "testoNovita"), "2 updates from the reference to decide")
        << "the reference's change reaches the derived folder's row already shown";
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        sezione();
        EXPECT_EQ(testo(riga(1), "testoNovita"), italiano ? "2 novità dal riferimento da decidere"
                                                     : "2 updates from the reference to decide");
    }
    progetti.imposta(derivato, std::nullopt);
}

// While a project's folder is gone, its row's menu still lists the file
// manager's item, disabled and saying why; a row whose folder is there
// offers it.
TEST_F(SezioneProgettiTest, AFolderThatIsGoneCannotBeShownInTheFileManager) {
    const std::string sparita = banco.progetto("sparita", "# S\n");
    banco.progetto("presente", "# P\n");
    Progetti& progetti = banco.avvia();
    // Removed after the start, so the project is already in the list when its folder disappears;
    // the refresh that follows lets the model notice.
    std::filesystem::remove_all(sparita);
    progetti.aggiorna();
    sezione();
    // One section serves both languages here: vociMenu() builds its texts anew at each call, so
    // nothing has to be rebuilt.
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        const std::string voce = italiano ? "Mostra nel file manager" : "Show in File Manager";
        // Returns a copy because the vector of items ends with the lambda. When the item is not
        // found it returns one without an action, which would satisfy the "nothing to show" check
        // below; the EXPECT_NE inside is what reports that case.
        auto mostra = [&](const RigaProgetto* riga) {
            const std::vector<RigaProgetto::Voce> voci = riga->vociMenu();
            auto trovata = std::find_if(voci.begin(), voci.end(), [&](const RigaProgetto::Voce& v) {
                return v.testo == voce;
            });
            EXPECT_NE(trovata, voci.end()) << voce;
            return trovata != voci.end() ? *trovata : RigaProgetto::Voce("", nullptr);
        };
        const RigaProgetto::Voce gia = mostra(riga(0));
        // An item without an action is what mostraMenu() shows disabled, with perche as its
        // tooltip.
        EXPECT_FALSE(gia.azione) << "nothing to show";
        EXPECT_EQ(gia.perche, italiano ? "La cartella del progetto non c'è più."
                                       : "The project folder is gone.");
        const RigaProgetto::Voce qui = mostra(riga(1));
        EXPECT_TRUE(qui.azione);
        EXPECT_EQ(qui.perche, "");
    }
}

// One notebook read again redoes its own row only; a change not tied to one
// notebook redoes them all.
TEST_F(SezioneProgettiTest, AChangedNotebookRedoesItsRowOnly) {
    const std::string a = banco.progetto("a", "# A\n\n## Stato\n- primo\n");
    banco.progetto("b", "# B\n\n## Stato\n- fermo\n");
    Progetti& progetti = banco.avvia();
    sezione();
    // A mark written straight into the widgets, behind the model's back. aggiorna() overwrites it
    // and aggiornaEta() does not, so a mark that survives shows that its row was not refilled.
    for (std::size_t i : {0u, 1u}) riga(i)->findChild<Scritta*>("descrizione")->imposta("segno");

    Prova::scrivi(a + "/BREVANO.md", "# A\n\n## Stato\n- secondo\n");
    banco.finti.orologio.avanza(5);
    progetti.aggiorna();
    gira();
    EXPECT_EQ(testo(riga(0), "descrizione"), "secondo");
    EXPECT_EQ(testo(riga(1), "descrizione"), "segno")
        << "a row whose notebook did not change stays";

    // An error belongs to no notebook: the change arrives as cambio.altri, every row is refilled
    // and the second row's mark gives way to its real status.
    progetti.impostaErrore("guasto");
    gira();
    EXPECT_EQ(testo(riga(1), "descrizione"), "fermo");
}

TEST_F(SezioneProgettiTest, ContextMenuActionsAndKeyedRows) {
    const std::string a = banco.progetto("a", "# A\n\n## Stato\n- pronto\n");
    const std::string b = banco.progetto("b", "# B\n");
    Progetti& progetti = banco.avvia();
    sezione();
    // Kept to compare widget identity after the rebuild. rigaA must not be dereferenced once its
    // project is removed, since its row goes with it.
    RigaProgetto* rigaA = riga(0);
    RigaProgetto* rigaB = riga(1);
    RigaProgetto* rigaGenerale = riga(2);

    // Copy for a web chat, then show in the file manager.
    auto azioni = rigaA->vociMenu();
    // Copy, show, remove: the calls below rely on this order.
    ASSERT_EQ(azioni.size(), 3u);
    azioni[0].azione();
    EXPECT_EQ(progetti.copiato(), a);
    EXPECT_NE(banco.finti.desktop.appunti.find("pronto"), std::string::npos);
    azioni[1].azione();
    // The desktop is given the notebook's path, not the project's folder.
    EXPECT_EQ(banco.finti.desktop.argomenti("mostraNelFileManager"), (std::vector<std::string>{a + "/BREVANO.md"}));

    // Remove from the list: the row goes at the next rebuild, the others stay
    // the same widgets, and the notebook stays.
    azioni[2].azione();
    // The model changes at once, while the section still shows the old rows until gira() runs the
    // queued rebuild.
    EXPECT_EQ(progetti.elenco().size(), 1u);
    gira();
    ASSERT_EQ(vista_->righe().size(), 2u);
    // The same pointer at a new index: places are matched by project id, so the row moved from 1
    // to 0 without being built again, and would keep its focus and state.
    EXPECT_EQ(riga(0), rigaB);
    EXPECT_EQ(riga(1), rigaGenerale);
    EXPECT_TRUE(std::filesystem::exists(a + "/BREVANO.md"));
    EXPECT_EQ(banco.finti.preferenze.lista("progetti"), (std::vector<std::string>{b}));
    (void)rigaA;
}

TEST_F(SezioneProgettiTest, AClickOpensTheNotebookOnlyOnceTheApplicationIsThere) {
    const std::string a = banco.progetto("a", "# A\n");
    banco.avvia();
    sezione();
    QTest::mouseClick(riga(0)->findChild<QWidget*>("pulsanteRiga"), Qt::LeftButton);
    QTest::mouseClick(riga(1)->findChild<QWidget*>("pulsanteRiga"), Qt::LeftButton);
    EXPECT_EQ(banco.applicazione.chiamate,
              (std::vector<std::string>{"apriQuaderno " + a, "apriQuaderno " + banco.progetti().generale().id()}));

    // Cleared so that the last check sees only what the section without an application does.
    banco.applicazione.chiamate.clear();
    // With no application in its environment, apri() does nothing; the click must neither crash
    // nor reach the bench's application.
    SezioneProgetti senza(banco.ambiente(false));
    senza.show();
    gira();
    QTest::mouseClick(senza.righe().at(0)->findChild<QWidget*>("pulsanteRiga"), Qt::LeftButton);
    EXPECT_TRUE(banco.applicazione.chiamate.empty());
}

}  // namespace

TEST_F(SezioneProgettiTest, EveryPointOfTheCopyIconCopiesAndOpensNothing) {
    const std::string cartella = banco.progetto("uno", "# Uno\n\n## Stato\n- pronto\n");
    Progetti& progetti = banco.avvia();
    sezione();
    QWidget* icona = riga(0)->findChild<QWidget*>("copiaWeb");
    ASSERT_TRUE(icona && icona->isVisible());
    // Clicks go through the window, so the widget under the point takes
    // them, as with a real pointer.
    const QRect dentro = icona->rect().adjusted(1, 1, -1, -1);
    // The centre, two opposite corners and the middle of both sides: a widget of the row lying
    // over part of the icon would take some of these clicks and open the notebook.
    for (const QPoint punto : {dentro.center(), dentro.topLeft(), dentro.bottomRight(),
                               QPoint(dentro.left(), dentro.center().y()),
                               QPoint(dentro.right(), dentro.center().y())}) {
        // Emptied at each point, so that text found afterwards was put there by this very click.
        banco.finti.desktop.appunti.clear();
        // Goes to the native window, hence the point in the coordinates of vista_, which is the
        // window itself.
        QTest::mouseClick(vista_->windowHandle(), Qt::LeftButton, {},
                          icona->mapTo(vista_.get(), punto));
        gira();
        EXPECT_FALSE(banco.finti.desktop.appunti.empty()) << punto.x() << "," << punto.y();
        EXPECT_EQ(progetti.copiato(), cartella);
        EXPECT_TRUE(banco.applicazione.chiamate.empty()) << punto.x() << "," << punto.y();
        banco.applicazione.chiamate.clear();
    }
}

TEST_F(SezioneProgettiTest, TheAgeFollowsTheNameAsDrawnCutOrNot) {
    // Names cut at different points of a wide letter.
    const std::vector<std::string> nomi = {
        "sito", "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", "immmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
        "iimmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", "piattaforma-di-prenotazione-delle-sale-riunioni"};
    for (const std::string& nome : nomi) banco.progetto(nome, "# P\n");
    banco.avvia();
    sezione();
    ProvaFinestre::salvaImmagini(*vista_, "progetti-nomi-lunghi");
    for (std::size_t i = 0; i < nomi.size(); ++i) {
        auto* nome = riga(i)->findChild<Scritta*>("nome");
        auto* eta = riga(i)->findChild<Scritta*>("eta");
        // Cuts the name again at the width the label really got, which gives the text as drawn;
        // text() still returns the full name.
        const QString mostrato =
            nome->fontMetrics().elidedText(nome->text(), Qt::ElideRight, nome->width());
        EXPECT_EQ(mostrato == nome->text(), i == 0) << "only the long names are cut";
        const int fine = nome->x() + nome->fontMetrics().horizontalAdvance(mostrato);
        // disponi() gives the name its drawn width plus 1 pixel where there is room, then a gap of
        // 6. A name 40 pixels wide gets 41, the age starts at 47 and the difference is 7; a cut
        // name that fills the space exactly gives 6. The tolerance of 1 covers both.
        EXPECT_NEAR(eta->x() - fine, 6, 1) << nome->text().toStdString();
        EXPECT_EQ(eta->width(), eta->sizeHint().width());
        QWidget* pulsante = riga(i)->findChild<QWidget*>("pulsanteRiga");
        // The age sits in a nested widget, so its right edge is mapped to the row's box, the
        // parent that the reserve's x already refers to. Past that edge the age would run under
        // the copy icon.
        EXPECT_LE(eta->mapTo(pulsante, QPoint(eta->width(), 0)).x(),
                  riga(i)->findChild<QWidget*>("riserva")->x());
    }
}

// A long list in a part that scrolls 300 pixels: the list, its part and
// the folders of its rows in order.
struct ListaLunga {
    // `mostrata`: the window shows before the list's first rebuild, as the
    // menu does as a window of its own.
    explicit ListaLunga(ProvaFinestre::Banco& banco, bool mostrata = false) {
        for (int i = 0; i < 40; ++i)
            cartelle.push_back(banco.progetto("p" + std::to_string(i), "# P\n\n## Stato\n- una riga\n"));
        // The general notebook comes after the projects, as in the list, so cartelle holds 41 ids
        // in row order.
        cartelle.push_back(banco.avvia().generale().id());
        finestra.setFixedWidth(424);
        auto* contenuto = new QWidget;
        auto* colonna = new QVBoxLayout(contenuto);
        colonna->setContentsMargins(0, 0, 0, 0);
        // The constructor only asks for the rebuild. It runs in gira(), once the section lies
        // inside the scrolling part and the limit is set; a rebuild before that would find no part
        // and build all the rows.
        sezione = new SezioneProgetti(banco.ambiente());
        colonna->addWidget(sezione);
        parte = new ParteCheScorre(contenuto);
        auto* disposizione = new QVBoxLayout(&finestra);
        disposizione->addWidget(parte);
        dopo = new QPushButton("dopo");
        disposizione->addWidget(dopo);
        parte->impostaLimite(300);
        if (mostrata) finestra.show();
        gira();
    }
    // The widget's rectangle in the viewport's coordinates: a negative y means it is scrolled off
    // above.
    QRect inVista(QWidget* widget) const {
        return {widget->mapTo(parte->area()->viewport(), QPoint(0, 0)), widget->size()};
    }

    std::vector<std::string> cartelle;
    // Owns the widgets the pointers below refer to, so they hold for as long as the struct does.
    QWidget finestra;
    SezioneProgetti* sezione;
    ParteCheScorre* parte;
    QPushButton* dopo;  // where Tab goes after the list
};

TEST_F(SezioneProgettiTest, RowsAreBuiltAsTheyScrollIntoView) {
    ListaLunga lista(banco);
    // The window is still hidden, so rows are built from the top until their heights reach the
    // limit of 300. With rows 50 pixels high and 8 between them, five make 290 and a sixth is
    // built, then the loop stops at 348.
    const std::size_t primaDiAprire = lista.sezione->righe().size();
    EXPECT_GE(primaDiAprire, 2u) << "the rows that fill the part from the top";
    EXPECT_LT(primaDiAprire, 10u);
    lista.finestra.show();
    gira();
    // Once shown, the range is the view plus half a view on either side; at the top only the half
    // below can add rows.
    EXPECT_LT(lista.sezione->righe().size(), 15u);

    QScrollBar* barra = lista.parte->area()->verticalScrollBar();
    const QRect vista = lista.parte->area()->viewport()->rect();
    // The maximum is read again at each pass because rows built on the way may differ in height
    // from their places. The cap on the steps ends the loop if the bar stops moving.
    for (int passo = 0; barra->value() < barra->maximum() && passo < 300; ++passo) {
        barra->setValue(barra->value() + barra->singleStep() * 3);
        gira();
        for (QWidget* posto : lista.sezione->findChildren<QWidget*>("postoRiga"))
            ASSERT_TRUE(!vista.intersects(lista.inVista(posto)) || posto->findChild<RigaProgetto*>())
                << "an empty place in view at " << barra->value();
    }
    // Tells a walk that reached the bottom from one that ran out of steps.
    EXPECT_EQ(barra->value(), barra->maximum());
    // Having passed the whole list, no place is left empty, and righe() follows the order of the
    // places, not the order in which rows were built.
    ASSERT_EQ(lista.sezione->righe().size(), lista.cartelle.size());
    for (std::size_t i = 0; i < lista.cartelle.size(); ++i)
        EXPECT_EQ(lista.sezione->righe()[i]->id(), lista.cartelle[i]);
}

// Places the layout has not put in their turn yet are not taken for rows in
// view: a list shown before its first rebuild builds the rows in view only.
TEST_F(SezioneProgettiTest, AListShownAtOnceBuildsTheRowsInViewOnly) {
    // The window is visible before the first rebuild, so ricostruisci() has just made new places
    // with no usual height and queues costruisciVisibili(). That pass fills the part from the top,
    // and the first project row built gives the empty places their height.
    ListaLunga lista(banco, true);
    EXPECT_GE(lista.sezione->righe().size(), 2u);
    EXPECT_LT(lista.sezione->righe().size(), 15u);
    const QRect vista = lista.parte->area()->viewport()->rect();
    for (QWidget* posto : lista.sezione->findChildren<QWidget*>("postoRiga"))
        EXPECT_TRUE(!vista.intersects(lista.inVista(posto)) || posto->findChild<RigaProgetto*>())
            << "an empty place in view";
}

TEST_F(SezioneProgettiTest, TabReachesEveryRowInOrder) {
    ListaLunga lista(banco);
    lista.finestra.show();
    gira();
    // Some places must still be empty, or the walk would not show that reaching one with Tab
    // builds its row.
    ASSERT_LT(lista.sezione->righe().size(), lista.cartelle.size());
    // Each row, then its copy icon: forward from the first row, then back
    // from the button after the list.
    std::vector<std::string> attese;
    for (const std::string& cartella : lista.cartelle) {
        attese.push_back(cartella + " pulsanteRiga");
        attese.push_back(cartella + " copiaWeb");
    }
    // Both passes use the same section: the forward one builds the missing rows as it goes, and
    // the backward one then crosses rows built at different times, whose order rests on
    // ordinaTab().
    for (const bool avanti : {true, false}) {
        QWidget* fuoco = avanti
                             ? lista.sezione->righe().front()->findChild<QWidget*>("pulsanteRiga")
                             : lista.dopo;
        fuoco->setFocus(Qt::TabFocusReason);
        std::vector<std::string> visitate;
        // The starting row is given the focus by hand, not reached by a key, so it is noted here.
        // The backward pass starts outside the list and has nothing to note.
        if (avanti) visitate.push_back(lista.cartelle.front() + " pulsanteRiga");
        // 41 rows with two stops each make 82 steps, well under the cap, which only ends a walk
        // caught in a circle.
        for (int passo = 0; passo < 200; ++passo) {
            QTest::keyClick(fuoco, avanti ? Qt::Key_Tab : Qt::Key_Backtab, avanti ? Qt::NoModifier : Qt::ShiftModifier);
            gira();
            // Read after the key has been handled: an empty place that takes the focus builds its
            // row and passes the focus on at once, so the place itself must not appear among the
            // stops.
            fuoco = QApplication::focusWidget();
            RigaProgetto* riga = nullptr;
            // Climbs from the focused widget to its row. Finding none means the focus has left the
            // list, which ends the walk in either direction.
            for (QWidget* su = fuoco; su && !riga; su = su->parentWidget()) riga = qobject_cast<RigaProgetto*>(su);
            if (!riga) break;
            visitate.push_back(riga->id() + " " + fuoco->objectName().toStdString());
            // The focused stop must lie wholly inside the view, so the list has to scroll along
            // with the keyboard.
            EXPECT_TRUE(lista.parte->area()->viewport()->rect().contains(lista.inVista(fuoco))) << riga->id();
        }
        if (!avanti) std::reverse(attese.begin(), attese.end());
        EXPECT_EQ(visitate, attese);
    }
}

TEST_F(SezioneProgettiTest, ReturnOrSpaceOnARowOpensItsNotebookAndOnTheCopyIconCopies) {
    const std::string cartella = banco.progetto("uno", "# Uno\n\n## Stato\n- pronto\n");
    Progetti& progetti = banco.avvia();
    sezione();
    vista_->activateWindow();
    // The row opens on a key only while pulsante_->hasFocus() holds, and a widget has the focus
    // only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista_.get()));
    QWidget* pulsante = riga(0)->findChild<QWidget*>("pulsanteRiga");
    QWidget* icona = riga(0)->findChild<QWidget*>("copiaWeb");
    struct Tasto {
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
    };
    // The Enter key of the numeric keypad comes with KeypadModifier, which must not count as a
    // modifier held by the user.
    for (const Tasto t :
         {Tasto{Qt::Key_Return, Qt::NoModifier}, Tasto{Qt::Key_Enter, Qt::KeypadModifier},
          Tasto{Qt::Key_Space, Qt::NoModifier}}) {
        pulsante->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pulsante, t.tasto, t.modificatori);
        gira();
        // One call for a whole key click: the press opens the notebook and the release adds
        // nothing.
        EXPECT_EQ(banco.applicazione.chiamate,
                  (std::vector<std::string>{"apriQuaderno " + cartella}))
            << t.tasto;
        banco.applicazione.chiamate.clear();

        icona->setFocus(Qt::TabFocusReason);
        banco.finti.desktop.appunti.clear();
        // A key the icon does not consume climbs to the row's box, whose filter ignores it because
        // the box itself lacks the focus. So the icon copies and the notebook stays closed.
        QTest::keyClick(icona, t.tasto, t.modificatori);
        gira();
        EXPECT_NE(banco.finti.desktop.appunti.find("pronto"), std::string::npos) << t.tasto;
        EXPECT_EQ(progetti.copiato(), cartella);
        EXPECT_TRUE(banco.applicazione.chiamate.empty()) << t.tasto;
    }
    // Another key, or Return with a modifier, opens nothing.
    pulsante->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pulsante, Qt::Key_A);
    QTest::keyClick(pulsante, Qt::Key_Return, Qt::ControlModifier);
    gira();
    EXPECT_TRUE(banco.applicazione.chiamate.empty());
}
