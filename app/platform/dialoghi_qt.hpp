// The model's modal dialogs with Qt Widgets: the folder chooser and alerts.
//
// Qt runs a nested event loop inside every modal dialog, so the shell's
// 2-second refresh timer would keep firing under it: aperti() counts the
// dialogs open right now, and the timer skips its tick while it is above 0.
#pragma once

#include "app/model/piattaforma.hpp"

class DialoghiQt : public Dialoghi {
  public:
    // A folder chooser (Qt's own, so that it can show the message): files
    // cannot be chosen; new folders only when asked.
    std::optional<std::string> scegliCartella(const SceltaCartella& scelta) override;
    // A message box with the buttons in order, the first the default and the
    // last the one Escape presses. Texts are shown as plain text.
    int avvisa(const Avviso& avviso) override;

    // How many of these dialogs are open now.
    int aperti() const { return aperti_; }

  private:
    int aperti_ = 0;
};
