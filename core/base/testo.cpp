#include "core/base/testo.hpp"

#include <utf8proc.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Testo {

namespace {

// How many of the eight bytes of a word, in memory order, are ASCII before
// the first that is not.
std::size_t asciiIniziali(std::uint64_t parola) {
    const std::uint64_t alti = parola & 0x8080808080808080ull;
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(alti)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(alti)) / 8;
}

// One run of utf8proc over valid UTF-8; the input unchanged when it fails.
std::string mappa(std::string_view testo, int opzioni) {
    utf8proc_uint8_t* risultato = nullptr;
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(testo.data()),
                                      static_cast<utf8proc_ssize_t>(testo.size()), &risultato,
                                      static_cast<utf8proc_option_t>(opzioni));
    if (n < 0) return std::string(testo);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> libera(risultato, &std::free);
    return std::string(reinterpret_cast<const char*>(risultato), static_cast<std::size_t>(n));
}

bool soloAscii(std::string_view testo) {
    for (unsigned char c : testo)
        if (c >= 0x80) return false;
    return true;
}

// Joins lines, texts or views, with the separator between them.
template <class Righe>
std::string unisciRighe(const Righe& righe, std::string_view separatore) {
    std::size_t totale = 0;
    for (const auto& riga : righe) totale += riga.size() + separatore.size();
    std::string risultato;
    risultato.reserve(totale);
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (i > 0) risultato += separatore;
        risultato += righe[i];
    }
    return risultato;
}

}  // namespace

std::vector<std::string> righe(std::string_view testo) {
    std::vector<std::string> risultato;
    perRiga(testo, [&risultato](std::string_view riga) { risultato.emplace_back(riga); });
    return risultato;
}

std::string unisci(const std::vector<std::string>& righe, std::string_view separatore) {
    return unisciRighe(righe, separatore);
}

std::string unisci(const std::vector<std::string_view>& righe, std::string_view separatore) {
    return unisciRighe(righe, separatore);
}

char32_t leggiCodice(std::string_view testo, std::size_t& pos) {
    utf8proc_int32_t codice = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(testo.data()) + pos,
                         static_cast<utf8proc_ssize_t>(testo.size() - pos), &codice);
    if (n <= 0) {
        pos += 1;
        return U'\uFFFD';
    }
    pos += static_cast<std::size_t>(n);
    return static_cast<char32_t>(codice);
}

void accodaCodice(std::string& testo, char32_t c) {
    utf8proc_uint8_t buffer[4];
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
    testo.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

bool spazio(char32_t c) {
    if (c == U'\t' || c == U' ') return true;
    if (c < 0x80) return false;
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

bool lettera(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
            return true;
        default:
            return false;
    }
}

namespace {

// Trims code points that `togli` accepts at both ends.
template <typename Predicato>
std::string_view rifilaCon(std::string_view testo, Predicato togli) {
    std::size_t inizio = 0;
    while (inizio < testo.size()) {
        std::size_t dopo = inizio;
        if (!togli(leggiCodice(testo, dopo))) break;
        inizio = dopo;
    }
    std::size_t fine = testo.size();
    while (fine > inizio) {
        std::size_t prima = fine - 1;
        while (prima > inizio && (static_cast<unsigned char>(testo[prima]) & 0xC0) == 0x80) --prima;
        std::size_t pos = prima;
        if (!togli(leggiCodice(testo, pos)) || pos != fine) break;
        fine = prima;
    }
    return testo.substr(inizio, fine - inizio);
}

}  // namespace

bool accapo(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

namespace {

// rifila() when its ends need decoding; kept out of line, so that the check
// before it costs the caller next to nothing.
[[gnu::noinline]] std::string_view rifilaSpazi(std::string_view testo) {
    return rifilaCon(testo, spazio);
}

}  // namespace

std::string_view rifila(std::string_view testo) {
    // Most lines start and end with an ASCII byte that is no blank: nothing
    // to decode then.
    auto fermo = [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\t';
    };
    if (!testo.empty() && fermo(testo.front()) && fermo(testo.back())) return testo;
    return rifilaSpazi(testo);
}

std::string_view rifilaTutto(std::string_view testo) {
    return rifilaCon(testo, [](char32_t c) { return spazio(c) || accapo(c); });
}

std::string sostituisciTutti(std::string_view testo, std::string_view cosa, std::string_view con) {
    if (cosa.empty()) return std::string(testo);
    std::string risultato;
    std::size_t da = 0;
    for (std::size_t pos = testo.find(cosa); pos != std::string_view::npos;
         pos = testo.find(cosa, da)) {
        risultato.append(testo.substr(da, pos - da));
        risultato.append(con);
        da = pos + cosa.size();
    }
    risultato.append(testo.substr(da));
    return risultato;
}

namespace {

constexpr std::uint64_t alti = 0x8080808080808080ull;

// The bytes equal to `byte` among eight ASCII bytes, as their high bits.
std::uint64_t uguali(std::uint64_t parola, unsigned char byte) {
    constexpr std::uint64_t bassi = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t diversi = parola ^ (0x0101010101010101ull * byte);
    return ~((diversi + bassi) | diversi | bassi);  // exact: no byte carries into the next
}

// How many line feeds among eight ASCII bytes, in memory order, follow a
// carriage return: one in the bytes or, for the first, `dopoCr`.
std::size_t crlfIn(std::uint64_t parola, bool dopoCr) {
    const std::uint64_t cr = uguali(parola, '\r'), lf = uguali(parola, '\n');
    std::uint64_t precedenti;  // the high bit of each byte's previous one
    if constexpr (std::endian::native == std::endian::little)
        precedenti = (cr << 8) | (dopoCr ? 0x80ull : 0);
    else
        precedenti = (cr >> 8) | (dopoCr ? 0x8000000000000000ull : 0);
    return static_cast<std::size_t>(std::popcount(lf & precedenti));
}

// Walks the extended grapheme clusters from the start and stops at the start
// of cluster number `limite` (0-based). Returns that byte offset, or the
// text's size, with the clusters passed in `contati`. Two ASCII characters in
// a row always have a boundary between them but CR LF, so runs of ASCII skip
// utf8proc.
std::size_t scorri(std::string_view testo, std::size_t limite, std::size_t& contati) {
    contati = 0;
    std::size_t pos = 0;
    utf8proc_int32_t stato = 0;
    char32_t precedente = 0;
    while (pos < testo.size()) {
        // Eight ASCII bytes after an ASCII character (or none) at a time,
        // while cluster number `limite` cannot start among them.
        if (precedente < 0x80 && testo.size() - pos >= 8 && limite - contati >= 8) {
            std::uint64_t parola;
            std::memcpy(&parola, testo.data() + pos, 8);
            if ((parola & alti) == 0) {
                contati += 8 - crlfIn(parola, precedente == U'\r');
                precedente = static_cast<unsigned char>(testo[pos + 7]);
                stato = 0;
                pos += 8;
                continue;
            }
        }
        std::size_t inizio = pos;
        auto byte = static_cast<unsigned char>(testo[pos]);
        bool confine;
        char32_t c;
        if (byte < 0x80 && precedente < 0x80) {
            c = byte;
            ++pos;
            confine = inizio == 0 || !(precedente == U'\r' && c == U'\n');
            stato = 0;
        } else {
            c = leggiCodice(testo, pos);
            confine = inizio == 0 ||
                      utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(precedente),
                                                       static_cast<utf8proc_int32_t>(c), &stato);
        }
        if (confine) {
            if (contati == limite) return inizio;
            ++contati;
        }
        precedente = c;
    }
    return testo.size();
}

}  // namespace

std::size_t byteDeiPrimi(std::string_view testo, std::size_t n) {
    std::size_t contati;
    return scorri(testo, n, contati);
}

std::size_t caratteri(std::string_view testo) {
    std::size_t contati;
    scorri(testo, static_cast<std::size_t>(-1), contati);
    return contati;
}

std::string_view primi(std::string_view testo, std::size_t n) {
    return testo.substr(0, byteDeiPrimi(testo, n));
}

std::string_view dopoIPrimi(std::string_view testo, std::size_t n) {
    return testo.substr(byteDeiPrimi(testo, n));
}

bool iniziaCon(std::string_view testo, std::string_view prefisso) {
    if (!testo.starts_with(prefisso)) return false;
    if (prefisso.empty() || prefisso.size() == testo.size()) return true;
    // The prefix must end on a character boundary of the text. Two ASCII
    // characters have one between them but CR LF: nothing to count then.
    const char ultimo = prefisso.back(), seguente = testo[prefisso.size()];
    if (static_cast<unsigned char>(ultimo) < 0x80 && static_cast<unsigned char>(seguente) < 0x80)
        return !(ultimo == '\r' && seguente == '\n');
    return byteDeiPrimi(testo, caratteri(prefisso)) == prefisso.size();
}

bool finisceCon(std::string_view testo, std::string_view suffisso) {
    if (!testo.ends_with(suffisso)) return false;
    if (suffisso.empty() || suffisso.size() == testo.size()) return true;
    std::size_t inizio = testo.size() - suffisso.size();
    std::size_t prima = caratteri(testo.substr(0, inizio));
    return byteDeiPrimi(testo, prima) == inizio && caratteri(testo) == prima + caratteri(suffisso);
}

std::string nfc(std::string_view testo) {
    if (soloAscii(testo)) return std::string(testo);
    return mappa(testo, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

std::string piega(std::string_view testo) {
    if (soloAscii(testo)) {
        std::string risultato(testo);
        for (char& c : risultato)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return risultato;
    }
    return mappa(testo, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

bool ugualiSenzaMaiuscole(std::string_view a, std::string_view b) {
    return piega(a) == piega(b);
}

std::string minuscole(std::string_view testo) {
    if (soloAscii(testo)) {
        std::string risultato(testo);
        for (char& c : risultato)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return risultato;
    }
    std::string risultato;
    risultato.reserve(testo.size());
    std::size_t pos = 0;
    while (pos < testo.size()) {
        char32_t c = leggiCodice(testo, pos);
        accodaCodice(risultato,
                     static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
    return risultato;
}

std::optional<int> numero(std::string_view cifre) {
    if (cifre.empty() || cifre.size() > 9) return std::nullopt;
    int valore = 0;
    for (char c : cifre) {
        if (c < '0' || c > '9') return std::nullopt;
        valore = valore * 10 + (c - '0');
    }
    return valore;
}

bool utf8Valido(std::string_view testo) {
    const auto* p = reinterpret_cast<const unsigned char*>(testo.data());
    const auto* const fine = p + testo.size();
    while (p < fine) {
        // Runs of ASCII, sixteen bytes at a time; a word that holds other
        // bytes is passed up to the first of them.
        if (fine - p >= 16) {
            std::uint64_t prima, seconda;
            std::memcpy(&prima, p, 8);
            std::memcpy(&seconda, p + 8, 8);
            if (((prima | seconda) & 0x8080808080808080ull) == 0) {
                p += 16;
                continue;
            }
            const std::size_t ascii = asciiIniziali(prima);
            p += ascii < 8 ? ascii : 8 + asciiIniziali(seconda);
        } else if (*p < 0x80) {
            ++p;
            continue;
        }
        // A sequence of two to four bytes: the lead byte sets its length and
        // the range of the second byte, which rules out overlong forms,
        // surrogates and code points past U+10FFFF.
        const unsigned char c = *p;
        std::ptrdiff_t n = 3;
        unsigned char minimo = 0x80, massimo = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c == 0xE0)
            minimo = 0xA0;
        else if (c == 0xED)
            massimo = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF)
            n = 3;
        else if (c == 0xF0)
            n = 4, minimo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            n = 4;
        else if (c == 0xF4)
            n = 4, massimo = 0x8F;
        else
            return false;
        if (fine - p < n || p[1] < minimo || p[1] > massimo) return false;
        for (std::ptrdiff_t i = 2; i < n; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += n;
    }
    return true;
}

std::size_t unitaUtf16(std::string_view testo) {
    std::size_t unita = 0;
    for (unsigned char c : testo) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        unita += (c >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
    }
    return unita;
}

}  // namespace Testo
