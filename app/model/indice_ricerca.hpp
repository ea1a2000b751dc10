// Each notebook's searchable text, kept until its file changes, so that a
// search as the user types never waits on the disk, and the cost of a
// keystroke follows the notebooks that may hold a hit, not their number.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/sorveglianza.hpp"
#include "core/base/file.hpp"
#include "core/notebook/ricerca.hpp"

class IndiceRicerca {
public:
    // The first `massimo` hits of the query in the notebooks and their
    // archives: the hits of Ricerca::cerca, in its order. A notebook is read
    // and folded again only when its file or its archive may have changed,
    // as the kernel tells (and, for what it does not tell, at a search a
    // minute after the last look at every file); notebooks not among
    // `quaderni` are forgotten.
    std::vector<Ricerca::Risultato> cerca(std::string_view domanda,
                                          const std::vector<std::string>& quaderni,
                                          std::size_t massimo);

    // Lets go of everything kept: the next search reads every notebook again.
    void svuota();

    // The bytes kept for the notebooks.
    std::size_t byte() const;

private:
    // A notebook as last prepared, with the versions its files had then.
    struct Tenuto {
        std::string quaderno;
        std::string archivio;
        std::optional<File::Versione> versione;         // of the notebook read
        std::optional<File::Versione> versioneArchivio;  // of the archive read
        std::optional<Ricerca::Preparato> preparato;  // nothing: the notebook was unreadable
        // The notebook or its archive could not be read: read again at the
        // next search, since the failure may pass with the files untouched.
        bool riprova = false;
        // The files may have changed since they were last looked at.
        bool guarda = true;
    };

    // Makes `tenuti_` follow the notebooks given, in their order.
    void allinea(const std::vector<std::string>& quaderni);
    // Marks the notebooks whose files may have changed.
    void controlla();
    // Reads the notebook and its archive and prepares them; the texts read.
    std::pair<File::Contenuto, File::Contenuto> leggi(Tenuto& tenuto);
    // Appends the notebook's hits, up to `massimo` hits in all.
    void cercaIn(Tenuto& tenuto, const std::vector<std::string>& parti,
                 std::vector<Ricerca::Risultato>& risultati, std::size_t massimo);

    std::vector<Tenuto> tenuti_;
    // The notebooks whose files the kernel has not yet vouched for.
    std::vector<std::size_t> dubbi_;
    Sorveglianza sorveglianza_;
    std::chrono::steady_clock::time_point ultimoGiro_;  // the last look at every file
};
