#include "app/windows/impaginazione_editor.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "app/windows/testo_impaginato.hpp"

ImpaginazioneEditor::ImpaginazioneEditor(QTextDocument* documento)
    : QPlainTextDocumentLayout(documento) {}

// The plain layout lays a block out when it is first measured, which every
// painting does: its lines are corrected before anything is drawn.
QRectF ImpaginazioneEditor::blockBoundingRect(const QTextBlock& blocco) const {
    const QRectF rettangolo = QPlainTextDocumentLayout::blockBoundingRect(blocco);
    if (!blocco.isValid() || !segniSoli(*blocco.layout(), blocco.text())) return rettangolo;
    const_cast<ImpaginazioneEditor*>(this)->correggi(blocco);
    return QPlainTextDocumentLayout::blockBoundingRect(blocco);
}

// The plain layout lays an edited block out at once.
void ImpaginazioneEditor::documentChanged(int da, int tolti, int aggiunti) {
    QPlainTextDocumentLayout::documentChanged(da, tolti, aggiunti);
    const QTextBlock blocco = document()->findBlock(da);
    if (blocco.isValid() && segniSoli(*blocco.layout(), blocco.text())) correggi(blocco);
}

void ImpaginazioneEditor::correggi(const QTextBlock& blocco) {
    // Where and how wide the plain layout put the lines.
    QTextLayout& impaginato = *blocco.layout();
    const QTextLine prima = impaginato.lineAt(0);
    const qreal larghezza = prima.width();
    const QPointF origine = prima.position();
    const int seconda = impaginato.lineAt(1).textStart();
    const int righe = blocco.lineCount();
    disponiRighe(impaginato, blocco.text(), larghezza, origine, true);
    // A block of marks alone comes out the same: nothing to draw again.
    if (impaginato.lineCount() > 1 && impaginato.lineAt(1).textStart() == seconda) return;
    QTextBlock(blocco).setLineCount(blocco.isVisible() ? impaginato.lineCount() : 0);
    if (blocco.lineCount() != righe) emit documentSizeChanged(documentSize());
    emit updateBlock(blocco);
}
