// Open at login: an XDG autostart entry, "brevano.desktop" in
// $XDG_CONFIG_HOME/autostart. It is on when that file exists and neither
// hides itself (Hidden=true) nor is switched off by the desktop's own
// settings (X-GNOME-Autostart-enabled=false).
//
// The preference "avvioImpostato" is true once the application has set the
// entry itself (at an installed launch or through imposta(), either way);
// nothing sets it back to false. Plain C++.
#pragma once

#include <string>
#include <string_view>

class Preferenze;

namespace Avvio {

inline constexpr std::string_view chiavePreferenza = "avvioImpostato";

// $XDG_CONFIG_HOME/autostart/brevano.desktop (else under ~/.config).
std::string voce();

// Whether the entry starts the application at login.
bool attivo();

// Writes the entry that starts `programma` (on) or removes it (off); on
// success stores "avvioImpostato" = true. Throws std::system_error, with
// nothing stored, when the entry cannot be written or removed.
void imposta(bool acceso, Preferenze& preferenze, const std::string& programma);

// The launch-time step: only when the running program is `installato`, the
// entry is written the first time ("avvioImpostato" missing or false) and
// renewed while it is on; then "avvioImpostato" = true. A user who switched
// it off keeps it off. Errors are ignored.
void controllaAllAvvio(Preferenze& preferenze, bool installato, const std::string& programma);

// Removes the entry (uninstall); errors are ignored, the preference stays.
void togli();

}  // namespace Avvio
