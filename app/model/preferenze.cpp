#include "app/model/preferenze.hpp"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "core/base/blocco.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"

namespace {

// 2001-01-01 00:00:00 UTC in seconds since the Unix epoch.
constexpr double inizio2001 = 978307200.0;

// How long the store's last write, at the process's end, waits at least for
// another process's lock on the file: no later refresh follows it.
constexpr std::chrono::milliseconds attesaFinale(5000);

// A typed read of a value.
template <class T>
std::optional<T> comeTipo(const std::optional<Preferenze::Valore>& valore) {
    if (!valore) return std::nullopt;
    if (const T* tipo = std::get_if<T>(&*valore)) return *tipo;
    return std::nullopt;
}

// --- The file's form ------------------------------------------------------
// One JSON object, a member per key, each value wrapped in an object whose
// one member names its type: {"booleano": true}, {"intero": 3},
// {"testo": "…"}, {"lista": ["…"]}, {"dati": "<base64>"}, {"data": seconds
// since 2001}. A text that is not valid UTF-8 (a folder name can be any
// bytes) is written {"byte": "<base64>"} in place of the string, so that it
// comes back byte for byte; every other text is the string itself.

constexpr char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::string_view byte) {
    std::string testo;
    testo.reserve((byte.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < byte.size(); i += 3) {
        std::uint32_t gruppo = static_cast<unsigned char>(byte[i]) << 16;
        if (i + 1 < byte.size()) gruppo |= static_cast<unsigned char>(byte[i + 1]) << 8;
        if (i + 2 < byte.size()) gruppo |= static_cast<unsigned char>(byte[i + 2]);
        testo += alfabeto[(gruppo >> 18) & 63];
        testo += alfabeto[(gruppo >> 12) & 63];
        testo += i + 1 < byte.size() ? alfabeto[(gruppo >> 6) & 63] : '=';
        testo += i + 2 < byte.size() ? alfabeto[gruppo & 63] : '=';
    }
    return testo;
}

// Strict base64 with padding; nothing for any other text.
std::optional<std::string> daBase64(std::string_view testo) {
    if (testo.size() % 4 != 0) return std::nullopt;
    auto valore = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string byte;
    byte.reserve(testo.size() / 4 * 3);
    for (std::size_t i = 0; i < testo.size(); i += 4) {
        bool ultimo = i + 4 == testo.size();
        int riempimento = ultimo ? (testo[i + 3] == '=') + (testo[i + 2] == '=') : 0;
        if (riempimento == 1 && testo[i + 2] == '=') return std::nullopt;
        std::uint32_t gruppo = 0;
        for (int j = 0; j < 4; ++j) {
            int v = j >= 4 - riempimento ? 0 : valore(testo[i + j]);
            if (v < 0) return std::nullopt;
            gruppo = gruppo << 6 | static_cast<std::uint32_t>(v);
        }
        byte += static_cast<char>(gruppo >> 16);
        if (riempimento < 2) byte += static_cast<char>(gruppo >> 8 & 0xff);
        if (riempimento < 1) byte += static_cast<char>(gruppo & 0xff);
    }
    return byte;
}

Json::Valore codificaTesto(const std::string& testo) {
    if (Testo::utf8Valido(testo)) return testo;
    return Json::Valore{{"byte", base64(testo)}};
}

std::optional<std::string> decodificaTesto(const Json::Valore& json) {
    if (json.is_string()) return json.get<std::string>();
    if (!json.is_object() || json.size() != 1 || json.begin().key() != "byte" ||
        !json.begin().value().is_string())
        return std::nullopt;
    return daBase64(json.begin().value().get_ref<const std::string&>());
}

template <class... F>
struct Casi : F... {
    using F::operator()...;
};

Json::Valore codifica(const Preferenze::Valore& valore) {
    return std::visit(Casi{
                          [](bool v) {
                              return Json::Valore{{"booleano", v}};
                          },
                          [](std::int64_t v) {
                              return Json::Valore{{"intero", v}};
                          },
                          [](const std::string& v) {
                              return Json::Valore{{"testo", codificaTesto(v)}};
                          },
                          [](const std::vector<std::string>& v) {
                              Json::Valore lista = Json::Valore::array();
                              for (const std::string& testo : v)
                                  lista.push_back(codificaTesto(testo));
                              return Json::Valore{{"lista", std::move(lista)}};
                          },
                          [](const Dati& v) {
                              return Json::Valore{{"dati", base64(v.byte)}};
                          },
                          [](Date::Istante v) {
                              return Json::Valore{{"data", Preferenze::secondiDal2001(v)}};
                          },
                      },
                      valore);
}

std::optional<Preferenze::Valore> decodifica(const Json::Valore& json) {
    if (!json.is_object() || json.size() != 1) return std::nullopt;
    const std::string& tipo = json.begin().key();
    const Json::Valore& v = json.begin().value();
    if (tipo == "booleano" && v.is_boolean()) return v.get<bool>();
    if (tipo == "intero" && v.is_number_integer()) return v.get<std::int64_t>();
    if (tipo == "testo") return decodificaTesto(v);
    if (tipo == "lista" && v.is_array()) {
        std::vector<std::string> lista;
        for (const Json::Valore& elemento : v) {
            std::optional<std::string> testo = decodificaTesto(elemento);
            if (!testo) return std::nullopt;
            lista.push_back(std::move(*testo));
        }
        return lista;
    }
    if (tipo == "dati" && v.is_string()) {
        std::optional<std::string> byte = daBase64(v.get_ref<const std::string&>());
        if (!byte) return std::nullopt;
        return Dati{std::move(*byte)};
    }
    if (tipo == "data" && v.is_number()) return Preferenze::dalSecondi2001(v.get<double>());
    return std::nullopt;
}

// Every value of the file's text, or nothing when any part of it cannot be
// read back as it was written.
std::optional<PreferenzeFile::Valori> decodificaTutto(std::string_view testo) {
    std::optional<Json::Valore> radice = Json::leggi(testo);
    if (!radice || !radice->is_object()) return std::nullopt;
    PreferenzeFile::Valori valori;
    for (auto voce = radice->begin(); voce != radice->end(); ++voce) {
        std::optional<Preferenze::Valore> valore = decodifica(voce.value());
        if (!valore) return std::nullopt;
        valori.emplace(voce.key(), std::move(*valore));
    }
    return valori;
}

std::string codificaTutto(const PreferenzeFile::Valori& valori) {
    Json::Valore radice = Json::Valore::object();
    for (const auto& [chiave, valore] : valori) radice[chiave] = codifica(valore);
    return Json::scrivi(radice, {.bello = true, .accapoFinale = true});
}

// What the file holds.
struct Letto {
    bool usabile = true;  // false: something is there that cannot be read back
    PreferenzeFile::Valori valori;
    std::optional<std::string> testo;  // its bytes; nothing when it is missing or unusable
    bool noto = false;                 // the bytes are the known ones: valori not decoded
};

// Needs no lock: every writer replaces the file whole. Bytes equal to
// `noto` are not decoded again.
Letto leggiFile(const std::string& percorso, const std::optional<std::string>& noto) {
    Letto lettura;
    File::Contenuto contenuto = File::leggi(percorso);
    if (contenuto.stato == File::Stato::mancante) return lettura;
    if (contenuto.letto() && contenuto.testo == noto) {
        lettura.noto = true;
        lettura.testo = std::move(contenuto.testo);
        return lettura;
    }
    std::optional<PreferenzeFile::Valori> valori;
    if (contenuto.letto()) valori = decodificaTutto(contenuto.testo);
    if (valori) {
        lettura.valori = std::move(*valori);
        lettura.testo = std::move(contenuto.testo);
    } else {
        lettura.usabile = false;
    }
    return lettura;
}

}  // namespace

// --- Preferenze -----------------------------------------------------------

std::optional<std::vector<std::string>> Preferenze::lista(std::string_view chiave) const {
    return comeTipo<std::vector<std::string>>(valore(chiave));
}

std::optional<bool> Preferenze::booleano(std::string_view chiave) const {
    return comeTipo<bool>(valore(chiave));
}

std::optional<std::string> Preferenze::testo(std::string_view chiave) const {
    return comeTipo<std::string>(valore(chiave));
}

std::optional<std::int64_t> Preferenze::intero(std::string_view chiave) const {
    return comeTipo<std::int64_t>(valore(chiave));
}

std::optional<Dati> Preferenze::dati(std::string_view chiave) const {
    return comeTipo<Dati>(valore(chiave));
}

std::optional<Date::Istante> Preferenze::data(std::string_view chiave) const {
    return comeTipo<Date::Istante>(valore(chiave));
}

double Preferenze::secondiDal2001(Date::Istante istante) {
    return std::chrono::duration<double>(istante.time_since_epoch()).count() - inizio2001;
}

Date::Istante Preferenze::dalSecondi2001(double secondi) {
    return Date::Istante(std::chrono::round<Date::Istante::duration>(
        std::chrono::duration<double>(secondi + inizio2001)));
}

// --- PreferenzeMemoria ----------------------------------------------------

std::optional<Preferenze::Valore> PreferenzeMemoria::valore(std::string_view chiave) const {
    auto trovato = valori_.find(chiave);
    if (trovato == valori_.end()) return std::nullopt;
    return trovato->second;
}

void PreferenzeMemoria::imposta(std::string_view chiave, Valore valore) {
    valori_.insert_or_assign(std::string(chiave), std::move(valore));
}

void PreferenzeMemoria::togli(std::string_view chiave) {
    if (auto trovato = valori_.find(chiave); trovato != valori_.end()) valori_.erase(trovato);
}

bool PreferenzeMemoria::scriviRegistro(std::string_view registro,
                                       const std::vector<std::string>& voci, bool daCapo) {
    auto trovato = registri_.find(registro);
    if (trovato == registri_.end())
        trovato = registri_.emplace(std::string(registro), RegistroInMemoria{}).first;
    if (daCapo || trovato->second.numero == 0) trovato->second = {++registriFatti_, {}};
    std::vector<std::string>& tutte = trovato->second.voci;
    tutte.insert(tutte.end(), voci.begin(), voci.end());
    return true;
}

bool PreferenzeMemoria::leggiRegistro(std::string_view registro, Registro::Segno& segno,
                                      const std::function<void(std::string_view)>& voce) const {
    auto trovato = registri_.find(registro);
    if (segno.posizione > 0 &&
        (trovato == registri_.end() || trovato->second.numero != segno.inode ||
         trovato->second.voci.size() < segno.posizione)) {
        segno = {};
        return false;
    }
    if (trovato == registri_.end()) return true;
    const std::vector<std::string>& voci = trovato->second.voci;
    segno.inode = trovato->second.numero;
    for (; segno.posizione < voci.size(); ++segno.posizione) voce(voci[segno.posizione]);
    return true;
}

// --- PreferenzeFile -------------------------------------------------------

PreferenzeFile::PreferenzeFile(std::string percorso, std::chrono::milliseconds attesa)
    : percorso_(std::move(percorso)), attesa_(attesa) {
    if (carica(false)) return;
    Blocco blocco(percorso_, attesa_);
    if (blocco.preso()) carica(true);
}

PreferenzeFile::~PreferenzeFile() {
    if (!cambiati_.empty()) scrivi(std::max(attesa_, attesaFinale));
}

std::optional<Preferenze::Valore> PreferenzeFile::valore(std::string_view chiave) const {
    if (auto cambiato = cambiati_.find(chiave); cambiato != cambiati_.end())
        return cambiato->second;
    auto letto = letti_.find(chiave);
    if (letto == letti_.end()) return std::nullopt;
    return letto->second;
}

void PreferenzeFile::imposta(std::string_view chiave, Valore valore) {
    cambia(chiave, std::move(valore));
}

void PreferenzeFile::togli(std::string_view chiave) {
    cambia(chiave, std::nullopt);
}

bool PreferenzeFile::rileggi() {
    const Valori prima = conCambiati();
    // Changes kept in memory go now if the lock is free; the refresh never
    // waits for it.
    if (!cambiati_.empty()) scrivi(std::chrono::milliseconds(0));
    carica(false);
    return conCambiati() != prima;
}

std::optional<PreferenzeMemoria> PreferenzeFile::leggi(const std::string& percorso) {
    File::Contenuto contenuto = File::leggi(percorso);
    if (!contenuto.letto()) return std::nullopt;
    auto valori = decodificaTutto(contenuto.testo);
    if (!valori) return std::nullopt;
    PreferenzeMemoria preferenze;
    for (auto& [chiave, valore] : *valori) preferenze.imposta(chiave, std::move(valore));
    return preferenze;
}

bool PreferenzeFile::scriviRegistro(std::string_view registro, const std::vector<std::string>& voci,
                                    bool daCapo) {
    const auto attesa = registroInRitardo_ ? std::chrono::milliseconds(0) : attesa_;
    registroInRitardo_ = !Registro::scrivi(percorsoRegistro(registro), voci, daCapo, attesa);
    return !registroInRitardo_;
}

bool PreferenzeFile::leggiRegistro(std::string_view registro, Registro::Segno& segno,
                                   const std::function<void(std::string_view)>& voce) const {
    return Registro::leggi(percorsoRegistro(registro), segno, voce);
}

std::string PreferenzeFile::percorsoRegistro(std::string_view registro) const {
    return Percorsi::unisci(Percorsi::cartellaDi(percorso_), std::string(registro) + ".log");
}

std::string PreferenzeFile::percorsoPredefinito() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string cartella = xdg != nullptr && xdg[0] == '/'
                               ? std::string(xdg)
                               : Percorsi::unisci(Percorsi::casa(), ".config");
    return Percorsi::unisci(Percorsi::unisci(cartella, "Brevano"), "preferenze.json");
}

void PreferenzeFile::cambia(std::string_view chiave, std::optional<Valore> valore) {
    // Changes already waiting in memory mean the last write did not go: this
    // one does not wait again, and the next refresh tries.
    const bool inAttesa = !cambiati_.empty();
    cambiati_.insert_or_assign(std::string(chiave), std::move(valore));
    scrivi(inAttesa ? std::chrono::milliseconds(0) : attesa_);
}

void PreferenzeFile::scrivi(std::chrono::milliseconds attesa) {
    try {
        File::creaCartella(Percorsi::cartellaDi(percorso_), 0700);
    } catch (const std::exception&) {
        // The write below fails too, and the changes wait in memory.
    }
    Blocco blocco(percorso_, attesa);
    if (!blocco.preso()) return;
    // The file is read again under the lock: only its bytes tell that no
    // other process wrote it since (its identity, size and times may repeat:
    // a freed inode number comes back, times come from a coarse clock).
    if (!carica(true)) return;
    Valori valori = conCambiati();
    if (valori != letti_ || !testo_) {
        std::string testo = codificaTutto(valori);
        try {
            File::scrivi(percorso_, testo, File::Sincronia::si, 0600);
        } catch (const std::exception&) {
            return;
        }
        testo_ = std::move(testo);
    }
    letti_ = std::move(valori);
    cambiati_.clear();
}

PreferenzeFile::Valori PreferenzeFile::conCambiati() const {
    Valori valori = letti_;
    for (const auto& [chiave, valore] : cambiati_) {
        if (valore)
            valori.insert_or_assign(chiave, *valore);
        else if (auto trovato = valori.find(chiave); trovato != valori.end())
            valori.erase(trovato);
    }
    return valori;
}

bool PreferenzeFile::carica(bool accantonando) {
    Letto lettura = leggiFile(percorso_, testo_);
    testo_ = std::move(lettura.testo);
    if (lettura.usabile) {
        if (!lettura.noto) letti_ = std::move(lettura.valori);
        return true;
    }
    // The values last read stay: the next write puts them back in place of
    // the file set aside.
    return accantonando && accantona();
}

bool PreferenzeFile::accantona() const {
    // "preferenze.json.bad", or "-2", "-3"... while an earlier one is there.
    std::string accantonato = percorso_ + ".bad";
    for (int numero = 2; File::esiste(accantonato); ++numero)
        accantonato = percorso_ + ".bad-" + std::to_string(numero);
    return std::rename(percorso_.c_str(), accantonato.c_str()) == 0;
}
