// Each notebook's searchable text, kept until its file changes, so that a
// search as the user types never waits on the disk.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/impronta.hpp"
#include "core/notebook/ricerca.hpp"

class IndiceRicerca {
public:
    // The first `massimo` hits of the query in the notebooks and their
    // archives: the hits of Ricerca::cerca, in its order. A notebook is read
    // and folded again only when its file's or its archive's fingerprint
    // changed; notebooks not among `quaderni` are forgotten.
    std::vector<Ricerca::Risultato> cerca(std::string_view domanda,
                                          const std::vector<std::string>& quaderni,
                                          std::size_t massimo);

private:
    // A notebook as last prepared, with the fingerprints its files had then.
    struct Tenuto {
        std::optional<Impronta> quaderno;
        std::optional<Impronta> archivio;
        std::optional<Ricerca::Preparato> preparato;  // nothing: the notebook was unreadable
        // The notebook or its archive could not be read: read again at the
        // next search, since the failure may pass with the files untouched.
        bool riprova = false;
    };

    std::map<std::string, Tenuto> quaderni_;
};
