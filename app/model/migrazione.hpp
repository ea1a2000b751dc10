// The move from the product's former name, Fendro: its data folder, its
// notebook file names and titles, the read log's paths and a few
// preferences. Runs at every start of the application (not in the
// showcase), before the model exists. Each step acts only when something
// under the former name is there and its current counterpart is not, so a
// second run changes nothing. Every failure is silent and only skips its
// step or file.
#pragma once

#include <string>

class Preferenze;

namespace Migrazione {

// The former data folder: "Fendro" beside the current data folder
// ($XDG_DATA_HOME/Fendro).
std::string cartellaFendro();

// Where the former application kept its preferences, a file in the format of
// PreferenzeFile: "Fendro/preferenze.json" beside this application's
// preferences folder.
std::string preferenzeFendro();

// Runs every step, in order:
// 1. the former data folder becomes the data folder, when it is a folder and
//    nothing is at the current path;
// 2. the general notebook "Generale/FENDRO.md" in the data folder becomes
//    "Generale/BREVANO.md" and its title "# Fendro…" becomes "# Brevano…";
// 3. the read log's former paths (notebook file name and data folder, with
//    and without escaped slashes) name the current ones;
// 4. when `preferenze` hold no "progetti", the former preferences'
//    "progetti", "configurazioneCompletata" and "collegatoIl.<agent>" are
//    copied;
// 5. each listed project's "FENDRO.md" becomes "BREVANO.md", its title too.
void daFendro(Preferenze& preferenze, const std::string& fileFendro = preferenzeFendro());

}  // namespace Migrazione
