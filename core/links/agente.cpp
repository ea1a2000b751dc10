/*
 * Builds the rows of the agent table and answers from them which agent counts as installed, which
 * ones to offer and which row has a given id. No table is kept: tutti() makes fresh rows at every
 * call, and mostrati() and agente() start from those. What lasts between calls is the two showcase
 * sets, which, once set, take the place of looking at the disk.
 */
#include "core/links/agente.hpp"

#include <algorithm>

#include "core/base/file.hpp"
#include "core/links/configurazione.hpp"
#include "core/notebook/lingua.hpp"

bool Agente::installato() const {
    // A set that is present decides alone, even when empty: with {"claude"}, codex is not
    // installed though its folder exists.
    if (const auto& vetrina = vetrinaInstallati()) return vetrina->contains(id);
    return std::any_of(indizi.begin(), indizi.end(), File::esisteSeguendoLink);
}

// The hints of each agent are its folder in the home folder and the places
// where its Linux installers put the program.
std::vector<Agente> Agente::tutti(const std::string& casa) {
    auto in = [&casa](const char* percorso) { return Percorsi::unisci(casa, percorso); };
    // Values go to the fields by position, so they must follow the declaration order in Agente.
    // Gemini CLI's first hint is its settings file rather than .gemini, because Antigravity's
    // .gemini/config makes that folder exist too.
    return {
        {"claude",
         "Claude Code",
         in(".claude/settings.json"),
         StileConfigurazione::gruppi,
         {in(".claude"), in(".local/bin/claude"), "/usr/local/bin/claude", "/usr/bin/claude"},
         std::nullopt,
         false,
         casa},
        {"codex",
         "Codex",
         in(".codex/hooks.json"),
         StileConfigurazione::gruppi,
         {in(".codex"), in(".local/bin/codex"), "/usr/local/bin/codex", "/usr/bin/codex"},
         L("Codex va approvato una volta: in Codex scrivi /hooks e approva le voci di Brevano. "
           "Va rifatto solo se il collegamento cambia.",
           "Codex needs your approval once: in Codex type /hooks and trust Brevano's entries. "
           "You only do it again if the link changes."),
         false,
         casa},
        {"cursor",
         "Grok Build (ex Cursor)",
         in(".cursor/hooks.json"),
         StileConfigurazione::cursor,
         {in(".cursor"), "/usr/bin/cursor", "/usr/share/cursor"},
         L("Se Grok Build (ex Cursor) è aperto, chiudilo e riaprilo: legge i collegamenti "
           "all'avvio.",
           "If Grok Build (ex Cursor) is open, quit and reopen it: it reads its links at "
           "startup."),
         false,
         casa},
        {"gemini",
         "Gemini CLI",
         in(".gemini/settings.json"),
         StileConfigurazione::gruppi,
         {in(".gemini/settings.json"), "/home/linuxbrew/.linuxbrew/bin/gemini",
          "/usr/local/bin/gemini", "/usr/bin/gemini"},
         std::nullopt,
         true,
         casa},
        {"antigravity",
         "Antigravity",
         in(".gemini/config/hooks.json"),
         StileConfigurazione::antigravity,
         {in(".gemini/config"), in(".local/bin/agy"), "/usr/bin/antigravity",
          "/usr/share/antigravity"},
         L("Se Antigravity è aperto, chiudilo e riaprilo: legge i collegamenti all'avvio.",
           "If Antigravity is open, quit and reopen it: it reads its links at startup."),
         false,
         casa},
    };
}

std::vector<Agente> Agente::mostrati(const std::string& casa) {
    std::vector<Agente> agenti = tutti(casa);
    const std::optional<std::set<std::string>>& vetrina = vetrinaCollegati();
    std::erase_if(agenti, [&vetrina](const Agente& agente) {
        if (agente.id != "gemini") return false;
        // With a set present, the link test is not evaluated. Other ids have already left above,
        // so leaving one out of the set does not hide it.
        return vetrina ? !vetrina->contains(agente.id) : !Collegamenti::attivo(agente);
    });
    return agenti;
}

std::optional<Agente> Agente::agente(const std::string& id, const std::string& casa) {
    // The rows belong to this call alone, so the match can be moved out instead of copied.
    for (Agente& agente : tutti(casa))
        if (agente.id == id) return std::move(agente);
    return std::nullopt;
}

std::optional<std::set<std::string>>& Agente::vetrinaInstallati() {
    // Starts absent and lasts as long as the process; callers fill or reset it through the
    // returned reference.
    static std::optional<std::set<std::string>> installati;
    return installati;
}

std::optional<std::set<std::string>>& Agente::vetrinaCollegati() {
    static std::optional<std::set<std::string>> collegati;
    return collegati;
}
