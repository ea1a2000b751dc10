// The showcase's world: invented example projects in a fresh private
// temporary folder, so that the windows can be drawn with lively content
// without touching the user's notebooks, read log, copies, links, agents or
// preferences. prepara() builds that world and points the core's data paths
// into it; the model is then built with the settings it returns.
// Everything here is plain file work: the pictures are in scatti_vetrina.hpp.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/progetti.hpp"
#include "core/base/date.hpp"

namespace Vetrina {

// One example project.
struct Esempio {
    std::string nome;                                         // the project folder's name
    std::map<std::string, std::vector<std::string>> righe;  // section id to entries, without "- "
    double minutiFa = 0;                                      // since the notebook's last change
    std::string lettoDa;                                      // the agent that last read it
    double lettoMinutiFa = 0;                                 // since that read
};

// The three example projects, in the interface language.
std::vector<Esempio> esempi();

// The general notebook's three directives, in the interface language.
std::vector<std::string> direttiveGenerali();

// The agents the showcase shows as linked, and those it takes as installed.
std::map<std::string, bool> agentiCollegati();
std::set<std::string> agentiInstallati();

// Builds the showcase's world as it stands at `adesso` in a new temporary
// folder of its own ($TMPDIR or /tmp, "brevano-vetrina-<pid>-XXXXXX", mode
// 0700, kept after the run), points the core's data paths and agent tables
// into it and returns the model's showcase settings. Nothing when that
// folder cannot be created: then no path was changed, and the caller must
// not go on, or it would show the user's own data. Other failures on the
// way are skipped.
std::optional<Progetti::Vetrina> prepara(Date::Istante adesso);

// Stages the care notices of the first project: a loss notice when it has at
// least two backup copies, one archiving pass and one removed line.
void preparaAvvisi(Progetti& progetti, Date::Istante adesso);

// Adds "- " + `riga` at the end of the section whose heading line is exactly
// "## " + `sezione`, after its last line that is not blank; the text is
// unchanged when there is no such heading.
std::string inserisci(const std::string& riga, const std::string& sezione, const std::string& testo);

}  // namespace Vetrina
