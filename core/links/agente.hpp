// The catalogue of the AI coding agents that Brevano links to: where each
// keeps its hook configuration file, the shape of that file and how to tell
// whether the agent is installed.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/percorsi.hpp"

// The three shapes of an agent's hook configuration file.
enum class StileConfigurazione {
    gruppi,       // "hooks": event -> list of groups, each with its own "hooks" list
    cursor,       // "hooks": event -> list of handlers, beside "version"
    antigravity,  // one top-level member per tool: event -> list
};

// One agent of the catalogue, identified by `id`.
struct Agente {
    std::string id;    // also the hook program's first argument
    std::string nome;  // display name
    std::string file;  // absolute path of the hook configuration file
    StileConfigurazione stile = StileConfigurazione::gruppi;
    std::vector<std::string> indizi;          // installed when one of these exists
    std::optional<std::string> passoManuale;  // a step left to the user after linking
    bool daProvare = false;                   // the link is new: the settings show a hint
    std::string casa;                         // the home folder the row was built for

    // Whether the agent counts as installed: the showcase's set when present,
    // else whether one of `indizi` exists (tested in order).
    bool installato() const;

    // The five agents, built anew from the home folder and the interface
    // language: claude, codex, cursor, gemini, antigravity.
    static std::vector<Agente> tutti(const std::string& casa = Percorsi::casa());

    // The agents the windows offer: all of them, Gemini CLI only while it is
    // linked.
    static std::vector<Agente> mostrati(const std::string& casa = Percorsi::casa());

    // The row whose id equals `id` exactly, case included.
    static std::optional<Agente> agente(const std::string& id,
                                        const std::string& casa = Percorsi::casa());

    // The agents the showcase takes as installed; absent outside it.
    static std::optional<std::set<std::string>>& vetrinaInstallati();

    // The agents the showcase takes as linked; absent outside it. While set,
    // mostrati() reads no configuration file.
    static std::optional<std::set<std::string>>& vetrinaCollegati();
};
