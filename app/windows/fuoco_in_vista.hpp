// The keyboard's focus in a scrolling area. The area itself is never a Tab
// stop: it would show no mark of its focus. Whatever inside it takes the
// focus from the keyboard or the program is scrolled into view, wherever the
// focus came from (Qt's own scroll area does that only for a Tab press
// inside it), together with the box around it that takes the focus itself
// (the row of a button inside a row) when that fits. A focus the user can
// see stays in view when what lies above it grows or shrinks. The focus
// given back to where it was, when its window comes forward again or a
// context menu closes, moves nothing: the area stays where it was left or
// was put meanwhile.
#pragma once

class QScrollArea;
class QWidget;

// Makes `area` keep the keyboard's focus in view, as above, from now on.
void seguiIlFuoco(QScrollArea& area);

// Scrolls `area` the least that shows `vista`, a widget inside it, whole:
// its top when it is taller than the view. Nothing for a widget elsewhere.
void mostraNellArea(QScrollArea& area, QWidget& vista);

// Lays out the content of `area` as it stands now: what was just built or
// shown takes its place, and the scroll range follows.
void disponi(QScrollArea& area);
