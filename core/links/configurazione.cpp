#include "core/links/configurazione.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"

namespace Collegamenti {

namespace {

// The error of a configuration file that is not a readable JSON object.
ErroreBrevano illeggibile(const std::string& percorso) {
    return errore(L("Il file " + percorso + " non è leggibile: non l'ho toccato.",
                    "The file " + percorso + " can't be read: I didn't touch it."));
}

// The JSON object of a file's content, as leggi() describes it.
Json::Valore oggettoDi(const File::Contenuto& contenuto, const std::string& percorso) {
    if (contenuto.stato == File::Stato::mancante) return Json::Valore::object();
    if (!contenuto.letto()) throw illeggibile(percorso);
    if (Testo::rifilaTutto(contenuto.testo).empty()) return Json::Valore::object();
    std::optional<Json::Valore> valore = Json::leggi(contenuto.testo);
    if (!valore || !valore->is_object()) throw illeggibile(percorso);
    return std::move(*valore);
}

// Writes the configuration unless the file no longer holds `prima`, the
// content the change started from; returns whether it wrote.
bool scrivi(const Json::Valore& configurazione, const std::string& percorso,
            const File::Contenuto& prima) {
    std::string testo = Json::scrivi(configurazione, {.bello = true, .accapoFinale = true});
    if (!Json::leggi(testo))
        throw errore(L("Il file " + percorso + " non si può scrivere: non l'ho toccato.",
                       "The file " + percorso + " can't be written: I didn't touch it."));
    File::creaCartella(Percorsi::cartellaDi(percorso));
    // Compared again once the new text is complete, right before it replaces the file.
    return File::scriviSe(
        percorso, testo,
        [&] {
            File::Contenuto ora = File::leggi(percorso);
            return ora.stato == prima.stato && ora.testo == prima.testo;
        },
        File::Sincronia::si);
}

// The backup copy's name: the path below the home folder, "/" as "__". Only
// the leading home folder goes: a home of "/" leaves the other "/" in place.
std::string nomeCopia(const Agente& agente) {
    std::string casa = agente.casa.ends_with('/') ? agente.casa : agente.casa + "/";
    std::string_view percorso = agente.file;
    if (percorso.starts_with(casa)) percorso.remove_prefix(casa.size());
    std::string nome;
    for (char c : percorso) nome += c == '/' ? std::string("__") : std::string(1, c);
    return nome;
}

// The first number in a JSON text that would not be written back with the
// same text (a big integer, a decimal with more digits than a double keeps,
// an exponent, "-0"), else nothing. Each number is parsed on its own, as the
// reader parses it inside the document, and written as the writer would.
std::optional<std::string> numeroNonFedele(std::string_view testo) {
    for (std::size_t pos = 0; pos < testo.size();) {
        char c = testo[pos];
        if (c == '"') {
            for (++pos; pos < testo.size() && testo[pos] != '"'; ++pos)
                if (testo[pos] == '\\') ++pos;
            ++pos;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++pos;
            continue;
        }
        std::size_t fine = testo.find_first_not_of("0123456789+-.eE", pos);
        std::string_view numero = testo.substr(pos, fine - pos);
        std::optional<Json::Valore> valore = Json::leggi(numero);
        if (!valore || Json::scrivi(*valore) != numero) return std::string(numero);
        pos = fine;
    }
    return std::nullopt;
}

// The first shell word of a command line, quotes removed: double-quoted
// parts (a backslash escaping "\"", "$", "`" and "\\"), single-quoted parts and
// bare characters, up to the first blank outside quotes.
std::string primaParola(std::string_view riga) {
    std::string parola;
    char virgolette = 0;
    for (std::size_t pos = 0; pos < riga.size(); ++pos) {
        char c = riga[pos];
        if (virgolette == '\'') {
            if (c == '\'')
                virgolette = 0;
            else
                parola += c;
        } else if (c == '\\' && pos + 1 < riga.size() &&
                   (virgolette == 0 ||
                    std::string_view("\"$`\\").find(riga[pos + 1]) != std::string_view::npos)) {
            parola += riga[++pos];
        } else if (c == '"' || (c == '\'' && virgolette == 0)) {
            virgolette = virgolette == c ? 0 : c;
        } else if (virgolette == 0 && (c == ' ' || c == '\t')) {
            break;
        } else {
            parola += c;
        }
    }
    return parola;
}

}  // namespace

std::string& cartellaCopie() {
    static std::string cartella =
        Percorsi::unisci(Percorsi::cartellaDati(), "copie-configurazioni");
    return cartella;
}

ErroreBrevano errore(const std::string& messaggio) {
    return ErroreBrevano(2, messaggio);
}

Json::Valore leggi(const std::string& percorso) {
    return oggettoDi(File::leggi(percorso), percorso);
}

void salvaCopia(const Agente& agente, Date::Istante adesso) {
    File::Contenuto contenuto = File::leggi(agente.file);
    if (contenuto.stato == File::Stato::mancante) return;
    if (!contenuto.letto()) throw illeggibile(agente.file);
    struct stat info;
    if (stat(agente.file.c_str(), &info) != 0)
        throw ErroreFile(ErroreFile::Cosa::lettura, agente.file, errno);
    std::string cartella =
        Percorsi::unisci(cartellaCopie(), Date::formatta(adesso, "%Y%m%d-%H%M%S"));
    File::creaCartella(cartella, 0700);
    File::creaSenzaSostituire(Percorsi::unisci(cartella, nomeCopia(agente)), contenuto.testo,
                              File::Sincronia::si, info.st_mode & 07777);
}

void riscrivi(const Agente& agente, const std::function<void(Json::Valore&)>& cambio,
              Date::Istante adesso) {
    for (int volta = 0; volta < 2; ++volta) {
        File::Contenuto prima = File::leggi(agente.file);
        Json::Valore configurazione = oggettoDi(prima, agente.file);
        if (std::optional<std::string> numero = numeroNonFedele(prima.testo))
            throw errore(L("Il file " + agente.file + " contiene il numero " + *numero +
                               ", che non riscriverei identico: non l'ho toccato.",
                           "The file " + agente.file + " holds the number " + *numero +
                               ", which I couldn't write back unchanged: I didn't touch it."));
        cambio(configurazione);
        salvaCopia(agente, adesso);
        if (scrivi(configurazione, agente.file, prima)) return;
    }
    throw errore(
        L("Il file " + agente.file + " è cambiato mentre lo aggiornavo: non l'ho toccato. Riprova.",
          "The file " + agente.file +
              " changed while I was updating it: I didn't touch it. Try again."));
}

bool nostro(const Json::Valore& gestore) {
    if (!gestore.is_object()) return false;
    auto comando = gestore.find("command");
    if (comando == gestore.end() || !comando->is_string()) return false;
    const std::string& riga = comando->get_ref<const std::string&>();
    if (!riga.starts_with('"')) return false;
    std::string programma = Percorsi::nome(primaParola(riga));
    return programma == "brevano-hook" || programma == "fendro-hook";
}

bool conNostri(const Json::Valore& lista, StileConfigurazione stile) {
    if (!lista.is_array()) return false;
    if (stile == StileConfigurazione::cursor)
        return std::any_of(lista.begin(), lista.end(), nostro);
    return std::any_of(lista.begin(), lista.end(), [](const Json::Valore& gruppo) {
        if (!gruppo.is_object()) return false;
        auto gestori = gruppo.find("hooks");
        return gestori != gruppo.end() && gestori->is_array() &&
               std::any_of(gestori->begin(), gestori->end(), nostro);
    });
}

bool membroNostro(std::string_view nome) {
    return nome == nomeGruppo || nome == nomeGruppoVecchio;
}

bool attivoIn(const Json::Valore& configurazione, StileConfigurazione stile) {
    if (!configurazione.is_object()) return false;
    if (stile == StileConfigurazione::antigravity) {
        for (const auto& [nome, valore] : configurazione.items())
            if (membroNostro(nome)) return true;
        return false;
    }
    auto hooks = configurazione.find("hooks");
    if (hooks == configurazione.end() || !hooks->is_object()) return false;
    auto lista =
        hooks->find(stile == StileConfigurazione::cursor ? "sessionStart" : "SessionStart");
    return lista != hooks->end() && conNostri(*lista, stile);
}

bool conNostreIn(const Json::Valore& configurazione, StileConfigurazione stile) {
    if (!configurazione.is_object()) return false;
    if (stile == StileConfigurazione::antigravity) return attivoIn(configurazione, stile);
    auto hooks = configurazione.find("hooks");
    return hooks != configurazione.end() && hooks->is_object() &&
           std::any_of(hooks->begin(), hooks->end(),
                       [stile](const Json::Valore& lista) { return conNostri(lista, stile); });
}

bool attivo(const Agente& agente) {
    try {
        return attivoIn(leggi(agente.file), agente.stile);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Collegamenti
