#include "app/windows/testo_impaginato.hpp"

#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

TestoImpaginato::TestoImpaginato() {
    QTextOption opzione;
    opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    impaginato_.setTextOption(opzione);
}

void TestoImpaginato::imposta(const QString& testo, const QFont& font,
                              const QList<QTextLayout::FormatRange>& formati) {
    if (testo == testo_ && font == font_ && formati == formati_) return;
    testo_ = testo;
    font_ = font;
    formati_ = formati;
    impaginato_.setText(testo_);
    impaginato_.setFont(font_);
    impaginato_.setFormats(formati_);
    larghezza_ = -1;
    altezze_.clear();
}

void TestoImpaginato::disponi(int larghezza) {
    larghezza = std::max(larghezza, 1);
    if (larghezza == larghezza_) return;
    larghezza_ = larghezza;
    impaginato_.beginLayout();
    qreal y = 0;
    for (QTextLine riga = impaginato_.createLine(); riga.isValid();
         riga = impaginato_.createLine()) {
        riga.setLineWidth(larghezza);
        riga.setPosition(QPointF(0, y));
        y += riga.height();
    }
    impaginato_.endLayout();
    altezza_ = static_cast<int>(std::ceil(y));
}

int TestoImpaginato::altezza(int larghezza) {
    // Layouts ask for a few widths over and over (with and without a scroll
    // bar, the hint's own): each is laid out once.
    auto nota = altezze_.find(larghezza);
    if (nota != altezze_.end()) return nota->second;
    disponi(larghezza);
    altezze_[larghezza] = altezza_;
    return altezza_;
}

void TestoImpaginato::disegna(QPainter& pittore, QPointF dove, int larghezza,
                              const QList<QTextLayout::FormatRange>& selezioni) {
    disponi(larghezza);
    impaginato_.draw(&pittore, dove, selezioni);
}

int TestoImpaginato::posizione(QPointF punto, int larghezza) {
    disponi(larghezza);
    if (punto.y() < 0) return 0;
    for (int i = 0; i < impaginato_.lineCount(); ++i) {
        const QTextLine riga = impaginato_.lineAt(i);
        if (punto.y() < riga.y() + riga.height()) return riga.xToCursor(punto.x());
    }
    return static_cast<int>(testo_.size());  // below the last line
}
