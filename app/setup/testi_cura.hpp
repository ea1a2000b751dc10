// The sentences of notebook care, in the interface language: a notebook that
// lost entries, old lines moved to the archive, stale work lines removed,
// directives too long for the chat start, and the date of a backup copy.
// Counts inside sentences are plain digits; character counts of directives
// are grouped by thousands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/model/progetti.hpp"
#include "core/base/date.hpp"

namespace TestiCura {

// "Il quaderno di <nome> ha perso 6 righe su 10 tutte insieme." or, for an
// emptied notebook, "... si è svuotato.", or, when the notebook went with
// its folder, "La cartella di <nome> non c'è più.".
std::string perdita(const Progetti::AvvisoPerdita& avviso, const std::string& nome);

// Where a folder that is gone was, and how to bring it back to Brevano.
std::string cartellaSparita(const std::string& cartella);

// The archiving log, lines added up per project in order of first
// appearance: "Righe vecchie spostate nell'archivio: a (6 righe), b (1 riga).".
std::string archiviate(const std::vector<Progetti::Spostamento>& spostate);

// The removed-line log: how many lines, from which projects.
std::string tolte(const Progetti::Tolte& tolte);

// Why the lines were removed, then the newest of them the log keeps (the last
// six, "<progetto>: <riga>"), oldest first, one per line.
std::string dettaglioTolte(const Progetti::Tolte& tolte);

// The short warning about long directives, for the menu.
std::string direttiveLungheBreve(std::size_t caratteri, const std::string& nome);

// The full warning, with the chat-start limit.
std::string direttiveLunghe(std::size_t caratteri, const std::string& nome);

// The local date and time of day: "5 dic 2026, 10:00" / "Dec 5, 2026 at 10:00 AM".
std::string data(Date::Istante istante);

// The dates of several backup copies, each as `data` gives it, with the
// seconds where two would read the same: "18 dic 2026, 09:53:07".
std::vector<std::string> date(const std::vector<Date::Istante>& istanti);

}  // namespace TestiCura
