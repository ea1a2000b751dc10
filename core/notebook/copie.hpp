// Backup copies of the notebooks and the detection of lost entries.
//
// Every notebook gets one folder under cartella(), named after the notebook's
// folder and the hash of its resolved path, holding "percorso.txt" and the
// copies, each named after the local time it was taken
// ("yyyy-MM-dd_HH-mm-ss.md", then "-2", "-3"... within one second). Copies are
// only ever added whole and removed by pulisci(); nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"
#include "core/base/file.hpp"

namespace Copie {

// FNV-1a 64-bit hash of the text's UTF-8 bytes, lower-case hexadecimal
// without leading zeros. Names the copy folders and the chat snapshots.
std::string codice(std::string_view testo);

// The root folder of all copies; settable (the showcase), read at every call.
// Default: "copie-quaderni" in the data folder.
std::string& cartella();

// Copies older than this many days are pruned.
inline constexpr int giorni = 30;

// One copy file.
struct Copia {
    std::string percorso;
    Date::Istante data;  // from the file name, local time
    int numero = 1;      // the same-second counter of the name

    // The copy's text, or "" when it cannot be read.
    std::string testo() const;

    bool operator==(const Copia&) const = default;
};

// A loss of entries between two texts.
struct Perdita {
    enum class Caso { svuotato, righePerse };

    Caso caso = Caso::svuotato;
    int perse = 0;  // entry lines lost; 0 for svuotato
    int prima = 0;  // entry lines before

    // The notebook was emptied; it had `prima` entry lines.
    static Perdita svuotato(int prima) { return {Caso::svuotato, 0, prima}; }
    // The notebook lost `perse` of its `prima` entry lines.
    static Perdita righePerse(int perse, int prima) { return {Caso::righePerse, perse, prima}; }

    bool operator==(const Perdita&) const = default;
};

// A loss found by registra() and the copy that still holds the lost lines.
struct Avviso {
    Perdita perdita;
    Copia copia;

    bool operator==(const Avviso&) const = default;
};

// The copy folder of a notebook: its folder's name (symbolic links resolved,
// characters other than letters, marks, digits, "-" and "_" made "_", cut to a
// safe length), "-" and the hash of the resolved notebook path.
std::string cartellaDi(std::string_view quaderno);

// The notebook's copies, newest first (by time, then by counter).
std::vector<Copia> elenco(std::string_view quaderno);

// Keeps a copy of the text unless it equals the newest copy. Returns the
// newest copy's text as it was before the call, or nothing without copies.
std::optional<std::string> salva(std::string_view testo, std::string_view quaderno,
                                 Date::Istante adesso);

// Records a change the application saw: copies the new text (nothing when the
// file is missing) and, unless it is the text the application itself wrote
// (`atteso`) or the first copy ever, compares it with the previous copy.
// `versione`, the version of the notebook file the text was read from, is
// noted once the newest copy holds that text: the same file, with the copies
// as they were, is then not compared again, also at a later start.
std::optional<Avviso> registra(std::optional<std::string_view> testo, std::string_view quaderno,
                               std::optional<std::string_view> atteso, Date::Istante adesso,
                               std::optional<File::Versione> versione = std::nullopt);

// The loss from `prima` to `dopo`: emptied, or at least 5 entry lines lost
// that are at least a third of them. Only the counts matter.
std::optional<Perdita> perdita(std::string_view prima, std::string_view dopo);

// The number of entry lines: lines that begin with "- " once trimmed.
int numeroRighe(std::string_view testo);

// The entry lines of `prima`, trimmed, that `dopo` does not hold, with their
// repeats.
std::vector<std::string> righeSoloIn(std::string_view prima, std::string_view dopo);

// The entry lines among `righe` as often as `testo` holds each: a notebook
// that lost one of two equal lines has it back once it holds both again.
std::vector<std::string> comeIn(const std::vector<std::string>& righe, std::string_view testo);

// Deletes the copies older than `giorni` days, always keeping each folder's
// newest copy. Returns the number of files deleted.
int pulisci(Date::Istante adesso);

// Keeps what this process knows of each copy folder's newest copy in a file
// of the root, for a later start: a folder unchanged since is then not
// listed to find it. Quiet on failure.
void ricordaUltime();

}  // namespace Copie
