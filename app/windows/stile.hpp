// The shared look of every window: the accent and signal colours, which follow
// the light or dark appearance, the text styles, the window font and the
// application's own light and dark palettes for the Fusion style.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QApplication;
class QStyle;

namespace Stile {

// The colours views draw with. The named ones resolve against the palette in
// use, so they follow the appearance without anything being cached.
enum class Colore {
    primario,        // the text colour
    secondario,      // text of lesser weight
    terziario,       // faint text
    accento,         // teal: counters, prominent buttons, headers
    accentoPieno,    // the teal of a surface under white text (prominent buttons)
    verde,           // things that are fine
    arancio,         // warnings
    arancioSistema,  // the standard orange (not-connected icon, error box)
    rosso,           // the standard red (lost lines)
    bordo,           // the edge of a checkbox or of a switch that is off
    maniglia,        // the handle of a scroll bar
    bianco,
};

// Whether a palette is a dark one, judged by its window colour.
bool scuro(const QPalette& palette);

// The concrete colour of `colore` under `palette`.
QColor tinta(Colore colore, const QPalette& palette);

// The same colour at an opacity from 0 to 1.
QColor tinta(Colore colore, const QPalette& palette, double opacita);

// The standard text styles, each a fixed pixel size.
enum class Testo {
    titoloGrande,  // large title
    titolo,
    titolo2,
    titolo3,
    titoletto,  // headline
    corpo,      // body
    richiamo,   // callout
    didascalia,  // caption
    finestra,    // the base font of the notebook and other secondary windows
};

int pixel(Testo testo);

// The application font in a text style. A weight the font has no face for
// becomes its nearest heavier face.
QFont carattere(Testo testo, QFont::Weight peso = QFont::Normal);

// The application font at `pixel` device-independent pixels, weighted alike.
QFont carattere(int pixel, QFont::Weight peso = QFont::Normal);

// The monospaced font in a text style.
QFont carattereFisso(Testo testo);

// The window font: the base font of the notebook and the other secondary
// windows.
QFont carattereFinestra();

// The application's palettes.
QPalette palette(bool scura);

// The application's style: Fusion, with the focus of a push button or a
// text field marked by the accent ring the self-drawn controls wear, and
// scroll-bar handles that stand out from their tracks, in both appearances.
QStyle* creaStile();

// Sets the application's style and the palette matching the desktop's
// appearance, and follows the desktop when it switches between light and
// dark.
void applica(QApplication& applicazione);

}  // namespace Stile
