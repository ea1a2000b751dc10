#include "app/platform/vassoio.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSystemTrayIcon>

#include "app/platform/prova_piattaforma.hpp"

namespace {

TEST(Vassoio, PosizioneDelPopup) {
    const QRect schermo(0, 0, 1920, 1080);
    const QSize popup(460, 600);
    struct Caso {
        QRect icona;
        QPoint puntatore;
        QPoint atteso;
    };
    const std::vector<Caso> casi = {
        // A top bar: under the icon, centred on it.
        {QRect(1000, 0, 24, 24), {}, QPoint(782, 28)},
        // A bottom panel: over the icon.
        {QRect(1000, 1056, 24, 24), {}, QPoint(782, 1056 - 4 - 600)},
        // At the right edge: kept on screen.
        {QRect(1900, 0, 20, 24), {}, QPoint(1920 - 460, 28)},
        // No icon geometry (Wayland): at the pointer.
        {QRect(), QPoint(300, 10), QPoint(70, 14)},
        {QRect(), QPoint(10, 1070), QPoint(0, 1070 - 4 - 600)},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.atteso.x());
        EXPECT_EQ(Vassoio::posizione(popup, caso.icona, caso.puntatore, schermo), caso.atteso);
    }
    // A popup taller than the screen starts at its top.
    EXPECT_EQ(Vassoio::posizione(QSize(460, 2000), QRect(1000, 0, 24, 24), {}, schermo).y(), 0);
    // A screen that does not start at 0.
    EXPECT_EQ(Vassoio::posizione(popup, QRect(), QPoint(1930, 5), QRect(1920, 0, 1280, 1024)),
              QPoint(1920, 9));
}

TEST(Vassoio, SenzaVassoioUnaFinestraNormale) {
    ProvaPiattaforma::applicazione();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    auto* menu = new QLabel("menu");
    Vassoio vassoio(menu, QIcon(), "Brevano: attivo");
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
}

}  // namespace
