// Visibility for a view that decides on its own whether it takes room (a
// notice with nothing to say, a button with nothing to copy).
#pragma once

class QWidget;

// Shows or hides `vista`. A view without a parent is never shown as a window
// of its own: it only stops being hidden, and shows with the parent it is
// placed in.
void mostraSe(QWidget* vista, bool mostra);
