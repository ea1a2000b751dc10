#include "core/notebook/tenuta.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/fusione.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/rami.hpp"

namespace Tenuta {

namespace {

using Scrittori::Risposta;

struct Tenuto {
    std::string quaderno;
    File::Spostato file;
    long long turno = 0;  // the refresh during which it came to be held
};

// The held files, and the refreshes so far. Never destroyed: one still held
// when the program ends stays on disk for the next start to judge.
std::vector<Tenuto>& elenco() {
    static auto* tenuti = new std::vector<Tenuto>;
    return *tenuti;
}
long long turno = 0;

// The paths this process held or took over from the record: the record's
// other entries are another run's, not ours to drop.
std::set<std::string>& nostri() {
    static auto* percorsi = new std::set<std::string>;
    return *percorsi;
}

// --- The record --------------------------------------------------------------

std::string fileRegistro() {
    return Percorsi::unisci(Percorsi::cartellaDati(), "tenuti.json");
}

Json::Valore leggiRegistro() {
    std::optional<std::string> testo = File::testo(fileRegistro());
    std::optional<Json::Valore> registro = testo ? Json::leggi(*testo) : std::nullopt;
    if (!registro || !registro->is_object()) return Json::Valore::object();
    return *registro;
}

// The members of an array of the record that are objects.
std::vector<Json::Valore> voci(const Json::Valore& registro, const char* chiave) {
    std::vector<Json::Valore> risultato;
    auto elenco = registro.find(chiave);
    if (elenco == registro.end() || !elenco->is_array()) return risultato;
    for (const Json::Valore& voce : *elenco)
        if (voce.is_object()) risultato.push_back(voce);
    return risultato;
}

// A member of a record's entry that must be a count; 0 when it is not.
std::uint64_t numero(const Json::Valore& voce, const char* chiave) {
    auto valore = voce.find(chiave);
    return valore != voce.end() && valore->is_number_unsigned() ? valore->get<std::uint64_t>() : 0;
}

// The identity of the file at a path, as the record keeps it.
std::optional<std::pair<std::uint64_t, std::uint64_t>> identita(const std::string& percorso) {
    struct stat info;
    if (lstat(percorso.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(info.st_dev, info.st_ino);
}

Json::Valore daPerdita(const Perdita& persa) {
    return {{"quaderno", persa.quaderno},
            {"svuotato", persa.perdita.caso == Copie::Perdita::Caso::svuotato},
            {"perse", persa.perdita.perse},
            {"prima", persa.perdita.prima},
            {"copia", persa.copia.percorso},
            {"righe", persa.righe}};
}

// A notice the record kept; nothing once its copy is gone.
std::optional<Perdita> aPerdita(const Json::Valore& voce) {
    std::optional<std::string> quaderno = Json::testo(voce, "quaderno");
    std::optional<std::string> copia = Json::testo(voce, "copia");
    if (!quaderno || !copia) return std::nullopt;
    Perdita persa;
    persa.quaderno = *quaderno;
    const int perse = static_cast<int>(numero(voce, "perse"));
    const int prima = static_cast<int>(numero(voce, "prima"));
    auto svuotato = voce.find("svuotato");
    persa.perdita = svuotato != voce.end() && *svuotato == true
                        ? Copie::Perdita::svuotato(prima)
                        : Copie::Perdita::righePerse(perse, prima);
    for (Copie::Copia& esistente : Copie::elenco(*quaderno))
        if (esistente.percorso == *copia) persa.copia = std::move(esistente);
    if (persa.copia.percorso.empty()) return std::nullopt;
    if (auto righe = voce.find("righe"); righe != voce.end() && righe->is_array())
        for (const Json::Valore& riga : *righe)
            if (riga.is_string()) persa.righe.push_back(riga.get<std::string>());
    return persa;
}

// Writes the record: the files held now, the entries another run left that
// still name their file, and the notices kept for the next start (those of
// the record, unless `senzaVecchi`, then `nuovi`). Quiet on failure.
void ricorda(const std::vector<Perdita>& nuovi = {}, bool senzaVecchi = false) {
    const Json::Valore vecchio = leggiRegistro();
    Json::Valore tenuti = Json::Valore::array();
    for (const Tenuto& tenuto : elenco()) {
        std::optional<std::pair<std::uint64_t, std::uint64_t>> chi = identita(tenuto.file.nome());
        if (!chi) continue;
        tenuti.push_back({{"file", tenuto.file.nome()},
                          {"quaderno", tenuto.quaderno},
                          {"bersaglio", tenuto.file.bersaglio()},
                          {"dispositivo", chi->first},
                          {"nodo", chi->second},
                          {"visto", tenuto.file.visto()}});
    }
    for (const Json::Valore& voce : voci(vecchio, "tenuti")) {
        std::optional<std::string> file = Json::testo(voce, "file");
        if (!file || nostri().contains(*file)) continue;
        if (identita(*file) == std::pair(numero(voce, "dispositivo"), numero(voce, "nodo")))
            tenuti.push_back(voce);
    }
    Json::Valore avvisi = Json::Valore::array();
    if (!senzaVecchi)
        for (const Json::Valore& voce : voci(vecchio, "avvisi")) avvisi.push_back(voce);
    for (const Perdita& persa : nuovi) avvisi.push_back(daPerdita(persa));
    try {
        if (tenuti.empty() && avvisi.empty()) {
            if (File::esiste(fileRegistro())) unlink(fileRegistro().c_str());
            return;
        }
        Percorsi::creaCartellaDati();
        File::scrivi(fileRegistro(), Json::scrivi({{"tenuti", tenuti}, {"avvisi", avvisi}}),
                     File::Sincronia::si, 0600);
    } catch (const std::exception&) {
        // The held files stay where they are; a later change writes it again.
    }
}

// --- Holding -------------------------------------------------------------------

// Twelve random hexadecimal digits.
std::string lettere() {
    static constexpr std::string_view cifre = "0123456789abcdef";
    std::random_device casuale;
    std::uniform_int_distribution<std::size_t> cifra(0, cifre.size() - 1);
    std::string risultato;
    for (int i = 0; i < 12; ++i) risultato += cifre[cifra(casuale)];
    return risultato;
}

// Where a file displaced from `bersaglio` may be held, best first: the
// program's data folder, the common git folder of its repository (git never
// lists it, no clone carries it), then beside it under a hidden name. A
// rename reaches only a folder of the same file system: the first that
// takes it wins.
std::vector<std::string> nomiPossibili(const std::string& bersaglio) {
    const std::string cartella = Percorsi::cartellaDi(bersaglio);
    const std::string nome = Percorsi::nome(bersaglio);
    std::vector<std::string> nomi;
    auto sottocartella = [&](const std::string& dove) {
        try {
            File::creaCartella(dove, 0700);
            nomi.push_back(
                Percorsi::unisci(dove, nome + "-" + Copie::codice(bersaglio) + "-" + lettere()));
        } catch (const std::exception&) {
        }
    };
    sottocartella(Percorsi::unisci(Percorsi::cartellaDati(), "tenuti"));
    if (std::optional<Rami::Posizione> git = Rami::posizione(cartella))
        sottocartella(Percorsi::unisci(git->cartellaGit, "brevano-tenuti"));
    nomi.push_back(Percorsi::unisci(cartella, "." + nome + ".brevano-tenuto-" + lettere()));
    return nomi;
}

// Holds a displaced file while a process may still write into it. Even one
// that nobody holds open now is held: an open() that found the file at the
// path before our write took its place may count as a writer only after
// the write looked for writers, and write into it then.
void tieni(const std::string& quaderno, File::Spostato spostato) {
    for (const std::string& nome : nomiPossibili(spostato.bersaglio()))
        if (spostato.tieni(nome)) break;
    nostri().insert(spostato.nome());
    elenco().push_back(Tenuto{quaderno, std::move(spostato), turno});
    ricorda();
}

// --- Judging -------------------------------------------------------------------

// Keeps the text an agent wrote into a held file after our check as a
// backup copy, and the lines it wrote that the notebook (now `ora`) lacks in
// `perdite`; false when no copy holds it (the file then stays held).
bool conserva(const Tenuto& tenuto, const std::string& dopo, const File::Contenuto& ora,
              Date::Istante adesso, std::vector<Perdita>& perdite) {
    Copie::salva(dopo, tenuto.quaderno, adesso);
    std::vector<Copie::Copia> copie = Copie::elenco(tenuto.quaderno);
    auto copia = std::find_if(copie.begin(), copie.end(),
                              [&](const Copie::Copia& c) { return c.testo() == dopo; });
    if (copia == copie.end()) return false;
    std::vector<std::string> perse =
        Copie::righeSoloIn(Testo::unisci(Copie::righeSoloIn(dopo, tenuto.file.visto())), ora.testo);
    if (ora.stato == File::Stato::illeggibile || perse.empty()) return true;
    const int prima = Copie::numeroRighe(dopo);
    const int quante = static_cast<int>(perse.size());
    perdite.push_back(Perdita{
        tenuto.quaderno,
        ora.letto() ? Copie::Perdita::righePerse(quante, prima) : Copie::Perdita::svuotato(prima),
        *copia, Copie::comeIn(perse, dopo)});
    return true;
}

// Judges a held file: true when it goes (nothing written into it after the
// check, its text merged onto the notebook, or kept as a copy with the
// lines the notebook lacks in `perdite`), false when it stays held (the
// notebook is being written, the merge could not be written yet, or no copy
// could keep it).
bool giudicaUno(const Tenuto& tenuto, Date::Istante adesso, std::vector<Perdita>& perdite) {
    std::optional<std::string> dopo;
    if (tenuto.file.alSuoPosto()) {
        dopo = tenuto.file.scrittoDopo();
    } else {
        // Removed under us: its text is still there through the descriptor.
        dopo = tenuto.file.testo();
        if (dopo == tenuto.file.visto()) dopo.reset();
    }
    if (!dopo) return true;
    const std::string& quaderno = tenuto.quaderno;
    // Never judged against a text another process is writing.
    const std::optional<File::Contenuto> ora = testoFermo(quaderno);
    if (!ora) return false;
    if (ora->letto())
        if (std::optional<std::string> unito =
                Fusione::treVie(tenuto.file.visto(), ora->testo, *dopo)) {
            if (*unito == ora->testo) return true;
            try {
                return scriviSe(quaderno, *unito,
                                [&] { return File::testo(quaderno) == ora->testo; });
            } catch (const std::exception&) {
                // Not to be written, or the write failed: kept as a copy.
            }
        }
    return conserva(tenuto, *dopo, *ora, adesso, perdite);
}

// Judges the held files that `quale` picks, in order. A merge written while
// judging may hold a file in turn: it is judged at a later call.
template <class Quale>
std::vector<Perdita> giudicaQuelli(Date::Istante adesso, Quale quale) {
    std::vector<Perdita> perdite;
    std::vector<Tenuto> daGiudicare = std::exchange(elenco(), {});
    std::vector<Tenuto> restano;
    bool andati = false;
    for (Tenuto& tenuto : daGiudicare) {
        if (quale(tenuto) && giudicaUno(tenuto, adesso, perdite))
            andati = true;
        else
            restano.push_back(std::move(tenuto));
    }
    // Those held meanwhile wrote a record without the others.
    const bool nuovi = !elenco().empty();
    std::move(elenco().begin(), elenco().end(), std::back_inserter(restano));
    elenco() = std::move(restano);
    if (andati || nuovi) ricorda();
    return perdite;
}

// Whether no process is known to hold a held file open for writing.
bool nonScritto(const Tenuto& tenuto) {
    return !tenuto.file.alSuoPosto() || tenuto.file.scrittori() != Risposta::qualcuno;
}

// Whether a held file waits only for its refresh to pass: it lies at its
// name, nobody holds it open for writing and nothing was written into it
// after the check.
bool soloInAttesa(const Tenuto& tenuto) {
    return tenuto.file.alSuoPosto() && tenuto.file.scrittori() == Risposta::nessuno &&
           !tenuto.file.scrittoDopo();
}

// Whether a held file may be judged now: no process is known to hold it
// open for writing, and either it was held through one whole refresh, by
// which time every open() that found it at the notebook's path has
// completed and counts as a writer, or a process wrote into it after the
// check and let go (merged at once, before the notebook moves on). Where
// the system cannot tell, that refresh is all the wait.
bool libero(const Tenuto& tenuto) {
    if (!nonScritto(tenuto)) return false;
    return turno - tenuto.turno >= 2 ||
           (tenuto.file.alSuoPosto() && tenuto.file.scrittori() == Risposta::nessuno &&
            tenuto.file.scrittoDopo());
}

}  // namespace

bool scriviSe(const std::string& percorso, std::string_view testo,
              const std::function<bool()>& valido, File::Sincronia sincronia, mode_t modoNuovo,
              Chi chi) {
    if (std::optional<std::string> motivo = Quaderno::nonScrivibile(percorso))
        throw Quaderno::NonScrivibile(*motivo);
    if (File::soloInPosto(percorso)) {
        // In place only at the user's word, after a copy of what it held.
        if (chi == Chi::automatica) return false;
        if (std::optional<std::string> prima = File::testo(percorso))
            Copie::salva(*prima, percorso, std::chrono::system_clock::now());
        return File::scriviInPostoSe(percorso, testo, valido, sincronia);
    }
    if (chi == Chi::automatica && Scrittori::di(percorso) == Risposta::qualcuno) return false;
    File::Spostato spostato;
    const bool scritto = File::scriviSe(percorso, testo, valido, sincronia, modoNuovo, &spostato);
    if (spostato) tieni(percorso, std::move(spostato));
    return scritto;
}

std::optional<File::Contenuto> testoFermo(const std::string& percorso) {
    const std::optional<File::Versione> prima = File::versione(percorso);
    if (Scrittori::di(percorso) == Risposta::qualcuno) return std::nullopt;
    File::Contenuto letto = File::leggi(percorso);
    if (Scrittori::di(percorso) == Risposta::qualcuno) return std::nullopt;
    if (letto.stato != File::Stato::mancante &&
        (letto.versione != prima || File::versione(percorso) != prima))
        return std::nullopt;
    return letto;
}

std::optional<std::string> nonCurato(const std::string& quaderno) {
    if (std::optional<std::string> motivo = Quaderno::nonScrivibile(quaderno)) return motivo;
    if (!File::soloInPosto(quaderno)) return std::nullopt;
    return L(
        "Il quaderno ha un secondo nome (un collegamento fisso) o un proprietario che un "
        "file nuovo non può avere: Brevano non lo riordina da sé. Le tue modifiche si "
        "scrivono sul posto, dopo una copia.",
        "The notebook has a second name (a hard link) or an owner a new file cannot have: "
        "Brevano does not tidy it by itself. Your edits are written in place, after a copy.");
}

bool tiene(const std::string& quaderno) {
    return std::any_of(elenco().begin(), elenco().end(), [&](const Tenuto& tenuto) {
        return tenuto.quaderno == quaderno && !soloInAttesa(tenuto);
    });
}

bool tiene() {
    return !elenco().empty();
}

std::vector<std::string> tenuti() {
    std::vector<std::string> percorsi;
    for (const Tenuto& tenuto : elenco()) percorsi.push_back(tenuto.file.nome());
    return percorsi;
}

std::vector<Perdita> giudica(Date::Istante adesso) {
    ++turno;
    return giudicaQuelli(adesso, libero);
}

std::vector<Perdita> giudica(const std::string& quaderno, Date::Istante adesso) {
    return giudicaQuelli(adesso, [&](const Tenuto& tenuto) {
        return tenuto.quaderno == quaderno && libero(tenuto);
    });
}

void chiudi(Date::Istante adesso) {
    std::vector<Perdita> perdite = giudicaQuelli(adesso, libero);
    if (!perdite.empty()) ricorda(perdite);
}

std::vector<Perdita> riprendi(Date::Istante adesso) {
    const Json::Valore registro = leggiRegistro();
    std::vector<Perdita> perdite;
    for (const Json::Valore& voce : voci(registro, "avvisi"))
        if (std::optional<Perdita> persa = aPerdita(voce)) perdite.push_back(std::move(*persa));
    for (const Json::Valore& voce : voci(registro, "tenuti")) {
        std::optional<std::string> file = Json::testo(voce, "file");
        std::optional<std::string> quaderno = Json::testo(voce, "quaderno");
        std::optional<std::string> bersaglio = Json::testo(voce, "bersaglio");
        std::optional<std::string> visto = Json::testo(voce, "visto");
        if (!file || !quaderno || !bersaglio || !visto || nostri().contains(*file)) continue;
        // Only the file this program held: another one given its name since
        // is not ours.
        if (identita(*file) != std::pair(numero(voce, "dispositivo"), numero(voce, "nodo")))
            continue;
        Tenuto tenuto{*quaderno, File::Spostato::lasciato(*file, *bersaglio, *visto), turno};
        if (!tenuto.file) continue;  // a running program holds it
        nostri().insert(*file);
        elenco().push_back(std::move(tenuto));
    }
    std::vector<Perdita> giudicate = giudicaQuelli(adesso, nonScritto);
    std::move(giudicate.begin(), giudicate.end(), std::back_inserter(perdite));
    ricorda({}, true);
    return perdite;
}

}  // namespace Tenuta
