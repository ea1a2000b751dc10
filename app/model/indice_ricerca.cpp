#include "app/model/indice_ricerca.hpp"

#include <algorithm>
#include <bit>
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

void IndiceRicerca::segui(const std::vector<std::string>& quaderni) {
    if (quaderni.size() == tenuti_.size() &&
        std::equal(quaderni.begin(), quaderni.end(), tenuti_.begin(),
                   [](const std::string& quaderno, const Tenuto& tenuto) {
                       return quaderno == tenuto.quaderno;
                   }))
        return;
    std::map<std::string_view, std::size_t> prima;
    for (std::size_t i = 0; i < tenuti_.size(); ++i) prima.emplace(tenuti_[i].quaderno, i);
    std::vector<Tenuto> tenuti;
    tenuti.reserve(quaderni.size());
    // The table keeps its rows; each notebook kept takes its column along.
    Ricerca::Setaccio setaccio;
    if (setaccio_.righe() > 0) setaccio = Ricerca::Setaccio(setaccio_.righe(), quaderni.size());
    for (const std::string& quaderno : quaderni) {
        if (auto tenuto = prima.find(quaderno); tenuto != prima.end()) {
            if (setaccio.righe() > 0) setaccio.copia(setaccio_, tenuto->second, tenuti.size());
            tenuti.push_back(std::move(tenuti_[tenuto->second]));
            prima.erase(tenuto);
        } else {
            Tenuto nuovo;
            nuovo.quaderno = quaderno;
            nuovo.archivio = Archivio::percorso(quaderno);
            tenuti.push_back(std::move(nuovo));
        }
    }
    for (const auto& [quaderno, i] : prima)
        if (tenuti_[i].preparato) piegati_ -= tenuti_[i].preparato->piegato.size();
    tenuti_ = std::move(tenuti);
    setaccio_ = std::move(setaccio);
    dubbi_.clear();
    daGuardare_.clear();
    for (std::size_t i = 0; i < tenuti_.size(); ++i) {
        dubbi_.push_back(i);
        if (tenuti_[i].guarda) daGuardare_.push_back(i);
    }
}

std::vector<Ricerca::Risultato> IndiceRicerca::cerca(std::string_view domanda,
                                                     std::size_t massimo) {
    confrontati_ = 0;
    std::vector<Ricerca::Risultato> risultati;
    const std::vector<std::string> parti = Ricerca::parti(domanda);
    if (parti.empty()) return risultati;
    controlla();
    guarda();
    adattaSetaccio();
    const std::vector<std::uint64_t> candidati = setaccio_.candidati(parti);
    const std::size_t guida = setaccio_.piuRara(parti);
    for (std::size_t parola = 0; parola < candidati.size(); ++parola)
        for (std::uint64_t resto = candidati[parola]; resto != 0; resto &= resto - 1) {
            if (risultati.size() >= massimo) return risultati;
            cercaIn(parola * 64 + static_cast<std::size_t>(std::countr_zero(resto)), parti, guida,
                    risultati, massimo);
        }
    return risultati;
}

void IndiceRicerca::svuota() {
    std::vector<Tenuto>().swap(tenuti_);
    std::vector<std::size_t>().swap(dubbi_);
    std::vector<std::size_t>().swap(daGuardare_);
    setaccio_ = Ricerca::Setaccio();
    piegati_ = 0;
    sorveglianza_.ricomincia();
}

std::size_t IndiceRicerca::byte() const {
    std::size_t byte = tenuti_.capacity() * sizeof(Tenuto) +
                       (dubbi_.capacity() + daGuardare_.capacity()) * sizeof(std::size_t) +
                       setaccio_.byte();
    for (const Tenuto& tenuto : tenuti_) {
        byte += tenuto.quaderno.capacity() + tenuto.archivio.capacity();
        if (tenuto.preparato) byte += tenuto.preparato->byte();
    }
    return byte;
}

void IndiceRicerca::marca(std::size_t i) {
    if (tenuti_[i].guarda) return;
    tenuti_[i].guarda = true;
    daGuardare_.push_back(i);
}

void IndiceRicerca::controlla() {
    const auto adesso = std::chrono::steady_clock::now();
    if (adesso - ultimoGiro_ >= giro) {
        ultimoGiro_ = adesso;
        for (std::size_t i = 0; i < tenuti_.size(); ++i) marca(i);
    }
    // Without a word from the kernel only the files it has not vouched for
    // are asked about.
    if (sorveglianza_.raccogli()) {
        dubbi_.resize(tenuti_.size());
        for (std::size_t i = 0; i < dubbi_.size(); ++i) dubbi_[i] = i;
    }
    std::erase_if(dubbi_, [this](std::size_t i) {
        const bool quaderno = sorveglianza_.forseCambiato(tenuti_[i].quaderno);
        const bool archivio = sorveglianza_.forseCambiato(tenuti_[i].archivio);
        if (quaderno || archivio) marca(i);
        return !quaderno && !archivio;
    });
}

void IndiceRicerca::guarda() {
    // The versions kept are those the reads found: a file changed while it
    // was read has none, and the next look reads it again.
    std::vector<std::size_t> ancora;
    for (std::size_t i : daGuardare_) {
        Tenuto& tenuto = tenuti_[i];
        if (tenuto.riprova || !tenuto.preparato || versione(tenuto.quaderno) != tenuto.versione ||
            versione(tenuto.archivio) != tenuto.versioneArchivio)
            leggi(i);
        tenuto.guarda = tenuto.riprova;
        if (tenuto.riprova) ancora.push_back(i);
    }
    daGuardare_ = std::move(ancora);
}

std::pair<File::Contenuto, File::Contenuto> IndiceRicerca::leggi(std::size_t i) {
    Tenuto& tenuto = tenuti_[i];
    std::pair<File::Contenuto, File::Contenuto> letti = {File::leggi(tenuto.quaderno),
                                                         File::leggi(tenuto.archivio)};
    const auto& [testo, testoArchivio] = letti;
    tenuto.versione = testo.versione;
    tenuto.versioneArchivio = testoArchivio.versione;
    tenuto.riprova =
        testo.stato == File::Stato::illeggibile || testoArchivio.stato == File::Stato::illeggibile;
    if (tenuto.preparato) piegati_ -= tenuto.preparato->piegato.size();
    tenuto.preparato.reset();
    if (testo.letto()) {
        tenuto.preparato = Ricerca::prepara(testo.testo, testoSeLetto(testoArchivio));
        piegati_ += tenuto.preparato->piegato.size();
    }
    if (setaccio_.righe() > 0) {
        setaccio_.svuota(i);
        if (tenuto.preparato) setaccio_.segna(i, tenuto.preparato->piegato);
    }
    return letti;
}

void IndiceRicerca::adattaSetaccio() {
    // About a bit for every eight bytes of folded text, as a filter of each
    // notebook's own would have (a row holds whole words of 64 columns):
    // the table stays a small part of the text it stands for.
    const std::size_t colonne = std::max<std::size_t>((tenuti_.size() + 63) / 64 * 64, 64);
    const std::size_t righe = std::bit_floor(std::max<std::size_t>(512, piegati_ / colonne / 8));
    const std::size_t attuali = setaccio_.righe();
    if (attuali > 0 && righe < 4 * attuali && attuali < 4 * righe) return;
    setaccio_ = Ricerca::Setaccio(righe, tenuti_.size());
    for (std::size_t i = 0; i < tenuti_.size(); ++i)
        if (tenuti_[i].preparato) setaccio_.segna(i, tenuti_[i].preparato->piegato);
}

void IndiceRicerca::cercaIn(std::size_t i, const std::vector<std::string>& parti, std::size_t guida,
                            std::vector<Ricerca::Risultato>& risultati, std::size_t massimo) {
    Tenuto& tenuto = tenuti_[i];
    if (!tenuto.preparato) return;
    ++confrontati_;
    std::vector<Ricerca::Posto> posti;
    Ricerca::cercaIn(*tenuto.preparato, parti, posti, massimo - risultati.size(), guida);
    if (posti.empty()) return;
    // The entries' texts come from the files, read again: when either is
    // no longer what was prepared, the notebook is prepared and searched
    // again from what is read now.
    File::Contenuto testo = File::leggi(tenuto.quaderno);
    File::Contenuto testoArchivio = File::leggi(tenuto.archivio);
    if (!testo.versione || testo.versione != tenuto.versione ||
        testoArchivio.versione != tenuto.versioneArchivio) {
        std::tie(testo, testoArchivio) = leggi(i);
        posti.clear();
        if (!tenuto.preparato) return;
        Ricerca::cercaIn(*tenuto.preparato, parti, posti, massimo - risultati.size(), guida);
    }
    Ricerca::accodaRisultati(tenuto.quaderno, testo.testo, testoSeLetto(testoArchivio), posti,
                             risultati);
}
