#include "core/links/configurazione.hpp"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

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
        throw std::system_error(errno, std::generic_category(), "cannot read " + agente.file);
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
        cambio(configurazione);
        salvaCopia(agente, adesso);
        if (scrivi(configurazione, agente.file, prima)) return;
    }
    throw errore(
        L("Il file " + agente.file + " è cambiato mentre lo aggiornavo: non l'ho toccato. Riprova.",
          "The file " + agente.file +
              " changed while I was updating it: I didn't touch it. Try again."));
}

bool nostra(const Json::Valore& valore) {
    if (!valore.is_object() && !valore.is_array()) return false;
    std::string testo = Testo::minuscole(Json::scrivi(valore));
    return testo.find("brevano") != std::string::npos || testo.find("fendro") != std::string::npos;
}

bool membroNostro(std::string_view nome, const Json::Valore& valore) {
    return nome.starts_with("brevano") || nome.starts_with("fendro") || nostra(valore);
}

bool attivoIn(const Json::Valore& configurazione, StileConfigurazione stile) {
    if (!configurazione.is_object()) return false;
    if (stile == StileConfigurazione::antigravity) {
        for (const auto& [nome, valore] : configurazione.items())
            if (membroNostro(nome, valore)) return true;
        return false;
    }
    auto hooks = configurazione.find("hooks");
    if (hooks == configurazione.end() || !hooks->is_object()) return false;
    auto lista =
        hooks->find(stile == StileConfigurazione::cursor ? "sessionStart" : "SessionStart");
    if (lista == hooks->end() || !lista->is_array()) return false;
    return std::any_of(lista->begin(), lista->end(), nostra);
}

bool attivo(const Agente& agente) {
    try {
        return attivoIn(leggi(agente.file), agente.stile);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Collegamenti
