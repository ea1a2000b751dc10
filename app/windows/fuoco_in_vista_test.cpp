#include "app/windows/fuoco_in_vista.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/windows/prova_finestre.hpp"

namespace {

using ProvaFinestre::gira;

// A window of 200 pixels whose scrolling list holds `righe` rows of 80: each
// row takes the focus itself and holds a button near its top.
class FuocoInVistaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProvaFinestre::applicazione();
        finestra_ = std::make_unique<QWidget>();
        auto* colonna = new QVBoxLayout(finestra_.get());
        colonna->setContentsMargins(0, 0, 0, 0);
        area_ = new QScrollArea;
        area_->setWidgetResizable(true);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        colonna->addWidget(area_);
        auto* contenuto = new QWidget;
        elenco_ = new QVBoxLayout(contenuto);
        elenco_->setSpacing(0);
        elenco_->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 6; ++i) aggiungiRiga();
        campo_ = new QLineEdit;
        elenco_->addWidget(campo_);
        area_->setWidget(contenuto);
        seguiIlFuoco(*area_);
        finestra_->resize(300, 200);
        finestra_->show();
        finestra_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra_.get()));
        gira();
    }

    // A row of 80 pixels, added above the field.
    QWidget* aggiungiRiga() {
        auto* riga = new QWidget;
        riga->setFocusPolicy(Qt::TabFocus);
        riga->setFixedHeight(80);
        auto* pulsante = new QPushButton(QStringLiteral("Copia"), riga);
        pulsante->setGeometry(200, 8, 60, 24);
        elenco_->insertWidget(righe_++, riga);
        return riga;
    }

    // Whether `vista` lies whole in the list's view.
    bool inVista(const QWidget& vista) const {
        const QRect dove(vista.mapTo(area_->viewport(), QPoint(0, 0)), vista.size());
        return area_->viewport()->rect().contains(dove);
    }
    int scorrimento() const { return area_->verticalScrollBar()->value(); }

    std::unique_ptr<QWidget> finestra_;
    QScrollArea* area_ = nullptr;
    QVBoxLayout* elenco_ = nullptr;
    QLineEdit* campo_ = nullptr;
    int righe_ = 0;
};

// A button reached inside a row below the view brings its whole row into
// view, not only itself.
TEST_F(FuocoInVistaTest, AButtonInARowBringsTheWholeRow) {
    QWidget* riga = elenco_->itemAt(5)->widget();
    auto* pulsante = riga->findChild<QPushButton*>();
    pulsante->setFocus(Qt::TabFocusReason);
    gira();
    EXPECT_TRUE(inVista(*pulsante));
    EXPECT_TRUE(inVista(*riga));
}

// A field with the focus in view stays in view while rows are added above
// it; one the user scrolled away from is not brought back.
TEST_F(FuocoInVistaTest, AFocusInViewStaysThereAsTheListAboveGrows) {
    campo_->setFocus(Qt::TabFocusReason);
    gira();
    ASSERT_TRUE(inVista(*campo_));
    for (int i = 0; i < 3; ++i) {
        aggiungiRiga();
        gira();
        EXPECT_TRUE(inVista(*campo_)) << "after row " << i;
    }

    area_->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(inVista(*campo_));
    aggiungiRiga();
    gira();
    EXPECT_EQ(scorrimento(), 0);
    EXPECT_TRUE(campo_->hasFocus());
}

}  // namespace
