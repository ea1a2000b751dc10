// JSON: parsing that never throws, and the one writer with its variants.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace Json {

using Valore = nlohmann::json;  // objects keep their members sorted by name

// Parses strictly (no comments); nothing on any error, invalid UTF-8 included.
std::optional<Valore> leggi(std::string_view testo);

// An object whose members are all texts, as parsed by leggi(); nothing when
// the text is not one. The usual shape (plain members, no "\u" escape) is
// read straight into the map, without the tree leggi() builds.
std::optional<std::map<std::string, std::string>> testi(std::string_view testo);

struct Formato {
    bool bello = false;          // pretty-printed, two-blank indentation
    bool barreEscape = false;    // "/" written as "\/"
    bool accapoFinale = false;   // a final line feed
    bool ascii = false;          // characters outside ASCII written as "\u" escapes
};

// Writes with members sorted by name; invalid UTF-8 in strings is replaced
// with U+FFFD. Never throws.
std::string scrivi(const Valore& valore, Formato formato = {});

// The string member `chiave` of an object; nothing when the value is not an
// object, or the member is missing or of another type.
std::optional<std::string> testo(const Valore& oggetto, const char* chiave);

}  // namespace Json
