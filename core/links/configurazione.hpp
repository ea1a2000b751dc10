// The agents' hook configuration files: reading them strictly, writing them
// back without losing anything, the backup copy before every change,
// recognising Brevano's own entries and telling whether an agent is linked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/base/date.hpp"
#include "core/base/errore.hpp"
#include "core/base/json.hpp"
#include "core/links/agente.hpp"

namespace Collegamenti {

// The folder of the configuration backups ("copie-configurazioni" in the data
// folder); settable before first use.
std::string& cartellaCopie();

// The error of a linking operation: code 2 with the message.
ErroreBrevano errore(const std::string& messaggio);

// The configuration file's JSON object: a missing or blank file is an empty
// object. A file that cannot be read, is not strict JSON (comments included)
// or whose top level is not an object throws ErroreBrevano (code 2).
Json::Valore leggi(const std::string& percorso);

// Copies the agent's configuration file, byte for byte and with its mode, into
// a folder of cartellaCopie() named after the local time of `adesso`
// ("yyyyMMdd-HHmmss", mode 0700). A missing file, or a copy already taken in
// that second, is left alone. Throws ErroreBrevano or std::system_error.
void salvaCopia(const Agente& agente, Date::Istante adesso);

// Changes the agent's configuration: reads it, applies `cambio`, takes the
// backup copy and writes it back (pretty-printed, sorted, "/" not escaped,
// final line feed, atomic, through symbolic links, mode kept, fsync). The file
// is read again just before it is replaced: when someone changed it
// meanwhile, the whole change starts over once, and a second change fails
// with the file untouched. Throws ErroreBrevano or std::system_error; on any
// failure the file stays as it was.
void riscrivi(const Agente& agente, const std::function<void(Json::Valore&)>& cambio,
              Date::Istante adesso);

// Whether a JSON value is one of Brevano's own entries: an object or list
// whose compact text, lower-cased, holds "brevano" or "fendro".
bool nostra(const Json::Valore& valore);

// Whether a top-level member of an Antigravity file is Brevano's own: its name
// begins with "brevano" or "fendro" (exact case), or its value is own.
bool membroNostro(std::string_view nome, const Json::Valore& valore);

// Whether a configuration in memory links the agent: an own Antigravity
// member, or an own entry at the chat-start event.
bool attivoIn(const Json::Valore& configurazione, StileConfigurazione stile);

// Whether the agent is linked; a file that cannot be read counts as not
// linked.
bool attivo(const Agente& agente);

}  // namespace Collegamenti
