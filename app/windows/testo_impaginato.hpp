// Plain text laid out in lines of a given width: wrapped at word boundaries,
// and anywhere inside a word wider than the line (identifiers, hashes,
// paths), so that nothing is ever cut; a word never leaves the marks before
// it ("- ", "## ") alone on a line. It lays the text out once per width
// and remembers the heights of the widths asked, so that long lists of
// texts stay quick to measure.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <map>

class QPainter;

// Lays out the lines of `impaginato`, whose text is `testo` (a document
// block's layout does not hold it), `larghezza` wide, from `origine` down,
// as its text option says, with the leading in each line's height when
// `interlinea`; but where the first line would hold nothing but marks
// ("- " of an entry, "## " of a heading), the word after them starts
// beside them and wraps anywhere. Returns the height of the lines.
qreal disponiRighe(QTextLayout& impaginato, const QString& testo, qreal larghezza,
                   QPointF origine = {}, bool interlinea = false);

// Whether the first of the lines laid out of `testo` holds nothing but
// marks, with more lines after it: what disponiRighe() never leaves.
bool segniSoli(const QTextLayout& impaginato, const QString& testo);

class TestoImpaginato {
  public:
    TestoImpaginato();

    // The text, its font and the stretches drawn in another format. Nothing
    // is laid out again when all three are as before.
    void imposta(const QString& testo, const QFont& font,
                 const QList<QTextLayout::FormatRange>& formati = {});
    const QString& testo() const { return testo_; }

    // The height of the text in lines `larghezza` pixels wide.
    int altezza(int larghezza);
    // Draws the text in lines `larghezza` wide with its top left at `dove`,
    // `selezioni` over its formats.
    void disegna(QPainter& pittore, QPointF dove, int larghezza,
                 const QList<QTextLayout::FormatRange>& selezioni = {});
    // The position in the text nearest to `punto` (relative to the top left)
    // in lines `larghezza` wide.
    int posizione(QPointF punto, int larghezza);

  private:
    void disponi(int larghezza);

    QString testo_;
    QFont font_;
    QList<QTextLayout::FormatRange> formati_;
    QTextLayout impaginato_;
    int larghezza_ = -1;
    int altezza_ = 0;
    std::map<int, int> altezze_;  // width to height, for this text and font
};
