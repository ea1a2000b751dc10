#include "app/windows/icona_brevano.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include "app/windows/prova_finestre.hpp"
#include "app/windows/simboli.hpp"

namespace {

// How many pixels of `icona`, laid on a panel of colour `pannello`, stand
// out from it by at least 3:1.
int pixelLeggibili(const QImage& icona, const QColor& pannello) {
    int leggibili = 0;
    for (int y = 0; y < icona.height(); ++y) {
        for (int x = 0; x < icona.width(); ++x) {
            if (ProvaFinestre::contrasto(icona.pixelColor(x, y), pannello) >= 3) ++leggibili;
        }
    }
    return leggibili;
}

// The pixels a glyph covers, drawn plainly.
int pixelDelGlifo(const std::string& nome, int lato) {
    const QImage glifo = Simboli::disegna(nome, Qt::black, lato).toImage();
    int coperti = 0;
    for (int y = 0; y < glifo.height(); ++y)
        for (int x = 0; x < glifo.width(); ++x) coperti += glifo.pixelColor(x, y).alpha() >= 128;
    return coperti;
}

// Panels come dark and light whatever the desktop's theme: the icon reads
// on both: at least two thirds as many of its pixels stand out by 3:1 as a
// plain glyph covers.
TEST(IconaBrevano, SiLeggeSuPannelliScuriEChiari) {
    ProvaFinestre::applicazione();
    const QColor pannelli[] = {
        QColor(53, 53, 53),     // Debian's stock dark Xfce panel
        QColor(0, 0, 0),        //
        QColor(246, 245, 244),  // a light panel
        QColor(255, 255, 255),  //
        QColor(128, 128, 128),  // a mid grey
    };
    for (bool attiva : {true, false}) {
        const std::string nome = attiva ? "location.north.circle" : "location.slash.circle";
        for (int lato : {16, 22, 32}) {
            const QImage icona = iconaBrevano(attiva).pixmap(lato).toImage();
            ASSERT_EQ(icona.width(), lato);
            const int glifo = pixelDelGlifo(nome, lato);
            for (const QColor& pannello : pannelli) {
                EXPECT_GE(pixelLeggibili(icona, pannello), glifo * 2 / 3)
                    << (attiva ? "active " : "inactive ") << lato << " px on "
                    << pannello.name().toStdString();
            }
        }
    }
}

}  // namespace
