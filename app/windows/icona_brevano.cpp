#include "app/windows/icona_brevano.hpp"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <cmath>
#include <numbers>

#include "app/windows/simboli.hpp"

namespace {

// Light glyphs: they read on dark panels, their dark halo on light ones.
const QColor attiva(255, 255, 255);
const QColor inattiva(255, 159, 10);  // a warning orange
const QColor alone(20, 20, 20, 235);

// A square of `lato` pixels: the glyph inside a margin that its halo fills.
QPixmap conAlone(const std::string& nome, const QColor& colore, int lato) {
    // The strokes are made bolder by `spessore`, the halo reaches `raggio`
    // beyond them.
    const double spessore = std::max(1.0, lato / 16.0) / 2;
    const double raggio = 3 * spessore;
    const int margine = static_cast<int>(std::ceil(raggio));
    const QPixmap sagoma = Simboli::disegna(nome, alone, lato - 2 * margine);
    const QPixmap glifo = Simboli::disegna(nome, colore, lato - 2 * margine);

    QImage immagine(lato, lato, QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    QPainter pittore(&immagine);
    pittore.setRenderHint(QPainter::SmoothPixmapTransform);
    // The halo: the glyph's shape moved all around it.
    constexpr int passi = 16;
    for (int passo = 0; passo < passi; ++passo) {
        const double angolo = 2 * std::numbers::pi * passo / passi;
        pittore.drawPixmap(QPointF(margine + raggio * std::cos(angolo),
                                   margine + raggio * std::sin(angolo)),
                           sagoma);
    }
    // The glyph, its thin strokes made a little bolder.
    for (const QPointF& passo : {QPointF(-spessore, 0), QPointF(spessore, 0),
                                 QPointF(0, -spessore), QPointF(0, spessore)})
        pittore.drawPixmap(QPointF(margine, margine) + passo, glifo);
    pittore.end();
    return QPixmap::fromImage(immagine);
}

}  // namespace

QIcon iconaBrevano(bool attivo) {
    const std::string nome = attivo ? "location.north.circle" : "location.slash.circle";
    QIcon icona;
    for (int lato : {16, 22, 24, 32, 48, 64})
        icona.addPixmap(conAlone(nome, attivo ? attiva : inattiva, lato));
    return icona;
}
