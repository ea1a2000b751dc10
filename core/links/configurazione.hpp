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
// final line feed, atomic, through symbolic links, mode kept, fsync). A file
// holding a number that would not be written back with the same text is
// refused. The file is read again just before it is replaced: when someone
// changed it meanwhile, the whole change starts over once, and a second change
// fails with the file untouched. Throws ErroreBrevano or std::system_error; on
// any failure the file stays as it was.
void riscrivi(const Agente& agente, const std::function<void(Json::Valore&)>& cambio,
              Date::Istante adesso);

// Antigravity's top-level member holding every entry of Brevano, and the
// name of Gemini CLI's chat-start handler; the member as the former name's
// versions called it.
inline constexpr char nomeGruppo[] = "brevano-contesto";
inline constexpr char nomeGruppoVecchio[] = "fendro-contesto";

// Whether a handler is one of Brevano's own: an object whose "command" begins
// with a double quote and whose first word, as the shell reads it, is the
// path of a program named "brevano-hook" or, as the former name's versions
// wrote it, "fendro-hook".
bool nostro(const Json::Valore& gestore);

// Whether an event's list holds one of Brevano's handlers: as an element in
// Cursor's style, inside a group's "hooks" list in the others.
bool conNostri(const Json::Valore& lista, StileConfigurazione stile);

// Whether a top-level member of an Antigravity file is Brevano's own: named
// nomeGruppo or nomeGruppoVecchio.
bool membroNostro(std::string_view nome);

// Whether a configuration in memory links the agent: an own Antigravity
// member, or an own handler at the chat-start event.
bool attivoIn(const Json::Valore& configurazione, StileConfigurazione stile);

// Whether a configuration in memory holds any of Brevano's entries: an own
// Antigravity member, or an own handler at any event, chat start or not.
bool conNostreIn(const Json::Valore& configurazione, StileConfigurazione stile);

// Whether the agent is linked; a file that cannot be read counts as not
// linked.
bool attivo(const Agente& agente);

}  // namespace Collegamenti
