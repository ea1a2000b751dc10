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

TEST(Finestra, UnaFinestraPiuAltaDelloSchermoSiAccorcia) {
    ProvaFinestre::applicazione();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget finestra;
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
    EXPECT_EQ(alta.frameGeometry().top(), area.top());
}

// A window manager frames a window only once it is shown: the window is
// fitted again, frame and all, into the work area.
TEST(Finestra, UnaFinestraIncorniciataDopoEssereMostrataSiRiadatta) {
    ProvaFinestre::applicazione();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget finestra(nullptr, Qt::Window | Qt::FramelessWindowHint);
    finestra.resize(720, area.height() + 80);
    Finestra::centra(finestra);
    Finestra::portaDavanti(finestra);
    ASSERT_EQ(finestra.height(), area.height()) << "no frame yet";

    // Framed: the offscreen platform gives the frame at the next move, as
    // a window manager does when it puts the window into its frame.
    finestra.windowHandle()->setFlags(finestra.windowHandle()->flags() & ~Qt::FramelessWindowHint);
    finestra.move(finestra.pos() + QPoint(1, 0));
    ProvaFinestre::gira();
    ASSERT_FALSE(finestra.windowHandle()->frameMargins().isNull());
    EXPECT_TRUE(area.contains(finestra.frameGeometry())) << finestra.frameGeometry().bottom();
    EXPECT_EQ(finestra.frameGeometry().height(), area.height());
    EXPECT_EQ(finestra.width(), 720);
}

}  // namespace
