#include "core/links/maschera.hpp"

#include <stdexcept>

#include "core/base/espressione.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace Maschera {

namespace {

// A value that is already a marker, quoted or not: never masked again, so
// that "password=[hidden]" does not lose half of its marker.
constexpr std::string_view giaCoperto = R"((?!["']?\[(?:nascosto|hidden|nascosto da Brevano)\]))";

// From a private-key block's begin line to its end line, or to the end of
// the text when the end line is missing.
const Espressione& chiavePrivata() {
    static const Espressione e(R"(-----BEGIN [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----[\s\S]*?)"
                               R"((?:-----END [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----|\z))");
    return e;
}

// A quoted key naming a secret (also "segreto"), an operator and a quoted
// value. Group 1 is everything before the value, group 2 the value's opening
// quote. The value ends at the same quote: the other quote and backslash
// escapes ("it's", "a\"b") are part of it. The key is scanned once
// (lookahead, then possessive), so long quotes stay linear.
const Espressione& coppiaTraVirgolette() {
    static const Espressione e(
        R"((["'](?=[^"'\n]*?(?:key|token|secret|segreto|password|passwd|pwd|api|credential))[^"'\n]*+)"
        R"(["']\s*(?:=>|:|=)\s*)(["'])(?:\\.|(?!\2)[^\\\n])*+\2)",
        Espressione::senzaMaiuscole);
    return e;
}

// A key word, also inside a longer word, "=" and a value of at least six
// characters: quoted (blanks, the other quote and backslash escapes
// included) or a run without white space or quotes, after a quote that may
// be left open. Group 1 is the key and the operator, kept.
const Espressione& assegnazioneConChiave() {
    static const Espressione e(
        std::string(R"(((?:key|token|secret|password|passwd|api_key|apikey)\s*=\s*))") +
            std::string(giaCoperto) +
            R"((?:"(?:\\.|[^"\\\n]){6,}+"|'(?:\\.|[^'\\\n]){6,}+'|["']?[^\s"']{6,}+))",
        Espressione::senzaMaiuscole);
    return e;
}

// A key word standing alone or ending an identifier (DB_PASSWORD,
// dbPassword), ":" or "=", and a value: a quoted text, blanks, the other
// quote and backslash escapes included, or a run without white space, after
// an optional "Bearer" or "Basic". The whole match goes, identifier included.
const Espressione& assegnazione() {
    static const Espressione e(
        std::string(
            R"((?<![\p{L}\p{N}_])(?:[\p{L}\p{N}_]*_|[\p{L}\p{N}_]*(?-i:[\p{Ll}\p{N}](?=\p{Lu})))?)"
            R"((?:password|passwd|pwd|token|api[_\- ]?key|secret|segreto|credentials?))"
            R"((?![\p{L}\p{N}])\s*[:=]\s*)") +
            std::string(giaCoperto) +
            R"((?:(?:bearer|basic)\s+)?(?:"(?:\\.|[^"\\\n])*+"|'(?:\\.|[^'\\\n])*+'|\S+))",
        Espressione::senzaMaiuscole);
    return e;
}

// The key shapes of services: AI and payment keys (sk, pk, rk with "-" or
// "_"), code-hosting tokens (ghp, gho, ghu, ghs, ghr, github_pat), team-chat
// tokens (xoxb, xoxp, xoxa, xoxr, xoxs with "-" or "_") and cloud access-key
// ids (AKIA and exactly 16 characters).
const Espressione& formeDiChiave() {
    static const Espressione e(R"((?<![A-Za-z0-9])(?:)"
                               R"((?:sk|pk|rk)[-_][A-Za-z0-9_\-]{16,})"
                               R"(|(?:gh[pousr]|github_pat)_[A-Za-z0-9_]{16,})"
                               R"(|xox[bpars][-_][A-Za-z0-9_\-]{10,})"
                               R"(|AKIA[A-Z0-9]{16}(?![A-Za-z0-9])))");
    return e;
}

// A long base64-like run: 40 or more letters, digits or plus signs.
const Espressione& base64() {
    static const Espressione e(R"(\b[A-Za-z0-9+]{40,}={0,2})");
    return e;
}

// The text with invalid UTF-8 sequences replaced by U+FFFD.
std::string utf8Sicuro(std::string_view testo) {
    if (Testo::utf8Valido(testo)) return std::string(testo);
    std::string risultato;
    risultato.reserve(testo.size());
    for (std::size_t pos = 0; pos < testo.size();)
        Testo::accodaCodice(risultato, Testo::leggiCodice(testo, pos));
    return risultato;
}

}  // namespace

std::string marcatoreChatWeb() {
    return L("[nascosto]", "[hidden]");
}

std::string copri(std::string_view testo, std::string_view marcatore) {
    try {
        std::string t = utf8Sicuro(testo);
        t = chiavePrivata().sostituisci(t, marcatore);
        t = coppiaTraVirgolette().sostituisci(t, [&](const Espressione::Trovata& m) {
            std::string virgoletta(m.testo(t, 2));
            return std::string(m.testo(t, 1)) + virgoletta + std::string(marcatore) + virgoletta;
        });
        t = assegnazioneConChiave().sostituisci(t, [&](const Espressione::Trovata& m) {
            return std::string(m.testo(t, 1)) + std::string(marcatore);
        });
        t = assegnazione().sostituisci(t, marcatore);
        t = formeDiChiave().sostituisci(t, marcatore);
        return base64().sostituisci(t, marcatore);
    } catch (const std::runtime_error&) {
        // A pattern that could not finish may have missed a secret: nothing
        // of the text goes out.
        return std::string(marcatore);
    }
}

}  // namespace Maschera
