// Search across notebooks and their archives: the entries that contain every
// word or quoted phrase of a query, without regard to case or accents. No
// ranking: hits come in file order.
//
// cerca() reads and folds the files at every call. A caller that searches
// the same notebooks again and again (at every keystroke) prepares each
// notebook once with prepara(), keeps it until the notebook or its archive
// changes, finds with a Setaccio the notebooks that may hold hits, searches
// those with cercaIn() and takes the entries' texts of the hits from the
// notebook's texts with accodaRisultati().
#pragma once

#include <cstddef>
#include <cstdint>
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

// A notebook and its archive made ready for searching, in no more memory
// than their texts: the entries' folded texts in the order hits come, each
// followed by a line feed. The entries' own texts are not kept: a hit is
// found again in the texts the notebook was prepared from.
struct Preparato {
    // A run of consecutive entries of one section (or of the archive).
    struct Tratto {
        std::string_view sezione;  // the section id, or "archivio"
        std::size_t voci = 0;
        bool operator==(const Tratto&) const = default;
    };
    std::string piegato;
    std::vector<Tratto> tratti;
    bool operator==(const Preparato&) const = default;

    // The bytes it holds.
    std::size_t byte() const;
};

// Which of many prepared notebooks may hold a query's hits: a table from the
// byte strings of one to four bytes within their entries, hashed into rows,
// to the notebooks (columns) that hold them. The columns that may hold every
// part of a query come from ANDing a few rows, whatever the number of
// columns; like any hashed filter it only lets too much through, never
// leaves out a column that holds a hit.
class Setaccio {
  public:
    // No rows and no columns.
    Setaccio() = default;
    // Empty columns; `righe` is rounded up to a power of two of at least 64.
    Setaccio(std::size_t righe, std::size_t colonne);

    std::size_t righe() const { return righe_; }
    std::size_t colonne() const { return colonne_; }

    // Marks in the column the byte strings within each line of the folded
    // text of a prepared notebook.
    void segna(std::size_t colonna, std::string_view piegato);
    // Empties the column.
    void svuota(std::size_t colonna);
    // Copies column `da` of a table with as many rows into column `a`.
    void copia(const Setaccio& altro, std::size_t da, std::size_t a);

    // The columns that may hold an entry holding every part, a bit per
    // column (column c is bit c % 64 of word c / 64). No parts, no columns.
    std::vector<std::uint64_t> candidati(const std::vector<std::string>& parti) const;
    // The index of the part that passes the fewest columns, the longest of
    // those; 0 when there are no parts.
    std::size_t piuRara(const std::vector<std::string>& parti) const;

    // The bytes its rows hold.
    std::size_t byte() const;

  private:
    // The row of the byte string of one to four bytes at `p`.
    std::size_t riga(const char* p, std::size_t n) const;

    std::size_t righe_ = 0;
    std::size_t colonne_ = 0;
    std::size_t parole_ = 0;          // words of a row
    int spostamento_ = 64;            // 64 less the bits of a row number
    std::vector<std::uint64_t> bit_;  // row after row
};

// Where a hit is in a prepared notebook.
struct Posto {
    std::string_view sezione;   // the section id, or "archivio"
    std::size_t posizione = 0;  // the entry's index within its section (or archive)
    bool operator==(const Posto&) const = default;
};

// The notebook's text and its archive's text (none when the archive cannot
// be read), made ready.
Preparato prepara(std::string_view testo, std::optional<std::string_view> testoArchivio);

// Appends the places of the hits of the parts in a prepared notebook to
// `posti`, in order, stopping once `posti` holds `limite` of them. No parts,
// no hits. Only the entries holding the part at index `guida` are compared
// with the others: the rarer it is, the fewer; by default the longest part.
void cercaIn(const Preparato& preparato, const std::vector<std::string>& parti,
             std::vector<Posto>& posti,
             std::size_t limite = std::numeric_limits<std::size_t>::max(),
             std::size_t guida = std::numeric_limits<std::size_t>::max());

// Appends the hits at `posti` to `risultati`: the places cercaIn() found in
// the notebook at `quaderno` prepared from `testo` and `testoArchivio`.
void accodaRisultati(const std::string& quaderno, std::string_view testo,
                     std::optional<std::string_view> testoArchivio, const std::vector<Posto>& posti,
                     std::vector<Risultato>& risultati);

// Every hit of the query in the notebooks, in the order given, each notebook's
// sections in table order followed by its archive. Unreadable files are skipped;
// a notebook that cannot be read is skipped with its archive.
std::vector<Risultato> cerca(std::string_view domanda, const std::vector<std::string>& quaderni);

// The display title of a hit's section.
std::string titoloSezione(std::string_view sezione);

}  // namespace Ricerca
