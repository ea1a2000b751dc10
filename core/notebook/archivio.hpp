// The archive of old entries, "BREVANO-archivio.md" beside each notebook.
//
// A notebook travels with every chat, so it has to stay short: once its text
// outside the directives grows past `soglia` characters, old decisions, old
// status lines and closed or old to-do lines move to the archive. proposta()
// chooses the lines from a text; sposta() carries a proposal out on the files.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/date.hpp"

namespace Archivio {

inline constexpr std::string_view nomeFile = "BREVANO-archivio.md";

// A notebook is archived only when its text outside the directives is longer
// than this many characters.
inline constexpr std::size_t soglia = 10000;
// The most recent decisions always stay in the notebook.
inline constexpr std::size_t decisioniDaTenere = 10;
// Ages, in days of 86,400 seconds, after which dated lines move.
inline constexpr int giorniStato = 7;
inline constexpr int giorniDaFare = 30;

// The archive file beside a notebook: beside its real file when the notebook
// is a symbolic link.
std::string percorso(std::string_view quaderno);

// The lines to move out of one notebook text.
struct Proposta {
    std::string base;                    // the whole text the proposal was made from
    std::vector<std::size_t> indici;     // lines to remove (text split at line feeds), ascending
    std::vector<std::string> decisioni;  // the moving lines, as they stand in the notebook
    std::vector<std::string> stato;
    std::vector<std::string> dafare;

    // The number of lines moved.
    std::size_t numero() const { return decisioni.size() + stato.size() + dafare.size(); }

    bool operator==(const Proposta&) const = default;
};

// Raised by sposta() when the notebook is not the one the proposal was made
// from, or when the archive file cannot be created; the notebook is then left
// as it is.
struct Errore : std::exception {
    enum Caso { cambiato };
    Caso caso = cambiato;

    const char* what() const noexcept override { return "cambiato"; }
    friend bool operator==(const Errore& a, const Errore& b) { return a.caso == b.caso; }
};

// The length in characters of the notebook without its «Direttive» sections.
std::size_t lunghezzaResto(std::string_view testo);

// The entry lines of every section titled `titolo` (compared without regard
// to case), outside HTML comments, as (line index, untrimmed line) pairs;
// the lines are views into `testo`.
std::vector<std::pair<std::size_t, std::string_view>> lineeSezione(std::string_view titolo,
                                                                   std::string_view testo);

// The latest date written in the line ("yyyy-MM-dd" or "d/M" with an
// optional "/yyyy"), as the local start of that day; a day and month without
// a year take the year of `oggi`.
std::optional<Date::Istante> dataPiuRecente(std::string_view riga, Date::Istante oggi);

// Whether a to-do line is marked done: "[x]", "[X]", "✓", "✔" or "✅" at its
// start, or struck through with "~~" at both ends.
bool chiusa(std::string_view riga);

// The lines to move out of the notebook text, or nothing when there are none
// or the notebook is short enough. `scadenza`, when given, receives the last
// instant from `oggi` on at which the same text has no more lines to move:
// when its first dated status or to-do line comes of age, or the year ends
// for a date written without one; nothing when only a change of the text
// can make more lines move (a text short enough, or no such date). `utf8`
// tells that the text is known to be valid UTF-8, as File::leggi() gives
// it; otherwise it is checked.
std::optional<Proposta> proposta(std::string_view testo, Date::Istante oggi,
                                 std::optional<Date::Istante>* scadenza = nullptr,
                                 bool utf8 = false);

// The text that a move on the day of `oggi` appends to the archive.
std::string blocco(const Proposta& proposta, Date::Istante oggi);

// The header of a new archive for the project folder named `progetto`.
std::string modello(std::string_view progetto);

// Appends the proposal's lines to the archive (created with its header when
// missing) and rewrites the notebook without them; returns the new notebook
// text. The same lines already at the archive's end are not appended again.
// Throws Errore when the notebook no longer holds the proposal's base,
// checked before anything is written and again right before the notebook is
// replaced, or when the archive cannot be created; throws
// Quaderno::NonScrivibile, touching nothing, when the archive may not be
// written (Quaderno::nonScrivibile); throws std::system_error
// when the archive cannot be appended to (the notebook is then untouched) or
// the notebook cannot be written. When the notebook is not rewritten, the
// lines appended are taken back.
std::string sposta(const Proposta& proposta, const std::string& quaderno, Date::Istante oggi);

}  // namespace Archivio
