/*
 * Reads the command line into a mode and carries out the linking mode. scegli and migra share one
 * exact search that skips the program's path; scegli asks for the modes in a fixed order and
 * returns at the first that is complete. collega then takes the ids that scegli collected and
 * treats each on its own, so one failure costs one output line and not the rest of the list.
 */
#include "app/modi.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <ostream>

#include "app/model/progetti.hpp"
#include "core/links/agente.hpp"
#include "core/links/collegamenti.hpp"

namespace Modi {

namespace {

using Argomenti = std::vector<std::string>;

// The first occurrence of `nome` after the program's path.
Argomenti::const_iterator trova(const Argomenti& argomenti, const std::string& nome) {
    // Without this check, begin() + 1 would step past the end of an empty vector.
    if (argomenti.empty()) return argomenti.end();
    return std::find(argomenti.begin() + 1, argomenti.end(), nome);
}

// The argument after the first `nome`, when both are there.
std::optional<std::string> cartellaDopo(const Argomenti& argomenti, const std::string& nome) {
    auto trovato = trova(argomenti, nome);
    // Only the first occurrence counts. The end test comes first, because trovato + 1 is not valid
    // on the end iterator.
    if (trovato == argomenti.end() || trovato + 1 == argomenti.end()) return std::nullopt;
    return *(trovato + 1);
}

}  // namespace

Scelta scegli(const Argomenti& argomenti) {
    if (std::optional<std::string> cartella = cartellaDopo(argomenti, "--vetrina"))
        return {Modo::vetrina, *cartella, {}};
    if (std::optional<std::string> cartella = cartellaDopo(argomenti, "--istantanea"))
        return {Modo::istantanea, *cartella, {}};
    auto collega = trova(argomenti, "--collega");
    // Everything after the switch becomes an id, even text that looks like another switch; with
    // nothing after it the list is empty and the mode is still collega.
    if (collega != argomenti.end()) return {Modo::collega, "", Argomenti(collega + 1, argomenti.end())};
    return {};
}

bool migra(const Argomenti& argomenti) {
    return trova(argomenti, "--vetrina") == argomenti.end();
}

void collega(const Argomenti& agenti, const std::string& programma, Preferenze& preferenze,
             Date::Istante adesso, std::ostream& uscita) {
    for (const std::string& id : agenti) {
        std::optional<Agente> agente = Agente::agente(id);
        if (!agente) {
            uscita << "agente sconosciuto: " << id << '\n';
            continue;
        }
        try {
            // The link comes before its recorded time: if attiva throws, segnaCollegato is skipped
            // and no time is stored for that agent.
            Collegamenti::attiva(*agente, programma, adesso);
            Progetti::segnaCollegato(preferenze, agente->id, adesso);
            uscita << "collegato: " << agente->nome << " → " << programma << '\n';
        } catch (const std::exception& fallimento) {
            uscita << "errore con " << agente->nome << ": " << fallimento.what() << '\n';
        }
    }
    uscita.flush();
}

}  // namespace Modi
