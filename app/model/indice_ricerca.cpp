#include "app/model/indice_ricerca.hpp"

#include <set>

#include "core/base/file.hpp"
#include "core/notebook/archivio.hpp"

std::vector<Ricerca::Risultato> IndiceRicerca::cerca(std::string_view domanda,
                                                     const std::vector<std::string>& quaderni,
                                                     std::size_t massimo) {
    const std::set<std::string> richiesti(quaderni.begin(), quaderni.end());
    std::erase_if(quaderni_, [&](const auto& voce) { return !richiesti.contains(voce.first); });

    std::vector<Ricerca::Risultato> risultati;
    const std::vector<std::string> parti = Ricerca::parti(domanda);
    if (parti.empty()) return risultati;
    for (const std::string& quaderno : quaderni) {
        if (risultati.size() >= massimo) break;
        Tenuto& tenuto = quaderni_[quaderno];
        // The fingerprints are taken before reading: a change made while the
        // files are read shows as a new fingerprint at the next search.
        std::optional<Impronta> impronta = Impronta::di(quaderno);
        std::optional<Impronta> archivio = Impronta::di(Archivio::percorso(quaderno));
        if (impronta != tenuto.quaderno || archivio != tenuto.archivio || tenuto.riprova) {
            tenuto.quaderno = std::move(impronta);
            tenuto.archivio = std::move(archivio);
            File::Contenuto testo = File::leggi(quaderno);
            File::Contenuto testoArchivio = File::leggi(Archivio::percorso(quaderno));
            tenuto.riprova = testo.stato == File::Stato::illeggibile ||
                             testoArchivio.stato == File::Stato::illeggibile;
            tenuto.preparato.reset();
            if (testo.letto())
                tenuto.preparato = Ricerca::prepara(
                    quaderno, testo.testo,
                    testoArchivio.letto() ? std::optional<std::string_view>(testoArchivio.testo)
                                          : std::nullopt);
        }
        if (tenuto.preparato) Ricerca::cercaIn(*tenuto.preparato, parti, risultati, massimo);
    }
    return risultati;
}
