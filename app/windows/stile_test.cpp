#include "app/windows/stile.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "app/windows/prova_finestre.hpp"

namespace {

using ProvaFinestre::contrasto;

class StileTest : public ::testing::Test {
protected:
    StileTest() { ProvaFinestre::applicazione(); }
};

// The mark at the left edge of `controllo` stands out by 3:1 from the
// window around it and from the control's own face.
void segnoSiVede(QWidget& controllo) {
    const QImage immagine = controllo.grab().toImage();
    const QColor segno = immagine.pixelColor(1, immagine.height() / 2);
    const QColor faccia = immagine.pixelColor(6, 5);
    EXPECT_GE(contrasto(segno, controllo.palette().color(QPalette::Window)), 3.0);
    EXPECT_GE(contrasto(segno, faccia), 3.0);
}

// A push button that the keyboard reached, and a text field with the focus,
// show a mark at their edge that stands out by 3:1 from the window around
// them and from their own face.
TEST_F(StileTest, TheFocusOfButtonsAndFieldsStandsOut) {
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        QWidget finestra;
        finestra.setPalette(Stile::palette(scura));
        auto* primo = new QPushButton(QStringLiteral("Ok"), &finestra);
        auto* pulsante = new QPushButton(QStringLiteral("Indietro"), &finestra);
        pulsante->setGeometry(QRect(QPoint(0, 40), pulsante->sizeHint()));
        auto* campo = new QLineEdit(&finestra);
        campo->setGeometry(QRect(QPoint(0, 80), campo->sizeHint()));
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        primo->setFocus();
        QTest::keyClick(primo, Qt::Key_Tab);
        ASSERT_TRUE(pulsante->hasFocus());

        segnoSiVede(*pulsante);
        campo->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(campo->hasFocus());
        segnoSiVede(*campo);
    }
}

// A question's default button, the one Return presses, is marked from the
// question's opening, before any key was pressed.
TEST_F(StileTest, AQuestionsDefaultButtonIsMarkedFromTheStart) {
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        QMessageBox domanda;
        domanda.setPalette(Stile::palette(scura));
        domanda.setText(QStringLiteral("Rimettere la versione del 18 dic 2026, 09:53?"));
        QPushButton* ripristina = domanda.addButton(QStringLiteral("Ripristina"), QMessageBox::ActionRole);
        domanda.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
        domanda.setDefaultButton(ripristina);
        domanda.show();
        domanda.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&domanda));
        segnoSiVede(*ripristina);
    }
}

// The edge of a text field without the focus, and of a menu, stands out by
// 3:1 from the window around it and from the face inside it.
TEST_F(StileTest, TheEdgesOfFieldsAndMenusStandOut) {
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        const QPalette palette = Stile::palette(scura);
        const QColor finestra = palette.color(QPalette::Window);
        QLineEdit campo;
        campo.setPalette(palette);
        campo.resize(campo.sizeHint());
        QMenu menu;
        menu.setPalette(palette);
        menu.addAction(QStringLiteral("Copia"));
        menu.addAction(QStringLiteral("Seleziona tutto"));
        menu.resize(menu.sizeHint());
        for (QWidget* controllo : {static_cast<QWidget*>(&campo), static_cast<QWidget*>(&menu)}) {
            const QImage immagine = controllo->grab().toImage();
            const QColor bordo = immagine.pixelColor(0, immagine.height() / 2);
            const QColor faccia = immagine.pixelColor(4, immagine.height() / 2);
            EXPECT_GE(contrasto(bordo, finestra), 3.0) << controllo->metaObject()->className();
            EXPECT_GE(contrasto(bordo, faccia), 3.0) << controllo->metaObject()->className();
        }
    }
}

// A scroll bar's handle stands out by 3:1 from the track it slides in.
TEST_F(StileTest, AScrollBarsHandleStandsOutFromItsTrack) {
    for (bool scura : {false, true}) {
        SCOPED_TRACE(scura ? "dark" : "light");
        QScrollBar barra(Qt::Vertical);
        barra.setPalette(Stile::palette(scura));
        barra.setRange(0, 100);
        barra.setPageStep(25);
        barra.resize(barra.sizeHint().width(), 300);

        QStyleOptionSlider opzione;
        opzione.initFrom(&barra);
        opzione.orientation = Qt::Vertical;
        opzione.minimum = barra.minimum();
        opzione.maximum = barra.maximum();
        opzione.pageStep = barra.pageStep();
        opzione.sliderPosition = barra.sliderPosition();
        opzione.sliderValue = barra.value();
        const QRect maniglia =
            barra.style()->subControlRect(QStyle::CC_ScrollBar, &opzione, QStyle::SC_ScrollBarSlider, &barra);
        const QRect solco =
            barra.style()->subControlRect(QStyle::CC_ScrollBar, &opzione, QStyle::SC_ScrollBarGroove, &barra);
        ASSERT_LT(maniglia.bottom() + 20, solco.bottom()) << "the handle leaves track below it";

        const QImage immagine = barra.grab().toImage();
        const QColor colore = immagine.pixelColor(maniglia.center());
        const QColor traccia = immagine.pixelColor(solco.center().x(), solco.bottom() - 10);
        EXPECT_GE(contrasto(colore, traccia), 3.0);
    }
}

}  // namespace
