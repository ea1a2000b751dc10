#include "app/setup/controlli.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "app/windows/prova_finestre.hpp"

namespace {

using ProvaFinestre::contrasto;

class ControlliTest : public ::testing::Test {
  protected:
    ControlliTest() { ProvaFinestre::applicazione(); }
};

// The colour of the pixel at `x`, `y` of `controllo` drawn on its window.
QColor pixel(QWidget& controllo, int x, int y) {
    return controllo.grab().toImage().pixelColor(x, y);
}

// A control's edge stands out from the window it lies on by at least 3:1,
// off and on, light and dark.
TEST_F(ControlliTest, EdgesStandOutFromTheWindow) {
    for (bool scura : {false, true}) {
        const QPalette palette = Stile::palette(scura);
        const QColor finestra = palette.color(QPalette::Window);
        for (bool acceso : {false, true}) {
            SCOPED_TRACE(std::string(scura ? "dark" : "light") + (acceso ? ", on" : ", off"));

            Casella casella("Avvia all'accesso");
            casella.setPalette(palette);
            casella.mostra(acceso);
            casella.resize(casella.sizeHint());
            casella.layout()->activate();
            QCheckBox& box = *casella.casella();
            QStyleOptionButton opzione;
            opzione.initFrom(&box);
            const QRect quadrato = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opzione, &box);
            EXPECT_GE(contrasto(pixel(box, quadrato.left(), quadrato.center().y()), finestra), 3.0);
            EXPECT_GE(contrasto(pixel(box, quadrato.center().x(), quadrato.top()), finestra), 3.0);

            Interruttore interruttore;
            interruttore.setPalette(palette);
            interruttore.mostra(acceso);
            interruttore.resize(interruttore.sizeHint());
            // The capsule's left end, the knob's side away from it (the
            // capsule lies 3 pixels in, the focus mark around it).
            EXPECT_GE(contrasto(pixel(interruttore, 3, interruttore.height() / 2), finestra), 3.0);
            EXPECT_GE(contrasto(pixel(interruttore, interruttore.width() - 4, interruttore.height() / 2), finestra),
                      3.0);
        }
    }
}

// A checkbox the keyboard reached marks its box's edge at 3:1 from the
// window around it, light and dark: never fainter than the edge it has
// without the focus.
TEST_F(ControlliTest, TheFocusOfACheckboxStandsOut) {
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        QWidget finestra;
        finestra.setPalette(Stile::palette(scura));
        auto* primo = new QPushButton(QStringLiteral("Ok"), &finestra);
        auto* casella = new Casella("Avvia all'accesso", &finestra);
        casella->setGeometry(QRect(QPoint(0, 40), casella->sizeHint()));
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        primo->setFocus();
        QTest::keyClick(primo, Qt::Key_Tab);
        QCheckBox& box = *casella->casella();
        ASSERT_TRUE(box.hasFocus());
        QStyleOptionButton opzione;
        opzione.initFrom(&box);
        const QRect quadrato = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opzione, &box);
        const QColor fondo = finestra.palette().color(QPalette::Window);
        EXPECT_GE(contrasto(pixel(box, quadrato.left(), quadrato.center().y()), fondo), 3.0);
        EXPECT_GE(contrasto(pixel(box, quadrato.center().x(), quadrato.top()), fondo), 3.0);
        EXPECT_GE(contrasto(pixel(box, quadrato.right(), quadrato.center().y()), fondo), 3.0);
    }
}

// A switch with the keyboard on it shows an accent ring set apart from its
// capsule, on or off, light or dark: the window's colour between them.
TEST_F(ControlliTest, IlFuocoDiUnInterruttoreSiVedeAccesoOSpento) {
    for (const bool scura : {false, true}) {
        for (const bool acceso : {false, true}) {
            QWidget finestra;
            finestra.setPalette(Stile::palette(scura));
            auto* interruttore = new Interruttore(&finestra);
            interruttore->mostra(acceso);
            interruttore->resize(interruttore->sizeHint());
            finestra.show();
            finestra.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
            interruttore->setFocus();
            ASSERT_TRUE(interruttore->hasFocus());
            const int x = interruttore->width() / 2;
            const QColor accento = Stile::tinta(Stile::Colore::accento, finestra.palette());
            const QColor fondo = finestra.palette().color(QPalette::Window);
            EXPECT_EQ(pixel(*interruttore, x, 0), accento) << scura << acceso;
            EXPECT_EQ(pixel(*interruttore, x, 2), fondo) << scura << acceso;
        }
    }
}

}  // namespace
