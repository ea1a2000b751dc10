// Stale work lines: entries of «Chi ci lavora adesso» whose leading date and
// time lie more than `ore` hours in the past, left behind by chats that did
// not remove their own line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"

namespace RigheVecchie {

// The age in hours after which a dated work line is stale.
inline constexpr int ore = 24;

// The local instant written at the start of a line (after its "- "):
// "yyyy-MM-dd", optionally followed by a blank or "T" and "H:MM", "HH:MM",
// "H.MM" or "HH.MM"; a date without a time counts as 23:59 of that day.
std::optional<Date::Istante> data(std::string_view riga);

// data() of the line of an entry of «Chi ci lavora adesso» whose text after
// "- " is `voce`, as Quaderno::perVoce() gives it.
std::optional<Date::Istante> dataDellaVoce(std::string_view voce);

// When a work line of time `data` becomes stale: `ore` hours later, or the
// last instant there is.
Date::Istante scadenzaDi(Date::Istante data);

struct Esito {
    std::string testo;               // the notebook text without the stale lines
    std::vector<std::string> tolte;  // the removed entries' texts, in file order
};

// Removes the work lines older than `ore` hours before `adesso`; every other
// line and line feed stays as it was. Nothing when no line is stale: the
// text stays as it is.
std::optional<Esito> togli(std::string_view da, Date::Istante adesso);

// The last instant at which togli() finds no stale line in the text: the
// earliest dated work line's time plus `ore` hours. Nothing when no work line
// is dated: only a change of the text can then make one stale.
std::optional<Date::Istante> scadenza(std::string_view testo);

}  // namespace RigheVecchie
