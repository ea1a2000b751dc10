// The layout of the notebook editor's text: the plain-text editor's own,
// lines wrapped at word boundaries and inside a word wider than a line,
// except that an entry's "- " (or a heading's "## ") is never left alone on
// a line before a long word: the word starts beside it, as in the cards.
#pragma once

#include <QPlainTextDocumentLayout>

class ImpaginazioneEditor : public QPlainTextDocumentLayout {
    Q_OBJECT

  public:
    explicit ImpaginazioneEditor(QTextDocument* documento);

    QRectF blockBoundingRect(const QTextBlock& blocco) const override;

  protected:
    void documentChanged(int da, int tolti, int aggiunti) override;

  private:
    // Lays `blocco` out again where its marks were left alone on a line.
    void correggi(const QTextBlock& blocco);
};
