#include "core/links/collegamenti.hpp"

#include <algorithm>
#include <exception>
#include <optional>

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

// The error of a member whose value has a shape that linking cannot change
// without losing it.
ErroreBrevano valoreInatteso(const Agente& agente, const std::string& chiave, bool lista) {
    return errore(lista ? L("Il file " + agente.file + " ha in \"" + chiave +
                                "\" un valore che non è una lista: non l'ho toccato.",
                            "The file " + agente.file + " holds a value under \"" + chiave +
                                "\" that isn't a list: I didn't touch it.")
                        : L("Il file " + agente.file + " ha in \"" + chiave +
                                "\" un valore che non è un oggetto: non l'ho toccato.",
                            "The file " + agente.file + " holds a value under \"" + chiave +
                                "\" that isn't an object: I didn't touch it."));
}

// The configuration's "hooks" object, created when missing. Throws
// ErroreBrevano when it holds something else.
Valore& hooksDi(Valore& configurazione, const Agente& agente) {
    Valore& hooks = configurazione["hooks"];
    if (hooks.is_null()) hooks = Valore::object();
    if (!hooks.is_object()) throw valoreInatteso(agente, "hooks", false);
    return hooks;
}

// Appends an entry to an event's list, created when missing. Throws
// ErroreBrevano when the event holds something else.
void accoda(Valore& hooks, const std::string& evento, Valore voce, const Agente& agente) {
    Valore& lista = hooks[evento];
    if (lista.is_null()) lista = Valore::array();
    if (!lista.is_array()) throw valoreInatteso(agente, evento, true);
    lista.push_back(std::move(voce));
}

// A group's list of handlers, or null when the value is no group with one.
template <typename J>
J* gestoriDi(J& gruppo) {
    if (!gruppo.is_object()) return nullptr;
    auto gestori = gruppo.find("hooks");
    return gestori != gruppo.end() && gestori->is_array() ? &*gestori : nullptr;
}

// Removes Brevano's handlers from an event's list: Cursor's handlers
// themselves, else the handlers inside each group, a group left empty going
// too. Returns whether something was removed.
bool togliDaLista(Valore& lista, StileConfigurazione stile) {
    std::size_t prima = lista.size();
    if (stile == StileConfigurazione::cursor) {
        lista.erase(std::remove_if(lista.begin(), lista.end(), nostro), lista.end());
        return lista.size() != prima;
    }
    bool tolti = false;
    for (auto gruppo = lista.begin(); gruppo != lista.end();) {
        Valore* gestori = gestoriDi(*gruppo);
        std::size_t quanti = gestori ? gestori->size() : 0;
        if (gestori)
            gestori->erase(std::remove_if(gestori->begin(), gestori->end(), nostro),
                           gestori->end());
        if (!gestori || gestori->size() == quanti) {
            ++gruppo;
            continue;
        }
        tolti = true;
        gruppo = gestori->empty() ? lista.erase(gruppo) : std::next(gruppo);
    }
    return tolti;
}

// Removes Brevano's own entries from a configuration: Antigravity's own
// members, else every own handler under "hooks", an event left empty going
// too. Outside Antigravity's style "hooks" is always left as an object.
void togliNostre(Valore& configurazione, const Agente& agente) {
    if (agente.stile == StileConfigurazione::antigravity) {
        for (auto membro = configurazione.begin(); membro != configurazione.end();)
            membro = membroNostro(membro.key()) ? configurazione.erase(membro) : std::next(membro);
        return;
    }
    Valore& hooks = hooksDi(configurazione, agente);
    for (auto evento = hooks.begin(); evento != hooks.end();) {
        bool tolti = evento->is_array() && togliDaLista(*evento, agente.stile);
        evento = tolti && evento->empty() ? hooks.erase(evento) : std::next(evento);
    }
}

// Adds a fresh set of Brevano's entries for `programma` to a configuration
// that holds none.
void aggiungiNostre(Valore& configurazione, const Agente& agente, const std::string& programma) {
    std::string avvio = comando(agente, programma);
    std::string cambi = comando(agente, programma, "cambi");
    switch (agente.stile) {
        case StileConfigurazione::gruppi: {
            Valore& hooks = hooksDi(configurazione, agente);
            accoda(hooks, "SessionStart", gruppo("SessionStart", gestore(agente, avvio, true)),
                   agente);
            for (const std::string& evento : eventiCambi(agente))
                accoda(hooks, evento, gruppo(evento, gestore(agente, cambi, false)), agente);
            break;
        }
        case StileConfigurazione::cursor: {
            if (!configurazione.contains("version")) configurazione["version"] = 1;
            Valore& hooks = hooksDi(configurazione, agente);
            accoda(hooks, "sessionStart", gestore(agente, avvio, true), agente);
            for (const std::string& evento : eventiCambi(agente))
                accoda(hooks, evento, gestore(agente, cambi, false), agente);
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

// One of Brevano's handlers in a Codex hooks file, at its place: the event,
// the group's index in the event's list and the handler's in the group.
struct GestoreCodex {
    std::string evento;
    std::size_t gruppo;
    std::size_t indice;
    const Valore* gestore;

    // The place as Codex names it in its approval records:
    // "post_tool_use:1:0".
    std::string chiave() const {
        return serpente(evento) + ":" + std::to_string(gruppo) + ":" + std::to_string(indice);
    }
};

// Brevano's handlers in a Codex configuration; the indices count every
// element, foreign ones included.
std::vector<GestoreCodex> gestoriCodex(const Valore& configurazione) {
    std::vector<GestoreCodex> risultato;
    auto hooks = configurazione.find("hooks");
    if (hooks == configurazione.end() || !hooks->is_object()) return risultato;
    for (const auto& [evento, gruppi] : hooks->items()) {
        if (!gruppi.is_array()) continue;
        for (std::size_t n = 0; n < gruppi.size(); ++n) {
            const Valore* gestori = gestoriDi(gruppi[n]);
            for (std::size_t k = 0; gestori && k < gestori->size(); ++k)
                if (nostro((*gestori)[k])) risultato.push_back({evento, n, k, &(*gestori)[k]});
        }
    }
    return risultato;
}

// The handler found at a place of a Codex configuration, whoever wrote it;
// null when there is none.
const Valore* gestoreA(const Valore& configurazione, const GestoreCodex& posto) {
    auto hooks = configurazione.find("hooks");
    if (hooks == configurazione.end() || !hooks->is_object()) return nullptr;
    auto gruppi = hooks->find(posto.evento);
    if (gruppi == hooks->end() || !gruppi->is_array() || posto.gruppo >= gruppi->size())
        return nullptr;
    const Valore* gestori = gestoriDi((*gruppi)[posto.gruppo]);
    return gestori && posto.indice < gestori->size() ? &(*gestori)[posto.indice] : nullptr;
}

// Codex's settings text, with the paths under which it keys the approvals
// of one hooks file: the path as given and, when a link in it resolves
// elsewhere, the resolved one.
struct ImpostazioniCodex {
    std::string testo;
    std::vector<std::string> percorsi;
};

ImpostazioniCodex impostazioniCodex(const std::string& fileHooks, const std::string& fileConfig) {
    ImpostazioniCodex risultato{File::testo(fileConfig).value_or(""), {fileHooks}};
    if (std::string risolto = Percorsi::risolvi(fileHooks); risolto != fileHooks)
        risultato.percorsi.push_back(risolto);
    return risultato;
}

// The approval hash that Codex's settings hold for a place: the rest of the
// line after "trusted_hash" in the place's section, before the next section
// begins, trimmed; nothing when there is none.
std::optional<std::string> hashApprovato(const ImpostazioniCodex& impostazioni,
                                         const std::string& chiave) {
    std::string_view testo = impostazioni.testo;
    for (const std::string& percorso : impostazioni.percorsi) {
        std::string intestazione = "[hooks.state.\"" + percorso + ":" + chiave + "\"]";
        std::size_t inizio = testo.find(intestazione);
        if (inizio == std::string_view::npos) continue;
        inizio += intestazione.size();
        std::string_view sezione = testo.substr(inizio, testo.find("\n[", inizio) - inizio);
        std::size_t hash = sezione.find("trusted_hash");
        if (hash == std::string_view::npos) continue;
        std::string_view riga = sezione.substr(hash + std::string_view("trusted_hash").size());
        return std::string(Testo::rifila(riga.substr(0, riga.find('\n'))));
    }
    return std::nullopt;
}

// The remembered hashes: place of the hooks file ("<file>:<chiave>") to an
// object holding the handler's text as last written there ("gestore") and
// the hash Codex held when that text was written, when it held one
// ("hash"). Unreadable counts as empty.
Valore ricordiCodex() {
    std::optional<Valore> ricordi = Json::leggi(File::testo(fileHashCodex()).value_or(""));
    return ricordi && ricordi->is_object() ? std::move(*ricordi) : Valore::object();
}

// Remembers, for each of Brevano's Codex handlers whose text a link changes
// at its place, the hash Codex then holds there: Codex no longer trusts it
// for the new text. A handler written back, after an unlink, where the same
// text was last written keeps what was remembered. Throws
// std::system_error.
void ricordaHashCodex(const std::string& fileHooks, const Valore& prima, const Valore& dopo) {
    ImpostazioniCodex impostazioni = impostazioniCodex(fileHooks, codexConfig());
    Valore ricordi = ricordiCodex();
    bool cambiati = false;
    for (const GestoreCodex& nuovo : gestoriCodex(dopo)) {
        std::string posto = fileHooks + ":" + nuovo.chiave();
        std::string testo = Json::scrivi(*nuovo.gestore);
        const Valore* vecchio = gestoreA(prima, nuovo);
        auto ricordo = ricordi.find(posto);
        if (vecchio ? *vecchio == *nuovo.gestore
                    : ricordo != ricordi.end() && ricordo->is_object() &&
                          ricordo->value("gestore", "") == testo)
            continue;
        Valore nuovoRicordo = {{"gestore", testo}};
        if (std::optional<std::string> hash = hashApprovato(impostazioni, nuovo.chiave()))
            nuovoRicordo["hash"] = *hash;
        ricordi[posto] = std::move(nuovoRicordo);
        cambiati = true;
    }
    if (!cambiati) return;
    File::creaCartella(Percorsi::cartellaDi(fileHashCodex()), 0700);
    File::scrivi(fileHashCodex(), Json::scrivi(ricordi, {.bello = true, .accapoFinale = true}),
                 File::Sincronia::si, 0600);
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

std::string& fileHashCodex() {
    static std::string percorso = Percorsi::unisci(Percorsi::cartellaDati(), "hash-codex.json");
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
        if (c == '$') {
            // Gemini CLI expands "$NAME" in its settings before the shell
            // runs the line, backslash or not: "$" goes in single quotes
            // between two double-quoted parts.
            riga += "\"'$'\"";
            continue;
        }
        if (c == '"' || c == '`' || c == '\\') riga += '\\';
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
            Valore prima = configurazione;
            togliNostre(configurazione, agente);
            aggiungiNostre(configurazione, agente, programma);
            // Before the file is written: a failure between the two leaves
            // Codex reported as waiting, never as trusting what it doesn't.
            if (agente.id == "codex") ricordaHashCodex(agente.file, prima, configurazione);
        },
        adesso);
}

void disattiva(const Agente& agente, Date::Istante adesso) {
    if (!attivo(agente)) return;
    riscrivi(
        agente, [&](Valore& configurazione) { togliNostre(configurazione, agente); }, adesso);
}

void disattivaTutto(const Agente& agente, Date::Istante adesso) {
    Valore configurazione;
    try {
        configurazione = leggi(agente.file);
    } catch (const ErroreBrevano&) {
        std::optional<std::string> testo = File::testo(agente.file);
        if (testo && testo->find("brevano-hook") == std::string::npos &&
            testo->find("fendro-hook") == std::string::npos)
            return;
        throw;
    }
    if (!conNostreIn(configurazione, agente.stile)) return;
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
        return lista != hooks.end() && conNostri(*lista, agente.stile);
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
    ImpostazioniCodex impostazioni = impostazioniCodex(fileHooks, fileConfig);
    Valore ricordi = ricordiCodex();
    std::vector<std::string> risposta;
    for (const GestoreCodex& voce : gestoriCodex(configurazione)) {
        std::optional<std::string> hash = hashApprovato(impostazioni, voce.chiave());
        auto ricordo = ricordi.find(fileHooks + ":" + voce.chiave());
        bool superato = hash && ricordo != ricordi.end() && ricordo->is_object() &&
                        ricordo->value("hash", Valore()) == *hash;
        if (!hash || superato) risposta.push_back(voce.evento);
    }
    std::sort(risposta.begin(), risposta.end());
    return risposta;
}

}  // namespace Collegamenti
