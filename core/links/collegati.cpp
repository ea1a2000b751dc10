#include "core/links/collegati.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderni_cartella.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/tenuta.hpp"

namespace Collegati {

namespace {

constexpr std::string_view separatore = " · ";

// Folders compared when looking for a cycle; a longer chain is not followed.
constexpr int anelliControllati = 50;

// The links file as read: the links, and whether something that is not a
// links file sits at its path.
struct Lettura {
    Mappa mappa;
    bool guasto = false;
};

// Reads the links file: an object whose values are all texts, else empty.
Lettura leggiMappa() {
    Lettura lettura;
    File::Contenuto contenuto = File::leggi(percorso());
    if (contenuto.stato == File::Stato::mancante) return lettura;
    std::optional<Json::Valore> json;
    if (contenuto.letto()) json = Json::leggi(contenuto.testo);
    lettura.guasto = true;
    if (!json || !json->is_object()) return lettura;
    Mappa mappa;
    for (const auto& [chiave, valore] : json->items()) {
        if (!valore.is_string()) return lettura;
        mappa.emplace(chiave, valore.get<std::string>());
    }
    lettura.mappa = std::move(mappa);
    lettura.guasto = false;
    return lettura;
}

// The notebook file of a notebook folder.
std::string fileQuaderno(std::string_view cartella) {
    return Percorsi::unisci(cartella, Quaderno::nomeFile);
}

// The reference of a derived folder in a links map.
std::optional<std::string> riferimentoIn(const Mappa& mappa, std::string_view derivato) {
    std::string cercato = normalizza(derivato);
    for (const auto& [chiave, valore] : mappa) {
        if (normalizza(chiave) == cercato) return valore;
    }
    return std::nullopt;
}

// The fields of a decision line, split at " · " and trimmed.
std::vector<std::string> campi(std::string_view riga) {
    std::vector<std::string> risultato;
    while (true) {
        std::size_t fine = riga.find(separatore);
        risultato.emplace_back(Testo::rifila(riga.substr(0, fine)));
        if (fine == std::string_view::npos) return risultato;
        riga.remove_prefix(fine + separatore.size());
    }
}

// The fields from `da` on, joined again with " · ".
std::string campiDa(const std::vector<std::string>& campi, std::size_t da) {
    std::vector<std::string> coda(campi.begin() + static_cast<std::ptrdiff_t>(da), campi.end());
    return Testo::unisci(coda, separatore);
}

// Replaces the notebook with `nuovo` only when it still holds `letto`,
// compared right before the rename, once the new text is written and synced.
// Returns false, writing nothing, when it changed or cannot be read.
bool riscriviSeUguale(const std::string& file, const std::string& letto, const std::string& nuovo) {
    return Tenuta::scriviSe(
        file, nuovo, [&] { return File::testo(file) == letto; }, File::Sincronia::si, 0644,
        Tenuta::Chi::utente);
}

}  // namespace

QuadernoCambiato::QuadernoCambiato()
    : std::runtime_error(L("Il quaderno è cambiato mentre si registrava la decisione: riprova.",
                           "The notebook changed while the decision was being recorded: try "
                           "again.")) {}

std::string& percorso() {
    static std::string valore = Percorsi::unisci(Percorsi::cartellaDati(), "collegati.json");
    return valore;
}

std::string& casa() {
    static std::string valore = Percorsi::casa();
    return valore;
}

std::string_view valore(Esito esito) {
    switch (esito) {
        case Esito::applicata:
            return "applicata";
        case Esito::rifiutata:
            return "rifiutata";
        case Esito::rimandata:
            return "rimandata";
    }
    return "";
}

std::string titolo(Esito esito) {
    switch (esito) {
        case Esito::applicata:
            return L("Applicata", "Applied");
        case Esito::rifiutata:
            return L("Rifiutata", "Declined");
        case Esito::rimandata:
            return L("Rimandata", "Postponed");
    }
    return "";
}

std::optional<Esito> esitoDaValore(std::string_view testo) {
    for (Esito esito : casiEsito) {
        if (valore(esito) == testo) return esito;
    }
    return std::nullopt;
}

std::optional<Esito> esitoDaParola(std::string_view parola) {
    std::string pulita = Testo::minuscole(Testo::rifila(parola));
    if (pulita == "applicata" || pulita == "applied") return Esito::applicata;
    if (pulita == "rifiutata" || pulita == "declined" || pulita == "rejected")
        return Esito::rifiutata;
    if (pulita == "rimandata" || pulita == "postponed") return Esito::rimandata;
    return std::nullopt;
}

std::string normalizza(std::string_view percorso) {
    if (percorso.starts_with('/')) return Percorsi::risolvi(percorso);
    // A relative path is taken from the current folder.
    std::string corrente = "/";
    if (char* cwd = getcwd(nullptr, 0); cwd != nullptr) {
        corrente = cwd;
        free(cwd);
    }
    return Percorsi::risolvi(Percorsi::unisci(corrente, percorso));
}

bool dentro(std::string_view percorso, std::string_view cartella) {
    std::string x = normalizza(percorso);
    std::string f = normalizza(cartella);
    if (x == f) return true;
    if (!f.ends_with('/')) f += '/';
    return x.starts_with(f);
}

std::string relativo(std::string_view percorso, std::string_view base) {
    std::string x = normalizza(percorso);
    std::string b = normalizza(base);
    if (x == b) return "";
    if (!b.ends_with('/')) b += '/';
    if (!x.starts_with(b)) return "";
    return x.substr(b.size());
}

std::string nome(std::string_view percorso, std::optional<std::string_view> rispettoA) {
    if (rispettoA) {
        std::string rel = relativo(percorso, *rispettoA);
        if (!rel.empty()) return rel;
    }
    return Percorsi::nome(percorso);
}

std::optional<std::string> cartellaQuaderno(std::string_view cartella) {
    std::optional<std::string> file = Quaderno::trova(std::string(cartella), casa());
    if (!file) return std::nullopt;
    return Percorsi::cartellaDi(*file);
}

std::string leggi(std::string_view cartellaQuaderno) {
    return File::testo(fileQuaderno(cartellaQuaderno)).value_or("");
}

Mappa tutti() {
    return leggiMappa().mappa;
}

std::optional<std::string> riferimento(std::string_view derivato) {
    return riferimentoIn(tutti(), derivato);
}

std::vector<std::string> derivati(std::string_view riferimento) {
    std::string cercato = normalizza(riferimento);
    std::vector<std::string> risultato;
    for (const auto& [chiave, valore] : tutti()) {
        if (normalizza(valore) == cercato) risultato.push_back(chiave);
    }
    return risultato;
}

std::vector<std::string> derivatiNelQuaderno(std::string_view cartellaQuaderno) {
    std::string cercata = normalizza(cartellaQuaderno);
    std::vector<std::string> risultato;
    for (const auto& [chiave, valore] : tutti()) {
        std::optional<std::string> sua = Collegati::cartellaQuaderno(chiave);
        if (sua && normalizza(*sua) == cercata) risultato.push_back(chiave);
    }
    return risultato;
}

std::vector<std::string> riferimentiNelQuaderno(std::string_view cartellaQuaderno) {
    std::string cercata = normalizza(cartellaQuaderno);
    std::set<std::string> riferimenti;
    for (const auto& [chiave, valore] : tutti()) riferimenti.insert(valore);
    std::vector<std::string> risultato;
    for (const std::string& riferimento : riferimenti) {
        std::optional<std::string> sua = Collegati::cartellaQuaderno(riferimento);
        if (sua && normalizza(*sua) == cercata) risultato.push_back(riferimento);
    }
    return risultato;
}

void imposta(const std::string& derivato, const std::optional<std::string>& riferimento) {
    Lettura lettura = leggiMappa();
    std::string d = normalizza(derivato);
    // Each remaining key with its normalised form, computed once.
    std::map<std::string, std::string> normalizzate;
    for (auto it = lettura.mappa.begin(); it != lettura.mappa.end();) {
        std::string chiave = normalizza(it->first);
        if (chiave == d) {
            it = lettura.mappa.erase(it);
        } else {
            normalizzate.emplace(std::move(chiave), it->second);
            ++it;
        }
    }

    if (riferimento) {
        if (!cartellaQuaderno(derivato) || !cartellaQuaderno(*riferimento)) {
            throw ErroreBrevano(4, L("Le due cartelle devono stare dentro progetti con il "
                                     "quaderno di Brevano.",
                                     "Both folders must be inside projects with an Brevano "
                                     "notebook."));
        }
        std::string corrente = *riferimento;
        for (int confrontate = 0; confrontate < anelliControllati; ++confrontate) {
            std::string n = normalizza(corrente);
            if (n == d) {
                throw ErroreBrevano(3, L("Una cartella non può derivare da sé stessa, nemmeno "
                                         "passando per un'altra.",
                                         "A folder can't derive from itself, not even through "
                                         "another one."));
            }
            auto successivo = normalizzate.find(n);
            if (successivo == normalizzate.end()) break;
            corrente = successivo->second;
        }
        lettura.mappa[derivato] = *riferimento;
    }

    Json::Valore json = Json::Valore::object();
    for (const auto& [chiave, valore] : lettura.mappa) json[chiave] = valore;
    std::string testo = Json::scrivi(json, {.bello = true});

    const std::string& file = percorso();
    File::creaCartella(Percorsi::cartellaDi(file), 0700);
    if (lettura.guasto) {
        // Keep what could not be read as links, so that no link is lost
        // unseen: "collegati.json.bad", or "-2", "-3"... when an earlier one
        // is still there.
        std::string accantonato = file + ".bad";
        for (int numero = 2; File::esiste(accantonato); ++numero)
            accantonato = file + ".bad-" + std::to_string(numero);
        if (std::rename(file.c_str(), accantonato.c_str()) != 0)
            throw ErroreFile(ErroreFile::Cosa::rinomina, file, errno);
    }
    File::scrivi(file, testo, File::Sincronia::si, 0600);
}

std::vector<std::string> novita(std::string_view riferimento) {
    std::optional<std::string> cartella = cartellaQuaderno(riferimento);
    if (!cartella) return {};
    Quaderno::Voci voci = Quaderno::righe(leggi(*cartella));
    auto sezione = voci.find("novita");
    if (sezione == voci.end()) return {};
    return sezione->second;
}

Esiti esiti(std::string_view testo) {
    Esiti risultato;
    Quaderno::Voci voci = Quaderno::righe(testo);
    auto sezione = voci.find("esiti");
    if (sezione == voci.end()) return risultato;
    for (const std::string& riga : sezione->second) {
        std::vector<std::string> c = campi(riga);
        if (c.size() < 3) continue;
        if (std::optional<Esito> esito = esitoDaParola(c[1])) {
            risultato[""][Testo::nfc(campiDa(c, 2))] = {*esito, c[0]};
        } else if (c.size() >= 4) {
            if (std::optional<Esito> esito = esitoDaParola(c[2]))
                risultato[Testo::nfc(c[1])][Testo::nfc(campiDa(c, 3))] = {*esito, c[0]};
        }
    }
    return risultato;
}

std::vector<std::string> filtra(const std::vector<std::string>& novita, const EsitiParte& esiti,
                                Date::Istante oggi) {
    std::string giorno = Date::giorno(oggi);
    std::vector<std::string> risultato;
    for (const std::string& testo : novita) {
        auto deciso = esiti.find(Testo::nfc(testo));
        if (deciso == esiti.end() ||
            (deciso->second.esito == Esito::rimandata && deciso->second.data != giorno))
            risultato.push_back(testo);
    }
    return risultato;
}

std::vector<std::string> pendenti(std::string_view derivato, Date::Istante oggi) {
    std::optional<std::string> rif = riferimento(derivato);
    if (!rif) return {};
    std::optional<std::string> cartella = cartellaQuaderno(derivato);
    if (!cartella) return {};
    std::string parte = relativo(derivato, *cartella);
    Esiti decisi = esiti(leggi(*cartella));
    auto suoi = decisi.find(Testo::nfc(parte));
    return filtra(novita(*rif), suoi == decisi.end() ? EsitiParte{} : suoi->second, oggi);
}

std::string rigaEsito(Esito esito, std::string_view novita, std::string_view parte) {
    std::string riga;
    if (!parte.empty()) {
        riga += parte;
        riga += separatore;
    }
    riga += valore(esito);
    riga += separatore;
    riga += novita;
    return riga;
}

void segna(Esito esito, std::string_view novita, std::string_view derivato, Date::Istante oggi) {
    std::optional<std::string> cartella = cartellaQuaderno(derivato);
    if (!cartella) return;
    std::string file = fileQuaderno(*cartella);
    std::optional<std::string> testo = File::testo(file);
    if (!testo) return;
    std::string riga = rigaEsito(esito, novita, relativo(derivato, *cartella));
    std::string nuovo = Quaderno::aggiungi(riga, "esiti", *testo, oggi);
    if (!riscriviSeUguale(file, *testo, nuovo)) throw QuadernoCambiato();
}

void preparaSezioni(std::string_view derivato, std::string_view riferimento) {
    const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> coppie[] = {
        {riferimento, {"novita", commentoNovita}},
        {derivato, {"esiti", commentoEsiti}},
    };
    for (const auto& [cartella, sezione] : coppie) {
        std::optional<std::string> suaCartella = cartellaQuaderno(cartella);
        if (!suaCartella) continue;
        std::string file = fileQuaderno(*suaCartella);
        std::optional<std::string> testo = File::testo(file);
        if (!testo) continue;
        std::string nuovo = Quaderno::assicuraSezione(sezione.first, sezione.second, *testo);
        if (nuovo == *testo) continue;
        try {
            riscriviSeUguale(file, *testo, nuovo);
        } catch (const std::system_error&) {
            // A notebook that cannot be written keeps its sections as they are.
        } catch (const Quaderno::NonScrivibile&) {
            // Nor does one that must not be written.
        }
    }
}

}  // namespace Collegati
