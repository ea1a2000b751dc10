/*
 * Supplies the words and the picture that explain how to approve the hook entries in Codex.
 * DisegnoCodex measures its row in sizeHint and paints it in paintEvent; both take the same
 * margins, switch size and font helpers, so a change to one side of the arithmetic has to be
 * repeated in the other. PassiCodex stacks the sentence from testo and that drawing between a
 * title and a closing remark.
 */
#include "app/setup/avviso_codex.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace AvvisoCodex {

// Pass the bare name: the English text adds the possessive itself, so "Brevano" gives "trust
// Brevano's entries".
std::string testo(const std::string& nome) {
    return L("Codex va approvato una volta: in Codex scrivi /hooks e approva le voci di " + nome +
                 ". Va rifatto solo se il collegamento cambia.",
             "Codex needs your approval once: in Codex type /hooks and trust " + nome +
                 "'s entries. You only do it again if the link changes.");
}

}  // namespace AvvisoCodex

namespace {

constexpr int larghezzaMassima = 320;
constexpr int margineOrizzontale = 12;
constexpr int margineVerticale = 9;
constexpr QSize interruttore(38, 22);
// An 18-pixel knob in a switch 22 high leaves a 2-pixel rim above and below.
constexpr int cerchio = 18;

std::string percorsoCodex() {
    return "Codex › /hooks";
}

// Measuring and painting both get their fonts from these two helpers; a font set in one place
// alone would make the text miss its reserved room.
QFont carattereSopra() {
    return Stile::carattere(11);
}
QFont carattereNome() {
    return Stile::carattere(12, QFont::DemiBold);
}

}  // namespace

DisegnoCodex::DisegnoCodex(QWidget* genitore) : QWidget(genitore) {
    setObjectName(QStringLiteral("disegnoCodex"));
    // The row is painted, not made of labels, so a screen reader finds its text and its "on" state
    // only here.
    setAccessibleName(QString::fromStdString(
        L(percorsoCodex() + " · Brevano · acceso", percorsoCodex() + " · Brevano · on")));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(larghezzaMassima);
}

// The width is the wider text plus 80 pixels of margins, gaps and switch: texts of 100 ask for
// 180, and from 240 upwards the cap of 320 applies. The height is the taller of texts and switch
// plus 18.
QSize DisegnoCodex::sizeHint() const {
    const QFontMetrics sopra(carattereSopra());
    const QFontMetrics nome(carattereNome());
    const int testi = qMax(sopra.horizontalAdvance(QString::fromStdString(percorsoCodex())),
                           nome.horizontalAdvance(QStringLiteral("Brevano")));
    const int altezzaTesti = sopra.height() + 3 + nome.height();
    const int larghezza =
        margineOrizzontale + testi + 10 + 8 + interruttore.width() + margineOrizzontale;
    return {qMin(larghezza, larghezzaMassima),
            qMax(altezzaTesti, interruttore.height()) + 2 * margineVerticale};
}

// Equal to the hint, so a layout does not squeeze the row below it.
QSize DisegnoCodex::minimumSizeHint() const {
    return sizeHint();
}

void DisegnoCodex::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(Qt::NoPen);
    pittore.setBrush(QColor::fromRgbF(0.13f, 0.13f, 0.13f));
    pittore.drawRoundedRect(QRectF(rect()), 8, 8);

    const QFontMetrics sopra(carattereSopra());
    const QFontMetrics nome(carattereNome());
    const int altezzaTesti = sopra.height() + 3 + nome.height();
    const int y = (height() - altezzaTesti) / 2;
    // The texts get the width minus 72, which at the hinted 180 is 108: 8 more than the 100
    // measured. The path is therefore elided only in a row narrower than its contents need.
    const QRect areaTesti(margineOrizzontale, y,
                          width() - 2 * margineOrizzontale - interruttore.width() - 10,
                          altezzaTesti);
    pittore.setFont(carattereSopra());
    pittore.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
    pittore.drawText(QRect(areaTesti.left(), areaTesti.top(), areaTesti.width(), sopra.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     sopra.elidedText(QString::fromStdString(percorsoCodex()), Qt::ElideRight,
                                      areaTesti.width()));
    pittore.setFont(carattereNome());
    pittore.setPen(Qt::white);
    pittore.drawText(QRect(areaTesti.left(), areaTesti.top() + sopra.height() + 3,
                           areaTesti.width(), nome.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brevano"));

    // The switch in its on position.
    const QRectF capsula(width() - margineOrizzontale - interruttore.width(),
                         (height() - interruttore.height()) / 2.0, interruttore.width(),
                         interruttore.height());
    // The text left a white pen behind; without this reset the switch would get a white outline.
    pittore.setPen(Qt::NoPen);
    pittore.setBrush(QColor::fromRgbF(0.49f, 0.33f, 0.96f));
    pittore.drawRoundedRect(capsula, capsula.height() / 2, capsula.height() / 2);
    pittore.setBrush(Qt::white);
    // The switch's centre is 19 from its left edge; 8 more puts the knob at 27, and its radius of
    // 9 ends it at 36, 2 pixels short of the right edge.
    const QPointF centro = capsula.center() + QPointF(8, 0);
    pittore.drawEllipse(centro, cerchio / 2.0, cerchio / 2.0);
}

PassiCodex::PassiCodex(QWidget* genitore) : Riquadro(Colore::accento, 0.07, 8, genitore) {
    setObjectName(QStringLiteral("passiCodex"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(10, 10, 10, 10);
    colonna->setSpacing(6);
    auto* titolo =
        new Scritta(L("Codex: un passo in più", "Codex: one more step"), Testo::titoletto);
    titolo->setObjectName(QStringLiteral("titoloPassiCodex"));
    auto* frase = new Scritta(AvvisoCodex::testo("Brevano"), Testo::finestra);
    frase->setObjectName(QStringLiteral("frasePassiCodex"));
    auto* finche =
        new Scritta(L("Finché non lo fai, Codex non usa Brevano e nel menu resta un avviso "
                      "arancione.",
                      "Until you do, Codex doesn't use Brevano and the menu keeps an orange "
                      "notice."),
                    Testo::richiamo, Colore::secondario);
    colonna->addWidget(titolo);
    colonna->addWidget(frase);
    // The alignment keeps the drawing at its hinted width instead of stretching it across the
    // column.
    colonna->addWidget(new DisegnoCodex, 0, Qt::AlignLeft);
    colonna->addWidget(finche);
}
