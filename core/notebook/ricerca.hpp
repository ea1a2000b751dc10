// Search across notebooks and their archives: the entries that contain every
// word or quoted phrase of a query, without regard to case or accents. No
// index and no ranking: hits come in file order.
//
// cerca() reads and folds the files at every call. A caller that searches
// the same notebooks again and again (at every keystroke) prepares each
// notebook once with prepara(), keeps it until the notebook or its archive
// changes, and searches the prepared notebooks with cercaIn().
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ricerca {

// The most hits a caller shows; cerca() itself returns every hit.
inline constexpr std::size_t massimo = 200;

// One hit.
struct Risultato {
    std::string quaderno;       // the file searched: the notebook or its archive
    std::string progetto;       // the notebook the hit belongs to
    std::string sezione;        // the section id, or "archivio"
    std::string riga;           // the entry's text without its "- "
    std::size_t posizione = 0;  // the entry's index within its section (or archive)

    // "quaderno|sezione|posizione|riga": identifies the hit.
    std::string id() const;

    // The "yyyy-MM-dd" date at the very start of the entry, if any.
    std::optional<std::string> data() const;

    bool operator==(const Risultato&) const = default;
};

// A range of an entry to highlight, in characters (grapheme clusters) from
// the start of the entry; `fine` is exclusive.
struct Evidenza {
    std::size_t inizio = 0;
    std::size_t fine = 0;
    bool operator==(const Evidenza&) const = default;
};

// The text folded for comparison, character by character: each character
// without case and accents when that leaves exactly one character, else
// unchanged (so "ß", which folds to "ss", stays). The result has as many
// characters as the text, one for one.
std::string normalizza(std::string_view testo);

// The query's parts, folded, in order: each quoted phrase (plain or
// typographic quotes, guillemets; an unpaired last quote opens a phrase that
// runs to the end) and each word of the free text between them.
std::vector<std::string> parti(std::string_view domanda);

// Whether the entry contains every part; false when there are no parts.
bool corrisponde(std::string_view riga, const std::vector<std::string>& parti);

// The ranges of the entry where the parts occur, by part and then by
// position; none when folding changed the entry's number of characters.
std::vector<Evidenza> evidenze(std::string_view riga, const std::vector<std::string>& parti);

// The entries of an archive text, outside HTML comments, whatever their heading.
std::vector<std::string> righeArchivio(std::string_view testo);

// A notebook and its archive made ready for searching: their entries in the
// order hits come, and the entries' folded texts one after the other in one
// text, so that a search reads one block of memory.
struct Preparato {
    struct Voce {
        std::string sezione;        // the section id, or "archivio"
        std::size_t posizione = 0;  // the entry's index within its section (or archive)
        std::string riga;           // the entry's text
        std::size_t inizio = 0;     // where its folded text starts in `piegato`
        std::size_t fine = 0;       // and ends
        bool operator==(const Voce&) const = default;
    };
    std::string quaderno;  // the notebook's path
    std::string archivio;  // its archive's path
    std::vector<Voce> voci;
    std::string piegato;
    bool operator==(const Preparato&) const = default;
};

// The notebook at `quaderno`, already read as `testo`, and its archive's
// text (none when the archive cannot be read), made ready.
Preparato prepara(const std::string& quaderno, std::string_view testo,
                  std::optional<std::string_view> testoArchivio);

// Reads the notebook and its archive and makes them ready; nothing when the
// notebook cannot be read.
std::optional<Preparato> prepara(const std::string& quaderno);

// Appends the hits of the parts in a prepared notebook to `risultati`, in
// order, stopping once `risultati` holds `limite` hits. No parts, no hits.
void cercaIn(const Preparato& preparato, const std::vector<std::string>& parti,
             std::vector<Risultato>& risultati,
             std::size_t limite = std::numeric_limits<std::size_t>::max());

// Every hit of the query in the notebooks, in the order given, each notebook's
// sections in table order followed by its archive. Unreadable files are skipped;
// a notebook that cannot be read is skipped with its archive.
std::vector<Risultato> cerca(std::string_view domanda, const std::vector<std::string>& quaderni);

// The display title of a hit's section.
std::string titoloSezione(std::string_view sezione);

}  // namespace Ricerca
