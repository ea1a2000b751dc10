/*
 * Reads an update offer out of a feed and orders versions, answering nullopt for input of another
 * form. leggi() and confronta() both go through numeri(), so a version that is offered can also be
 * compared.
 */
#include "app/platform/feed_aggiornamenti.hpp"

#include <algorithm>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/testo.hpp"

namespace FeedAggiornamenti {

namespace {

constexpr std::size_t lunghezzaMassima = 2048;

// The numbers of a dotted version; nothing for any other text.
std::optional<std::vector<int>> numeri(std::string_view versione) {
    if (versione.empty() || versione.size() > 64) return std::nullopt;
    std::vector<int> risultato;
    std::size_t da = 0;
    while (true) {
        std::size_t punto = versione.find('.', da);
        // At the last number punto is npos and substr() takes all that remains: "0.9.20" is cut at
        // 0, 2 and 4 into 0, 9 and 20.
        std::optional<int> numero = Testo::numero(versione.substr(da, punto - da));
        if (!numero) return std::nullopt;
        risultato.push_back(*numero);
        if (punto == std::string_view::npos) return risultato;
        da = punto + 1;
    }
}

}  // namespace

std::optional<Offerta> leggi(std::string_view testoFeed) {
    std::optional<Json::Valore> radice = Json::leggi(testoFeed);
    if (!radice || !radice->is_object()) return std::nullopt;
    std::optional<std::string> versione = Json::testo(*radice, "versione");
    std::optional<std::string> pagina = Json::testo(*radice, "pagina");
    if (!versione || !numeri(*versione) || !pagina || !indirizzoHttps(*pagina)) return std::nullopt;
    return Offerta{*versione, *pagina};
}

std::optional<int> confronta(std::string_view a, std::string_view b) {
    std::optional<std::vector<int>> na = numeri(a), nb = numeri(b);
    if (!na || !nb) return std::nullopt;
    const std::size_t lunghezza = std::max(na->size(), nb->size());
    // Fills the shorter list with zeros. Numbers are then compared as integers, so "0.9.20" is
    // newer than "0.9.3".
    na->resize(lunghezza);
    nb->resize(lunghezza);
    return *na < *nb ? -1 : *na > *nb ? 1 : 0;
}

bool indirizzoHttps(std::string_view indirizzo) {
    constexpr std::string_view schema = "https://";
    if (indirizzo.size() <= schema.size() || indirizzo.size() > lunghezzaMassima) return false;
    if (Testo::minuscole(indirizzo.substr(0, schema.size())) != schema) return false;
    const bool pulito = std::none_of(indirizzo.begin(), indirizzo.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '\\';
    });
    const std::string_view resto = indirizzo.substr(schema.size());
    const std::string_view autorita = resto.substr(0, resto.find_first_of("/?#"));
    return pulito && !autorita.empty() && autorita.find('@') == std::string_view::npos;
}

}  // namespace FeedAggiornamenti
