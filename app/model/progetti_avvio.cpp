// The start: the care of the first refresh call done in steps on the event
// loop, and the periodic passes' findings kept across starts.
#include <charconv>
#include <chrono>
#include <exception>
#include <set>

#include "app/model/progetti.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"

namespace {

// The file in the data folder that keeps the periodic passes' findings.
constexpr const char* fileQuiete = "quiete-cura.txt";

// The passes whose findings are kept, as the file names them.
constexpr char righe = 'r';
constexpr char archivio = 'a';

std::int64_t tick(Date::Istante istante) {
    return istante.time_since_epoch().count();
}

Date::Istante istante(std::int64_t ticks) {
    return Date::Istante(Date::Istante::duration(ticks));
}

// Reads `quanti` integers, each followed by a tab, from the front of
// `riga`, which moves past them; false when one does not read.
bool leggiNumeri(std::string_view& riga, std::int64_t* numeri, std::size_t quanti) {
    for (std::size_t i = 0; i < quanti; ++i) {
        const std::size_t tab = riga.find('\t');
        if (tab == std::string_view::npos) return false;
        auto [fine, errore] = std::from_chars(riga.data(), riga.data() + tab, numeri[i]);
        if (errore != std::errc() || fine != riga.data() + tab) return false;
        riga.remove_prefix(tab + 1);
    }
    return true;
}

}  // namespace

// --- Steps ------------------------------------------------------------------------

void Progetti::pianificaAvvio() {
    if (avvio_.empty() || avvioPianificato_) return;
    if (dipendenze_.pianificatore == nullptr) {
        finisciAvvio();
        return;
    }
    avvioPianificato_ = true;
    dipendenze_.pianificatore->dopo(
        std::chrono::milliseconds(0),
        [this] {
            avvioPianificato_ = false;
            // Several steps to a turn: a turn of the loop costs more than a
            // notebook's step.
            const auto fine = std::chrono::steady_clock::now() + dipendenze_.turnoAvvio;
            while (passoAvvio() && std::chrono::steady_clock::now() < fine) {
            }
            pianificaAvvio();
        },
        vita_);
}

void Progetti::finisciAvvio() {
    while (passoAvvio()) {
    }
}

const Progetto* Progetti::progettoDelPasso(const PassoAvvio& passo, std::size_t& indice) const {
    if (passo.generale) return &generale_;
    // The list keeps its order while the steps run, which take its projects
    // in turn: a change of it only costs a search.
    for (std::size_t vicino : {indice, indice + 1})
        if (vicino < elenco_.size() && elenco_[vicino].cartella == passo.cartella) {
            indice = vicino;
            return &elenco_[indice];
        }
    for (indice = 0; indice < elenco_.size(); ++indice)
        if (elenco_[indice].cartella == passo.cartella) return &elenco_[indice];
    return nullptr;
}

bool Progetti::passoAvvio() {
    if (avvio_.empty()) return false;
    const PassoAvvio passo = std::move(avvio_.front());
    avvio_.pop_front();
    switch (passo.cosa) {
        case PassoAvvio::Cosa::perdita:
            // The stale lines wait for the notebook's periodic step, which
            // the start gives every notebook after the loss checks.
            if (const Progetto* progetto = progettoDelPasso(passo, indiceAvvio_))
                controllaPerdita(*progetto);
            break;
        case PassoAvvio::Cosa::periodica:
            // As the refresh's pass: no entry is used once the observers
            // have been told, since they may change the list.
            if (const Progetto* progetto = progettoDelPasso(passo, indiceAvvio_))
                togliRigheVecchie(*progetto);
            if (const Progetto* progetto = progettoDelPasso(passo, indiceAvvio_))
                ordinaEArchivia(*progetto, adesso());
            break;
        case PassoAvvio::Cosa::fine:
            salvaTolte();
            salvaDirettive();
            aggiornaRegoleCursor();
            break;
        case PassoAvvio::Cosa::pulizia:
            Copie::pulisci(adesso());
            ricordaQuiete();
            Copie::ricordaUltime();
            break;
    }
    return true;
}

// --- Findings kept across starts ------------------------------------------------------
// One line per notebook and pass: the pass ('r' or 'a'), the file's device,
// inode, size, modification and status-change times, the instant until which
// the same file has nothing for the pass (empty: until it changes), and the
// notebook's path, separated by tabs. Times are in the clock's ticks. A file
// that does not read so, whole or in part, only costs analysing again.

void Progetti::leggiQuiete() {
    std::optional<std::string> testo =
        File::testo(Percorsi::unisci(Percorsi::cartellaDati(), fileQuiete));
    if (!testo) return;
    Testo::perRiga(*testo, [this](std::string_view riga) {
        if (riga.size() < 2 || (riga[0] != righe && riga[0] != archivio) || riga[1] != '\t')
            return;
        std::map<std::string, Quiete>& quiete = riga[0] == righe ? quieteRighe_ : quieteArchivio_;
        riga.remove_prefix(2);
        std::int64_t numeri[5];
        if (!leggiNumeri(riga, numeri, 5)) return;
        std::optional<Date::Istante> finoA;
        const std::size_t tab = riga.find('\t');
        if (tab == std::string_view::npos) return;
        if (tab > 0) {
            std::int64_t fino = 0;
            if (!leggiNumeri(riga, &fino, 1)) return;
            finoA = istante(fino);
        } else {
            riga.remove_prefix(1);
        }
        if (riga.empty()) return;
        Impronta impronta{static_cast<std::uint64_t>(numeri[0]),
                          static_cast<std::uint64_t>(numeri[1]), numeri[2], istante(numeri[3]),
                          istante(numeri[4])};
        quiete.insert_or_assign(std::string(riga), Quiete{impronta, finoA});
    });
}

void Progetti::ricordaQuiete() {
    if (vetrina_ || !quieteCambiate_) return;
    // Only the notebooks still registered.
    std::set<std::string> quaderni{generale_.quaderno()};
    for (const Progetto& progetto : elenco_) quaderni.insert(progetto.quaderno());
    std::string testo;
    for (const auto& [pass, quiete] : {std::pair(righe, &quieteRighe_),
                                       std::pair(archivio, &quieteArchivio_)}) {
        for (const auto& [quaderno, nota] : *quiete) {
            // A path with a line feed cannot be kept: that notebook is
            // analysed again at the next start.
            if (!nota.impronta || quaderno.find('\n') != std::string::npos ||
                !quaderni.contains(quaderno))
                continue;
            const Impronta& i = *nota.impronta;
            testo += pass;
            for (std::int64_t numero :
                 {static_cast<std::int64_t>(i.dispositivo), static_cast<std::int64_t>(i.inode),
                  i.dimensione, tick(i.modificato), tick(i.cambiato)}) {
                testo += '\t';
                testo += std::to_string(numero);
            }
            testo += '\t';
            if (nota.finoA) testo += std::to_string(tick(*nota.finoA));
            testo += '\t';
            testo += quaderno;
            testo += '\n';
        }
    }
    quieteCambiate_ = false;
    try {
        File::creaCartella(Percorsi::cartellaDati(), 0700);
        File::scrivi(Percorsi::unisci(Percorsi::cartellaDati(), fileQuiete), testo,
                     File::Sincronia::no, 0600);
    } catch (const std::exception&) {
        // The next start analyses those notebooks again.
    }
}
