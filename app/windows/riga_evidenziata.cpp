/*
 * Paints a text with some stretches highlighted. New content, or a change of font or palette, goes
 * through rifai, which hands the text, font and formats to impaginato_; measuring and painting
 * then both read that layout, so they agree on where lines break.
 */
#include "app/windows/riga_evidenziata.hpp"

#include <QEvent>
#include <QPainter>

#include "app/windows/stile.hpp"

RigaEvidenziata::RigaEvidenziata(QWidget* genitore) : QWidget(genitore) {
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

void RigaEvidenziata::imposta(const QString& testo, std::vector<Tratto> tratti) {
    // Same content returns early, sparing a new layout and repaint.
    if (testo == testo_ && tratti == tratti_) return;
    testo_ = testo;
    tratti_ = std::move(tratti);
    rifai();
}

void RigaEvidenziata::rifai() {
    QTextCharFormat formato;
    formato.setBackground(Stile::tinta(Stile::Colore::accento, palette(), 0.25));
    formato.setFontWeight(QFont::Bold);
    QList<QTextLayout::FormatRange> formati;
    for (const auto& [inizio, lunghezza] : tratti_) formati.append({inizio, lunghezza, formato});
    impaginato_.imposta(testo_, font(), formati);
    updateGeometry();
    update();
}

int RigaEvidenziata::heightForWidth(int larghezza) const {
    return impaginato_.altezza(larghezza);
}

QSize RigaEvidenziata::sizeHint() const {
    // A 300-pixel text asks for 301; a 900-pixel one asks for 480 and the height its wrapping
    // needs.
    const int larghezza = std::min(fontMetrics().horizontalAdvance(testo_) + 1, 480);
    return {larghezza, heightForWidth(larghezza)};
}

QSize RigaEvidenziata::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void RigaEvidenziata::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setPen(Stile::tinta(Stile::Colore::primario, palette()));
    impaginato_.disegna(pittore, QPointF(0, 0), width());
}

void RigaEvidenziata::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // The formats hold a colour taken from the palette, so they must be built again.
    if (evento->type() == QEvent::FontChange || evento->type() == QEvent::PaletteChange) rifai();
}
