/*
 * Wraps text to a width and keeps the result for measuring, drawing and finding positions. The
 * text must be set first; after that each request names its width, and the single layout is redone
 * only when that width differs from the last one used. Heights are also remembered per width,
 * until the text, font or formats change.
 */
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
    // No request matches -1, since disponi raises widths to at least 1, so the next one lays the
    // text out afresh.
    larghezza_ = -1;
    altezze_.clear();
}

namespace {

// Lays out the lines, the first one by `primaRiga`'s wrapping.
qreal impagina(QTextLayout& impaginato, qreal larghezza, QPointF origine, bool interlinea,
              const QTextOption& primaRiga) {
    const QTextOption opzione = impaginato.textOption();
    impaginato.setTextOption(primaRiga);
    impaginato.beginLayout();
    qreal y = origine.y();
    for (QTextLine riga = impaginato.createLine(); riga.isValid(); riga = impaginato.createLine()) {
        riga.setLeadingIncluded(interlinea);
        riga.setLineWidth(larghezza);
        // Each line is wrapped by the option in force when it is laid out.
        impaginato.setTextOption(opzione);
        riga.setPosition(QPointF(origine.x(), y));
        y += riga.height();
        // A negative leading pulls the next line up, rounded towards zero: -1.5 moves it by 1.
        if (interlinea && riga.leading() < 0) y += std::ceil(riga.leading());
    }
    impaginato.endLayout();
    impaginato.setTextOption(opzione);
    return y - origine.y();
}

}  // namespace

// Reads the lines of a finished layout. With "- " alone on the first line, the second starts at 2
// and neither character before it is a letter or digit, so the answer is true.
bool segniSoli(const QTextLayout& impaginato, const QString& testo) {
    if (impaginato.lineCount() < 2) return false;
    const int fine = std::min(impaginato.lineAt(1).textStart(), static_cast<int>(testo.size()));
    return std::none_of(testo.begin(), testo.begin() + fine,
                        [](QChar c) { return c.isLetterOrNumber(); });
}

qreal disponiRighe(QTextLayout& impaginato, const QString& testo, qreal larghezza,
                   QPointF origine, bool interlinea) {
    const QTextOption opzione = impaginato.textOption();
    const qreal altezza = impagina(impaginato, larghezza, origine, interlinea, opzione);
    // The first pass shows whether the marks were left alone; only then is a second one made, with
    // the first line free to break inside the word. At 20 characters "-
    // com.example.identificatore" then starts with "- com.example.identi".
    if (!segniSoli(impaginato, testo)) return altezza;
    QTextOption ovunque = opzione;
    ovunque.setWrapMode(QTextOption::WrapAnywhere);
    return impagina(impaginato, larghezza, origine, interlinea, ovunque);
}

void TestoImpaginato::disponi(int larghezza) {
    larghezza = std::max(larghezza, 1);
    if (larghezza == larghezza_) return;
    larghezza_ = larghezza;
    altezza_ = static_cast<int>(std::ceil(disponiRighe(impaginato_, testo_, larghezza)));
}

int TestoImpaginato::altezza(int larghezza) {
    // Layouts ask for a few widths over and over (with and without a scroll
    // bar, the hint's own): each is laid out once.
    auto nota = altezze_.find(larghezza);
    // A remembered height leaves the layout at whatever width it last had, which is why disegna
    // and posizione call disponi themselves.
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
        // The first line whose bottom lies below the point is taken, and xToCursor finds the place
        // within it.
        if (punto.y() < riga.y() + riga.height()) return riga.xToCursor(punto.x());
    }
    return static_cast<int>(testo_.size());  // below the last line
}
