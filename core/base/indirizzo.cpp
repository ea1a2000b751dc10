/*
 * Judges a web address by narrowing string views over the text, copying nothing. web() first
 * refuses bad bytes anywhere, then cuts off the scheme, the path and the user part until only host
 * and port are left for the character predicates. Each cut relies on the ones before it, so their
 * order matters.
 */
#include "core/base/indirizzo.hpp"

#include <algorithm>

#include "core/base/testo.hpp"

namespace Indirizzo {

namespace {

bool asciiAlfanumerico(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True for an empty text, so a bare ":" after the host passes as an empty port.
bool cifre(std::string_view testo) {
    return std::all_of(testo.begin(), testo.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A host name: letters, digits, "-", ".", "_", or any non-ASCII character.
bool nome(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return asciiAlfanumerico(c) || c == '-' || c == '.' || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    });
}

// An IPv6 literal without its brackets: hex digits, ":" and "." (a trailing IPv4).
bool ipv6(std::string_view host) {
    return host.find(':') != std::string_view::npos &&
           std::all_of(host.begin(), host.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                      c == ':' || c == '.';
           });
}

}  // namespace

bool web(std::string_view testo) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as blanks.
    if (!Testo::utf8Valido(testo) || std::any_of(testo.begin(), testo.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
        }))
        return false;
    const std::size_t fineSchema = testo.find("://");
    if (fineSchema == std::string_view::npos) return false;
    const std::string_view schema = testo.substr(0, fineSchema);
    if (!Testo::ugualiSenzaMaiuscole(schema, "http") &&
        !Testo::ugualiSenzaMaiuscole(schema, "https"))
        return false;

    std::string_view autorita = testo.substr(fineSchema + 3);
    // Cut before looking for "@" or ":", which may also stand in a path or query:
    // "tessaro.example:8443/x?q=1#a" leaves "tessaro.example:8443".
    autorita = autorita.substr(0, autorita.find_first_of("/?#"));
    if (const std::size_t utente = autorita.rfind('@'); utente != std::string_view::npos)
        autorita.remove_prefix(utente + 1);
    // Handled apart because the literal has colons of its own, which the port search below would
    // trip over.
    if (autorita.starts_with('[')) {
        const std::size_t chiusa = autorita.find(']');
        if (chiusa == std::string_view::npos) return false;
        const std::string_view resto = autorita.substr(chiusa + 1);
        return ipv6(autorita.substr(1, chiusa - 1)) &&
               (resto.empty() || (resto.starts_with(':') && cifre(resto.substr(1))));
    }
    const std::size_t porta = autorita.rfind(':');
    if (porta != std::string_view::npos && !cifre(autorita.substr(porta + 1))) return false;
    // Without a port, porta is npos and substr() gives the whole text; for ":80" the host is empty
    // and nome() refuses it.
    return nome(autorita.substr(0, porta));
}

}  // namespace Indirizzo
