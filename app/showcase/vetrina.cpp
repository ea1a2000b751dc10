/*
 * Builds the showcase's example world in a new temporary folder and hands back what the model
 * needs to show it. prepara() first points the core's process-wide paths into that folder and then
 * writes notebooks, reading log, links and backup copies, with ages counted back from one instant.
 * A folder, notebook or link that fails is left out; a missing base folder makes it return
 * nothing. preparaAvvisi() later stages the care notices on the running model, using the copies
 * made here.
 */
#include "app/showcase/vetrina.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/agente.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/regole_generali.hpp"

namespace Vetrina {

namespace {

using Righe = std::map<std::string, std::vector<std::string>>;

Date::Istante minutiPrima(Date::Istante adesso, double minuti) {
    return adesso - std::chrono::duration_cast<Date::Istante::duration>(
                        std::chrono::duration<double>(minuti * 60));
}

// A new private folder under the system's temporary folder: a name nobody
// could have chosen beforehand, mode 0700.
std::optional<std::string> creaBase() {
    std::error_code errore;
    std::filesystem::path radice = std::filesystem::temp_directory_path(errore);
    // The library reports an error when TMPDIR names something that is not a folder; /tmp is used
    // then.
    if (errore) radice = "/tmp";
    std::string modello =
        (radice / ("brevano-vetrina-" + std::to_string(getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X in place, so `modello` holds the real path afterwards; they
    // have to stay at its end.
    if (mkdtemp(modello.data()) == nullptr) return std::nullopt;
    return modello;
}

void creaCartella(const std::string& cartella) {
    try {
        File::creaCartella(cartella);
    } catch (const std::exception&) {
        // The files inside are then simply not written.
    }
}

void scriviTesto(const std::string& percorso, const std::string& testo) {
    try {
        File::scrivi(percorso, testo);
    } catch (const std::exception&) {
        // Skipped, like every other failure of the preparation.
    }
}

// Sets the file's modification date (a failure is ignored).
void impostaDataModifica(const std::string& percorso, Date::Istante data) {
    // Rounding down, not towards zero, keeps the nanoseconds between 0 and 999999999, as utimensat
    // requires, before 1970 too: -0.5 s becomes -1 s and 500000000 ns.
    const auto secondi = std::chrono::floor<std::chrono::seconds>(data);
    const timespec tempo{static_cast<time_t>(secondi.time_since_epoch().count()),
                         static_cast<long>(std::chrono::nanoseconds(data - secondi).count())};
    const timespec tempi[2] = {tempo, tempo};
    utimensat(AT_FDCWD, percorso.c_str(), tempi, 0);
}

std::string quadernoDi(const std::string& cartella) {
    return Percorsi::unisci(cartella, Quaderno::nomeFile);
}

// One example notebook: the project template titled `nome`, the sections
// beyond the template that `righe` names, each entry at the end of its
// section, written `minutiFa` minutes before `adesso`.
void scriviQuaderno(const std::string& cartella, const std::string& nome, const Righe& righe,
                    double minutiFa, Date::Istante adesso) {
    creaCartella(cartella);
    std::string testo = Quaderno::modello(nome);
    // Goes by the notebook's own order of sections, not the alphabetical one of `righe`. An id
    // that sezioni() does not list is never looked up and its entries are left out.
    for (const Quaderno::Sezione& sezione : Quaderno::sezioni()) {
        auto voci = righe.find(sezione.id);
        if (voci == righe.end()) continue;
        // inserisci() changes nothing when the heading is missing, so a section outside the
        // template has to be made before its entries go in.
        if (!Quaderno::sezioniBase().contains(sezione.id)) {
            const std::string_view commento =
                sezione.id == "novita" ? Collegati::commentoNovita : Collegati::commentoEsiti;
            testo = Quaderno::assicuraSezione(sezione.id, commento, testo);
        }
        for (const std::string& voce : voci->second) testo = inserisci(voce, sezione.titoloFile, testo);
    }
    const std::string quaderno = quadernoDi(cartella);
    scriviTesto(quaderno, testo);
    // Done after the writing, which would itself set the date to the present.
    impostaDataModifica(quaderno, minutiPrima(adesso, minutiFa));
}

// Three backup copies of the notebook: 3 days old without the work line and
// the dish photos, 26 hours old without the work line, 4 minutes old as it is.
void preparaCura(const std::string& cartella, Date::Istante adesso) {
    const std::string quaderno = quadernoDi(cartella);
    std::optional<std::string> attuale = File::testo(quaderno);
    if (!attuale) return;
    std::vector<std::string> senzaLavoro;
    std::vector<std::string> primo;
    const std::string foto = L("Foto dei piatti", "Dish photos");
    for (const std::string& riga : Testo::righe(*attuale)) {
        // Matches example 1's «lavoro» entry in both languages by its date and time, with the dash
        // that inserisci() puts in front. Changing that entry in esempi() means changing this
        // prefix.
        if (riga.starts_with("- 2026-11-23 10:42")) continue;
        senzaLavoro.push_back(riga);
        if (riga.find(foto) == std::string::npos) primo.push_back(riga);
    }
    using std::chrono::seconds;
    // 259200 s are 3 days and 93600 s are 26 hours. The last copy's 240 s equal the 4 minutes of
    // example 1's notebook.
    Copie::salva(Testo::unisci(primo), quaderno, adesso - seconds(259200));
    Copie::salva(Testo::unisci(senzaLavoro), quaderno, adesso - seconds(93600));
    Copie::salva(*attuale, quaderno, adesso - seconds(240));
}

// The reference project with its core folder and two derived folders;
// returns its folder.
std::string preparaRiferimento(const std::string& progetti, const std::string& novita,
                               Date::Istante adesso) {
    const std::string riferimento = progetti + "/" + L("siti-clienti", "client-sites");
    const std::string nucleo = riferimento + "/core";
    creaCartella(nucleo);
    creaCartella(riferimento + L("/clienti/bar-centrale", "/clients/central-bar"));
    creaCartella(riferimento + L("/clienti/pizzeria-sole", "/clients/sun-pizzeria"));
    const std::string esito = "2026-11-23 · " + L("clienti/bar-centrale", "clients/central-bar") +
                              " · " + L("applicata", "applied") + " · " + novita;
    scriviQuaderno(riferimento, Percorsi::nome(riferimento),
                   {{"stato",
                     {L("Un core comune e i siti dei clienti in clienti/.",
                        "A shared core and the client sites in clients/.")}},
                    {"novita", {novita}},
                    {"esiti", {esito}}},
                   30, adesso);
    return riferimento;
}

// Example 2 applied the reference's news: its decision entry, dated today;
// the notebook keeps its age.
void registraEsito(const std::string& cartella, const std::string& novita, Date::Istante adesso) {
    const std::string quaderno = quadernoDi(cartella);
    std::optional<std::string> testo = File::testo(quaderno);
    if (!testo) return;
    const std::string riga = Collegati::rigaEsito(Collegati::Esito::applicata, novita);
    scriviTesto(quaderno, Quaderno::aggiungi(riga, "esiti", *testo, adesso));
    // 5700 s are the 95 minutes example 2 has in esempi(); the two have to change together, or
    // adding the entry would alter the notebook's age.
    impostaDataModifica(quaderno, adesso - std::chrono::seconds(5700));
}

}  // namespace

// The example projects, the same three in both languages, in the same order and with the same
// ages: prepara() picks the first two by position. After the entries come the minutes since the
// notebook was written, the agent that read it and the minutes since that reading. The first has
// 4, codex and 6, so it was read two minutes before its last change. The dates inside the entries
// are fixed and do not follow `adesso`.
std::vector<Esempio> esempi() {
    if (Lingua::italiano()) {
        return {
            {"sito-ristorante",
             {{"direttive",
               {"2026-11-18 · Testi brevi, tono caldo e familiare.",
                "2026-11-21 · Non toccare la cartella /img/originali.",
                "2026-11-22 · Prima di pubblicare chiedi sempre conferma."}},
              {"stato",
               {"Home e menu pubblicati; manca la pagina prenotazioni.",
                "Foto dei piatti in /img/menu, già ottimizzate."}},
              {"decisioni",
               {"2026-11-18 · Prenotazioni con un modulo, niente servizi esterni.",
                "2026-11-20 · Colori: verde salvia e crema, carattere Lora per i titoli."}},
              {"dafare", {"Pagina prenotazioni con orari e numero di coperti.", "Versione inglese del menu."}},
              {"lavoro", {"2026-11-23 10:42 · Codex · pagina prenotazioni · prenota.php, css/"}}},
             4,
             "codex",
             6},
            {"negozio-online",
             {{"direttive", {"2026-11-15 · Prezzi sempre con l'IVA inclusa."}},
              {"stato", {"Catalogo con 48 prodotti; il carrello funziona in prova."}},
              {"decisioni", {"2026-11-15 · Spedizione gratuita sopra i 60 €."}},
              {"dafare", {"Collegare il pagamento in modalità reale."}}},
             95,
             "claude",
             97},
            {"libro-ricette",
             {{"direttive", {"2026-11-10 · Ricette per 4 persone, dosi in grammi."}},
              {"stato", {"Capitoli 1-6 scritti; il 7 è a metà."}},
              {"dafare", {"Finire il capitolo 7 (dolci al cucchiaio)."}}},
             1500,
             "cursor",
             1500},
        };
    }
    // An entry that other code looks for has to keep its wording in both languages: preparaCura()
    // searches the first example for «Foto dei piatti» or "Dish photos".
    return {
        {"restaurant-site",
         {{"direttive",
           {"2026-11-18 · Short texts, warm and friendly tone.",
            "2026-11-21 · Don't touch the /img/originals folder.",
            "2026-11-22 · Always ask before publishing."}},
          {"stato",
           {"Home and menu are live; the booking page is still missing.",
            "Dish photos in /img/menu, already optimized."}},
          {"decisioni",
           {"2026-11-18 · Bookings through a form, no external services.",
            "2026-11-20 · Colors: sage green and cream, Lora for headings."}},
          {"dafare", {"Booking page with opening hours and number of guests.", "Italian version of the menu."}},
          {"lavoro", {"2026-11-23 10:42 · Codex · booking page · book.php, css/"}}},
         4,
         "codex",
         6},
        {"online-shop",
         {{"direttive", {"2026-11-15 · Prices always include VAT."}},
          {"stato", {"Catalogue with 48 products; the cart works in test mode."}},
          {"decisioni", {"2026-11-15 · Free shipping over €60."}},
          {"dafare", {"Connect live payments."}}},
         95,
         "claude",
         97},
        {"recipe-book",
         {{"direttive", {"2026-11-10 · Recipes for 4 people, weights in grams."}},
          {"stato", {"Chapters 1-6 written; chapter 7 is half done."}},
          {"dafare", {"Finish chapter 7 (spoon desserts)."}}},
         1500,
         "cursor",
         1500},
    };
}

// The entries bring their date but no dash, which inserisci() adds.
std::vector<std::string> direttiveGenerali() {
    return {L("2026-11-12 · Rispondi sempre in italiano semplice.",
              "2026-11-12 · Always answer in plain English."),
            L("2026-11-12 · Una cosa alla volta: chiedi prima di pubblicare o inviare.",
              "2026-11-12 · One thing at a time: ask before publishing or sending."),
            L("2026-11-14 · Mai cancellare file senza chiedere.",
              "2026-11-14 · Never delete files without asking.")};
}

// Used twice by prepara(): whole for the model, and cut down to the linked ones for Agente. The
// three linked ones are those agentiInstallati() names.
std::map<std::string, bool> agentiCollegati() {
    return {{"claude", true}, {"codex", true}, {"cursor", true}, {"gemini", false}, {"antigravity", false}};
}

std::set<std::string> agentiInstallati() { return {"claude", "codex", "cursor"}; }

std::optional<Progetti::Vetrina> prepara(Date::Istante adesso) {
    std::optional<std::string> base = creaBase();
    if (!base) return std::nullopt;
    // These are process-wide settings that stay changed after the return; a caller that goes on to
    // other work has to put them back.
    Quaderno::percorsoGenerale() = *base + "/Generale/" + std::string(Quaderno::nomeFile);
    Letture::percorso() = *base + "/letture.json";
    AltriTool::fileInterruttori() = *base + "/altri-tool.json";
    Copie::cartella() = *base + "/copie";

    const std::string progetti = *base + "/Progetti";
    std::vector<std::string> cartelle;
    for (const Esempio& esempio : esempi()) {
        const std::string cartella = progetti + "/" + esempio.nome;
        scriviQuaderno(cartella, esempio.nome, esempio.righe, esempio.minutiFa, adesso);
        cartelle.push_back(cartella);
        Letture::registra(esempio.lettoDa, {quadernoDi(cartella)}, minutiPrima(adesso, esempio.lettoMinutiFa));
    }

    Collegati::percorso() = *base + "/collegati.json";
    const std::string novita =
        L("2026-11-22 · Menu mobile nuovo: logo in alto, sottomenu a fisarmonica, social in fondo "
          "(core/css/menu.css).",
          "2026-11-22 · New mobile menu: logo at the top, accordion submenus, social links at the "
          "bottom (core/css/menu.css).");
    const std::string riferimento = preparaRiferimento(progetti, novita, adesso);
    const std::string nucleo = riferimento + "/core";
    // The two client folders and the first two examples derive from the core; the third example
    // stays unlinked. Each link has its own try, so one refusal does not stop the rest.
    for (const std::string& derivato :
         {riferimento + L("/clienti/bar-centrale", "/clients/central-bar"),
          riferimento + L("/clienti/pizzeria-sole", "/clients/sun-pizzeria"), cartelle[0], cartelle[1]}) {
        try {
            Collegati::imposta(derivato, nucleo);
        } catch (const std::exception&) {
            // A refused link is left out.
        }
    }
    registraEsito(cartelle[1], novita, adesso);

    try {
        Quaderno::creaGenerale();
    } catch (const std::exception&) {
        // Written below all the same.
    }
    // Starts again from the template, so the text written does not depend on whether
    // creaGenerale() worked. 2900 minutes are two days and 20 minutes.
    scriviQuaderno(Percorsi::cartellaDi(Quaderno::percorsoGenerale()), L("Generale", "General"),
                   {{"direttive", direttiveGenerali()}}, 2900, adesso);
    preparaCura(cartelle[0], adesso);
    // Added last so that positions 0 and 1 above stay the examples', and so that the "collegati"
    // picture, which takes the list's last project, shows the reference.
    cartelle.push_back(riferimento);

    Agente::vetrinaInstallati() = agentiInstallati();
    std::set<std::string> collegati;
    for (const auto& [agente, collegato] : agentiCollegati())
        if (collegato) collegati.insert(agente);
    Agente::vetrinaCollegati() = collegati;

    // This directive is only proposed, from example 1's notebook; none of the notebooks written
    // above contains it.
    RegoleGenerali::Direttiva direttiva;
    direttiva.righe = {"- 2026-11-30 · " + L("Rispondi sempre con frasi brevi e dammi del tu.",
                                             "Always answer in short sentences and keep it casual.")};
    return Progetti::Vetrina{
        .progetti = cartelle,
        .collegamenti = agentiCollegati(),
        .base = *base,
        .proposte = {RegoleGenerali::Proposta{quadernoDi(cartelle[0]), direttiva}},
    };
}

// Needs the copies preparaCura() saved: with fewer than two the loss notice is left out, while the
// moved and removed rows are staged all the same. An empty list stages nothing. scatta() takes the
// notices away again through the same setter with empty values.
void preparaAvvisi(Progetti& progetti, Date::Istante adesso) {
    if (progetti.elenco().empty()) return;
    const Progetto primo = progetti.elenco().front();
    const std::vector<Copie::Copia> copie = Copie::elenco(primo.quaderno());
    std::optional<Progetti::AvvisoPerdita> avviso;
    if (copie.size() >= 2) avviso = Progetti::AvvisoPerdita{Copie::Perdita::righePerse(9, 12), copie[1]};
    std::vector<Progetti::RigaTolta> tolte = {
        {primo.nome(),
         L("2026-11-21 16:05 · Claude Code · foto del menu · img/menu",
           "2026-11-21 16:05 · Claude Code · menu photos · img/menu"),
         adesso}};
    std::vector<Progetti::Spostamento> spostate = {{primo.nome(), 6, 2, 1, adesso}};
    progetti.impostaPerVetrina(avviso, std::move(spostate), std::move(tolte), primo.id());
}

// Adds `riga` as a list entry at the end of a section, before the blank lines that close it. With
// "## Stato", "- a", "", "## Decisioni" the section starts at 0 and `fine` stops at 3, steps back
// over the blank line to 2, and the entry goes right after "- a". In an empty section it lands
// just below the heading. The title has to match the whole line; a "### " line does not end the
// section.
std::string inserisci(const std::string& riga, const std::string& sezione, const std::string& testo) {
    std::vector<std::string> righe = Testo::righe(testo);
    const std::string titolo = "## " + sezione;
    std::size_t inizio = 0;
    while (inizio < righe.size() && righe[inizio] != titolo) ++inizio;
    // No such heading: the text goes back unchanged, with no sign to the caller.
    if (inizio == righe.size()) return testo;
    std::size_t fine = inizio + 1;
    while (fine < righe.size() && !righe[fine].starts_with("## ")) ++fine;
    while (fine > inizio + 1 && Testo::rifila(righe[fine - 1]).empty()) --fine;
    righe.insert(righe.begin() + static_cast<std::ptrdiff_t>(fine), "- " + riga);
    return Testo::unisci(righe);
}

}  // namespace Vetrina
