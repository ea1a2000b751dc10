// The read log "letture.json": for every agent and every notebook, the last
// time an agent received notebooks at the start of a chat. The hook program
// records reads; the application reads the log.
//
// A read is recorded by appending one line to a journal beside the log
// ("letture.json.giornale"); the journal is folded into the log, which is
// then rewritten whole (compatta) only once it has grown as large as the
// log, so a read costs a few bytes however many notebooks the log holds. Readers take
// the log and then the journal's records in order, so they see every read
// either way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/base/date.hpp"

// One agent receiving one notebook.
struct Lettura {
    std::string agente;    // the agent id from the hook program's command line
    std::string quaderno;  // the notebook's absolute path
    Date::Istante data;    // when the agent received it

    bool operator==(const Lettura&) const = default;
};

// The whole log.
struct ArchivioLetture {
    std::map<std::string, Lettura> perAgente;    // agent id to its last read (first notebook)
    std::map<std::string, Lettura> perQuaderno;  // notebook path to its last read

    bool operator==(const ArchivioLetture&) const = default;
};

namespace Letture {

// The log's path; "letture.json" in the data folder unless set.
std::string& percorso();

// The journal of the log at percorso(): the reads recorded since the log was
// last written whole, one JSON object a line.
std::string giornale();

// The log at percorso() with its journal's reads applied; the log counts as
// empty when the file is missing, unreadable or not exactly the log's
// format, and a journal line that is not a read is passed over. A log
// rewritten while it was being read is read again.
ArchivioLetture leggi();

// Records that `agente` received `quaderni` (in context order, the project's
// own notebook first) at `data`: appends it to the journal under an advisory
// lock, so that concurrent calls lose no read. When the journal cannot be
// written, the log is rewritten with the read at once. Answers whether the
// journal has grown as large as the log, which makes compatta() due.
// Nothing happens for an empty list; failures are silent.
bool registra(const std::string& agente, const std::vector<std::string>& quaderni,
              Date::Istante data);

// Folds the journal into the log, rewritten atomically, and removes the
// journal. The fold is made without registra()'s lock, which is taken only
// to add the reads appended meanwhile and to write, so chat starts hardly
// wait for it. Failures are silent: the journal stays.
void compatta();

}  // namespace Letture
