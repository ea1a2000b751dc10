// The two picture modes, each with the model and the platform it draws on:
// a clock standing still at `adesso`, delayed work that never runs, and no
// application shell. They print nothing and report nothing.
#pragma once

#include <optional>
#include <string>

#include "core/base/date.hpp"

class Preferenze;

namespace Pitture {

// "--vetrina": the showcase's world prepared at `adesso`, a model on it with
// preferences held in memory only, and its pictures in `cartella`;
// `ricerca` is the search text to show as a hit ("BREVANO_PROVA_RICERCA").
// Without a private temporary folder nothing is drawn.
void vetrina(const std::string& cartella, Date::Istante adesso, const std::optional<std::string>& ricerca);

// "--istantanea": the snapshot set of the user's own data, on a model built
// from `preferenze` at `adesso`, in `cartella`.
void istantanea(const std::string& cartella, Preferenze& preferenze, Date::Istante adesso);

}  // namespace Pitture
