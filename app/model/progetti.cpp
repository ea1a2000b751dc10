// Construction, observation, the published setters, the project list and the
// reload of one notebook.
#include "app/model/progetti.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

// The preference holding the project list.
constexpr const char* chiave = "progetti";

}  // namespace

Progetti::Progetti(Dipendenze dipendenze, std::optional<Vetrina> vetrina)
    : dipendenze_(dipendenze), vetrina_(std::move(vetrina)) {
    generale_.cartella = Percorsi::cartellaDi(Quaderno::percorsoGenerale());
    generale_.generale = true;

    std::optional<std::vector<std::string>> cartelle;
    if (vetrina_)
        cartelle = vetrina_->progetti;
    else
        cartelle = preferenze().lista(chiave);
    const bool scansione = !cartelle;
    if (scansione) cartelle = cercaIniziale(Percorsi::casa());
    for (std::string& cartella : *cartelle) {
        elenco_.emplace_back();
        elenco_.back().cartella = std::move(cartella);
    }
    // Also an empty scan is stored: it stops every later scan.
    if (scansione) salva();

    // The files the last run held and left, judged before anything writes
    // or cleans up, and the notices its quit found. They show once the
    // first refresh has checked the notebooks.
    if (!vetrina_) lasciate_ = Tenuta::riprendi(adesso());
    try {
        Quaderno::creaGenerale();
    } catch (const std::exception&) {
        // The refresh then finds no general notebook and keeps it empty.
    }
    caricaRegistri();
    if (!vetrina_) leggiQuiete();
    // Refresh call 0 loads; its care, and pruning the old copies, follow in
    // steps once the application runs.
    caricando_ = true;
    aggiorna();
    caricando_ = false;
    if (!vetrina_) {
        avvio_.push_back({PassoAvvio::Cosa::fine, false, {}});
        avvio_.push_back({PassoAvvio::Cosa::pulizia, false, {}});
    }
    pianificaAvvio();
}

Progetti::~Progetti() {
    // Quitting: what agents wrote into the files our writes displaced is
    // merged now, or kept as a backup copy; a file a process still writes
    // stays for the next start, with the notices found here. Removed lines
    // whose store did not go get a last try; nobody is told. What the last
    // passes found is kept for the next start.
    osservatori_.clear();
    if (!vetrina_ && Tenuta::tiene()) Tenuta::chiudi(adesso());
    salvaTolte();
    ricordaQuiete();
    if (!vetrina_) Copie::ricordaUltime();
}

// --- Observation ------------------------------------------------------------

int Progetti::osserva(Osservatore osservatore) {
    int numero = prossimoOsservatore_++;
    osservatori_.emplace(numero, std::move(osservatore));
    return numero;
}

void Progetti::smettiDiOsservare(int numero) {
    osservatori_.erase(numero);
}

void Progetti::avvisa(Campi campi) {
    avvisa(Cambio{campi, {}, campi});
}

void Progetti::avvisa(const Cambio& cambio) {
    // An observer may add or remove observers, itself included.
    std::vector<int> numeri;
    for (const auto& [numero, osservatore] : osservatori_) numeri.push_back(numero);
    for (int numero : numeri) {
        auto trovato = osservatori_.find(numero);
        if (trovato == osservatori_.end()) continue;
        Osservatore osservatore = trovato->second;
        osservatore(cambio);
    }
}

void Progetti::Cambio::unisci(const Cambio& altro) {
    campi |= altro.campi;
    altri |= altro.altri;
    riletti.insert(altro.riletti.begin(), altro.riletti.end());
}

Progetti::Cambio Progetti::Cambio::tutto() {
    constexpr Campi tutti = ~Campi{0};
    return {tutti, {}, tutti};
}

// --- Published setters --------------------------------------------------------

void Progetti::impostaErrore(std::optional<std::string> errore) {
    pubblica(errore_, std::move(errore), campoErrore);
}

void Progetti::impostaRigaDaMostrare(const std::string& cartella,
                                     std::optional<Ricerca::Risultato> riga) {
    if (riga)
        rigaDaMostrare_.insert_or_assign(cartella, std::move(*riga));
    else
        rigaDaMostrare_.erase(cartella);
    avvisa(campoRigaDaMostrare);
}

void Progetti::impostaCopiato(std::optional<std::string> cartella, int lunghezza) {
    copiato_ = std::move(cartella);
    lunghezzaCopiata_ = lunghezza;
    avvisa(campoCopiato | campoLunghezzaCopiata);
}

// --- Persistence ----------------------------------------------------------------

void Progetti::salva() {
    std::vector<std::string> cartelle;
    cartelle.reserve(elenco_.size());
    for (const Progetto& progetto : elenco_) cartelle.push_back(progetto.cartella);
    preferenze().imposta(chiave, std::move(cartelle));
}

void Progetti::riprendiPreferenze() {
    if (vetrina_) return;
    leggiTolte();  // a log of its own, which another process may add to
    if (!preferenze().rileggi()) return;
    Campi campi = campoAltro;  // link dates, setup and the rest are read when used
    std::optional<std::vector<std::string>> cartelle = preferenze().lista(chiave);
    const bool diverse =
        cartelle && !std::equal(cartelle->begin(), cartelle->end(), elenco_.begin(), elenco_.end(),
                                [](const std::string& cartella, const Progetto& progetto) {
                                    return cartella == progetto.cartella;
                                });
    if (diverse) {
        // Projects still listed keep what was read of their notebooks.
        std::vector<Progetto> prima = std::move(elenco_);
        elenco_.clear();
        for (std::string& cartella : *cartelle) {
            auto trovato = std::find_if(prima.begin(), prima.end(),
                                        [&](const Progetto& p) { return p.cartella == cartella; });
            if (trovato != prima.end()) {
                elenco_.push_back(std::move(*trovato));
                prima.erase(trovato);
            } else {
                elenco_.emplace_back();
                elenco_.back().cartella = std::move(cartella);
            }
        }
        campi |= campoElenco;
    }
    const std::vector<Spostamento> spostate = spostate_;
    caricaRegistri();
    leggiTolte();
    if (spostate_ != spostate) campi |= campoSpostate;
    avvisa(campi);
}

std::vector<std::string> Progetti::cercaIniziale(const std::string& casa) {
    std::vector<std::string> trovate;
    for (const char* nome : {"Projects", "Developer", "Progetti", "Sviluppo"}) {
        const std::string base = Percorsi::unisci(casa, nome);
        std::vector<std::string> nomi;
        std::error_code errore;
        for (std::filesystem::directory_iterator voce(base, errore), fine; !errore && voce != fine;
             voce.increment(errore))
            nomi.push_back(voce->path().filename().string());
        std::sort(nomi.begin(), nomi.end());
        for (const std::string& sotto : nomi) {
            if (sotto.starts_with('.')) continue;
            std::string cartella = Percorsi::unisci(base, sotto);
            if (File::esisteSeguendoLink(Percorsi::unisci(cartella, Quaderno::nomeFile)))
                trovate.push_back(std::move(cartella));
        }
    }
    return trovate;
}

bool Progetti::ricarica(Progetto& progetto) {
    const std::string quaderno = progetto.quaderno();
    std::optional<Impronta> impronta = Impronta::di(quaderno);
    // Only a missing notebook needs a look at its folder.
    const bool sparita = !impronta && !File::cartella(progetto.cartella);
    const bool stesso = impronta == progetto.impronta && sparita == progetto.cartellaSparita;
    // A read that failed is tried again at every call: the failure may have
    // passed (no file descriptor left, an interrupted read) with the file
    // untouched.
    if (stesso && !progetto.illeggibile) return false;
    File::Contenuto contenuto = File::leggi(quaderno);
    const bool illeggibile = contenuto.stato == File::Stato::illeggibile;
    if (stesso && illeggibile) return false;
    progetto.impronta = impronta;
    progetto.modificato = impronta ? std::optional(impronta->modificato) : std::nullopt;
    progetto.illeggibile = illeggibile;
    progetto.cartellaSparita = sparita;
    progetto.impostaTesto(std::move(contenuto.testo));
    return true;
}
