// Brevano's hook entries in the agents' configuration files: the command
// lines, linking and unlinking, whether a link holds every entry of this
// version, relinking the incomplete ones, and which Codex entries still await
// the user's approval.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"
#include "core/base/percorsi.hpp"
#include "core/links/agente.hpp"
#include "core/links/configurazione.hpp"

namespace Collegamenti {

// Codex's own settings file (~/.codex/config.toml), read only; settable
// before first use.
std::string& codexConfig();

// The file in the data folder where linking remembers the Codex approval
// hashes that a change of Brevano's handlers made stale
// ("hash-codex.json"); settable before first use.
std::string& fileHashCodex();

// The events that get a change-check entry, by agent id.
std::vector<std::string> eventiCambi(const Agente& agente);

// The command an entry runs: the quoted program path ("\"", "`" and "\\"
// escaped inside the quotes, each "$" written as "\"'$'\"" so that no agent's
// own expansion of "$NAME" touches it), the agent id, the mode when not empty
// ("cambi" or "sincronizza") and the tail that keeps a failure quiet.
std::string comando(const Agente& agente, std::string_view programma, std::string_view modo = {});

// Links the agent: its own handlers are replaced by a fresh set after the
// user's, with a backup copy first. For Codex, the approval hash of each
// handler whose text changes at its place is remembered in fileHashCodex()
// first. Throws ErroreBrevano (code 2) when the agent is not installed, the
// program path is not usable, the file cannot be read as an object or
// written back unchanged, or "hooks" or one of the events written holds a
// value of another shape; else std::system_error. The file stays as it was.
void attiva(const Agente& agente, const std::string& programma, Date::Istante adesso);

// Removes Brevano's entries when the agent is linked, with a backup copy
// first. Throws like attiva().
void disattiva(const Agente& agente, Date::Istante adesso);

// Removes every one of Brevano's entries, also when the chat-start one is
// gone (a link left half-way), with a backup copy first: the uninstall's
// unlinking. A file holding none is left alone; so is one that cannot be
// read, unless its text names the hook program: then it throws, as it may
// hold entries. Throws like attiva().
void disattivaTutto(const Agente& agente, Date::Istante adesso);

// Whether the agent is linked and holds every change-check entry of this
// version. Never fails.
bool completo(const Agente& agente);

// Links again every installed agent that is linked but not complete; returns
// those relinked, in catalogue order. Failures are left out silently.
std::vector<Agente> aggiornaVecchi(const std::string& programma, Date::Istante adesso,
                                   const std::string& casa = Percorsi::casa());

// The events whose own Codex handlers in `fileHooks` have no approval
// ("trusted_hash") in Codex's settings text, or one still equal to the hash
// remembered for that place when a link changed the handler; sorted, one per
// handler. Never fails.
std::vector<std::string> codexDaApprovare(const std::string& fileHooks,
                                          const std::string& fileConfig = codexConfig());

}  // namespace Collegamenti
