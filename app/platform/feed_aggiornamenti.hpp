// The update feed: a small JSON document at an HTTPS address (a setting of
// the build) that names the newest version and the page to get it from:
//
//     {
//       "versione": "0.9.20",
//       "pagina": "https://tessaro.example/brevano/"
//     }
//
// "versione" is a dotted version of decimal numbers ("1", "0.9.20"; at most
// 9 digits per number); "pagina" an https address. Other members are
// ignored. A feed that is not a JSON object, lacks either member or has one
// of another form offers nothing. Plain C++.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace FeedAggiornamenti {

struct Offerta {
    std::string versione;
    std::string pagina;
    bool operator==(const Offerta&) const = default;
};

// The offer of a feed's text, or nothing.
std::optional<Offerta> leggi(std::string_view testo);

// Compares two dotted versions number by number, missing numbers counting
// as 0 ("1.2" equals "1.2.0"): below 0, 0 or above 0 as `a` is older, the
// same or newer than `b`. Nothing when either is not a dotted version.
std::optional<int> confronta(std::string_view a, std::string_view b);

// Whether an address is an absolute https address with a host (no user
// part, no blanks or control characters).
bool indirizzoHttps(std::string_view indirizzo);

}  // namespace FeedAggiornamenti
