#include "app/model/indice_ricerca.hpp"

#include <map>
#include <tuple>
#include <utility>

#include "app/model/impronta.hpp"
#include "core/notebook/archivio.hpp"

namespace {

// How long the files the kernel vouches for go without a look of their own:
// it does not tell of every change (a file system mounted over a folder, a
// write through a memory map).
constexpr std::chrono::minutes giro{1};

std::optional<File::Versione> versione(const std::string& percorso) {
    std::optional<Impronta> impronta = Impronta::di(percorso);
    if (!impronta) return std::nullopt;
    return impronta->versione();
}

std::optional<std::string_view> testoSeLetto(const File::Contenuto& contenuto) {
    if (!contenuto.letto()) return std::nullopt;
    return contenuto.testo;
}

}  // namespace

std::vector<Ricerca::Risultato> IndiceRicerca::cerca(std::string_view domanda,
                                                     const std::vector<std::string>& quaderni,
                                                     std::size_t massimo) {
    allinea(quaderni);
    std::vector<Ricerca::Risultato> risultati;
    const std::vector<std::string> parti = Ricerca::parti(domanda);
    if (parti.empty()) return risultati;
    controlla();
    for (Tenuto& tenuto : tenuti_) {
        if (risultati.size() >= massimo) break;
        cercaIn(tenuto, parti, risultati, massimo);
    }
    return risultati;
}

void IndiceRicerca::svuota() {
    std::vector<Tenuto>().swap(tenuti_);
    std::vector<std::size_t>().swap(dubbi_);
    sorveglianza_.ricomincia();
}

std::size_t IndiceRicerca::byte() const {
    std::size_t byte = tenuti_.capacity() * sizeof(Tenuto) + dubbi_.capacity() * sizeof(std::size_t);
    for (const Tenuto& tenuto : tenuti_) {
        byte += tenuto.quaderno.capacity() + tenuto.archivio.capacity();
        if (tenuto.preparato) byte += tenuto.preparato->byte();
    }
    return byte;
}

void IndiceRicerca::allinea(const std::vector<std::string>& quaderni) {
    if (quaderni.size() == tenuti_.size() &&
        std::equal(quaderni.begin(), quaderni.end(), tenuti_.begin(),
                   [](const std::string& quaderno, const Tenuto& tenuto) {
                       return quaderno == tenuto.quaderno;
                   }))
        return;
    std::map<std::string, Tenuto> prima;
    for (Tenuto& tenuto : tenuti_) prima.emplace(tenuto.quaderno, std::move(tenuto));
    tenuti_.clear();
    dubbi_.clear();
    for (const std::string& quaderno : quaderni) {
        if (auto tenuto = prima.find(quaderno); tenuto != prima.end()) {
            tenuti_.push_back(std::move(tenuto->second));
            prima.erase(tenuto);
        } else {
            Tenuto nuovo;
            nuovo.quaderno = quaderno;
            nuovo.archivio = Archivio::percorso(quaderno);
            tenuti_.push_back(std::move(nuovo));
        }
        dubbi_.push_back(tenuti_.size() - 1);
    }
}

void IndiceRicerca::controlla() {
    const auto adesso = std::chrono::steady_clock::now();
    if (adesso - ultimoGiro_ >= giro) {
        ultimoGiro_ = adesso;
        for (Tenuto& tenuto : tenuti_) tenuto.guarda = true;
    }
    // Without a word from the kernel only the files it has not vouched for
    // are asked about.
    if (sorveglianza_.raccogli()) {
        dubbi_.resize(tenuti_.size());
        for (std::size_t i = 0; i < dubbi_.size(); ++i) dubbi_[i] = i;
    }
    std::erase_if(dubbi_, [this](std::size_t i) {
        Tenuto& tenuto = tenuti_[i];
        const bool quaderno = sorveglianza_.forseCambiato(tenuto.quaderno);
        const bool archivio = sorveglianza_.forseCambiato(tenuto.archivio);
        if (quaderno || archivio) tenuto.guarda = true;
        return !quaderno && !archivio;
    });
}

std::pair<File::Contenuto, File::Contenuto> IndiceRicerca::leggi(Tenuto& tenuto) {
    std::pair<File::Contenuto, File::Contenuto> letti = {File::leggi(tenuto.quaderno),
                                                         File::leggi(tenuto.archivio)};
    const auto& [testo, testoArchivio] = letti;
    tenuto.versione = testo.versione;
    tenuto.versioneArchivio = testoArchivio.versione;
    tenuto.riprova = testo.stato == File::Stato::illeggibile ||
                     testoArchivio.stato == File::Stato::illeggibile;
    tenuto.preparato.reset();
    if (testo.letto())
        tenuto.preparato = Ricerca::prepara(testo.testo, testoSeLetto(testoArchivio));
    return letti;
}

void IndiceRicerca::cercaIn(Tenuto& tenuto, const std::vector<std::string>& parti,
                            std::vector<Ricerca::Risultato>& risultati, std::size_t massimo) {
    // The versions kept are those the reads found: a file changed while it
    // was read has none, and the next look reads it again.
    if (tenuto.guarda || tenuto.riprova) {
        tenuto.guarda = false;
        if (tenuto.riprova || !tenuto.preparato ||
            versione(tenuto.quaderno) != tenuto.versione ||
            versione(tenuto.archivio) != tenuto.versioneArchivio)
            leggi(tenuto);
    }
    if (!tenuto.preparato) return;
    std::vector<Ricerca::Posto> posti;
    Ricerca::cercaIn(*tenuto.preparato, parti, posti, massimo - risultati.size());
    if (posti.empty()) return;
    // The entries' texts come from the files, read again: when either is
    // no longer what was prepared, the notebook is prepared and searched
    // again from what is read now.
    File::Contenuto testo = File::leggi(tenuto.quaderno);
    File::Contenuto testoArchivio = File::leggi(tenuto.archivio);
    if (!testo.versione || testo.versione != tenuto.versione ||
        testoArchivio.versione != tenuto.versioneArchivio) {
        std::tie(testo, testoArchivio) = leggi(tenuto);
        posti.clear();
        if (!tenuto.preparato) return;
        Ricerca::cercaIn(*tenuto.preparato, parti, posti, massimo - risultati.size());
    }
    Ricerca::accodaRisultati(tenuto.quaderno, testo.testo, testoSeLetto(testoArchivio), posti,
                             risultati);
}
