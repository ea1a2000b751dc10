// Directives of project notebooks that look valid for every project: reading
// them as items, proposing them for the general notebook and moving one there.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/errore.hpp"

namespace RegoleGenerali {

// One directive: its lines as they stand in the notebook, the first one
// beginning "- ", continuation lines with their indentation.
struct Direttiva {
    std::vector<std::string> righe;

    // The identity: the lines joined with line feeds.
    std::string id() const;

    // The directive on one line: lines trimmed and joined with blanks, without
    // the leading "- " and a leading "yyyy-mm-dd · " date.
    std::string testo() const;

    bool operator==(const Direttiva&) const = default;
};

// A directive of a project notebook proposed for the general notebook.
struct Proposta {
    std::string quaderno;  // the project notebook's path
    Direttiva direttiva;

    // The identity, kept when the user dismisses the proposal:
    // quaderno + "|" + the directive's id.
    std::string id() const;

    bool operator==(const Proposta&) const = default;
};

// Why a directive was not moved. `cambiato`: nothing was written (the project
// notebook no longer holds the directive, or the general notebook changed
// meanwhile). `restaNelProgetto`: the general notebook holds the directive,
// but the project notebook changed meanwhile or could not be written, so the
// directive stands in both; `causa` is then the failed write, else nothing.
// Callers show their own text.
class Errore : public std::exception {
  public:
    enum Caso { cambiato, restaNelProgetto };

    explicit Errore(Caso caso, std::optional<ErroreFile> causa = std::nullopt)
        : caso_(caso), causa_(std::move(causa)) {}
    Caso caso() const { return caso_; }
    const std::optional<ErroreFile>& causa() const { return causa_; }
    const char* what() const noexcept override {
        return caso_ == cambiato ? "RegoleGenerali::Errore::cambiato"
                                 : "RegoleGenerali::Errore::restaNelProgetto";
    }
    // Equal by case.
    bool operator==(const Errore& altro) const { return caso_ == altro.caso_; }

  private:
    Caso caso_;
    std::optional<ErroreFile> causa_;
};

// The longest directive, in characters of its one-line text, that can be proposed.
inline constexpr std::size_t lunghezzaMassima = 400;

// The hint words, lower case: 17 Italian, then 8 English.
inline constexpr std::array<std::string_view, 25> indizi = {
    "scrivi",
    "scrivere",
    "rispondi",
    "rispondere",
    "tono",
    "backup",
    "nas",
    "scrivania",
    "desktop",
    "cestino",
    "file prodotti",
    "una cosa alla volta",
    "un passo alla volta",
    "chiedere prima",
    "chiedi prima",
    "mai cancellare",
    "non cancellare",
    "write",
    "answer",
    "reply",
    "tone",
    "trash",
    "one thing at a time",
    "ask first",
    "never delete",
};

// The directives of the notebook's «Direttive» sections, in file order.
std::vector<Direttiva> direttive(std::string_view testo);

// Whether the directive looks valid for every project: at most
// lunghezzaMassima characters and a hint word not touching other letters.
// `testo` is the directive's one-line text, Direttiva::testo().
bool sembraGenerale(std::string_view testo);

// Moves the directive: adds it to the general notebook (unless it is there
// already), then removes it from the project notebook, where it stands as a
// directive (an equal line elsewhere stays). Each notebook is replaced only
// when it still holds the text read, compared right before the rename.
// Before anything is written, throws Errore::cambiato when the project
// notebook no longer holds the directive or the general notebook changed
// meanwhile, and std::system_error when a notebook cannot be read or the
// general notebook cannot be written. Once the general notebook holds the
// directive, throws Errore::restaNelProgetto when the project notebook
// changed meanwhile or cannot be written: the directive is then in both
// notebooks, never in neither. Throws Quaderno::NonScrivibile, writing
// nothing, when the project notebook may not be written
// (Quaderno::nonScrivibile). A missing general notebook starts from its
// template; one that exists but cannot be read is never replaced.
void sposta(const Proposta& proposta, const std::string& generale);

// The text with the directive's lines added at the end of its first
// «Direttive» section; without one, a new section moved to the top.
std::string aggiungi(const Direttiva& direttiva, std::string_view testo);

// The text without the first run of lines equal to the directive's, or
// nothing when there is no such run.
std::optional<std::string> togli(const Direttiva& direttiva, std::string_view testo);

}  // namespace RegoleGenerali
