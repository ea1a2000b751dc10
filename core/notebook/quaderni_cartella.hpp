// The notebooks that concern a chat: its working folder (from the hook
// event, the environment or the caller's folder), the nearest notebook and
// those of enclosing projects, and the general notebook when it is worth
// sending. Everything here reads the file system and never writes; whatever
// cannot be read counts as absent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/rami.hpp"

namespace Quaderno {

// Environment variables by name.
using Ambiente = std::map<std::string, std::string>;

// The process environment.
Ambiente ambienteDelProcesso();

// A chain of notebooks holds at most this many.
inline constexpr std::size_t limiteCatena = 10;

// The nearest "BREVANO.md" at or above the folder, never above `casa` (whose
// own notebook counts); the path is built on the folder with symbolic links
// resolved.
std::optional<std::string> trova(const std::string& da, const std::string& casa = Percorsi::casa());

// trova() for a folder and a home folder whose symbolic links are resolved
// already.
std::optional<std::string> trovaRisolto(std::string cartella, const std::string& casa);

// The notebooks found walking up from the folder, nearest first, at most
// limiteCatena; the chain ends at the notebook of `casa`.
std::vector<std::string> trovaCatena(const std::string& da,
                                     const std::string& casa = Percorsi::casa());

// The chat's working folder: the first existing folder among the event's
// "cwd", "workspace_roots" and "workspacePaths" and "CURSOR_PROJECT_DIR".
std::optional<std::string> cartellaDiLavoro(const Json::Valore& evento, const Ambiente& ambiente);

// Whether a companion tool is asking a question of its own
// ("TESSARO_DOMANDA_DI" not blank).
bool domandaDiUnTool(const Ambiente& ambiente);

// The general notebook's path when it holds at least one entry.
std::optional<std::string> generaleUtile();

// The notebooks of a hook call.
struct QuaderniChat {
    std::optional<std::string> progetto;  // the nearest notebook
    std::vector<std::string> superiori;   // enclosing projects' notebooks, nearest first
    std::optional<std::string> generale;  // the general notebook when worth sending
    std::string cartella;                 // the working folder, mapped onto the main worktree

    // What the lookup read on the way, so that a caller reads nothing twice:
    std::string cartellaChat;                  // the working folder before the mapping
    std::optional<Rami::Posizione> posizione;  // the git position of cartellaChat (see below)
    std::optional<std::string> testoGenerale;  // the general notebook's text, with generale
};

// The hook event object of the bytes on standard input: an empty object
// unless they are a JSON object.
Json::Valore evento(std::string_view ingresso);

// The notebooks of a hook call: `ingresso` is the hook event's bytes (anything
// but a JSON object counts as an empty one), `cartellaCorrente` the caller's
// folder, used when the event and the environment name no existing folder.
QuaderniChat quaderniPer(std::string_view ingresso, const std::string& cartellaCorrente,
                         const Ambiente& ambiente);

// The same for an event already parsed with evento(), so that a caller that
// needs the event too parses it once. A caller that has no use for the git
// branch asks only for what maps a linked worktree's folder
// (Rami::Cerca::soloSeparata): `posizione` is then nothing in a main worktree.
QuaderniChat quaderniPerEvento(const Json::Valore& evento, const std::string& cartellaCorrente,
                               const Ambiente& ambiente, Rami::Cerca git = Rami::Cerca::tutta);

}  // namespace Quaderno
