#include "app/windows/testo_impaginato.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTextOption>

#include "app/windows/prova_finestre.hpp"

namespace {

// The texts of the lines of `testo` laid out `caratteri` monospaced
// characters wide.
std::vector<QString> righe(const QString& testo, int caratteri) {
    ProvaFinestre::applicazione();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    QTextLayout impaginato(testo, font);
    QTextOption opzione;
    opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    impaginato.setTextOption(opzione);
    disponiRighe(impaginato, testo, QFontMetricsF(font).horizontalAdvance(QString(caratteri, 'x')) + 0.5);
    std::vector<QString> risultato;
    for (int i = 0; i < impaginato.lineCount(); ++i) {
        const QTextLine riga = impaginato.lineAt(i);
        risultato.push_back(testo.mid(riga.textStart(), riga.textLength()));
    }
    return risultato;
}

// A word that does not fit beside the marks before it ("- " of an entry,
// "## " of a heading) never leaves them alone on the first line: it starts
// beside them and wraps anywhere. Everything else wraps at word boundaries,
// and a word wider than a line anywhere.
TEST(DisponiRighe, AWordNeverLeavesItsMarksAlone) {
    const QString parola = QStringLiteral("com.example.identificatore.lunghissimo");  // 38
    using Righe = std::vector<QString>;
    EXPECT_EQ(righe("- " + parola, 20), (Righe{"- com.example.identi", "ficatore.lunghissimo"}));
    EXPECT_EQ(righe("## " + parola, 20), (Righe{"## com.example.ident", "ificatore.lunghissim", "o"}));
    // Words on the line before it: the long word starts a line of its own.
    EXPECT_EQ(righe("- vedi " + parola, 20),
              (Righe{"- vedi ", "com.example.identifi", "catore.lunghissimo"}));
    EXPECT_EQ(righe("- identificatore.medio", 20), (Righe{"- identificatore.med", "io"}));
    EXPECT_EQ(righe("- una riga di parole corte", 20), (Righe{"- una riga di parole ", "corte"}));
}

}  // namespace
