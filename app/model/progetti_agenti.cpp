// Agent links, Codex's approval state, the last reads and a project's linked
// folders with their news.
#include <chrono>
#include <exception>

#include "app/model/installazione.hpp"
#include "app/model/progetti.hpp"
#include "app/model/testo_errore.hpp"
#include "core/base/percorsi.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/lingua.hpp"

namespace {

constexpr const char* chiaveCompletata = "configurazioneCompletata";

// Both the writer and the reader of the link time build the key here, so they cannot drift apart.
// For "codex" it gives "collegatoIl.codex".
std::string chiaveCollegato(const std::string& agente) {
    return "collegatoIl." + agente;
}

// Rounds down, never up: 10:00:00.700 becomes 10:00:00, so a read recorded at 10:00:00 still
// counts as made since the link.
Date::Istante alSecondo(Date::Istante istante) {
    return std::chrono::floor<std::chrono::seconds>(istante);
}

}  // namespace

std::string Progetti::programmaHook() {
    return Installazione::programmaHook();
}

bool Progetti::configurazioneCompletata() const {
    // A preference that was never stored reads as false, meaning the setup is not completed.
    return preferenze().booleano(chiaveCompletata).value_or(false);
}

void Progetti::impostaConfigurazioneCompletata(bool completata) {
    preferenze().imposta(chiaveCompletata, completata);
}

void Progetti::segnaCollegato(const std::string& agente) {
    segnaCollegato(preferenze(), agente, adesso());
}

// Takes the store and the time as arguments and uses no member, while the one-argument form fills
// them in from the model.
void Progetti::segnaCollegato(Preferenze& preferenze, const std::string& agente,
                              Date::Istante adesso) {
    preferenze.imposta(chiaveCollegato(agente), alSecondo(adesso));
}

void Progetti::imposta(const Agente& agente, bool attivo) {
    try {
        if (attivo) {
            // The link time is stored only after attiva returns. If it throws, control jumps to
            // the catch and no time is recorded for a link that was not made. Unlinking does not
            // touch the stored time.
            Collegamenti::attiva(agente, programmaHook(), adesso());
            segnaCollegato(agente.id);
        } else {
            Collegamenti::disattiva(agente, adesso());
        }
    } catch (const std::exception& fallimento) {
        impostaErrore(testoErrore(fallimento));
    }
    // Outside the try, so the model is refreshed after a failure too.
    aggiorna();
}

std::optional<Date::Istante> Progetti::collegatoIl(const std::string& agente) const {
    std::optional<Date::Istante> data = preferenze().data(chiaveCollegato(agente));
    if (!data) return std::nullopt;
    // Rounded again on reading, so a stored time that carries a fraction of a second compares the
    // same way as one written by segnaCollegato.
    return alSecondo(*data);
}

Date::Istante Progetti::ultimaLetturaDi(const std::string& agente) const {
    auto lettura = letture_.perAgente.find(agente);
    // An agent without reads gets the earliest possible time, which compares as before any real
    // link time and spares the callers a separate case.
    return lettura == letture_.perAgente.end() ? Date::Istante::min() : lettura->second.data;
}

// Answers false outside the one case that matters: Codex, not in the showcase, linked and with a
// known link time. Then there are two reasons to wait, checked in order: no read since the link,
// or handlers still to approve.
bool Progetti::inAttesaDiApprovazione(const Agente& agente) const {
    if (inVetrina() || agente.id != "codex") return false;
    auto collegato = collegamenti_.find(agente.id);
    // The map can hold an agent with the value false, so finding the entry is not enough.
    if (collegato == collegamenti_.end() || !collegato->second) return false;
    std::optional<Date::Istante> il = collegatoIl(agente.id);
    if (!il) return false;
    // Strictly earlier: with a link at 10:00:00, a read at 09:59:59 still waits, while one at
    // 10:00:00 goes on to the approvals.
    if (ultimaLetturaDi(agente.id) < *il) return true;
    return !Collegamenti::codexDaApprovare(agente.file).empty();
}

bool Progetti::codexInAttesa() const {
    std::optional<Agente> codex = Agente::agente("codex");
    return codex && inAttesaDiApprovazione(*codex);
}

// Tells apart the two reasons inAttesaDiApprovazione can be true. If Codex waits although it has
// read since the link, only unapproved handlers are left as the cause.
bool Progetti::codexSoloAvvisi() const {
    if (!codexInAttesa()) return false;
    std::optional<Date::Istante> il = collegatoIl("codex");
    return il && ultimaLetturaDi("codex") >= *il;
}

std::optional<Lettura> Progetti::ultimaLettura(const Progetto& progetto) const {
    auto lettura = letture_.perQuaderno.find(progetto.quaderno());
    if (lettura == letture_.perQuaderno.end()) return std::nullopt;
    return lettura->second;
}

// Keeps the derived folders named for this project's notebook that also have an entry in the map
// of links. The general notebook has none.
std::vector<Progetti::Collegamento> Progetti::collegamentiDi(const Progetto& progetto) const {
    if (progetto.generale) return {};
    const Collegati::Mappa mappa = Collegati::tutti();
    if (mappa.empty()) return {};  // nothing to look for in the file again
    std::vector<Collegamento> risultato;
    for (const std::string& derivato : Collegati::derivatiNelQuaderno(progetto.cartella)) {
        auto riferimento = mappa.find(derivato);
        if (riferimento != mappa.end()) risultato.push_back({derivato, riferimento->second});
    }
    return risultato;
}

bool Progetti::ciSonoCollegati() const {
    return !Collegati::tutti().empty();
}

std::vector<std::string> Progetti::riferimenti(const Progetto& progetto) const {
    if (progetto.generale) return {};
    return Collegati::riferimentiNelQuaderno(progetto.cartella);
}

std::vector<Progetti::Pendente> Progetti::pendenti(const Progetto& progetto) const {
    std::vector<Pendente> risultato;
    // The returned list lives for the whole loop, so each link can be moved into the result. Its
    // derivato is read for the news first, because the move empties it. Links without news are
    // left out.
    for (Collegamento& collegamento : collegamentiDi(progetto)) {
        std::vector<std::string> novita = Collegati::pendenti(collegamento.derivato, adesso());
        if (!novita.empty()) risultato.push_back({std::move(collegamento), std::move(novita)});
    }
    return risultato;
}

// Counts news, not folders: two links with 2 and 1 pending items give 3.
int Progetti::numeroPendenti(const Progetto& progetto) const {
    int numero = 0;
    for (const Pendente& pendente : pendenti(progetto))
        numero += static_cast<int>(pendente.novita.size());
    return numero;
}

// Tries the most specific name first: a project's own name, then the path relative to `in`, then
// "project/path" for a folder inside another project, and at last the bare folder name. Paths are
// normalised before the equality test, so two spellings of one folder match.
std::string Progetti::nome(const std::string& cartella, const Progetto& in) const {
    const std::string normalizzata = Collegati::normalizza(cartella);
    for (const Progetto& progetto : elenco_)
        if (Collegati::normalizza(progetto.cartella) == normalizzata) return progetto.nome();
    if (std::string relativo = Collegati::relativo(cartella, in.cartella); !relativo.empty())
        return relativo;
    // The first project in list order that contains the folder gives the name.
    for (const Progetto& progetto : elenco_)
        if (Collegati::dentro(cartella, progetto.cartella))
            return progetto.nome() + "/" + Collegati::relativo(cartella, progetto.cartella);
    return Percorsi::nome(cartella);
}

std::optional<std::string> Progetti::chiediCartella(const std::string& da,
                                                    const std::string& messaggio) {
    return dipendenze_.dialoghi->scegliCartella(
        {.titolo = "", .messaggio = messaggio, .pulsante = L("Scegli", "Choose"), .inizio = da,
         .nuoveCartelle = false});
}

// Nothing is stored until both folders are chosen, so cancelling either step returns with no
// change.
void Progetti::collegaCartella(const Progetto& progetto) {
    std::optional<std::string> derivato = chiediCartella(
        progetto.cartella,
        L("1 di 2 · Scegli la cartella che deriva da un riferimento: questo progetto o una sua "
          "sottocartella (per esempio un sito).",
          "1 of 2 · Choose the folder that derives from a reference: this project or one of its "
          "subfolders (for example a site)."));
    if (!derivato) return;
    std::optional<std::string> suo = Collegati::cartellaQuaderno(*derivato);
    // The folder must belong to this project's notebook. With a project sito, sito/app passes, but
    // sito/blog with its own notebook is refused, before the second question is asked.
    if (!suo || Collegati::normalizza(*suo) != Collegati::normalizza(progetto.cartella)) {
        impostaErrore(L("Quella cartella ha un suo quaderno o sta fuori da questo progetto: "
                        "collegala dal suo quaderno.",
                        "That folder has its own notebook or is outside this project: link it "
                        "from its own notebook."));
        return;
    }
    std::optional<std::string> riferimento = chiediCartella(
        progetto.cartella,
        L("2 di 2 · Scegli il riferimento da cui deriva: per esempio il core comune. Può essere "
          "un altro progetto o una sua sottocartella.",
          "2 of 2 · Choose the reference it derives from, for example the shared core. It can be "
          "another project or one of its subfolders."));
    if (!riferimento) return;
    imposta(*derivato, riferimento);
}

// With no reference the link is removed. The old message is cleared as the last step of the try,
// so only when every step before it succeeded; listeners are told and the model refreshed either
// way.
void Progetti::imposta(const std::string& derivato, const std::optional<std::string>& riferimento) {
    try {
        Collegati::imposta(derivato, riferimento);
        if (riferimento) Collegati::preparaSezioni(derivato, *riferimento);
        impostaErrore(std::nullopt);
    } catch (const std::exception& fallimento) {
        impostaErrore(testoErrore(fallimento));
    }
    avvisa(campoAltro);
    aggiorna();
}

// Records the decision on one news item for one derived folder. The refresh afterwards reloads
// what the decision changed, also when it failed.
void Progetti::segna(Collegati::Esito esito, const std::string& novita,
                     const std::string& derivato) {
    try {
        Collegati::segna(esito, novita, derivato, adesso());
    } catch (const std::exception& fallimento) {
        impostaErrore(testoErrore(fallimento));
    }
    avvisa(campoAltro);
    aggiorna();
}
