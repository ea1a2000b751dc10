#include "core/links/collegamenti.hpp"

#include <algorithm>
#include <exception>

#include "core/base/file.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace Collegamenti {

namespace {

using Json::Valore;

// One handler running `riga`: the chat-start handler when `avvio`, else a
// change or sync handler.
Valore gestore(const Agente& agente, std::string riga, bool avvio) {
    Valore risultato = Valore::object();
    if (agente.stile != StileConfigurazione::cursor) risultato["type"] = "command";
    risultato["command"] = std::move(riga);
    if (agente.id == "gemini" && avvio)
        risultato["name"] = nomeGruppo;
    else
        risultato["timeout"] = avvio ? 10 : 5;
    if (agente.id == "codex")
        risultato["statusMessage"] =
            avvio ? L("Brevano · quaderno a inizio chat", "Brevano · notebook at chat start")
                  : L("Brevano · avvisi sul quaderno", "Brevano · notebook notices");
    return risultato;
}

// A group holding one handler; on "PostToolUse" it matches every tool.
Valore gruppo(std::string_view evento, Valore gestore) {
    Valore risultato = Valore::object();
    risultato["hooks"] = Valore::array({std::move(gestore)});
    if (evento == "PostToolUse") risultato["matcher"] = "*";
    return risultato;
}

// Appends an entry to an event's list; a value that is not a list starts over
// as an empty one.
void accoda(Valore& hooks, const std::string& evento, Valore voce) {
    Valore& lista = hooks[evento];
    if (!lista.is_array()) lista = Valore::array();
    lista.push_back(std::move(voce));
}

// Removes Brevano's own entries from a configuration. Outside Antigravity's
// style "hooks" is always left as an object, empty or not.
void togliNostre(Valore& configurazione, const Agente& agente) {
    if (agente.stile == StileConfigurazione::antigravity) {
        for (auto membro = configurazione.begin(); membro != configurazione.end();)
            membro = membroNostro(membro.key(), *membro) ? configurazione.erase(membro)
                                                         : std::next(membro);
        return;
    }
    auto trovato = configurazione.find("hooks");
    Valore hooks = trovato != configurazione.end() && trovato->is_object() ? std::move(*trovato)
                                                                           : Valore::object();
    for (auto evento = hooks.begin(); evento != hooks.end();) {
        if (evento->is_array()) {
            Valore restanti = Valore::array();
            for (const Valore& voce : *evento)
                if (!nostra(voce)) restanti.push_back(voce);
            if (restanti.empty() && !evento->empty()) {
                evento = hooks.erase(evento);
                continue;
            }
            *evento = std::move(restanti);
        }
        ++evento;
    }
    configurazione["hooks"] = std::move(hooks);
}

// Adds a fresh set of Brevano's entries for `programma` to a configuration
// that holds none.
void aggiungiNostre(Valore& configurazione, const Agente& agente, const std::string& programma) {
    std::string avvio = comando(agente, programma);
    std::string cambi = comando(agente, programma, "cambi");
    switch (agente.stile) {
        case StileConfigurazione::gruppi: {
            Valore& hooks = configurazione["hooks"];
            accoda(hooks, "SessionStart", gruppo("SessionStart", gestore(agente, avvio, true)));
            for (const std::string& evento : eventiCambi(agente))
                accoda(hooks, evento, gruppo(evento, gestore(agente, cambi, false)));
            break;
        }
        case StileConfigurazione::cursor: {
            if (!configurazione.contains("version")) configurazione["version"] = 1;
            Valore& hooks = configurazione["hooks"];
            accoda(hooks, "sessionStart", gestore(agente, avvio, true));
            for (const std::string& evento : eventiCambi(agente))
                accoda(hooks, evento, gestore(agente, cambi, false));
            break;
        }
        case StileConfigurazione::antigravity: {
            std::string sincronizza = comando(agente, programma, "sincronizza");
            Valore nostre = Valore::object();
            nostre["SessionStart"] = Valore::array({gestore(agente, avvio, true)});
            nostre["PreInvocation"] = Valore::array({gestore(agente, cambi, false)});
            nostre["PostToolUse"] =
                Valore::array({gruppo("PostToolUse", gestore(agente, sincronizza, false))});
            configurazione[nomeGruppo] = std::move(nostre);
            break;
        }
    }
}

// An event name in snake case, as Codex writes it in its approval records:
// "PostToolUse" becomes "post_tool_use".
std::string serpente(std::string_view evento) {
    std::string risultato;
    std::size_t pos = 0;
    while (pos < evento.size()) {
        std::size_t inizio = pos;
        Testo::leggiCodice(evento, pos);
        std::string_view carattere = evento.substr(inizio, pos - inizio);
        std::string minuscolo = Testo::minuscole(carattere);
        if (minuscolo != carattere && inizio > 0) risultato += '_';
        risultato += minuscolo;
    }
    return risultato;
}

// Whether Codex's settings text approves one handler: under one of the
// hooks file's paths, its section holds "trusted_hash" before the next
// section begins.
bool approvato(std::string_view impostazioni, const std::vector<std::string>& percorsi,
               const std::string& evento, std::size_t gruppo, std::size_t gestore) {
    for (const std::string& percorso : percorsi) {
        std::string intestazione = "[hooks.state.\"" + percorso + ":" + evento + ":" +
                                   std::to_string(gruppo) + ":" + std::to_string(gestore) + "\"]";
        std::size_t inizio = impostazioni.find(intestazione);
        if (inizio == std::string_view::npos) continue;
        inizio += intestazione.size();
        std::size_t fine = impostazioni.find("\n[", inizio);
        std::string_view sezione = impostazioni.substr(
            inizio, fine == std::string_view::npos ? std::string_view::npos : fine - inizio);
        if (sezione.find("trusted_hash") != std::string_view::npos) return true;
    }
    return false;
}

// Whether a path can go into a command line: valid UTF-8 without line
// breaks or NUL characters.
bool programmaUsabile(std::string_view programma) {
    return Testo::utf8Valido(programma) &&
           programma.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

}  // namespace

std::string& codexConfig() {
    static std::string percorso = Percorsi::unisci(Percorsi::casa(), ".codex/config.toml");
    return percorso;
}

std::vector<std::string> eventiCambi(const Agente& agente) {
    if (agente.id == "claude" || agente.id == "codex") return {"PostToolUse", "UserPromptSubmit"};
    if (agente.id == "cursor") return {"postToolUse", "beforeSubmitPrompt"};
    if (agente.id == "antigravity") return {"PreInvocation", "PostToolUse"};
    return {};
}

std::string comando(const Agente& agente, std::string_view programma, std::string_view modo) {
    std::string riga = "\"";
    for (char c : programma) {
        if (c == '"' || c == '$' || c == '`' || c == '\\') riga += '\\';
        riga += c;
    }
    riga += "\" " + agente.id;
    if (!modo.empty()) {
        riga += ' ';
        riga += modo;
    }
    riga += agente.stile == StileConfigurazione::gruppi ? " 2>/dev/null || true"
                                                        : " 2>/dev/null || echo '{}'";
    return riga;
}

void attiva(const Agente& agente, const std::string& programma, Date::Istante adesso) {
    if (!agente.installato())
        throw errore(L(agente.nome + " non è installato su questo computer.",
                       agente.nome + " isn't installed on this computer."));
    if (!programmaUsabile(programma))
        throw errore(L("Non ho collegato " + agente.nome +
                           ": il percorso di brevano-hook contiene un a capo, un carattere nullo "
                           "o byte che non sono UTF-8.",
                       "I didn't link " + agente.nome +
                           ": the path of brevano-hook holds a line break, a NUL character or "
                           "bytes that aren't UTF-8."));
    riscrivi(
        agente,
        [&](Valore& configurazione) {
            togliNostre(configurazione, agente);
            aggiungiNostre(configurazione, agente, programma);
        },
        adesso);
}

void disattiva(const Agente& agente, Date::Istante adesso) {
    if (!attivo(agente)) return;
    riscrivi(
        agente, [&](Valore& configurazione) { togliNostre(configurazione, agente); }, adesso);
}

bool completo(const Agente& agente) {
    Valore configurazione;
    try {
        configurazione = leggi(agente.file);
    } catch (const std::exception&) {
        return false;
    }
    if (!attivoIn(configurazione, agente.stile)) return false;
    std::vector<std::string> eventi = eventiCambi(agente);
    if (agente.stile == StileConfigurazione::antigravity) {
        auto nostre = configurazione.find(nomeGruppo);
        return nostre != configurazione.end() && nostre->is_object() &&
               std::all_of(eventi.begin(), eventi.end(),
                           [&](const std::string& evento) { return nostre->contains(evento); });
    }
    const Valore& hooks = configurazione.at("hooks");  // an object: attivoIn() checked it
    return std::all_of(eventi.begin(), eventi.end(), [&](const std::string& evento) {
        auto lista = hooks.find(evento);
        return lista != hooks.end() && lista->is_array() &&
               std::any_of(lista->begin(), lista->end(), nostra);
    });
}

std::vector<Agente> aggiornaVecchi(const std::string& programma, Date::Istante adesso,
                                   const std::string& casa) {
    std::vector<Agente> ricollegati;
    for (Agente& agente : Agente::tutti(casa)) {
        if (!agente.installato() || !attivo(agente) || completo(agente)) continue;
        try {
            attiva(agente, programma, adesso);
            ricollegati.push_back(std::move(agente));
        } catch (const std::exception&) {
            // An agent that cannot be relinked keeps its old entries.
        }
    }
    return ricollegati;
}

std::vector<std::string> codexDaApprovare(const std::string& fileHooks,
                                          const std::string& fileConfig) {
    Valore configurazione;
    try {
        configurazione = leggi(fileHooks);
    } catch (const std::exception&) {
        return {};
    }
    auto hooks = configurazione.find("hooks");
    if (hooks == configurazione.end() || !hooks->is_object()) return {};
    std::string impostazioni = File::testo(fileConfig).value_or("");
    // Codex keys its approvals on the hooks file's path; a link in that path
    // may have been resolved.
    std::vector<std::string> percorsi = {fileHooks};
    if (std::string risolto = Percorsi::risolvi(fileHooks); risolto != fileHooks)
        percorsi.push_back(risolto);
    std::vector<std::string> risposta;
    for (const auto& [evento, gruppi] : hooks->items()) {
        if (!gruppi.is_array()) continue;
        std::string chiave = serpente(evento);
        for (std::size_t n = 0; n < gruppi.size(); ++n) {
            if (!gruppi[n].is_object()) continue;
            auto gestori = gruppi[n].find("hooks");
            if (gestori == gruppi[n].end() || !gestori->is_array()) continue;
            for (std::size_t k = 0; k < gestori->size(); ++k)
                if (nostra((*gestori)[k]) && !approvato(impostazioni, percorsi, chiave, n, k))
                    risposta.push_back(evento);
        }
    }
    std::sort(risposta.begin(), risposta.end());
    return risposta;
}

}  // namespace Collegamenti
