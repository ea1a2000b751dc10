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
    // Follows the notebooks given, in their order, from now on; notebooks
    // no longer among them are forgotten.
    void segui(const std::vector<std::string>& quaderni);

    // The first `massimo` hits of the query in the notebooks followed and
    // their archives: the hits of Ricerca::cerca, in its order. A notebook
    // is read and folded again only when its file or its archive may have
    // changed, as the kernel tells (and, for what it does not tell, at a
    // search a minute after the last look at every file); only the
    // notebooks that may hold every part of the query are compared with it.
    std::vector<Ricerca::Risultato> cerca(std::string_view domanda, std::size_t massimo);

    // Lets go of everything kept, the notebooks followed too.
    void svuota();

    // The bytes kept for the notebooks.
    std::size_t byte() const;

    // The notebooks whose folded text the last search compared with the query.
    std::size_t confrontati() const { return confrontati_; }

  private:
    // A notebook as last prepared, with the versions its files had then.
    struct Tenuto {
        std::string quaderno;
        std::string archivio;
        std::optional<File::Versione> versione;          // of the notebook read
        std::optional<File::Versione> versioneArchivio;  // of the archive read
        std::optional<Ricerca::Preparato> preparato;     // nothing: the notebook was unreadable
        // The notebook or its archive could not be read: read again at the
        // next search, since the failure may pass with the files untouched.
        bool riprova = false;
        // Among `daGuardare_`: the files may have changed since they were
        // last looked at.
        bool guarda = true;
    };

    // Puts the notebook at `i` among those to look at.
    void marca(std::size_t i);
    // Marks the notebooks whose files may have changed.
    void controlla();
    // Reads again the marked notebooks whose files changed.
    void guarda();
    // Reads the notebook at `i` and its archive and prepares them; the texts read.
    std::pair<File::Contenuto, File::Contenuto> leggi(std::size_t i);
    // Builds the table of the notebooks' byte strings anew when it has none
    // or when the notebooks' size has drifted far from what its rows suit.
    void adattaSetaccio();
    // Appends the hits of the notebook at `i`, up to `massimo` hits in all,
    // comparing only the entries that hold the part at `guida`.
    void cercaIn(std::size_t i, const std::vector<std::string>& parti, std::size_t guida,
                 std::vector<Ricerca::Risultato>& risultati, std::size_t massimo);

    std::vector<Tenuto> tenuti_;
    // The notebooks whose files the kernel has not yet vouched for.
    std::vector<std::size_t> dubbi_;
    // The notebooks to look at before the next search.
    std::vector<std::size_t> daGuardare_;
    // Column i: the byte strings of the notebook at tenuti_[i].
    Ricerca::Setaccio setaccio_;
    std::size_t piegati_ = 0;  // the bytes of the folded texts kept
    std::size_t confrontati_ = 0;
    Sorveglianza sorveglianza_;
    std::chrono::steady_clock::time_point ultimoGiro_;  // the last look at every file
};
