#include "core/links/maschera.hpp"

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

// A quoted key naming a secret, an operator and a quoted value. Group 1 is
// everything before the value, group 2 the value's opening quote. The key
// is scanned once (lookahead, then possessive), so long quotes stay linear.
const Espressione& coppiaTraVirgolette() {
    static const Espressione e(
        R"((["'](?=[^"'\n]*?(?:key|token|secret|password|passwd|pwd|api|credential))[^"'\n]*+)"
        R"(["']\s*(?:=>|:|=)\s*)(["'])[^"'\n]*+\2)",
        Espressione::senzaMaiuscole);
    return e;
}

// A key word, also inside a longer word, "=" and a value of at least six
// characters, quoted or not. Group 1 is the key and the operator, kept.
const Espressione& assegnazioneConChiave() {
    static const Espressione e(
        std::string(R"(((?:key|token|secret|password|passwd|api_key|apikey)\s*=\s*))") +
            std::string(giaCoperto) + R"((["']?)[^\s"']{6,}+\2)",
        Espressione::senzaMaiuscole);
    return e;
}

// A key word standing alone or ending an identifier (DB_PASSWORD), ":" or
// "=", and a value: a quoted text, blanks included, or a run without white
// space. The whole match goes, identifier included.
const Espressione& assegnazione() {
    static const Espressione e(
        std::string(R"((?<![\p{L}\p{N}_])(?:[\p{L}\p{N}_]*_)?)"
                    R"((?:password|passwd|pwd|token|api[_\- ]?key|secret|segreto|credentials?))"
                    R"((?![\p{L}\p{N}])\s*[:=]\s*)") +
            std::string(giaCoperto) + R"((?:"[^"\n]*"|'[^'\n]*'|\S+))",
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
}

}  // namespace Maschera
