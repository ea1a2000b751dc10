/*
 * Checks the shared widgets and the helpers they rely on: the elapsed-time texts, the symbol
 * table, the colours, fonts and application style. Each test builds its objects directly and reads
 * back state, grabbed pixels or a counter raised by button actions, so results are mostly exact
 * values that change along with the code they mirror. The fixture supplies the application object
 * and puts the language back to Italian after each test, because the language setting is shared by
 * the whole process. Widgets are mostly created on the stack, with child widgets handed to a
 * parent window that deletes them.
 */
#include "app/windows/componenti.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>

#include "app/windows/prova_finestre.hpp"
#include "app/windows/simboli.hpp"
#include "app/windows/tempo_fa.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using namespace std::chrono_literals;

class ComponentiTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget, font measurement or pixmap, and the
    // fixture is constructed before the test body runs.
    ComponentiTest() { ProvaFinestre::applicazione(); }
    // True selects Italian. Tests that compare Italian text without choosing a language depend on
    // this reset after one that ended in English.
    ~ComponentiTest() override { Lingua::imposta(true); }
};

TEST_F(ComponentiTest, TempoFaInBothLanguages) {
    // A fixed present moment, passed in as an argument, keeps the expected texts independent of
    // the real clock.
    const Date::Istante adesso = Prova::alle(2026, 12, 17, 12, 0, 0);
    struct Caso {
        std::optional<Date::Istante> data;
        const char* italiano;
        const char* inglese;
    };
    // The rows sit on both sides of the unit changes: 59 seconds is still "now" and 60 is a
    // minute, 59 minutes stay minutes and 60 make an hour. Units are rounded down, so 20 days give
    // 2 weeks, and 10 October to 17 December gives 2 months. A date in the future reads as "now",
    // and a missing date as a notebook not found. Singular and plural forms differ in both
    // languages, hence the separate rows for one and for several.
    const Caso casi[] = {
        {std::nullopt, "quaderno non trovato", "notebook not found"},
        {adesso - 59s, "aggiornato adesso", "updated just now"},
        {adesso + 3600s, "aggiornato adesso", "updated just now"},
        {adesso - 60s, "aggiornato 1 minuto fa", "updated 1 minute ago"},
        {adesso - 59min, "aggiornato 59 minuti fa", "updated 59 minutes ago"},
        {adesso - 60min, "aggiornato 1 ora fa", "updated 1 hour ago"},
        {adesso - 5h, "aggiornato 5 ore fa", "updated 5 hours ago"},
        {adesso - 24h, "aggiornato 1 giorno fa", "updated 1 day ago"},
        {adesso - 6 * 24h, "aggiornato 6 giorni fa", "updated 6 days ago"},
        {adesso - 7 * 24h, "aggiornato 1 settimana fa", "updated 1 week ago"},
        {adesso - 20 * 24h, "aggiornato 2 settimane fa", "updated 2 weeks ago"},
        {Prova::alle(2026, 10, 10), "aggiornato 2 mesi fa", "updated 2 months ago"},
        {Prova::alle(2024, 12, 1), "aggiornato 2 anni fa", "updated 2 years ago"},
    };
    for (const Caso& caso : casi) {
        Lingua::imposta(true);
        EXPECT_EQ(tempoFa(caso.data, adesso), caso.italiano);
        Lingua::imposta(false);
        EXPECT_EQ(tempoFa(caso.data, adesso), caso.inglese);
    }
}

TEST_F(ComponentiTest, TempoFaCountsCalendarDaysAcrossTheClockChange) {
    // 25 October 2026: Rome's clocks go back one hour during the night.
    EXPECT_EQ(tempoFa(Prova::alle(2026, 10, 24, 12), Prova::alle(2026, 10, 25, 12)), "aggiornato 1 giorno fa");
    // With the extra hour of that night, 48 hours really pass between these two moments, so
    // dividing elapsed time by 24 hours would give 2 days. By the calendar and the wall clock the
    // second day is complete only at 12, and at 11 the answer is still 1.
    EXPECT_EQ(tempoFa(Prova::alle(2026, 10, 24, 12), Prova::alle(2026, 10, 26, 11)), "aggiornato 1 giorno fa");
}

TEST_F(ComponentiTest, ContatoreIsHighlightedOnlyWhenAsked) {
    Contatore normale("Progetti", 0);
    EXPECT_FALSE(normale.evidenziato());
    // findChildren follows the order in which children were added, so index 0 is the title and
    // index 1 the number. Building them in another order inside Contatore would break these
    // lookups.
    EXPECT_EQ(normale.findChildren<Scritta*>().at(1)->text(), "0");
    EXPECT_EQ(normale.findChildren<Scritta*>().at(1)->colore(), Stile::Colore::primario);
    EXPECT_EQ(normale.findChildren<Scritta*>().at(0)->colore(), Stile::Colore::secondario);

    Contatore evidenziato("Chat al lavoro", 1234567, true);
    EXPECT_TRUE(evidenziato.evidenziato());
    EXPECT_EQ(evidenziato.findChildren<Scritta*>().at(1)->text(), "1234567") << "no grouping";
    // Highlighting must reach the title as well as the number, while a normal box keeps the two in
    // different colours.
    for (Scritta* scritta : evidenziato.findChildren<Scritta*>()) {
        EXPECT_EQ(scritta->colore(), Stile::Colore::accento);
    }
}

TEST_F(ComponentiTest, EverySymbolTheWindowsNameIsInTheTable) {
    // This list is kept by hand, so a symbol newly named by a window has to be added here to be
    // checked. The symbols of the notebook sections are read from Quaderno below and need no
    // entry.
    const char* nomi[] = {
        "archivebox", "arrow.down.circle", "arrow.triangle.branch", "book.closed",
        "bubble.left.and.text.bubble.right", "checklist", "checkmark.circle",
        "checkmark.circle.fill", "chevron.right", "clock", "clock.arrow.circlepath",
        "doc.on.clipboard", "exclamationmark.triangle", "exclamationmark.triangle.fill",
        "gearshape", "globe", "location.north.circle", "location.slash.circle",
        "magnifyingglass", "pencil.line", "plus.circle", "power", "questionmark.circle",
        "questionmark.folder", "shield.lefthalf.filled", "text.badge.checkmark",
    };
    for (const char* nome : nomi) EXPECT_TRUE(Simboli::esiste(nome)) << nome;
    for (const Quaderno::Sezione& sezione : Quaderno::sezioni()) {
        EXPECT_TRUE(Simboli::esiste(sezione.simbolo)) << sezione.simbolo;
    }
    // Shows that the lookup can fail, without which the checks above would prove nothing.
    EXPECT_FALSE(Simboli::esiste("no.such.symbol"));
}

// The colours of the opaque pixels of an image.
std::set<QRgb> colori(const QImage& immagine) {
    std::set<QRgb> trovati;
    for (int y = 0; y < immagine.height(); ++y) {
        for (int x = 0; x < immagine.width(); ++x) {
            const QColor c = immagine.pixelColor(x, y);
            // Smoothed edges are partly transparent, and their colour can be off by rounding once
            // alpha is divided out, so only full opacity gives the exact tint.
            if (c.alpha() == 255) trovati.insert(c.rgb());
        }
    }
    return trovati;
}

TEST_F(ComponentiTest, SymbolsAreTintedAndAnUnknownOneIsEmpty) {
    // Equality with a set of one colour asks two things: no opaque pixel has another colour, and
    // at least one opaque pixel was drawn.
    const QImage verde = Simboli::disegna("globe", QColor(31, 122, 58), 32).toImage();
    EXPECT_EQ(colori(verde), (std::set<QRgb>{QColor(31, 122, 58).rgb()}));
    EXPECT_TRUE(colori(Simboli::disegna("no.such.symbol", Qt::red, 32).toImage()).empty());
}

TEST_F(ComponentiTest, NamedColoursFollowTheAppearance) {
    const QPalette chiara = Stile::palette(false);
    const QPalette scura = Stile::palette(true);
    EXPECT_FALSE(Stile::scuro(chiara));
    EXPECT_TRUE(Stile::scuro(scura));
    EXPECT_EQ(Stile::tinta(Stile::Colore::accento, chiara), QColor(11, 114, 133));
    EXPECT_EQ(Stile::tinta(Stile::Colore::accento, scura), QColor(79, 195, 212));
    EXPECT_EQ(Stile::tinta(Stile::Colore::verde, scura), QColor(74, 222, 128));
    EXPECT_EQ(Stile::tinta(Stile::Colore::arancio, chiara), QColor(180, 83, 9));

    // A label re-colours itself when its window's palette changes.
    QWidget finestra;
    // Being a child of the window, the label is told of its palette changes. Switching to dark and
    // then back to light shows that taking one colour does not stop the label from following the
    // next change.
    auto* scritta = new Scritta("testo", Stile::Testo::corpo, Stile::Colore::accento, &finestra);
    finestra.setPalette(scura);
    EXPECT_EQ(scritta->palette().color(QPalette::WindowText), QColor(79, 195, 212));
    finestra.setPalette(chiara);
    EXPECT_EQ(scritta->palette().color(QPalette::WindowText), QColor(11, 114, 133));
}

using ProvaFinestre::contrasto;
using ProvaFinestre::sopra;

// Contrast is measured between opaque colours, so the translucent card is first flattened onto the
// window colour. The faint text is held between two limits on both backgrounds, at least 3.0 but
// below the secondary text, so changing either colour can break the test. Hue runs from 0 to 1
// here, which makes the 0.01 tolerance 3.6 degrees.
TEST_F(ComponentiTest, ButtonTextAndFaintTextAreReadableInBothAppearances) {
    using Stile::Colore;
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        const QPalette palette = Stile::palette(scura);
        const QColor finestra = palette.color(QPalette::Window);
        // A card: the text colour at 5% over the window.
        const QColor scheda = sopra(Stile::tinta(Colore::primario, palette, 0.05), finestra);
        EXPECT_GE(contrasto(Stile::tinta(Colore::bianco, palette),
                            Stile::tinta(Colore::accentoPieno, palette)),
                  4.5);
        for (const QColor& fondo : {finestra, scheda}) {
            EXPECT_GE(contrasto(Stile::tinta(Colore::terziario, palette), fondo), 3.0);
            // Faint stays fainter than secondary.
            EXPECT_LT(contrasto(Stile::tinta(Colore::terziario, palette), fondo),
                      contrasto(Stile::tinta(Colore::secondario, palette), fondo));
        }
        // The button's teal keeps the accent's hue.
        EXPECT_NEAR(Stile::tinta(Colore::accentoPieno, palette).hslHueF(),
                    Stile::tinta(Colore::accento, palette).hslHueF(), 0.01);
    }
}

TEST_F(ComponentiTest, TheProminentButtonDrawsOnItsFillColour) {
    for (bool scura : {false, true}) {
        PulsantePrincipale pulsante("Avanti", [] {});
        pulsante.setPalette(Stile::palette(scura));
        // Without a layout nothing sizes the button, so it is given its natural size before being
        // grabbed.
        pulsante.resize(pulsante.sizeHint());
        const QImage immagine = pulsante.grab().toImage();
        // The sample point, 4 pixels from the left at mid-height, must lie clear of the rounded
        // corners and left of the text. Narrower side padding could put a letter there.
        EXPECT_EQ(immagine.pixelColor(4, immagine.height() / 2),
                  Stile::tinta(Stile::Colore::accentoPieno, Stile::palette(scura)));
    }
}

TEST_F(ComponentiTest, AWeightTheFontLacksTakesItsNearestHeavierFace) {
    // The test font, DejaVu Sans, has a book and a bold face and no medium one.
    const QString testo = QStringLiteral("Progetti collegati 12345");
    // Text width reveals which face is really used, since the bold face is wider than the book
    // one.
    auto larghezza = [&](QFont::Weight peso) {
        return QFontMetrics(Stile::carattere(Stile::Testo::corpo, peso)).horizontalAdvance(testo);
    };
    // Medium is 500, nearer to the book face at 400 than to bold at 700, so left alone it would
    // look like normal text. Equal widths with Bold show that it was moved up.
    EXPECT_GT(larghezza(QFont::Medium), larghezza(QFont::Normal));
    EXPECT_EQ(larghezza(QFont::Medium), larghezza(QFont::Bold));
    EXPECT_EQ(Stile::carattere(Stile::Testo::corpo, QFont::Medium).weight(), QFont::Bold);
    // Weights whose nearest face is not lighter stay as asked.
    EXPECT_EQ(Stile::carattere(Stile::Testo::corpo).weight(), QFont::Normal);
    // DemiBold is 600, nearer to 700 than to 400, so font matching already lands on the heavier
    // face and the weight is kept.
    EXPECT_EQ(Stile::carattere(16, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_EQ(Stile::carattere(16, QFont::Bold).weight(), QFont::Bold);
}

TEST_F(ComponentiTest, TheApplicationGetsFusionAndOurPaletteForTheDesktopsAppearance) {
    QApplication& app = ProvaFinestre::applicazione();
    Stile::applica(app);
    const auto* nostro = qobject_cast<const QProxyStyle*>(app.style());
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(nostro, nullptr);
    EXPECT_EQ(nostro->baseStyle()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Stile::palette(false).color(QPalette::Window))
        << "the offscreen desktop is light";
    // A theme change sets the palette again, once, without changing a light one.
    QWidget finestra;
    QEvent cambio(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&finestra, &cambio);
    ProvaFinestre::gira();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Stile::palette(false).color(QPalette::Window));
}

TEST_F(ComponentiTest, TextIsAlwaysPlain) {
    Scritta scritta("<b>grassetto</b> <img src=\"x.png\"> <a href=\"https://x\">link</a>",
                    Stile::Testo::corpo);
    // QLabel's default format guesses, and would treat this string as rich text with a live image
    // and link.
    EXPECT_EQ(scritta.textFormat(), Qt::PlainText);
    EXPECT_FALSE(scritta.openExternalLinks());
}

TEST_F(ComponentiTest, ButtonsRunTheirAction) {
    // One counter serves all three buttons, so the expected values accumulate, and a key that must
    // be ignored shows as an unchanged count.
    int volte = 0;
    Pulsante pulsante("Guida", "questionmark.circle", [&] { ++volte; });
    QTest::mouseClick(&pulsante, Qt::LeftButton);
    EXPECT_EQ(volte, 1);

    // The prominent button takes Return from its window when no field keeps it.
    QWidget finestra;
    auto* colonna = new QVBoxLayout(&finestra);
    auto* principale = new PulsantePrincipale("Salva", [&] { ++volte; });
    colonna->addWidget(principale);
    finestra.show();
    // The key is sent to the window and not to the button, which has to pick it up from there.
    QTest::keyClick(&finestra, Qt::Key_Return);
    EXPECT_EQ(volte, 2);
    // It also stays hidden for the rest of the test, so it cannot answer the Return meant for the
    // next button.
    principale->hide();
    QTest::keyClick(&finestra, Qt::Key_Return);
    EXPECT_EQ(volte, 2) << "a hidden prominent button takes no key";

    // One that leaves Return alone is pressed by a click only.
    auto* soloClic = new PulsantePrincipale("Sposta", [&] { ++volte; },
                                            PulsantePrincipale::Invio::lascia);
    colonna->addWidget(soloClic);
    // A layout shows a widget added to a visible window only once events are processed. Showing it
    // now ensures that Return is ignored by choice and not because the button is hidden.
    soloClic->show();
    QTest::keyClick(&finestra, Qt::Key_Return);
    EXPECT_EQ(volte, 2);
    QTest::mouseClick(soloClic, Qt::LeftButton);
    EXPECT_EQ(volte, 3);
}

TEST_F(ComponentiTest, PlaceShowsOnlyWithAViewAndItsCondition) {
    QWidget finestra;
    auto* colonna = new QVBoxLayout(&finestra);
    auto* posto = new Posto("posto");
    colonna->addWidget(posto);
    // isVisible is true only when the ancestors are shown too, so the window comes first.
    finestra.show();
    EXPECT_FALSE(posto->isVisible());
    posto->mostraSe(true);
    EXPECT_FALSE(posto->isVisible()) << "empty";
    posto->metti(new QWidget);
    // No events are processed in between, so metti has to update the visibility before it returns.
    EXPECT_TRUE(posto->isVisible());
    // The view is still in the place, so the condition alone hides it.
    posto->mostraSe(false);
    EXPECT_FALSE(posto->isVisible());
}

}  // namespace
