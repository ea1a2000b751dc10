// Showing a top-level window: centred on its screen, never larger with its
// frame than the screen's work area, and brought to the front with the
// keyboard focus.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace Finestra {

// Where a window of `dimensione` goes in the work area `area` when its frame
// adds `cornice` around it: centred, shrunk to fit, and with its frame's top
// left corner inside the area even when its minimum keeps it larger.
QRect posto(QSize dimensione, QMargins cornice, QRect area);

// Centres the window on the screen it is on (else the main screen), shrunk
// so that it fits the screen's work area with its frame; and again each time
// its frame changes, as when a window manager frames it once it is shown.
void centra(QWidget& finestra);

// Shows the window, raises it and makes it the active one.
void portaDavanti(QWidget& finestra);

}  // namespace Finestra
