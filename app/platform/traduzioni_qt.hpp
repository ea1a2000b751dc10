// Qt's own texts (the standard buttons, the folder chooser) in the
// interface language, from the translations Qt installs beside itself.
#pragma once

namespace TraduzioniQt {

// Puts Qt's translations for Italian in place of any installed before when
// `italiano`, and removes them otherwise (Qt's own texts are English).
// Returns whether Qt speaks the language now: false when the Italian
// catalogue is not installed.
bool installa(bool italiano);

}  // namespace TraduzioniQt
