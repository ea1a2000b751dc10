/*
 * Keeps links between a derived folder and its reference folder, and works out which news lines of
 * the reference's notebook the derived side has yet to decide on. Links live in one JSON file as
 * written by callers; paths are normalised when compared, so several spellings reach one folder.
 * The free query functions build a throwaway Istantanea, which reads files on demand and caches
 * paths, notebook folders and parsed notebooks for its own lifetime. The writers, imposta, segna
 * and preparaSezioni, read afresh instead. Decisions are lines in the derived notebook, written
 * through rigaEsito, parsed back by esiti and matched against news in NFC form.
 */
#include "core/links/collegati.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderni_cartella.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/tenuta.hpp"

namespace Collegati {

namespace {

constexpr std::string_view separatore = " · ";

// Folders compared when looking for a cycle; a longer chain is not followed.
constexpr int anelliControllati = 50;

// The links file as read: the links, and whether something that is not a
// links file sits at its path.
struct Lettura {
    Mappa mappa;
    // True also when the file exists but could not be read; a missing file leaves it false, since
    // there is nothing to preserve. imposta relies on this before overwriting.
    bool guasto = false;
};

// Reads the links file: an object whose values are all texts, else empty.
Lettura leggiMappa() {
    Lettura lettura;
    File::Contenuto contenuto = File::leggi(percorso());
    if (contenuto.stato == File::Stato::mancante) return lettura;
    // Stays empty both when reading failed and when the text is not an object of texts, so the one
    // test below covers the two cases.
    std::optional<Mappa> mappa;
    if (contenuto.letto()) mappa = Json::testi(contenuto.testo);
    lettura.guasto = !mappa;
    if (mappa) lettura.mappa = std::move(*mappa);
    return lettura;
}

// The notebook file of a notebook folder.
std::string fileQuaderno(std::string_view cartella) {
    return Percorsi::unisci(cartella, Quaderno::nomeFile);
}

// The normalised path relative to the normalised base; empty when it is the
// base or lies outside it.
std::string relativoNormalizzati(std::string_view x, std::string_view b) {
    if (x == b || !Percorsi::dentro(x, b)) return "";
    // Skips the slash after the base, unless the base already ends with one, as the root does.
    // "/a/b" against "/a" drops 2 + 1 characters and gives "b"; against "/" it drops 1 and gives
    // "a/b".
    return std::string(x.substr(b.size() + (b.ends_with('/') ? 0 : 1)));
}

// The fields of a decision line, split at " · " and trimmed.
std::vector<std::string> campi(std::string_view riga) {
    std::vector<std::string> risultato;
    while (true) {
        // On the last field fine is npos, and substr(0, npos) takes all that remains. A line with
        // no separator therefore gives one field, and an empty line gives one empty field, so the
        // result has at least one entry.
        std::size_t fine = riga.find(separatore);
        risultato.emplace_back(Testo::rifila(riga.substr(0, fine)));
        if (fine == std::string_view::npos) return risultato;
        riga.remove_prefix(fine + separatore.size());
    }
}

// The fields from `da` on, joined again with " · ".
std::string campiDa(const std::vector<std::string>& campi, std::size_t da) {
    // `da` must not exceed the number of fields; esiti checks the size before calling.
    std::vector<std::string> coda(campi.begin() + static_cast<std::ptrdiff_t>(da), campi.end());
    return Testo::unisci(coda, separatore);
}

// Replaces the notebook with `nuovo` only when it still holds `letto`,
// compared right before the rename, once the new text is written and synced.
// Returns false, writing nothing, when it changed or cannot be read.
bool riscriviSeUguale(const std::string& file, const std::string& letto, const std::string& nuovo) {
    // A file that cannot be read gives an empty optional, which differs from `letto`, so it counts
    // as changed and nothing is written.
    return Tenuta::scriviSe(
        file, nuovo, [&] { return File::testo(file) == letto; }, File::Sincronia::si, 0644,
        Tenuta::Chi::utente);
}

}  // namespace

QuadernoCambiato::QuadernoCambiato()
    : std::runtime_error(L("Il quaderno è cambiato mentre si registrava la decisione: riprova.",
                           "The notebook changed while the decision was being recorded: try "
                           "again.")) {}

// Computed on the first call and handed out as a modifiable reference: assigning to it redirects
// later reads and writes of the links file. An Istantanea that has already loaded its links does
// not notice.
std::string& percorso() {
    static std::string valore = Percorsi::unisci(Percorsi::cartellaDati(), "collegati.json");
    return valore;
}

// Modifiable like percorso(). It is the upper limit of the search for a notebook; an Istantanea
// keeps its own resolved copy from the first search that needs it.
std::string& casa() {
    static std::string valore = Percorsi::casa();
    return valore;
}

// These words go into the notebook through rigaEsito whatever the interface language, so
// esitoDaParola must keep accepting them. Text meant for display comes from titolo.
std::string_view valore(Esito esito) {
    switch (esito) {
        case Esito::applicata:
            return "applicata";
        case Esito::rifiutata:
            return "rifiutata";
        case Esito::rimandata:
            return "rimandata";
    }
    // Reached just for a value outside the cases above. With no default in the switch, a compiler
    // can warn when a new enumerator is left out.
    return "";
}

std::string titolo(Esito esito) {
    switch (esito) {
        case Esito::applicata:
            return L("Applicata", "Applied");
        case Esito::rifiutata:
            return L("Rifiutata", "Declined");
        case Esito::rimandata:
            return L("Rimandata", "Postponed");
    }
    return "";
}

// Exact comparison with the words of valore(); the tolerant reading of handwritten words is in
// esitoDaParola.
std::optional<Esito> esitoDaValore(std::string_view testo) {
    for (Esito esito : casiEsito) {
        if (valore(esito) == testo) return esito;
    }
    return std::nullopt;
}

// Accepts both languages, any letter case and surrounding blanks, because notebook lines can be
// typed by hand. An unknown word gives nullopt, which esiti uses to tell a folder part from a
// decision.
std::optional<Esito> esitoDaParola(std::string_view parola) {
    std::string pulita = Testo::minuscole(Testo::rifila(parola));
    if (pulita == "applicata" || pulita == "applied") return Esito::applicata;
    if (pulita == "rifiutata" || pulita == "declined" || pulita == "rejected")
        return Esito::rifiutata;
    if (pulita == "rimandata" || pulita == "postponed") return Esito::rimandata;
    return std::nullopt;
}

std::string normalizza(std::string_view percorso) {
    if (percorso.starts_with('/')) return Percorsi::risolvi(percorso);
    // A relative path is taken from the current folder.
    std::string corrente = "/";
    // With a null buffer and size 0, getcwd allocates the text itself, hence the free. When it
    // fails, "/" remains as the base.
    if (char* cwd = getcwd(nullptr, 0); cwd != nullptr) {
        corrente = cwd;
        free(cwd);
    }
    return Percorsi::risolvi(Percorsi::unisci(corrente, percorso));
}

bool dentro(std::string_view percorso, std::string_view cartella) {
    return Percorsi::dentro(normalizza(percorso), normalizza(cartella));
}

std::string relativo(std::string_view percorso, std::string_view base) {
    return relativoNormalizzati(normalizza(percorso), normalizza(base));
}

// The temporary snapshot lives for this call alone, so nothing is cached between calls. Code
// asking several questions in a row saves repeated file reads by keeping one Istantanea, at the
// price of not seeing later changes.
std::string nome(std::string_view percorso, std::optional<std::string_view> rispettoA) {
    return Istantanea().nome(percorso, rispettoA);
}

std::optional<std::string> cartellaQuaderno(std::string_view cartella) {
    std::optional<std::string> file = Quaderno::trova(std::string(cartella), casa());
    if (!file) return std::nullopt;
    return Percorsi::cartellaDi(*file);
}

// A missing or unreadable notebook gives the same empty text as an empty one; segna and
// preparaSezioni use File::testo directly because they need the difference.
std::string leggi(std::string_view cartellaQuaderno) {
    return File::testo(fileQuaderno(cartellaQuaderno)).value_or("");
}

Mappa tutti() {
    return leggiMappa().mappa;
}

std::optional<std::string> riferimento(std::string_view derivato) {
    return Istantanea().riferimento(derivato);
}

std::vector<std::string> derivati(std::string_view riferimento) {
    return Istantanea().derivati(riferimento);
}

std::vector<std::string> derivatiNelQuaderno(std::string_view cartellaQuaderno) {
    return Istantanea().derivatiNelQuaderno(cartellaQuaderno);
}

std::vector<std::string> riferimentiNelQuaderno(std::string_view cartellaQuaderno) {
    return Istantanea().riferimentiNelQuaderno(cartellaQuaderno);
}

// Replaces the link of `derivato`, or removes it when `riferimento` is empty. Both refusals are
// thrown before the disk is touched, so a rejected link leaves the file as it was.
void imposta(const std::string& derivato, const std::optional<std::string>& riferimento) {
    Lettura lettura = leggiMappa();
    std::string d = normalizza(derivato);
    // Each remaining key with its normalised form, computed once.
    std::map<std::string, std::string> normalizzate;
    for (auto it = lettura.mappa.begin(); it != lettura.mappa.end();) {
        std::string chiave = normalizza(it->first);
        // Every spelling of the same folder is dropped, not just the one given, so at most one
        // link for it remains afterwards. It also keeps the old link of `derivato` out of the
        // cycle check.
        if (chiave == d) {
            it = lettura.mappa.erase(it);
        } else {
            // emplace keeps the first of two keys that normalise alike, the same one
            // Istantanea::riferimento answers with.
            normalizzate.emplace(std::move(chiave), it->second);
            ++it;
        }
    }

    if (riferimento) {
        if (!cartellaQuaderno(derivato) || !cartellaQuaderno(*riferimento)) {
            throw ErroreBrevano(4, L("Le due cartelle devono stare dentro progetti con il "
                                     "quaderno di Brevano.",
                                     "Both folders must be inside projects with an Brevano "
                                     "notebook."));
        }
        std::string corrente = *riferimento;
        // Walks from the new reference along existing links. With B deriving from A already
        // stored, linking A to B compares B, then A, which equals d, and is refused. The first
        // round catches a folder linked to itself. The limit also ends the walk on a loop already
        // in the file that does not pass through d.
        for (int confrontate = 0; confrontate < anelliControllati; ++confrontate) {
            std::string n = normalizza(corrente);
            if (n == d) {
                throw ErroreBrevano(3, L("Una cartella non può derivare da sé stessa, nemmeno "
                                         "passando per un'altra.",
                                         "A folder can't derive from itself, not even through "
                                         "another one."));
            }
            auto successivo = normalizzate.find(n);
            if (successivo == normalizzate.end()) break;
            corrente = successivo->second;
        }
        // Stored as given, not normalised: lookups normalise on reading, and the queries return
        // the spelling chosen by the caller.
        lettura.mappa[derivato] = *riferimento;
    }

    Json::Valore json = Json::Valore::object();
    for (const auto& [chiave, valore] : lettura.mappa) json[chiave] = valore;
    std::string testo = Json::scrivi(json, {.bello = true});

    const std::string& file = percorso();
    File::creaCartella(Percorsi::cartellaDi(file), 0700);
    // When guasto is set the map started out empty, so writing straight away would replace the old
    // content with at most the new link.
    if (lettura.guasto) {
        // Keep what could not be read as links, so that no link is lost
        // unseen: "collegati.json.bad", or "-2", "-3"... when an earlier one
        // is still there.
        std::string accantonato = file + ".bad";
        // rename would silently replace an existing target, so a free name is sought first:
        // ".bad", then ".bad-2", ".bad-3" and so on.
        for (int numero = 2; File::esiste(accantonato); ++numero)
            accantonato = file + ".bad-" + std::to_string(numero);
        // Throwing here skips the write below, so the content that could not be understood stays
        // at its own path.
        if (std::rename(file.c_str(), accantonato.c_str()) != 0)
            throw ErroreFile(ErroreFile::Cosa::rinomina, file, errno);
    }
    File::scrivi(file, testo, File::Sincronia::si, 0600);
}

std::vector<std::string> novita(std::string_view riferimento) {
    return Istantanea().novita(riferimento);
}

// Gives, for each folder part, the decisions keyed by news text. Keys are in NFC so that an
// accented letter matches whether it was stored composed or decomposed. When a text is decided
// more than once, the later line replaces the earlier one.
Esiti esiti(std::string_view testo) {
    Esiti risultato;
    Quaderno::Voci voci = Quaderno::righe(testo);
    auto sezione = voci.find("esiti");
    if (sezione == voci.end()) return risultato;
    for (const std::string& riga : sezione->second) {
        std::vector<std::string> c = campi(riga);
        if (c.size() < 3) continue;
        // The first field is taken as the date. "D · applicata · x · y" has its decision in field
        // 1, so it belongs to the part "" and its text is rejoined as "x · y". "D · sub ·
        // applicata · x" has it in field 2, which makes "sub" the part. Lines fitting neither
        // shape are skipped.
        if (std::optional<Esito> esito = esitoDaParola(c[1])) {
            risultato[""][Testo::nfc(campiDa(c, 2))] = {*esito, c[0]};
        } else if (c.size() >= 4) {
            if (std::optional<Esito> esito = esitoDaParola(c[2]))
                risultato[Testo::nfc(c[1])][Testo::nfc(campiDa(c, 3))] = {*esito, c[0]};
        }
    }
    return risultato;
}

namespace {

// The NFC forms of texts, in order.
std::vector<std::string> formeNfc(const std::vector<std::string>& testi) {
    std::vector<std::string> forme;
    forme.reserve(testi.size());
    for (const std::string& testo : testi) forme.push_back(Testo::nfc(testo));
    return forme;
}

// filtra() for news texts whose NFC forms are given, in the same order.
std::vector<std::string> filtraNfc(const std::vector<std::string>& novita,
                                   const std::vector<std::string>& formeNfc,
                                   const EsitiParte& esiti, Date::Istante oggi) {
    // Postponements are compared by day, as text, so dates in the notebook must have the form
    // Date::giorno produces.
    std::string giorno = Date::giorno(oggi);
    std::vector<std::string> risultato;
    for (std::size_t i = 0; i < novita.size(); ++i) {
        // The two lists run in parallel: formeNfc needs an entry for each news line. The lookup
        // uses the NFC form, while the result keeps the original spelling.
        auto deciso = esiti.find(formeNfc[i]);
        // Undecided news is pending. A postponed one is hidden for the day of the decision and
        // returns once the day differs; an applied or declined one stays hidden.
        if (deciso == esiti.end() ||
            (deciso->second.esito == Esito::rimandata && deciso->second.data != giorno))
            risultato.push_back(novita[i]);
    }
    return risultato;
}

}  // namespace

// The keys of `esiti` must already be in NFC form, as esiti() builds them.
std::vector<std::string> filtra(const std::vector<std::string>& novita, const EsitiParte& esiti,
                                Date::Istante oggi) {
    // Without decisions every news line is pending.
    if (esiti.empty()) return novita;
    return filtraNfc(novita, formeNfc(novita), esiti, oggi);
}

std::vector<std::string> pendenti(std::string_view derivato, Date::Istante oggi) {
    return Istantanea().pendenti(derivato, oggi);
}

// Inverse of the parsing in esiti(), apart from the leading date field, which is not added here.
// An empty part gives "applicata · x"; the part "sub" gives "sub · applicata · x".
std::string rigaEsito(Esito esito, std::string_view novita, std::string_view parte) {
    std::string riga;
    if (!parte.empty()) {
        riga += parte;
        riga += separatore;
    }
    riga += valore(esito);
    riga += separatore;
    riga += novita;
    return riga;
}

// Does nothing when the folder has no notebook or it cannot be read. If the notebook changes
// between reading and replacing, QuadernoCambiato is thrown and the decision is not recorded.
void segna(Esito esito, std::string_view novita, std::string_view derivato, Date::Istante oggi) {
    std::optional<std::string> cartella = cartellaQuaderno(derivato);
    if (!cartella) return;
    std::string file = fileQuaderno(*cartella);
    std::optional<std::string> testo = File::testo(file);
    if (!testo) return;
    // The part is the path below the notebook's folder, empty when `derivato` is that folder
    // itself. pendenti derives its lookup key the same way, so the two must stay in step.
    std::string riga = rigaEsito(esito, novita, relativo(derivato, *cartella));
    std::string nuovo = Quaderno::aggiungi(riga, "esiti", *testo, oggi);
    if (!riscriviSeUguale(file, *testo, nuovo)) throw QuadernoCambiato();
}

// Best effort: makes sure the reference's notebook has a "novita" section and the derived one an
// "esiti" section, passing over folders without a readable notebook.
void preparaSezioni(std::string_view derivato, std::string_view riferimento) {
    const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> coppie[] = {
        {riferimento, {"novita", commentoNovita}},
        {derivato, {"esiti", commentoEsiti}},
    };
    for (const auto& [cartella, sezione] : coppie) {
        std::optional<std::string> suaCartella = cartellaQuaderno(cartella);
        if (!suaCartella) continue;
        std::string file = fileQuaderno(*suaCartella);
        // Read inside the loop on purpose: when both folders share a notebook, the second round
        // must start from what the first one wrote.
        std::optional<std::string> testo = File::testo(file);
        if (!testo) continue;
        std::string nuovo = Quaderno::assicuraSezione(sezione.first, sezione.second, *testo);
        // Avoids rewriting a notebook that already has the section.
        if (nuovo == *testo) continue;
        try {
            // The result is ignored: a notebook changed in the meantime is left alone, without the
            // QuadernoCambiato that segna would throw.
            riscriviSeUguale(file, *testo, nuovo);
        } catch (const std::system_error&) {
            // A notebook that cannot be written keeps its sections as they are.
        } catch (const Quaderno::NonScrivibile&) {
            // Nor does one that must not be written.
        }
    }
}

const Mappa& Istantanea::mappa() {
    // Loaded once per snapshot. The guasto flag is dropped, so a damaged links file reads here as
    // having no links.
    if (!mappa_) mappa_ = leggiMappa().mappa;
    return *mappa_;
}

// Remembers results under the path exactly as passed. Callers hold the returned reference while
// further paths are added, so normalizzati_ must be a container whose insertions leave references
// valid.
const std::string& Istantanea::normalizza(std::string_view percorso) {
    auto noto = normalizzati_.find(percorso);
    if (noto == normalizzati_.end())
        noto = normalizzati_.emplace(percorso, risolvi(percorso)).first;
    return noto->second;
}

std::string Istantanea::risolvi(std::string_view percorso) {
    const std::size_t barra = percorso.rfind('/');
    const std::string_view nome =
        barra == std::string_view::npos ? percorso : percorso.substr(barra + 1);
    // The shortcut needs an absolute path with a real last name. For a relative path, a trailing
    // slash, "." or "..", the last piece is not an entry to look up in its folder, so the whole
    // path is resolved.
    if (!percorso.starts_with('/') || nome == "" || nome == "." || nome == "..")
        return Collegati::normalizza(percorso);
    // The folder is resolved whole, once, and remembered: its other names
    // then take one lstat() each.
    const std::string_view cartella = barra == 0 ? "/" : percorso.substr(0, barra);
    // "/a/b/c" looks up "/a/b" here and then resolves "c" inside it; a later "/a/b/d" reuses the
    // same folder.
    auto risolta = normalizzati_.find(cartella);
    if (risolta == normalizzati_.end())
        risolta = normalizzati_.emplace(cartella, Collegati::normalizza(cartella)).first;
    return Percorsi::risolviIn(risolta->second, nome);
}

bool Istantanea::dentro(std::string_view percorso, std::string_view cartella) {
    return Percorsi::dentro(normalizza(percorso), normalizza(cartella));
}

std::string Istantanea::relativo(std::string_view percorso, std::string_view base) {
    return relativoNormalizzati(normalizza(percorso), normalizza(base));
}

std::string Istantanea::nome(std::string_view percorso, std::optional<std::string_view> rispettoA) {
    if (rispettoA) {
        std::string rel = relativo(percorso, *rispettoA);
        if (!rel.empty()) return rel;
    }
    return Percorsi::nome(percorso);
}

const std::optional<std::string>& Istantanea::cartellaQuaderno(std::string_view cartella) {
    const std::string& risolta = normalizza(cartella);
    if (auto nota = cartelleQuaderno_.find(risolta); nota != cartelleQuaderno_.end())
        return nota->second;
    // Resolved because the climb below compares it with resolved folders; an unresolved home
    // reached through a symbolic link would not match.
    if (!casa_) casa_ = Percorsi::risolvi(casa());
    // Up to the first folder answered already or holding a notebook, never
    // above the home folder; the folders passed on the way share the answer.
    std::vector<std::string> passate;
    std::optional<std::string> suo;
    for (std::string corrente = risolta;;) {
        if (auto nota = cartelleQuaderno_.find(corrente); nota != cartelleQuaderno_.end()) {
            suo = nota->second;
            break;
        }
        // With the folder as its own limit, its notebook alone is looked for.
        const bool conQuaderno = Quaderno::trovaRisolto(corrente, corrente).has_value();
        passate.push_back(corrente);
        if (conQuaderno) {
            // Moving is fine here, as passate already holds its own copy of the folder.
            suo = std::move(corrente);
            break;
        }
        std::string genitore = Percorsi::cartellaDi(corrente);
        // Tested after the folder's own notebook, so one in the home folder itself is still found.
        // Outside the home folder the climb ends at the root, whose parent is itself.
        if (corrente == *casa_ || genitore == corrente) break;
        corrente = std::move(genitore);
    }
    // Absence is stored too, as an empty optional, so folders without a notebook are not searched
    // again. passate includes `risolta`, which was not cached on entry, so the lookup that follows
    // finds it.
    for (std::string& passata : passate) cartelleQuaderno_.emplace(std::move(passata), suo);
    return cartelleQuaderno_.find(risolta)->second;
}

Istantanea::Letto& Istantanea::letto(std::string_view cartellaQuaderno) {
    const std::string& chiave = normalizza(cartellaQuaderno);
    auto noto = letti_.find(chiave);
    if (noto == letti_.end()) {
        // The text alone is read now. News, decisions and NFC forms stay empty until conNovita or
        // pendenti needs them, and are then stored in this same entry.
        Letto nuovo{Collegati::leggi(cartellaQuaderno), {}, {}, {}};
        noto = letti_.emplace(chiave, std::move(nuovo)).first;
    }
    return noto->second;
}

const Istantanea::Chiavi& Istantanea::chiavi() {
    if (!chiavi_) {
        chiavi_.emplace();
        // The index stores pointers to entries of mappa_, so that map must not be changed or
        // reloaded while chiavi_ is in use. Keys with the same normalised path are all kept.
        for (const Mappa::value_type& voce : mappa())
            chiavi_->emplace(normalizza(voce.first), &voce);
    }
    return *chiavi_;
}

std::optional<std::string> Istantanea::riferimento(std::string_view derivato) {
    // The first key, in the file's order, of those normalising alike.
    const std::string& cercato = normalizza(derivato);
    auto trovata = chiavi().lower_bound(cercato);
    if (trovata == chiavi().end() || trovata->first != cercato) return std::nullopt;
    return trovata->second->second;
}

std::vector<std::string> Istantanea::derivati(std::string_view riferimento) {
    const std::string& cercato = normalizza(riferimento);
    std::vector<std::string> risultato;
    for (const auto& [chiave, valore] : mappa()) {
        if (normalizza(valore) == cercato) risultato.push_back(chiave);
    }
    return risultato;
}

std::vector<std::string> Istantanea::derivatiNelQuaderno(std::string_view cartellaQuaderno) {
    const std::string& cercata = normalizza(cartellaQuaderno);
    std::vector<std::string> risultato;
    for (const auto& [chiave, valore] : mappa()) {
        // `this->` is needed because the parameter has the same name as the method.
        const std::optional<std::string>& sua = this->cartellaQuaderno(chiave);
        if (sua && normalizza(*sua) == cercata) risultato.push_back(chiave);
    }
    return risultato;
}

std::vector<std::string> Istantanea::derivatiIn(std::string_view cartella) {
    // The paths in the folder are those beginning with it: one stretch of
    // the sorted keys.
    const std::string& cercata = normalizza(cartella);
    std::vector<std::string> risultato;
    for (auto it = chiavi().lower_bound(cercata);
         it != chiavi().end() && it->first.starts_with(cercata); ++it) {
        // Sharing a beginning is not enough: for "/a/b" the stretch also holds "/a/b-c", which
        // sorts before "/a/b/c". Such neighbours are skipped rather than ending the loop.
        if (Percorsi::dentro(it->first, cercata)) risultato.push_back(it->second->first);
    }
    // The walk follows normalised paths; sorting puts the result in order of the keys as written.
    std::sort(risultato.begin(), risultato.end());
    return risultato;
}

std::vector<std::string> Istantanea::derivatiAttorno(std::string_view cartella) {
    // The folder itself and each folder above it, looked up in turn.
    std::vector<std::string> risultato;
    // For "/a/b" this looks up "/a/b", "/a" and "/", stopping where a folder is its own parent.
    // Unlike cartellaQuaderno, it does not stop at the home folder.
    for (std::string corrente = normalizza(cartella);;) {
        auto [da, a] = chiavi().equal_range(corrente);
        for (auto it = da; it != a; ++it) risultato.push_back(it->second->first);
        std::string genitore = Percorsi::cartellaDi(corrente);
        if (genitore == corrente) break;
        corrente = std::move(genitore);
    }
    std::sort(risultato.begin(), risultato.end());
    return risultato;
}

std::vector<std::string> Istantanea::riferimentiNelQuaderno(std::string_view cartellaQuaderno) {
    const std::string& cercata = normalizza(cartellaQuaderno);
    // Gathered from the links on first use and kept, so later calls just compare notebook folders.
    if (!riferimenti_) {
        riferimenti_.emplace();
        for (const auto& [chiave, valore] : mappa()) riferimenti_->insert(valore);
    }
    std::vector<std::string> risultato;
    for (const std::string& riferimento : *riferimenti_) {
        const std::optional<std::string>& sua = this->cartellaQuaderno(riferimento);
        if (sua && normalizza(*sua) == cercata) risultato.push_back(riferimento);
    }
    return risultato;
}

// Null means the folder has no notebook; otherwise `novita` is filled on return, possibly with an
// empty list, so callers can dereference it unchecked.
Istantanea::Letto* Istantanea::conNovita(std::string_view riferimento) {
    const std::optional<std::string>& cartella = cartellaQuaderno(riferimento);
    if (!cartella) return nullptr;
    Letto& suo = letto(*cartella);
    if (!suo.novita) {
        Quaderno::Voci voci = Quaderno::righe(suo.testo);
        auto sezione = voci.find("novita");
        suo.novita = sezione == voci.end() ? std::vector<std::string>{} : sezione->second;
    }
    return &suo;
}

std::vector<std::string> Istantanea::novita(std::string_view riferimento) {
    const Letto* suo = conNovita(riferimento);
    return suo ? *suo->novita : std::vector<std::string>{};
}

// Empty when there is no link, or when either side lacks a notebook. News comes from the
// reference's notebook and decisions from the derived one's; if both share a notebook, they use
// the same cached entry.
std::vector<std::string> Istantanea::pendenti(std::string_view derivato, Date::Istante oggi) {
    std::optional<std::string> rif = riferimento(derivato);
    if (!rif) return {};
    const std::optional<std::string>& cartella = cartellaQuaderno(derivato);
    if (!cartella) return {};
    std::string parte = relativo(derivato, *cartella);
    // This reference is held while conNovita may add another notebook to letti_, so insertions
    // there must not move existing entries.
    Letto& suo = letto(*cartella);
    if (!suo.esiti) suo.esiti = esiti(suo.testo);
    Letto* delRiferimento = conNovita(*rif);
    if (delRiferimento == nullptr) return {};
    auto suoi = suo.esiti->find(Testo::nfc(parte));
    // Without decisions every news line is pending.
    if (suoi == suo.esiti->end() || suoi->second.empty()) return *delRiferimento->novita;
    // Computed once there are decisions to compare with, then kept for other folders deriving from
    // the same reference.
    if (!delRiferimento->formeNfc) delRiferimento->formeNfc = formeNfc(*delRiferimento->novita);
    return filtraNfc(*delRiferimento->novita, *delRiferimento->formeNfc, suoi->second, oggi);
}

}  // namespace Collegati
