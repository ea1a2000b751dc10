// The read log "letture.json": for every agent and every notebook, the last
// time an agent received notebooks at the start of a chat. The hook program
// records reads; the application reads the log.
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

// The log at percorso(); an empty one when the file is missing, unreadable
// or not exactly the log's format.
ArchivioLetture leggi();

// Records that `agente` received `quaderni` (in context order, the project's
// own notebook first) at `data`, and rewrites the log atomically under an
// advisory lock, so that concurrent calls lose no read. Nothing happens for
// an empty list; failures are silent.
void registra(const std::string& agente, const std::vector<std::string>& quaderni,
              Date::Istante data);

}  // namespace Letture
