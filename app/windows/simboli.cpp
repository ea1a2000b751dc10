/*
 * Turns a symbol's name into a resource path and rasterises the SVG found there into a pixmap of
 * one colour, using only the drawing's alpha.
 */
#include "app/windows/simboli.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resources of a static library are registered by hand.
static void registraRisorse() { Q_INIT_RESOURCE(simboli); }

namespace Simboli {

QString percorso(const std::string& nome) {
    // The static's initialiser runs once, on the first call, so the resources are registered
    // before any caller gets a path.
    static const bool registrate = (registraRisorse(), true);
    (void)registrate;
    return QStringLiteral(":/simboli/") + QString::fromStdString(nome) + QStringLiteral(".svg");
}

bool esiste(const std::string& nome) { return QFile::exists(percorso(nome)); }

QPixmap disegna(const std::string& nome, const QColor& colore, int lato, qreal scala) {
    // At least 1, since a zero-sized image is null and cannot be painted on; 16 at scale 1.25
    // gives 20.
    const int latoPixel = qMax(1, qRound(lato * scala));
    QImage immagine(latoPixel, latoPixel, QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    QSvgRenderer svg(percorso(nome));
    if (svg.isValid()) {
        QPainter pittore(&immagine);
        pittore.setRenderHint(QPainter::Antialiasing);
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        svg.render(&pittore, QRectF(0, 0, latoPixel, latoPixel));
        // Keep the shape, take the colour.
        pittore.setCompositionMode(QPainter::CompositionMode_SourceIn);
        pittore.fillRect(immagine.rect(), colore);
    }
    QPixmap risultato = QPixmap::fromImage(immagine);
    // Makes those 20 pixels take up 16 units in layouts.
    risultato.setDevicePixelRatio(scala);
    return risultato;
}

}  // namespace Simboli
