// Dates: the clock is always passed in. Local time follows TZ; formatting
// uses the POSIX locale.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Date {

using Istante = std::chrono::system_clock::time_point;

// Seconds since the Unix epoch.
Istante daSecondi(std::int64_t secondi);
std::int64_t secondi(Istante istante);

// Broken-down local time.
std::tm locale(Istante istante);

// strftime in local time with the POSIX locale.
std::string formatta(Istante istante, const char* formato);

// Local "yyyy-MM-dd".
std::string giorno(Istante istante);

// ISO 8601 in UTC, whole seconds: "2026-12-17T04:07:40Z".
std::string iso8601(Istante istante);

// Reads an ISO 8601 date-time with "Z" or a "+hh:mm" offset, optional
// fractional seconds.
std::optional<Istante> daIso8601(std::string_view testo);

// The local day holding the instant: its first instant and the next day's,
// so that an instant is on that day when it lies in between.
std::pair<Istante, Istante> giornata(Istante istante);

// The local start of day of a strict "yyyy-MM-dd".
std::optional<Istante> daGiorno(std::string_view testo);

// Whether the Gregorian calendar has this date (month 1 to 12, the day
// within the month's length).
bool esiste(int anno, int mese, int giorno);

// The local instant of a calendar date and time. A time the clocks show
// twice (they went back) is its first instant; a time they skipped moves
// forward by the skip, as mktime moves it. Reads the time zone as the last
// tzset() or local-time conversion left it, never the zone file again.
std::optional<Istante> localeDa(int anno, int mese, int giorno, int ora = 0, int minuto = 0,
                                int secondo = 0);

}  // namespace Date
