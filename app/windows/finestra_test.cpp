/*
 * Checks window placement at two levels. The first two tests give `posto` and `postoDa` plain
 * rectangles and compare exact results, with no window involved. The others open real windows on
 * the primary screen and measure the frame against its work area, including a frame that appears
 * after the window is shown.
 */
#include "app/windows/finestra.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/windows/prova_finestre.hpp"

namespace {

TEST(Finestra, Posto) {
    const QRect corto(0, 0, 1024, 600);
    const QRect sottoIlPannello(0, 28, 1366, 740);
    const QMargins titolo(0, 30, 0, 0);
    struct Caso {
        const char* nome;
        QSize dimensione;
        QMargins cornice;
        QRect area;
        QRect atteso;
    };
    // `atteso` is the window without its frame. With the 30-pixel title bar, 680 is cut to 600 -
    // 30 = 570; the framed 720 by 600 is centred at x = (1024 - 720) / 2 = 152, and the contents
    // start at y = 30.
    const Caso casi[] = {
        {"fits: centred", QSize(640, 560), {}, QRect(0, 0, 1280, 800), QRect(320, 120, 640, 560)},
        {"taller than a short screen: its height, from the top", QSize(720, 680), {}, corto,
         QRect(152, 0, 720, 600)},
        {"a title bar stays on the screen", QSize(720, 680), titolo, corto,
         QRect(152, 30, 720, 570)},
        {"under a top panel", QSize(620, 900), {}, sottoIlPannello, QRect(373, 28, 620, 740)},
        {"wider too", QSize(2000, 400), {}, corto, QRect(0, 100, 1024, 400)},
        {"a second screen", QSize(720, 680), {}, QRect(1024, 0, 1024, 600),
         QRect(1176, 0, 720, 600)},
    };
    for (const Caso& caso : casi) {
        const QRect posto = Finestra::posto(caso.dimensione, caso.cornice, caso.area);
        EXPECT_EQ(posto, caso.atteso) << caso.nome;
        EXPECT_TRUE(caso.area.contains(posto.marginsAdded(caso.cornice))) << caso.nome;
    }
}

TEST(Finestra, PostoDa) {
    const QRect corto(0, 0, 1024, 600);
    const QMargins titolo(0, 30, 0, 0);
    const QSize quaderno(720, 680);
    const QSize minima(640, 520);
    struct Caso {
        const char* nome;
        QRect area;
        QPoint angolo;
        QRect atteso;
    };
    // With its frame the minimum is 640 by 550. From y = 28 there are 572 pixels below, enough, so
    // the height becomes 572 - 30 = 542; from y = 56 there are 544, too few, so it starts at the
    // top. Likewise x = 340 leaves 684 and narrows the window, while x = 400 leaves 624 and sends
    // it to the left edge.
    const Caso casi[] = {
        {"room enough: at the corner, whole", QRect(0, 0, 1280, 800), QPoint(303, 71),
         QRect(303, 101, 720, 680)},
        {"shortened to the room below", corto, QPoint(180, 28), QRect(180, 58, 720, 542)},
        {"no room below even at its minimum: from the top", corto, QPoint(208, 56),
         QRect(208, 30, 720, 570)},
        {"no room right even at its minimum: from the left", corto, QPoint(400, 28),
         QRect(0, 58, 720, 542)},
        {"narrowed to the room right", corto, QPoint(340, 28), QRect(340, 58, 684, 542)},
        {"a corner off the area", QRect(1024, 0, 1024, 600), QPoint(900, -10),
         QRect(1024, 30, 720, 570)},
    };
    for (const Caso& caso : casi) {
        const QRect posto = Finestra::postoDa(quaderno, minima, titolo, caso.area, caso.angolo);
        EXPECT_EQ(posto, caso.atteso) << caso.nome;
        EXPECT_TRUE(caso.area.contains(posto.marginsAdded(titolo))) << caso.nome;
    }
}

TEST(Finestra, UnaFinestraPiuAltaDelloSchermoSiAccorcia) {
    // The application must exist before its screens are asked for.
    ProvaFinestre::applicazione();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget finestra;
    // Sized from the work area, so it is too tall on whatever screen the test runs.
    finestra.resize(720, area.height() + 80);
    Finestra::centra(finestra);
    Finestra::portaDavanti(finestra);
    EXPECT_TRUE(area.contains(finestra.frameGeometry())) << finestra.frameGeometry().y();
    EXPECT_EQ(finestra.width(), 720);
    EXPECT_EQ(finestra.frameGeometry().height(), area.height()) << "with its frame";

    // Its minimum is larger than the screen: the top stays on it.
    QWidget alta;
    alta.setMinimumHeight(area.height() + 100);
    alta.resize(300, area.height() + 100);
    Finestra::centra(alta);
    // Its height cannot fit, so the top edge alone is checked.
    EXPECT_EQ(alta.frameGeometry().top(), area.top());
}

// A window manager frames a window only once it is shown: the window is
// fitted again, frame and all, into the work area.
TEST(Finestra, UnaFinestraIncorniciataDopoEssereMostrataSiRiadatta) {
    ProvaFinestre::applicazione();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Frameless at first, so the first placement works with empty margins and uses the full
    // height.
    QWidget finestra(nullptr, Qt::Window | Qt::FramelessWindowHint);
    finestra.resize(720, area.height() + 80);
    Finestra::centra(finestra);
    Finestra::portaDavanti(finestra);
    ASSERT_EQ(finestra.height(), area.height()) << "no frame yet";

    // Framed: the offscreen platform gives the frame at the next move, as
    // a window manager does when it puts the window into its frame.
    finestra.windowHandle()->setFlags(finestra.windowHandle()->flags() & ~Qt::FramelessWindowHint);
    // The move is the event at which the frame is compared with the one used before. The new
    // placement is queued, so `gira()` has to run before the result is read.
    finestra.move(finestra.pos() + QPoint(1, 0));
    ProvaFinestre::gira();
    // Without a frame the height below would already be right from the first placement and would
    // prove nothing, so the test stops here.
    ASSERT_FALSE(finestra.windowHandle()->frameMargins().isNull());
    EXPECT_TRUE(area.contains(finestra.frameGeometry())) << finestra.frameGeometry().bottom();
    EXPECT_EQ(finestra.frameGeometry().height(), area.height());
    EXPECT_EQ(finestra.width(), 720);
}

}  // namespace
