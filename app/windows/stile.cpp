#include "app/windows/stile.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "app/windows/componenti.hpp"

namespace Stile {

namespace {

// A colour that has a value for each appearance.
struct Coppia {
    QColor chiaro;
    QColor scuro;
};

Coppia coppia(Colore colore) {
    switch (colore) {
        case Colore::primario: return {QColor(0, 0, 0, 217), QColor(255, 255, 255, 217)};
        case Colore::secondario: return {QColor(0, 0, 0, 128), QColor(255, 255, 255, 140)};
        // Faint, but at least 3:1 against the window and the cards on it.
        case Colore::terziario:
            return {QColor(0, 0, 0, 116), QColor(255, 255, 255, 104)};
        case Colore::accento: return {QColor(11, 114, 133), QColor(79, 195, 212)};
        // The dark accent's hue, dark enough for white text at 5:1.
        case Colore::accentoPieno:
            return {QColor(11, 114, 133), QColor(33, 122, 135)};
        case Colore::verde: return {QColor(31, 122, 58), QColor(74, 222, 128)};
        case Colore::arancio: return {QColor(180, 83, 9), QColor(251, 191, 36)};
        case Colore::arancioSistema: return {QColor(255, 149, 0), QColor(255, 159, 10)};
        case Colore::rosso: return {QColor(215, 0, 21), QColor(255, 69, 58)};
        case Colore::bianco: return {QColor(255, 255, 255), QColor(255, 255, 255)};
        // At least 3:1 against the window and the cards on it.
        case Colore::bordo: return {QColor(118, 118, 118), QColor(134, 134, 134)};
        // At least 3:1 against the track it slides in.
        case Colore::maniglia: return {QColor(128, 128, 128), QColor(160, 160, 160)};
    }
    return {};
}

}  // namespace

bool scuro(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor tinta(Colore colore, const QPalette& palette) {
    const Coppia c = coppia(colore);
    return scuro(palette) ? c.scuro : c.chiaro;
}

QColor tinta(Colore colore, const QPalette& palette, double opacita) {
    QColor risultato = tinta(colore, palette);
    risultato.setAlphaF(static_cast<float>(risultato.alphaF() * opacita));
    return risultato;
}

int pixel(Testo testo) {
    switch (testo) {
        case Testo::titoloGrande: return 26;
        case Testo::titolo: return 22;
        case Testo::titolo2: return 17;
        case Testo::titolo3: return 15;
        case Testo::titoletto: return 13;
        case Testo::corpo: return 13;
        case Testo::richiamo: return 12;
        case Testo::didascalia: return 10;
        case Testo::finestra: return 14;
    }
    return 13;
}

namespace {

// The weight to ask for `peso`. The font system draws the family's face
// nearest to the weight asked: where that is a lighter one (DejaVu Sans has
// book and bold, so medium falls to book) the text would lose its emphasis,
// and the nearest heavier face is asked for instead.
QFont::Weight pesoDisponibile(const QString& famiglia, QFont::Weight peso) {
    if (peso <= QFont::Normal) return peso;
    int sotto = -1;                // the heaviest face up to `peso`
    int sopra = QFont::Black + 1;  // the lightest face from `peso` on
    for (const QString& stile : QFontDatabase::styles(famiglia)) {
        const int faccia = QFontDatabase::weight(famiglia, stile);
        if (faccia <= peso) sotto = std::max(sotto, faccia);
        if (faccia >= peso) sopra = std::min(sopra, faccia);
    }
    const bool cadeSotto =
        sotto >= 0 && sotto != peso && sopra <= QFont::Black && peso - sotto <= sopra - peso;
    return cadeSotto ? static_cast<QFont::Weight>(sopra) : peso;
}

}  // namespace

QFont carattere(int pixel, QFont::Weight peso) {
    QFont font = QApplication::font();
    font.setPixelSize(pixel);
    font.setWeight(pesoDisponibile(QFontInfo(font).family(), peso));
    return font;
}

QFont carattere(Testo testo, QFont::Weight peso) {
    if (testo == Testo::titoletto && peso == QFont::Normal) peso = QFont::DemiBold;
    return carattere(pixel(testo), peso);
}

QFont carattereFisso(Testo testo) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixel(testo));
    return font;
}

QFont carattereFinestra() { return carattere(Testo::finestra); }

QPalette palette(bool scura) {
    struct Valori {
        QColor finestra, testo, base, alternata, pulsante, chiaro, mezzoChiaro, mezzo, scuro,
            ombra, spento, segnaposto;
    };
    const Valori v = scura ? Valori{QColor(48, 48, 48),    QColor(230, 230, 230), QColor(30, 30, 30),
                                    QColor(38, 38, 38),    QColor(62, 62, 62),    QColor(84, 84, 84),
                                    QColor(70, 70, 70),    QColor(40, 40, 40),    QColor(26, 26, 26),
                                    QColor(0, 0, 0),       QColor(120, 120, 120), QColor(128, 128, 128)}
                           : Valori{QColor(236, 236, 236), QColor(30, 30, 30),    QColor(255, 255, 255),
                                    QColor(245, 245, 245), QColor(250, 250, 250), QColor(255, 255, 255),
                                    QColor(242, 242, 242), QColor(184, 184, 184), QColor(160, 160, 160),
                                    QColor(118, 118, 118), QColor(150, 150, 150), QColor(160, 160, 160)};
    QPalette p;
    p.setColor(QPalette::Window, v.finestra);
    p.setColor(QPalette::WindowText, v.testo);
    p.setColor(QPalette::Base, v.base);
    p.setColor(QPalette::AlternateBase, v.alternata);
    p.setColor(QPalette::Text, v.testo);
    p.setColor(QPalette::Button, v.pulsante);
    p.setColor(QPalette::ButtonText, v.testo);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, v.chiaro);
    p.setColor(QPalette::Midlight, v.mezzoChiaro);
    p.setColor(QPalette::Mid, v.mezzo);
    p.setColor(QPalette::Dark, v.scuro);
    p.setColor(QPalette::Shadow, v.ombra);
    p.setColor(QPalette::ToolTipBase, v.base);
    p.setColor(QPalette::ToolTipText, v.testo);
    p.setColor(QPalette::PlaceholderText, v.segnaposto);
    p.setColor(QPalette::Highlight, QColor(11, 114, 133));
    p.setColor(QPalette::HighlightedText, Qt::white);
    const QColor accento = scura ? QColor(79, 195, 212) : QColor(11, 114, 133);
    p.setColor(QPalette::Link, accento);
    p.setColor(QPalette::LinkVisited, accento);
    for (auto ruolo : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, ruolo, v.spento);
    }
    return p;
}

namespace {

// The edge of a control, 1 pixel wide just inside `bordo`, in the colour
// that stands out from the window and from the control's face.
void disegnaBordo(QPainter& pittore, const QRectF& bordo, qreal raggio, const QPalette& palette) {
    pittore.save();
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(QPen(tinta(Colore::bordo, palette), 1));
    pittore.setBrush(Qt::NoBrush);
    pittore.drawRoundedRect(bordo.adjusted(0.5, 0.5, -0.5, -0.5), raggio, raggio);
    pittore.restore();
}

// Fusion draws the focus of a push button, a text field or a checkbox, the
// mark of a dialog's default button, the edges of text fields, checkboxes
// and menus and the handle of a scroll bar in colours it derives from the
// palette, which stand out from their surroundings by less than 3:1 (in the
// dark palette by less than 2:1). These are drawn in our colours.
class Fusion : public QProxyStyle {
public:
    Fusion() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opzione, QPainter* pittore,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(elemento, opzione, pittore, widget);
        const QRectF bordo(opzione->rect);
        // As Fusion does, a button or a checkbox marks the focus only when
        // the keyboard moved it there, a text field whenever it has it.
        const State tastiera = State_HasFocus | State_KeyboardFocusChange | State_Enabled;
        const bool daTastiera = (opzione->state & tastiera) == tastiera;
        switch (elemento) {
            case PE_PanelButtonCommand: {
                // The button that Return presses in a dialog is marked as
                // well, from the dialog's opening.
                const auto* pulsante = qstyleoption_cast<const QStyleOptionButton*>(opzione);
                const bool predefinito = pulsante != nullptr &&
                                         (pulsante->features & QStyleOptionButton::DefaultButton) &&
                                         (opzione->state & State_Enabled);
                if (daTastiera || predefinito) disegnaFuoco(*pittore, bordo, 3, opzione->palette);
                break;
            }
            case PE_FrameLineEdit:
                if (opzione->state & State_HasFocus)
                    disegnaFuoco(*pittore, bordo, 3, opzione->palette);
                else if (opzione->state & State_Enabled)
                    disegnaBordo(*pittore, bordo, 2, opzione->palette);
                break;
            case PE_IndicatorCheckBox:
                if (daTastiera)
                    disegnaFuoco(*pittore, bordo, 2, opzione->palette);
                else
                    disegnaBordo(*pittore, bordo, 0, opzione->palette);
                break;
            case PE_PanelMenu:
                disegnaBordo(*pittore, bordo, 0, opzione->palette);
                break;
            default:
                break;
        }
    }

    void drawComplexControl(ComplexControl controllo, const QStyleOptionComplex* opzione,
                            QPainter* pittore, const QWidget* widget) const override {
        const auto* barra = qstyleoption_cast<const QStyleOptionSlider*>(opzione);
        if (controllo != CC_ScrollBar || barra == nullptr ||
            !(barra->subControls & SC_ScrollBarSlider)) {
            QProxyStyle::drawComplexControl(controllo, opzione, pittore, widget);
            return;
        }
        QStyleOptionSlider senzaManiglia = *barra;
        senzaManiglia.subControls &= ~SC_ScrollBarSlider;
        QProxyStyle::drawComplexControl(controllo, &senzaManiglia, pittore, widget);

        // A capsule inside the handle's place, with some track around it;
        // the accent while the pointer is on it or drags it.
        const QRectF maniglia =
            QRectF(subControlRect(controllo, barra, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
        if (maniglia.isEmpty()) return;
        const bool attiva = (barra->activeSubControls & SC_ScrollBarSlider) &&
                            (barra->state & (State_MouseOver | State_Sunken));
        const qreal raggio = std::min(maniglia.width(), maniglia.height()) / 2;
        pittore->save();
        pittore->setRenderHint(QPainter::Antialiasing);
        pittore->setPen(Qt::NoPen);
        pittore->setBrush(tinta(attiva ? Colore::accento : Colore::maniglia, barra->palette));
        pittore->drawRoundedRect(maniglia, raggio, raggio);
        pittore->restore();
    }
};

// Our palette for the desktop's appearance: the application's palette is
// reset to the desktop's own for a moment, to read it.
void impostaPalette() {
    QApplication::setPalette(QPalette());
    QApplication::setPalette(palette(scuro(QApplication::palette())));
}

// Sets the palette again, once, after the desktop changed its theme.
class SeguiAspetto : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::ThemeChange && !programmato_) {
            programmato_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    programmato_ = false;
                    impostaPalette();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(oggetto, evento);
    }

private:
    bool programmato_ = false;
};

}  // namespace

QStyle* creaStile() { return new Fusion; }

void applica(QApplication& applicazione) {
    applicazione.setStyle(creaStile());
    impostaPalette();
    // A filter on the application sees the events of every widget and window.
    applicazione.installEventFilter(new SeguiAspetto(&applicazione));
}

}  // namespace Stile
