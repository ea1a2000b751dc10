#include "app/windows/riga_evidenziata.hpp"

#include <QEvent>
#include <QPainter>
#include <QTextOption>
#include <cmath>

#include "app/windows/stile.hpp"

RigaEvidenziata::RigaEvidenziata(QWidget* genitore) : QWidget(genitore) {
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
    QTextOption opzione;
    opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    impaginato_.setTextOption(opzione);
}

void RigaEvidenziata::imposta(const QString& testo, std::vector<Tratto> tratti) {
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
    impaginato_.setText(testo_);
    impaginato_.setFont(font());
    impaginato_.setFormats(formati);
    larghezza_ = -1;
    altezze_.clear();
    updateGeometry();
    update();
}

void RigaEvidenziata::disponi(int larghezza) const {
    larghezza = std::max(larghezza, 1);
    if (larghezza == larghezza_) return;
    larghezza_ = larghezza;
    impaginato_.beginLayout();
    qreal y = 0;
    for (QTextLine riga = impaginato_.createLine(); riga.isValid(); riga = impaginato_.createLine()) {
        riga.setLineWidth(larghezza);
        riga.setPosition(QPointF(0, y));
        y += riga.height();
    }
    impaginato_.endLayout();
    altezza_ = static_cast<int>(std::ceil(y));
}

int RigaEvidenziata::heightForWidth(int larghezza) const {
    // Layouts ask for a few widths over and over (with and without a scroll
    // bar, the hint's own): each is laid out once.
    auto nota = altezze_.find(larghezza);
    if (nota != altezze_.end()) return nota->second;
    disponi(larghezza);
    altezze_[larghezza] = altezza_;
    return altezza_;
}

QSize RigaEvidenziata::sizeHint() const {
    const int larghezza = std::min(fontMetrics().horizontalAdvance(testo_) + 1, 480);
    return {larghezza, heightForWidth(larghezza)};
}

QSize RigaEvidenziata::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void RigaEvidenziata::paintEvent(QPaintEvent*) {
    disponi(width());
    QPainter pittore(this);
    pittore.setPen(Stile::tinta(Stile::Colore::primario, palette()));
    impaginato_.draw(&pittore, QPointF(0, 0));
}

void RigaEvidenziata::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::FontChange || evento->type() == QEvent::PaletteChange) rifai();
}
