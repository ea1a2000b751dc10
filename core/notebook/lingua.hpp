// The interface language, decided once per process, and the two-language
// text picker.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Lingua {

// Whether the interface is Italian: "BREVANO_LINGUA" when set (even empty),
// else the user's first preferred language; Italian when it begins "it".
bool italiano();

// The decision itself: `variabile` is BREVANO_LINGUA (null when unset),
// `preferite` the user's preferred languages in order.
bool decidi(const char* variabile, const std::vector<std::string>& preferite);

// The user's preferred languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
std::vector<std::string> preferite();

// Replaces the decision; for tests and the showcase only.
void imposta(bool italiano);

}  // namespace Lingua

// The Italian text when the interface is Italian, else the English one.
inline std::string L(std::string_view italiano, std::string_view inglese) {
    return std::string(Lingua::italiano() ? italiano : inglese);
}
