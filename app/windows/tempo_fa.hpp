// The age of a notebook or of a read, in words: "aggiornato 5 minuti fa" /
// "updated 5 minutes ago".
#pragma once

#include <optional>
#include <string>

#include "core/base/date.hpp"

// "quaderno non trovato" / "notebook not found" without a date; "aggiornato
// adesso" / "updated just now" under a minute (a date in the future too);
// otherwise "aggiornato " / "updated " and the elapsed time in the largest
// whole unit: minutes, hours, days, weeks, months or years.
std::string tempoFa(const std::optional<Date::Istante>& data, Date::Istante adesso);

// The elapsed time alone, full words in the interface language, as a
// relative date formatter gives it: "5 minuti fa" / "5 minutes ago".
std::string tempoTrascorso(Date::Istante data, Date::Istante adesso);
