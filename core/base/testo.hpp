// Text helpers for notebook text: lines, trimming, user-perceived characters
// (extended grapheme clusters), case folding and UTF-8 validation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Testo {

// Splits at line feeds only; a carriage return stays part of its line.
// "" gives one empty line, "a\n" gives {"a", ""}.
std::vector<std::string> righe(std::string_view testo);

// Calls `riga` with each line of righe(), in order, as a view into the text:
// nothing is copied.
template <class Funzione>
void perRiga(std::string_view testo, Funzione riga) {
    std::size_t inizio = 0;
    for (std::size_t fine; (fine = testo.find('\n', inizio)) != std::string_view::npos;
         inizio = fine + 1)
        riga(testo.substr(inizio, fine - inizio));
    riga(testo.substr(inizio));
}

// Joins lines with one line feed between them.
std::string unisci(const std::vector<std::string>& righe, std::string_view separatore = "\n");
std::string unisci(const std::vector<std::string_view>& righe, std::string_view separatore = "\n");

// Whether a code point is a blank: a Unicode space separator (Zs) or the tab.
bool spazio(char32_t c);

// Whether a code point is a letter (Unicode categories Lu, Ll, Lt, Lm, Lo).
bool lettera(char32_t c);

// Whether a code point breaks a line: LF, VT, FF, CR, NEL, U+2028, U+2029.
bool accapo(char32_t c);

// Removes blanks and tabs (never line breaks) at both ends.
std::string_view rifila(std::string_view testo);

// Removes blanks, tabs and line breaks at both ends (the blank test of a whole text).
std::string_view rifilaTutto(std::string_view testo);

// The text with every occurrence of `cosa` replaced by `con`, left to right,
// never inside a replacement; an empty `cosa` changes nothing.
std::string sostituisciTutti(std::string_view testo, std::string_view cosa, std::string_view con);

// Number of user-perceived characters (extended grapheme clusters).
std::size_t caratteri(std::string_view testo);

// Byte offset after the first n characters (the whole text when shorter).
std::size_t byteDeiPrimi(std::string_view testo, std::size_t n);

// The first n characters.
std::string_view primi(std::string_view testo, std::size_t n);

// The text without its first n characters.
std::string_view dopoIPrimi(std::string_view testo, std::size_t n);

// Whole-character prefix and suffix tests: "✔️" does not begin with "✔".
bool iniziaCon(std::string_view testo, std::string_view prefisso);
bool finisceCon(std::string_view testo, std::string_view suffisso);

// The NFC form (invalid UTF-8 is returned unchanged).
std::string nfc(std::string_view testo);

// The case-folded NFC form, for comparing without regard to case.
std::string piega(std::string_view testo);

// Equality without regard to case, after NFC.
bool ugualiSenzaMaiuscole(std::string_view a, std::string_view b);

// Lower-case mapping of every code point (simple mapping).
std::string minuscole(std::string_view testo);

// The value of a run of 1 to 9 ASCII digits; nothing for any other text
// (digits of other scripts included).
std::optional<int> numero(std::string_view cifre);

// Whether the bytes are valid UTF-8.
bool utf8Valido(std::string_view testo);

// Length in UTF-16 code units (valid UTF-8 assumed).
std::size_t unitaUtf16(std::string_view testo);

// Decodes one code point at `pos` and advances it; invalid bytes give U+FFFD.
char32_t leggiCodice(std::string_view testo, std::size_t& pos);

// Appends the UTF-8 encoding of a code point.
void accodaCodice(std::string& testo, char32_t c);

}  // namespace Testo
