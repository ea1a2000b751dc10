#include "app/platform/vassoio.hpp"

#include <gtest/gtest.h>

#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/platform/cerca_vassoio.hpp"
#include "app/platform/prova_bus.hpp"
#include "app/platform/prova_piattaforma.hpp"

namespace {

TEST(Vassoio, PosizioneDelPopup) {
    const QRect area(0, 0, 1920, 1080);
    const QSize popup(460, 600);
    struct Caso {
        const char* nome;
        QSize dimensione;
        QRect icona;
        QPoint puntatore;
        QRect area;
        QRect atteso;
    };
    const Caso casi[] = {
        {"a top bar: under the icon, centred on it", popup, QRect(1000, 0, 24, 24), {}, area,
         QRect(782, 28, 460, 600)},
        {"a bottom panel: over the icon", popup, QRect(1000, 1056, 24, 24), {},
         QRect(0, 0, 1920, 1052), QRect(782, 1056 - 4 - 600, 460, 600)},
        {"at the right edge: kept inside", popup, QRect(1900, 0, 20, 24), {}, area,
         QRect(1920 - 460, 28, 460, 600)},
        {"no icon geometry (Wayland): at the pointer", popup, QRect(), QPoint(300, 10), area,
         QRect(70, 14, 460, 600)},
        {"at the pointer near the bottom", popup, QRect(), QPoint(10, 1070), area,
         QRect(0, 1070 - 4 - 600, 460, 600)},
        // The popup grew while open: still over the icon, or as far as the
        // work area lets it.
        {"grown over a bottom panel", QSize(460, 900), QRect(1000, 1056, 24, 24), {},
         QRect(0, 0, 1920, 1052), QRect(782, 1052 - 900, 460, 900)},
        {"taller than the work area: its height", QSize(460, 2000), QRect(1000, 1056, 24, 24), {},
         QRect(0, 0, 1920, 1052), QRect(782, 0, 460, 1052)},
        {"taller under a top bar", QSize(460, 2000), QRect(1000, 0, 24, 24), {},
         QRect(0, 28, 1920, 1052), QRect(782, 28, 460, 1052)},
        {"a screen that does not start at 0", popup, QRect(), QPoint(1930, 5),
         QRect(1920, 0, 1280, 1024), QRect(1920, 9, 460, 600)},
        // A short screen whose work area takes the panel in: the popup
        // stays clear of the icon, in the room beyond it.
        {"short, a top panel", popup, QRect(500, 2, 24, 24), {}, QRect(0, 0, 1024, 600),
         QRect(282, 30, 460, 570)},
        {"short, a bottom panel", popup, QRect(500, 574, 24, 24), {}, QRect(0, 0, 1024, 600),
         QRect(282, 0, 460, 570)},
        {"short, at the pointer", popup, QRect(), QPoint(512, 10), QRect(0, 0, 1024, 600),
         QRect(282, 14, 460, 586)},
    };
    for (const Caso& caso : casi) {
        const QRect posto =
            Vassoio::posizione(caso.dimensione, caso.icona, caso.puntatore, caso.area);
        EXPECT_EQ(posto, caso.atteso) << caso.nome;
        EXPECT_TRUE(caso.area.contains(posto)) << caso.nome;
        EXPECT_FALSE(posto.intersects(caso.icona)) << caso.nome;
        if (caso.icona.isEmpty()) {
            EXPECT_FALSE(posto.contains(caso.puntatore)) << caso.nome;
        }
    }
}

// A menu whose height the test changes, as a linked agent or a notice
// changes the real one.
struct Menu {
    Menu() : widget(new QWidget), contenuto(new QWidget) {
        widget->setFixedWidth(460);
        auto* colonna = new QVBoxLayout(widget);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->addWidget(contenuto);
        contenuto->setFixedHeight(200);
    }
    QWidget* widget;  // the tray takes it over
    QWidget* contenuto;
};

QIcon icona() {
    QPixmap quadrato(22, 22);
    quadrato.fill(Qt::white);
    return QIcon(quadrato);
}

TEST(Vassoio, SenzaVassoioUnaFinestraFinchéUnVassoioArriva) {
    ProvaPiattaforma::applicazione();
    ProvaBus::BusPrivato bus;
    ProvaBus::Osservatore pannello(bus);
    CercaVassoio cerca(bus.connessione(QStringLiteral("programma")));
    auto* menu = new QLabel("menu");
    Vassoio vassoio(menu, icona(), "Brevano: attivo", cerca);
    vassoio.avvia();

    EXPECT_FALSE(vassoio.conVassoio());
    ASSERT_NE(vassoio.finestra(), nullptr);
    EXPECT_TRUE(vassoio.finestra()->isVisible()) << "shown at launch";
    EXPECT_TRUE(vassoio.finestra()->isAncestorOf(menu));
    EXPECT_EQ(vassoio.finestra()->windowTitle(), "Brevano");
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    // Closed by the user, shown again when a later launch asks.
    vassoio.finestra()->close();
    EXPECT_FALSE(vassoio.finestra()->isVisible());
    vassoio.mostra();
    EXPECT_TRUE(vassoio.finestra()->isVisible());

    // The panel starts later: the icon comes, and the window becomes its
    // popup, hidden until the icon is clicked.
    QSignalSpy trovato(&cerca, &CercaVassoio::trovato);
    pannello.appare(true);
    ASSERT_TRUE(trovato.wait());
    EXPECT_TRUE(vassoio.conVassoio());
    EXPECT_TRUE(vassoio.finestra()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(vassoio.finestra()->isVisible());
    vassoio.mostra();
    EXPECT_TRUE(vassoio.finestra()->isVisible());
    EXPECT_TRUE(vassoio.finestra()->isAncestorOf(menu));
}

// A desktop whose panel holds a tray from the start.
class ConPannello : public testing::Test {
  protected:
    ConPannello() {
        ProvaPiattaforma::applicazione();
        pannello.appare(true);
        cerca = std::make_unique<CercaVassoio>(bus.connessione(QStringLiteral("programma")));
    }

    ProvaBus::BusPrivato bus;
    ProvaBus::Osservatore pannello{bus};
    std::unique_ptr<CercaVassoio> cerca;
};

TEST_F(ConPannello, IlPopupCheCresceRestaNellAreaDiLavoro) {
    Menu menu;
    Vassoio vassoio(menu.widget, icona(), "Brevano: attivo", *cerca);
    vassoio.avvia();
    ASSERT_TRUE(vassoio.conVassoio());

    // Opened from a bottom panel, where the desktop does not tell where the
    // icon is: over the pointer.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint clic(area.center().x(), area.bottom() - 5);
    QCursor::setPos(clic);
    vassoio.mostra();
    QWidget& popup = *vassoio.finestra();
    EXPECT_EQ(popup.geometry(), QRect(clic.x() - 230, clic.y() - 4 - 200, 460, 200));

    const int sopra = clic.y() - 4;  // the popup's bottom edge, over the pointer
    const struct {
        int altezza;
        QRect atteso;
    } casi[] = {
        {350, QRect(clic.x() - 230, sopra - 350, 460, 350)},
        {120, QRect(clic.x() - 230, sopra - 120, 460, 120)},
        // Never over the pointer, where the icon is.
        {area.height() + 300, QRect(clic.x() - 230, area.top(), 460, sopra - area.top())},
    };
    for (const auto& caso : casi) {
        menu.contenuto->setFixedHeight(caso.altezza);
        for (int giro = 0; giro < 5; ++giro) QCoreApplication::processEvents();
        EXPECT_EQ(popup.geometry(), caso.atteso) << caso.altezza;
    }
}

TEST_F(ConPannello, EscChiudeIlPopup) {
    Menu menu;
    auto* pulsante = new QPushButton("Cerca", menu.contenuto);
    Vassoio vassoio(menu.widget, icona(), "Brevano: attivo", *cerca);
    vassoio.avvia();
    ASSERT_TRUE(vassoio.conVassoio());
    vassoio.mostra();
    ASSERT_TRUE(vassoio.finestra()->isVisible());
    // From the focused button, which leaves Escape to the popup.
    pulsante->setFocus();
    QTest::keyClick(pulsante, Qt::Key_Escape);
    EXPECT_FALSE(vassoio.finestra()->isVisible());
    // Escape is only the popup's: the icon opens it again.
    vassoio.mostra();
    EXPECT_TRUE(vassoio.finestra()->isVisible());
}

}  // namespace
