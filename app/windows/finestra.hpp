// Showing a top-level window: centred on its screen, or a step from the one
// opened before it, never larger with its frame than the screen's work area,
// and brought to the front with the keyboard focus.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace Finestra {

// Where a window of `dimensione` goes in the work area `area` when its frame
// adds `cornice` around it: centred, shrunk to fit, and with its frame's top
// left corner inside the area even when its minimum keeps it larger.
QRect posto(QSize dimensione, QMargins cornice, QRect area);

// Where a window of `dimensione`, with the frame `cornice` and no smaller
// than `minima`, goes in the work area `area` when its frame's top-left
// corner is to stand at `angolo`: there, shrunk to the room up to the area's
// far edges. On a side where even its minimum would not fit from there, it
// starts at the area's edge instead.
QRect postoDa(QSize dimensione, QSize minima, QMargins cornice, QRect area, QPoint angolo);

// Centres the window on the screen it is on (else the main screen), shrunk
// so that it fits the screen's work area with its frame; and again each time
// its frame changes, as when a window manager frames it once it is shown.
void centra(QWidget& finestra);

// How far a window placed after another stands below and right of it.
inline constexpr int passoCascata = 28;

// Places the window with its frame's top-left corner `passoCascata` below
// and right of `precedente`'s, as postoDa() fits it into the work area of
// the screen there; and again each time its frame changes. So a window
// never hides the one opened before it.
void aCascata(QWidget& finestra, const QWidget& precedente);

// Shows the window, raises it and makes it the active one.
void portaDavanti(QWidget& finestra);

}  // namespace Finestra
