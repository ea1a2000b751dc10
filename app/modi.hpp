// The application's command-line modes. Each does one job and ends the
// process with status 0; they are tried in a fixed order whatever their
// positions on the line, and only the first one present is served:
//
//   --vetrina <folder>     the showcase's pictures, from example data
//   --istantanea <folder>  pictures of the windows, from the user's data
//   --collega <agent>...   links agents, one printed line each
//
// A picture switch with nothing after it is ignored. Matching is exact: no
// prefixes, no case folding.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/base/date.hpp"

class Preferenze;

namespace Modi {

enum class Modo { normale, vetrina, istantanea, collega };

struct Scelta {
    Modo modo = Modo::normale;
    std::string cartella;             // the pictures' folder
    std::vector<std::string> agenti;  // the ids after "--collega", as typed
    bool operator==(const Scelta&) const = default;
};

// The mode of a command line (the program's path first).
Scelta scegli(const std::vector<std::string>& argomenti);

// Whether the move from the former name runs first: not when "--vetrina"
// is anywhere on the line, with or without a folder after it.
bool migra(const std::vector<std::string>& argomenti);

// The link mode: links each agent in turn to the hook program `programma`,
// records the link time in `preferenze` and writes one line per id to
// `uscita`: "collegato: <name> → <programma>", "errore con <name>:
// <error>" or "agente sconosciuto: <id>". It needs no model: nothing is
// scanned, refreshed or tidied.
void collega(const std::vector<std::string>& agenti, const std::string& programma,
             Preferenze& preferenze, Date::Istante adesso, std::ostream& uscita);

// The picture modes, which the showcase provides. Each renders its pictures
// into `cartella` and returns; the application object exists by then.
void vetrina(const std::string& cartella);
void istantanea(const std::string& cartella);

}  // namespace Modi
