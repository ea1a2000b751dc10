// Showing a top-level window: centred on its screen, and brought to the
// front with the keyboard focus.
#pragma once

class QWidget;

namespace Finestra {

// Centres the window on the screen it is on (else the main screen).
void centra(QWidget& finestra);

// Shows the window, raises it and makes it the active one.
void portaDavanti(QWidget& finestra);

}  // namespace Finestra
