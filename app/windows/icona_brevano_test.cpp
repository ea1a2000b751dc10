#include "app/windows/icona_brevano.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "app/windows/prova_finestre.hpp"
#include "app/windows/simboli.hpp"

namespace {

// The relative luminance of an sRGB colour, as contrast ratios count it.
double luminanza(const QColor& colore) {
    const auto lineare = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineare(colore.redF()) + 0.7152 * lineare(colore.greenF()) +
           0.0722 * lineare(colore.blueF());
}

double contrasto(const QColor& a, const QColor& b) {
    const double la = luminanza(a);
    const double lb = luminanza(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of `icona`, laid on a panel of colour `pannello`, stand
// out from it by at least 3:1.
int pixelLeggibili(const QImage& icona, const QColor& pannello) {
    int leggibili = 0;
    for (int y = 0; y < icona.height(); ++y) {
        for (int x = 0; x < icona.width(); ++x) {
            const QColor c = icona.pixelColor(x, y);
            const double a = c.alphaF();
            const QColor sulPannello = QColor::fromRgbF(
                static_cast<float>(c.redF() * a + pannello.redF() * (1 - a)),
                static_cast<float>(c.greenF() * a + pannello.greenF() * (1 - a)),
                static_cast<float>(c.blueF() * a + pannello.blueF() * (1 - a)));
            if (contrasto(sulPannello, pannello) >= 3) ++leggibili;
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
