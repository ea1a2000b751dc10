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

// Antigravity's top-level member holding every entry of Brevano, and the
// name of Gemini CLI's chat-start handler.
inline constexpr char nomeGruppo[] = "brevano-contesto";

// Codex's own settings file (~/.codex/config.toml), read only; settable
// before first use.
std::string& codexConfig();

// The events that get a change-check entry, by agent id.
std::vector<std::string> eventiCambi(const Agente& agente);

// The command an entry runs: the quoted program path ("\"", "$", "`" and "\\"
// escaped inside the quotes), the agent id, the mode when not empty ("cambi"
// or "sincronizza") and the tail that keeps a failure quiet.
std::string comando(const Agente& agente, std::string_view programma, std::string_view modo = {});

// Links the agent: its own entries are replaced by a fresh set after the
// user's, with a backup copy first. Throws ErroreBrevano (code 2) when the
// agent is not installed, the program path is not usable or the file cannot
// be read as an object, else std::system_error; the file stays as it was.
void attiva(const Agente& agente, const std::string& programma, Date::Istante adesso);

// Removes Brevano's entries when the agent is linked, with a backup copy
// first. Throws like attiva().
void disattiva(const Agente& agente, Date::Istante adesso);

// Whether the agent is linked and holds every change-check entry of this
// version. Never fails.
bool completo(const Agente& agente);

// Links again every installed agent that is linked but not complete; returns
// those relinked, in catalogue order. Failures are left out silently.
std::vector<Agente> aggiornaVecchi(const std::string& programma, Date::Istante adesso,
                                   const std::string& casa = Percorsi::casa());

// The events whose own Codex handlers in `fileHooks` have no approval
// ("trusted_hash") in Codex's settings text, sorted, one per handler. Never
// fails.
std::vector<std::string> codexDaApprovare(const std::string& fileHooks,
                                          const std::string& fileConfig = codexConfig());

}  // namespace Collegamenti
