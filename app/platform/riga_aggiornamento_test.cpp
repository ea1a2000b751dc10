/*
 * Checks the dot by reading single pixels of small plain icons, and the row by driving a real
 * updater over a fake network and a fake scheduler. The row's test follows one version from its
 * discovery to the click on the button, with the test itself answering both requests.
 */
#include "app/platform/riga_aggiornamento.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLabel>
#include <QPushButton>

#include "app/model/finti.hpp"
#include "app/platform/aggiornamenti.hpp"
#include "app/platform/prova_piattaforma.hpp"

namespace {

QPixmap quadrato(int lato, QColor colore) {
    QPixmap icona(lato, lato);
    icona.fill(colore);
    return icona;
}

TEST(IconaConPuntino, PuntinoInAltoADestraConUnAnello) {
    ProvaPiattaforma::applicazione();
    const QImage immagine = iconaConPuntino(quadrato(16, Qt::red), Qt::blue).toImage();
    ASSERT_EQ(immagine.size(), QSize(16, 16));
    // The dot: 5.44 wide, in the top right corner.
    EXPECT_EQ(immagine.pixelColor(13, 2), QColor(Qt::blue));
    // The cleared ring around it, then the icon untouched.
    EXPECT_LT(immagine.pixelColor(13, 6).alpha(), 128);
    // The ring's outer edge lies at x = 13.28 - 3.92 = 9.36, so pixel 9 is cleared over little
    // more than half its width. Antialiasing leaves it some alpha, hence a bound and not zero.
    EXPECT_LT(immagine.pixelColor(9, 2).alpha(), 128);
    EXPECT_EQ(immagine.pixelColor(2, 13), QColor(Qt::red));
    EXPECT_EQ(immagine.pixelColor(5, 2), QColor(Qt::red));

    // A narrow icon gets the smallest dot, 5 wide.
    const QImage stretta = iconaConPuntino(quadrato(10, Qt::red), Qt::blue).toImage();
    EXPECT_EQ(stretta.pixelColor(7, 2), QColor(Qt::blue));
    EXPECT_EQ(stretta.pixelColor(1, 8), QColor(Qt::red));

    // A mask icon takes the tint first.
    const QImage tinta =
        iconaConPuntino(quadrato(16, Qt::red), Qt::blue, QColor(Qt::black)).toImage();
    EXPECT_EQ(tinta.pixelColor(2, 13), QColor(Qt::black));
}

TEST(RigaAggiornamento, SoloQuandoUnaVersioneAspetta) {
    ProvaPiattaforma::applicazione();
    unsetenv("TESSARO_PROVA_AGGIORNAMENTO");
    Finti finti;
    finti.preferenze.imposta("aggiornamentiAutomatici", true);
    ProvaPiattaforma::PrelievoFinto rete;
    Aggiornamenti aggiornamenti(
        {"https://tessaro.example/feed.json", std::chrono::hours(24), "0.9.19"}, finti.dipendenze(),
        rete, [](const std::string&) {});
    // Declared after the updater, so the menu and the row it owns are destroyed first: the row's
    // destructor still calls the updater.
    QWidget menu;
    auto* riga =
        new RigaAggiornamento(aggiornamenti, Qt::darkCyan, quadrato(16, Qt::darkCyan), &menu);
    // A child counts as visible once its window is shown too. The row stays hidden here because
    // its constructor hid it explicitly.
    menu.show();
    EXPECT_FALSE(riga->isVisible());

    aggiornamenti.avvia(false);
    finti.pianificatore.avanza(30);
    // rispondi() fails on an empty queue, so this also proves that the check has asked by now.
    rete.rispondi(R"({"versione": "1.0", "pagina": "https://tessaro.example/"})");
    EXPECT_TRUE(riga->isVisible());
    EXPECT_EQ(riga->findChild<QLabel*>("testoAggiornamento")->text(),
              "È disponibile la versione 1.0");

    // "Installa…" starts the check the user sees, which takes the row away.
    riga->findChild<QPushButton*>("installaAggiornamento")->click();
    // The first answer left the queue empty, so the one request waiting is the click's.
    ASSERT_EQ(rete.attese.size(), 1u);
    rete.rispondi(R"({"versione": "1.0", "pagina": "https://tessaro.example/"})");
    EXPECT_FALSE(riga->isVisible());
    EXPECT_EQ(finti.dialoghi.avvisi.size(), 1u);
}

}  // namespace
