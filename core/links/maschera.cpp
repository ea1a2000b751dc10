#include "core/links/maschera.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/espressione.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace Maschera {

namespace {

// A value that is already a marker, quoted or not: never masked again, so
// that "password=[hidden]" does not lose half of its marker.
constexpr std::string_view giaCoperto = R"((?!["']?\[(?:nascosto|hidden|nascosto da Brevano)\]))";

// The patterns, in the order they run. Each match is replaced by its group 1
// (what stays of it: a key, an operator, a user name; nothing when the
// pattern has no groups) followed by the marker. Separators never cross a
// line break, and every pattern scans each character a bounded number of
// times: starts are anchored to the beginning of a word or a run, and runs
// are possessive where a failure could otherwise retry them.
std::vector<Espressione> schemi() {
    const std::string gia(giaCoperto);
    std::vector<Espressione> e;

    // From a private-key block's begin line to its end line, or to the end
    // of the text when the end line is missing.
    e.emplace_back(R"(-----BEGIN [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----[\s\S]*?)"
                   R"((?:-----END [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----|\z))");

    // A quoted key naming a secret, an operator and a quoted value: only the
    // value goes, the quotes stay. The value ends at the same quote: the
    // other quote and backslash escapes ("it's", "a\"b") are part of it. The
    // key is scanned once (lookahead, then possessive), so long quotes stay
    // linear.
    e.emplace_back(
        R"((["'](?=[^"'\n]*?(?:key|token|secret|segreto|password|passwd|passphrase|pwd|api)"
        R"(|credential|authorization))[^"'\n]*+["']\h*(?:=>|:|=)\h*(["'])))"
        R"((?:\\.|(?!\2)[^\\\n])*+(?=\2))",
        Espressione::senzaMaiuscole);

    // A quoted key naming a password and a bare number, as JSON writes it.
    e.emplace_back(R"((["'](?=[^"'\n]*?(?:passw|passphrase|passcode|pwd))[^"'\n]*+["']\h*)"
                   R"((?:=>|:|=)\h*)-?\d++(?:\.\d++)?(?:e[+\-]?\d++)?(?![\p{L}\p{N}_]))",
                   Espressione::senzaMaiuscole);

    // A key word, also at the end of a longer word (DB_PASSWORD, PGPASSWORD,
    // monkey), "=" and a value of at least six characters: quoted (blanks,
    // the other quote and backslash escapes included) or a run without white
    // space or quotes, after a quote that may be left open. The key and the
    // operator stay.
    e.emplace_back(R"(((?:key|token|secret|password|passwd|passphrase)\h*=\h*))" + gia +
                       R"((?:"(?:\\.|[^"\\\n]){6,}+"|'(?:\\.|[^'\\\n]){6,}+'|["']?[^\s"']{6,}+))",
                   Espressione::senzaMaiuscole);

    // The password of a URL's user information (postgres://admin:pw@db,
    // redis://:pw@cache); it runs to the last "@" before the host, so that
    // an unencoded "@", "#" or "?" in it does not cut it short.
    e.emplace_back(R"((?<![A-Za-z0-9+.\-])([A-Za-z][A-Za-z0-9+.\-]*+://[^\s/?#@:]*+:))" + gia +
                   R"([^\s/]+(?=@))");

    // The password of a command line's "-u user:password" or "--user
    // user:password" (curl); a numeric value is a user and group id pair.
    e.emplace_back(R"((?<!\S)((?:-u\h*+|--user(?:\h++|=))["']?[^\s:"'@]*+:))" + gia +
                   R"((?![0-9]++(?:[\s"']|\z))[^\s"']++)");

    // The password glued to "-p" on a MySQL or MariaDB client's command line,
    // among the first 20 arguments ("-p" alone asks for it, and is left
    // alone).
    e.emplace_back(R"(\b((?:mysql|mysqldump|mysqladmin|mysqlimport|mysqlshow|mysqlcheck|mariadb)"
                   R"(|mariadb-dump)(?:\h++(?:-(?!p)|[^\s\-])\S*+){0,20}+\h++-p))" +
                   gia + R"(\S++)");

    // The credentials of an authorization header; the header and its scheme
    // stay.
    e.emplace_back(
        R"(\b((?:proxy-)?authorization\h*:\h*(?:bearer|basic|token)\h++))" + gia + R"([^\s"']++)",
        Espressione::senzaMaiuscole);

    // A key word standing alone or ending an identifier (DB_PASSWORD,
    // dbPassword, PGPASSWORD), ":" or "=", and a value: a quoted text, blanks,
    // the other quote and backslash escapes included, or a run without white
    // space. The whole match goes, identifier included. After a password
    // word and ":" the value is the rest of the line, up to a field separator
    // (" · ", " | "); after the other key words it may follow "Bearer" or
    // "Basic".
    const std::string identificatore =
        R"((?<![\p{L}\p{N}_]))"
        R"((?:[\p{L}\p{N}_]*_|[\p{L}\p{N}_]*(?-i:[\p{Ll}\p{N}](?=\p{Lu}))|(?-i:[A-Z0-9]+(?=[A-Z])))?)";
    const std::string virgolettato = R"("(?:\\.|[^"\\\n])*+"|'(?:\\.|[^'\\\n])*+')";
    e.emplace_back(identificatore + R"((?:password|passwd|passphrase)(?![\p{L}\p{N}])\h*:\h*)" +
                       gia + "(?:" + virgolettato + R"(|\S++(?:\h++(?![·|](?!\S))\S++)*+))",
                   Espressione::senzaMaiuscole);
    e.emplace_back(identificatore +
                       R"((?:password|passwd|passphrase|pwd|token|secret|segreto|credentials?)"
                       R"(|(?:api|secret|private|access|auth|master|encryption|signing)[_\- ]?key))"
                       R"((?![\p{L}\p{N}])\h*[:=]\h*)" +
                       gia + R"((?:(?:bearer|basic)\h++)?(?:)" + virgolettato + R"(|\S++))",
                   Espressione::senzaMaiuscole);

    // The token shapes of services, each at the start of a run of letters,
    // digits, "_" and "-": AI and payment keys and webhook secrets;
    // code-hosting tokens (also inside a clone URL); team-chat tokens and
    // webhook URLs; cloud access-key ids (long-term and temporary); cloud API
    // keys; model-hub, package-registry and mail-service tokens; chat-bot
    // tokens (also inside the bot API's URL); JSON web tokens whole.
    e.emplace_back(
        R"((?<![A-Za-z0-9_\-])(?:)"
        R"((?:sk|pk|rk)[-_][A-Za-z0-9_\-]{16,})"
        R"(|whsec_[A-Za-z0-9]{24,})"
        R"(|(?:gh[pousr]|github_pat)_[A-Za-z0-9_]{16,})"
        R"(|gl(?:pat|dt|rt|ptt|ft|oas|soat|cbt)-[A-Za-z0-9_\-]{20,}(?:\.[A-Za-z0-9_\-]++)*+)"
        R"(|xox[bpars][-_][A-Za-z0-9_\-]{10,})"
        R"(|(?:https?://)?hooks\.slack\.com/(?:services|workflows|triggers)/[A-Za-z0-9_/\-]+)"
        R"(|(?:AKIA|ASIA)[A-Z0-9]{16}(?![A-Za-z0-9]))"
        R"(|AIza[A-Za-z0-9_\-]{30,})"
        R"(|hf_[A-Za-z0-9]{30,})"
        R"(|npm_[A-Za-z0-9]{30,})"
        R"(|SG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,})"
        R"(|(?:bot)?\d{5,16}:A[A-Za-z0-9_\-]{34})"
        R"(|[MNO][A-Za-z0-9_\-]{23,27}\.[A-Za-z0-9_\-]{6,7}\.[A-Za-z0-9_\-]{27,})"
        R"(|eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,}(?:\.[A-Za-z0-9_\-]++)*+))");

    // A long base64-like run: 40 or more letters, digits or plus signs.
    e.emplace_back(R"(\b[A-Za-z0-9+]{40,}={0,2})");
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
    static const std::vector<Espressione> tutti = schemi();
    try {
        std::string t = utf8Sicuro(testo);
        for (const Espressione& schema : tutti)
            t = schema.sostituisci(t, [&](const Espressione::Trovata& m) {
                return std::string(m.testo(t, 1)) + std::string(marcatore);
            });
        return t;
    } catch (const std::runtime_error&) {
        // A pattern that could not finish may have missed a secret: nothing
        // of the text goes out.
        return std::string(marcatore);
    }
}

}  // namespace Maschera
