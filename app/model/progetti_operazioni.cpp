// Operations on projects and notebooks: rule proposals, the Cursor rule that
// tells that agent to read the notebook, the menu's counters, choosing,
// adding and removing projects, the editor's save and adding one line.
#include <algorithm>
#include <exception>
#include <set>

#include "app/model/progetti.hpp"
#include "app/model/testo_errore.hpp"
#include "core/base/espressione.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/contesto.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderni_cartella.hpp"

namespace {

// Holds the ids of the proposals the user turned down: lasciaRegola appends to this list and
// perOgniProposta skips what is in it.
constexpr const char* chiaveLasciate = "regoleLasciate";

// Where projects usually live in the home folder, in the order tried.
constexpr const char* cartelleAbituali[] = {"Projects", "Developer", "Progetti", "Sviluppo"};

// Both refusals in scrivi use this text: the comparison with the base, and a write that finds the
// file changed after that comparison.
std::string messaggioCambiato() {
    return L("Il quaderno è stato cambiato da un'altra chat mentre lo modificavi. Ricarica e "
             "riprova.",
             "The notebook was changed by another chat while you were editing. Reload and try "
             "again.");
}

std::string messaggioIlleggibile(const std::string& quaderno) {
    return L("Non riesco a leggere " + quaderno +
                 ": non ci scrivo sopra, per non perdere quello che contiene. Controlla il file e "
                 "riprova.",
             "I can't read " + quaderno +
                 ", so I won't write over it and lose what it holds. Check the file and try "
                 "again.");
}

// The line as typed, on one line: every line break becomes a blank.
std::string suUnaRiga(std::string_view riga) {
    std::string risultato;
    risultato.reserve(riga.size());
    std::size_t pos = 0;
    while (pos < riga.size()) {
        // leggiCodice moves pos past the character it reads, so the bytes from inizio to pos are
        // that one character. Copying them as they stand avoids encoding the character again.
        const std::size_t inizio = pos;
        const char32_t c = Testo::leggiCodice(riga, pos);
        if (Testo::accapo(c))
            risultato += ' ';
        else
            risultato.append(riga.substr(inizio, pos - inizio));
    }
    return risultato;
}

}  // namespace

// From what each notebook's last read found: a notebook that is missing or
// cannot be read has no directives.
template <class Prendi>
void Progetti::perOgniProposta(const Prendi& prendi) const {
    const std::vector<std::string> lista =
        preferenze().lista(chiaveLasciate).value_or(std::vector<std::string>{});
    const std::set<std::string> lasciate(lista.begin(), lista.end());
    // The comparison uses the folded form of a directive, so one that differs from a general rule
    // just in letter case or date counts as already general.
    const std::set<std::string>& giaGenerali = generale_.derivati.direttivePiegate;
    const std::string generale = generale_.quaderno();
    for (const Progetto& progetto : elenco_) {
        // The path is worked out at most once per project, and not at all when its candidates are
        // all general already.
        std::optional<std::string> quaderno;  // once a directive is not general yet
        for (const Progetto::Derivati::Candidata& candidata : progetto.derivati.candidate) {
            if (giaGenerali.contains(candidata.piegata)) continue;
            if (!quaderno) quaderno = progetto.quaderno();
            // The general folder can be registered as a project too, and its rules must not be
            // proposed to itself. The other candidates come from the same notebook, so the whole
            // inner loop ends.
            if (*quaderno == generale) break;
            // With nothing dismissed the id is not built at all. The id includes the notebook's
            // path, so a directive dismissed in one project is still proposed from another that
            // holds the same words.
            if (!lasciate.empty() &&
                lasciate.contains(RegoleGenerali::Proposta{*quaderno, candidata.direttiva}.id()))
                continue;
            prendi(*quaderno, candidata.direttiva);
        }
    }
}

std::vector<RegoleGenerali::Proposta> Progetti::proposteRegole() const {
    // In showcase mode the given proposals are returned as they are; notebooks and dismissed ids
    // play no part.
    if (vetrina_) return vetrina_->proposte;
    std::vector<RegoleGenerali::Proposta> risultato;
    perOgniProposta([&](const std::string& quaderno, const RegoleGenerali::Direttiva& direttiva) {
        risultato.push_back({quaderno, direttiva});
    });
    return risultato;
}

// Runs the same walk as proposteRegole without copying any proposal, so the number and the list
// cannot disagree about what is filtered out.
std::size_t Progetti::numeroProposteRegole() const {
    if (vetrina_) return vetrina_->proposte.size();
    std::size_t numero = 0;
    perOgniProposta([&](const std::string&, const RegoleGenerali::Direttiva&) { ++numero; });
    return numero;
}

// The error tells what happened to the rule: nothing written, written to the
// general notebook only, or the system's error of a notebook that could not
// be read or of a general notebook that could not be written.
void Progetti::spostaRegola(const RegoleGenerali::Proposta& proposta) {
    try {
        RegoleGenerali::sposta(proposta, generale_.quaderno());
        // Reached only when the move succeeded, so a message left by an earlier failure
        // disappears.
        impostaErrore(std::nullopt);
    } catch (const RegoleGenerali::Errore& errore) {
        // In this case neither notebook was written. In the other branch the general notebook
        // already holds the rule while the project's copy is still there, which is why the user is
        // told to remove it by hand.
        if (errore.caso() == RegoleGenerali::Errore::cambiato) {
            impostaErrore(
                L("Il quaderno del progetto è cambiato mentre spostavo la regola: non ho "
                  "toccato niente. Riprova.",
                  "The project's notebook changed while I was moving the rule: I didn't "
                  "touch anything. Try again."));
        } else {
            std::string testo =
                L("Ho aggiunto la regola a quelle per tutti, ma il quaderno del "
                  "progetto è cambiato nel frattempo: lì c'è ancora. Toglila con "
                  "«Modifica il testo».",
                  "I added the rule to the rules for all, but the project's "
                  "notebook changed meanwhile: it is still there. Remove it with "
                  "«Edit text».");
            // A cause is present when a system error stopped the second write; it goes in
            // parentheses after the explanation.
            if (errore.causa()) testo += " (" + testoErrore(*errore.causa()) + ")";
            impostaErrore(testo);
        }
    } catch (const std::exception& fallimento) {
        impostaErrore(testoErrore(fallimento));
    }
    // Runs after a failure too: a move that stopped halfway has changed the general notebook, and
    // the proposals come from what the last refresh read.
    aggiorna();
}

// Dismissing the same proposal twice stores its id once, but the list is set and observers are
// told both times.
void Progetti::lasciaRegola(const RegoleGenerali::Proposta& proposta) {
    std::vector<std::string> lasciate =
        preferenze().lista(chiaveLasciate).value_or(std::vector<std::string>{});
    if (std::find(lasciate.begin(), lasciate.end(), proposta.id()) == lasciate.end())
        lasciate.push_back(proposta.id());
    preferenze().imposta(chiaveLasciate, std::move(lasciate));
    avvisa(campoAltro);
}

// Returns a copy, which stays valid when the list is replaced; the pointer from cerca does not.
std::optional<Progetto> Progetti::progetto(const std::string& id) const {
    const Progetto* trovato = cerca(id);
    if (trovato == nullptr) return std::nullopt;
    return *trovato;
}

// A project's id is its folder. The general project is tried first, so when its folder is also in
// the list the answer is generale_ and not the list's entry. Returns null for an unknown id.
const Progetto* Progetti::cerca(const std::string& id) const {
    if (id == generale_.cartella) return &generale_;
    for (const Progetto& progetto : elenco_)
        if (progetto.cartella == id) return &progetto;
    return nullptr;
}

bool Progetti::generaleInUso() const {
    return Quaderno::generaleUtile().has_value();
}

std::string Progetti::testoRegolaCursor() {
    // The braces are escaped because in a regular expression they would otherwise mark a
    // repetition. Being static, the expression is built on the first call and reused.
    static const Espressione segnaposto(R"(\{percorso\})");
    return "---\n"
           "description: Brevano, il quaderno condiviso del progetto\n"
           "alwaysApply: true\n"
           "---\n" +
           segnaposto.sostituisci(Quaderno::istruzioni,
                                  std::string(Quaderno::nomeFile) + " (nella cartella del progetto)");
}

// Looks at whether the file exists and not at its text, so a rule the user wrote under that name
// counts as present.
bool Progetti::haRegolaCursor(const Progetto& progetto) const {
    return File::esiste(Percorsi::unisci(progetto.cartella, percorsoRegolaCursor));
}

// Returns how many files were created, not how many projects have the rule. It walks the list
// alone, so the general folder gets no rule unless it is registered as a project.
int Progetti::aggiungiRegoleCursor() {
    const std::string testo = testoRegolaCursor();
    int create = 0;
    for (const Progetto& progetto : elenco_) {
        const std::string percorso = Percorsi::unisci(progetto.cartella, percorsoRegolaCursor);
        if (File::esiste(percorso)) continue;
        try {
            File::creaCartella(Percorsi::cartellaDi(percorso));
        } catch (const std::exception& fallimento) {
            // The failure is shown, but the loop goes on so that one bad folder does not keep the
            // rule from the remaining projects.
            impostaErrore(testoErrore(fallimento));
            continue;
        }
        try {
            // Never replaces a file that appeared meanwhile.
            if (File::creaSenzaSostituire(percorso, testo)) ++create;
        } catch (const std::exception&) {
            // A rule file that cannot be created is left out silently.
        }
    }
    avvisa(campoAltro);
    return create;
}

// Adds up what the last refresh counted in each listed notebook; the general notebook is not
// included.
int Progetti::chatAlLavoro() const {
    std::size_t righe = 0;
    for (const Progetto& progetto : elenco_) righe += progetto.derivati.chat;
    return static_cast<int>(righe);
}

int Progetti::aggiornatiOggi() const {
    const auto [inizio, fine] = Date::giornata(adesso());
    return static_cast<int>(std::count_if(elenco_.begin(), elenco_.end(), [&](const Progetto& p) {
        // The start of the day is included and the end is not, so a change at exactly midnight
        // belongs to one day. A project without a modification time is not counted.
        return p.modificato && *p.modificato >= inizio && *p.modificato < fine;
    }));
}

std::vector<Agente> Progetti::agentiCollegati() const {
    std::vector<Agente> agenti = Agente::tutti();
    std::erase_if(agenti, [this](const Agente& agente) {
        auto collegato = collegamenti_.find(agente.id);
        // An agent with no entry in collegamenti_ is treated like one marked as not connected.
        return collegato == collegamenti_.end() || !collegato->second;
    });
    return agenti;
}

// Tries the parent of the first listed project, then the usual folders in their order, and falls
// back to the home folder. Each candidate must exist, so the dialog does not open on a missing
// folder.
std::string Progetti::cartellaDeiProgetti() const {
    if (!elenco_.empty()) {
        std::string genitore = Percorsi::cartellaDi(elenco_.front().cartella);
        if (File::esisteSeguendoLink(genitore)) return genitore;
    }
    const std::string casa = Percorsi::casa();
    for (const char* nome : cartelleAbituali) {
        std::string cartella = Percorsi::unisci(casa, nome);
        if (File::esisteSeguendoLink(cartella)) return cartella;
    }
    return casa;
}

std::optional<std::string> Progetti::scegliCartella() {
    std::optional<std::string> cartella = dipendenze_.dialoghi->scegliCartella(
        {.titolo = "",
         .messaggio = L("Scegli la cartella del progetto: Brevano ci mette il quaderno BREVANO.md.",
                        "Choose the project folder: Brevano will put the BREVANO.md notebook in "
                        "it."),
         .pulsante = L("Usa questa cartella", "Use this folder"),
         .inizio = cartellaDeiProgetti(),
         .nuoveCartelle = true});
    // A cancelled dialog and a folder that could not be added both give no value; in the second
    // case aggiungi has already set the error.
    if (!cartella || !aggiungi(*cartella)) return std::nullopt;
    return cartella;
}

bool Progetti::aggiungi(const std::string& cartella) {
    try {
        // The notebook comes before the registration, so a folder where it cannot be created
        // leaves the list and the stored preferences as they were.
        Quaderno::crea(cartella);
    } catch (const std::exception& fallimento) {
        impostaErrore(testoErrore(fallimento));
        return false;
    }
    const bool registrato = std::any_of(elenco_.begin(), elenco_.end(),
                                        [&](const Progetto& p) { return p.cartella == cartella; });
    if (!registrato) {
        // The change is made on a copy and handed to pubblica with the field it concerns, instead
        // of editing elenco_ in place.
        std::vector<Progetto> elenco = elenco_;
        Progetto nuovo;
        nuovo.cartella = cartella;
        elenco.push_back(std::move(nuovo));
        pubblica(elenco_, std::move(elenco), campoElenco);
        salva();
    }
    // The new entry holds just its folder; this refresh reads the notebook into it. It also runs
    // for a folder already listed, whose notebook may just have been created again.
    aggiorna();
    return true;
}

// Takes the project off the list and leaves its folder and notebook on disk.
void Progetti::togli(const Progetto& progetto) {
    std::vector<Progetto> elenco = elenco_;
    std::erase_if(elenco, [&](const Progetto& p) { return p.cartella == progetto.cartella; });
    // progetto may be an element of elenco_ itself, so it is used for the last time here, before
    // pubblica replaces the list.
    inDubbio_.erase(progetto.quaderno());
    pubblica(elenco_, std::move(elenco), campoElenco);
    salva();
}

bool Progetti::cartellaPresente(const Progetto& progetto) {
    if (File::cartella(progetto.cartella)) return true;
    impostaErrore(L("La cartella del progetto non c'è più: " + progetto.cartella,
                    "The project folder is gone: " + progetto.cartella));
    return false;
}

// No value means the error is already set and the caller just has to stop. A missing notebook in
// an existing folder is not a failure: its content is returned, and letto() tells it apart.
std::optional<File::Contenuto> Progetti::leggiPerScrivere(const Progetto& progetto) {
    finisciAvvio();  // the start's loss check of this notebook comes before the write
    if (!cartellaPresente(progetto)) return std::nullopt;
    File::Contenuto contenuto = File::leggi(progetto.quaderno());
    if (contenuto.stato == File::Stato::illeggibile) {
        impostaErrore(messaggioIlleggibile(progetto.quaderno()));
        return std::nullopt;
    }
    return contenuto;
}

bool Progetti::scrivi(const std::string& testo, const Progetto& progetto, const std::string& base) {
    std::optional<File::Contenuto> attuale = leggiPerScrivere(progetto);
    if (!attuale) return false;
    // The base is the text the edit started from. If it was "# a\n- nuova\n" and another chat has
    // since put a different line there, the save is refused and the file keeps the other chat's
    // text.
    if (attuale->testo != base) {
        impostaErrore(messaggioCambiato());
        return false;
    }
    // A notebook missing now must still be missing when the new one takes its place.
    const std::optional<std::string> prima =
        attuale->letto() ? std::optional<std::string>(base) : std::nullopt;
    try {
        // The file can still change between the comparison above and this write. Passing prima
        // lets the write check again, and false means it found something else.
        if (!scriviProprio(Tenuta::Chi::utente, progetto.quaderno(), testo, prima)) {
            impostaErrore(messaggioCambiato());
            return false;
        }
    } catch (const std::exception& fallimento) {
        impostaErrore(testoErrore(fallimento));
        return false;
    }
    aggiorna();
    return true;
}

// Returns false without setting an error when the line is blank or the section unknown; failures
// to read or write do set one.
bool Progetti::aggiungiRiga(const std::string& riga, const std::string& sezione,
                            const Progetto& progetto) {
    // Flattening comes first: otherwise a typed "due\n## Direttive" would put a heading in the
    // notebook and open another section.
    const std::string una = suUnaRiga(riga);
    if (Testo::rifila(una).empty() || Quaderno::sezione(sezione) == nullptr) return false;
    std::optional<File::Contenuto> base = leggiPerScrivere(progetto);
    if (!base) return false;
    // scrivi reads the notebook a second time and compares it with the text used here, so a change
    // between the two reads is refused instead of lost.
    return scrivi(Quaderno::aggiungi(una, sezione, base->testo, adesso()), progetto, base->testo);
}
