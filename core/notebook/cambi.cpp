#include "core/notebook/cambi.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/contesto.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/quaderno.hpp"

namespace Cambi {

namespace {

constexpr const char* chiaviSessione[] = {"session_id", "conversation_id", "conversationId",
                                          "sessionId"};
constexpr const char* chiaviStrumento[] = {"tool_input", "toolCall", "tool_call", "input"};

constexpr std::string_view intestazione =
    "Brevano: mentre lavoravi un'altra AI (o l'utente) ha cambiato il quaderno condiviso. Ecco "
    "solo le righe cambiate:\n";
constexpr std::string_view notaTaglio = "[… altre righe cambiate: leggile nel file]\n";
constexpr std::string_view chiusura =
    "Tienine conto da adesso: le direttive nuove valgono subito. Il resto è nel file.";

// Whether an agent id can stand in a file name as it is: a short word of
// ASCII letters, digits, "_" and "-".
bool idSicuro(std::string_view agente) {
    return !agente.empty() && agente.size() <= 64 &&
           std::all_of(agente.begin(), agente.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
           });
}

// Whether the text contains the notebook's file name, without regard to case.
bool nominaQuaderno(std::string_view testo) {
    static const std::string cercato = Testo::piega(Quaderno::nomeFile);
    bool ascii = std::all_of(testo.begin(), testo.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return Testo::piega(testo).find(cercato) != std::string::npos;
    // For ASCII text, case folding is lower-casing.
    auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::search(testo.begin(), testo.end(), cercato.begin(), cercato.end(),
                       [&](char a, char b) { return minuscola(a) == b; }) != testo.end();
}

// Whether a text inside a JSON object or array names the notebook as its
// serialised form would: an escape of a control character ("\b",
// "\u000b") ends in a letter that can complete the name, while the other
// escapes cannot touch it.
bool nominaQuadernoInJson(const std::string& testo) {
    bool controllo = std::any_of(testo.begin(), testo.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return nominaQuaderno(controllo ? Json::scrivi(Json::Valore(testo)) : testo);
}

// Whether any key or text inside an object or array names the notebook.
// The walk keeps its own stack, so any depth of nesting is safe.
bool nominaQuadernoDentro(const Json::Valore& radice) {
    std::vector<const Json::Valore*> daVedere = {&radice};
    while (!daVedere.empty()) {
        const Json::Valore* valore = daVedere.back();
        daVedere.pop_back();
        if (valore->is_string()) {
            if (nominaQuadernoInJson(valore->get_ref<const std::string&>())) return true;
        } else if (valore->is_object()) {
            for (auto membro = valore->begin(); membro != valore->end(); ++membro) {
                if (nominaQuadernoInJson(membro.key())) return true;
                daVedere.push_back(&membro.value());
            }
        } else if (valore->is_array()) {
            for (const Json::Valore& elemento : *valore) daVedere.push_back(&elemento);
        }
    }
    return false;
}

// The entries of one section (none when it has no key).
const std::vector<std::string>& vociDi(const Quaderno::Voci& voci, const std::string& sezione) {
    static const std::vector<std::string> nessuna;
    auto trovata = voci.find(sezione);
    return trovata == voci.end() ? nessuna : trovata->second;
}

// The entries of `dopo` missing from `prima`, in order, each once.
std::vector<std::string> nuove(const std::vector<std::string>& prima,
                               const std::vector<std::string>& dopo) {
    std::set<std::string_view> vecchie(prima.begin(), prima.end());
    std::set<std::string_view> viste;
    std::vector<std::string> risultato;
    for (const std::string& voce : dopo)
        if (!vecchie.contains(voce) && viste.insert(voce).second) risultato.push_back(voce);
    return risultato;
}

// The entries of `prima` missing from `dopo`, in order, repeats included.
std::vector<std::string> tolte(const std::vector<std::string>& prima,
                               const std::vector<std::string>& dopo) {
    std::set<std::string_view> restano(dopo.begin(), dopo.end());
    std::vector<std::string> risultato;
    for (const std::string& voce : prima)
        if (!restano.contains(voce)) risultato.push_back(voce);
    return risultato;
}

// A notebook line as the notice shows it: on one line, cut to tettoRiga.
std::string rigaPulita(std::string_view riga) {
    std::string pulita(riga);
    std::replace(pulita.begin(), pulita.end(), '\n', ' ');
    if (Testo::caratteri(pulita) <= tettoRiga) return pulita;
    return std::string(Testo::primi(pulita, tettoRiga)) + "…";
}

// The event name of a notice for agents of the generic shape.
std::string nomeEvento(const Json::Valore& dati) {
    if (dati.is_object())
        for (const char* chiave : {"hook_event_name", "hookEventName"})
            if (auto nome = dati.find(chiave); nome != dati.end() && nome->is_string())
                return nome->get<std::string>();
    return "PostToolUse";
}

// The texts of the notebooks that can be read; the general notebook's text
// comes from the lookup, which already read it.
std::map<std::string, std::string> testiAttuali(const Quaderno::QuaderniChat& quaderni,
                                                const std::vector<std::string>& elenco) {
    std::map<std::string, std::string> giaLetti;
    if (quaderni.generale && quaderni.testoGenerale)
        giaLetti.emplace(*quaderni.generale, *quaderni.testoGenerale);
    return testi(elenco, std::move(giaLetti));
}

// The date of a snapshot, written in whole seconds; nothing for any other
// form.
std::optional<Date::Istante> dataScritta(std::string_view testo) {
    if (testo.size() > 19 && testo[19] == '.') return std::nullopt;
    return Date::daIso8601(testo);
}

// The date of a snapshot's JSON and the texts of its object `membro`, by
// key; nothing when either is missing or of another kind.
std::optional<std::pair<Date::Istante, std::map<std::string, std::string>>> dataETesti(
    std::string_view json, const char* membro) {
    std::optional<Json::Valore> radice = Json::leggi(json);
    if (!radice || !radice->is_object()) return std::nullopt;
    auto testi = radice->find(membro);
    auto data = radice->find("data");
    if (testi == radice->end() || !testi->is_object() || data == radice->end() ||
        !data->is_string())
        return std::nullopt;
    std::optional<Date::Istante> istante = dataScritta(data->get_ref<const std::string&>());
    if (!istante) return std::nullopt;
    std::map<std::string, std::string> risultato;
    for (auto voce = testi->begin(); voce != testi->end(); ++voce) {
        if (!voce->is_string()) return std::nullopt;
        risultato.emplace(voce.key(), voce->get_ref<const std::string&>());
    }
    return std::pair{*istante, std::move(risultato)};
}

// The snapshot in a file's text; nothing when it is not one.
std::optional<Ricordo> decodifica(std::string_view testo) {
    auto letto = dataETesti(testo, "quaderni");
    if (!letto) return std::nullopt;
    return Ricordo{std::move(letto->second), letto->first};
}

// Whether codifica writes the byte escaped: control characters, quotation
// marks, backslashes and slashes.
bool conEscape(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || c == '/';
}

// How codifica writes a byte for which conEscape holds.
std::string_view escape(char c) {
    static const auto tabella = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 0x20; ++b) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", b);
            t[b] = u;
        }
        t['\b'] = "\\b", t['\t'] = "\\t", t['\n'] = "\\n", t['\f'] = "\\f", t['\r'] = "\\r";
        t['"'] = "\\\"", t['\\'] = "\\\\", t['/'] = "\\/";
        return t;
    }();
    return tabella[static_cast<unsigned char>(c)];
}

// Appends `testo` as a JSON string, as the JSON writer would (texts are
// valid UTF-8: they come from the file reader or the JSON parser).
void accodaStringa(std::string& json, std::string_view testo) {
    json += '"';
    for (std::size_t i = 0; i < testo.size();) {
        std::size_t fine = i;
        while (fine < testo.size() && !conEscape(testo[fine])) ++fine;
        json.append(testo.substr(i, fine - i));
        if (fine == testo.size()) break;
        json.append(escape(testo[fine]));
        i = fine + 1;
    }
    json += '"';
}

// A 64-bit signature of a text, computed at several bytes a cycle: four
// lanes of 8-byte words, each multiplied and rotated, then mixed (the
// xxHash64 scheme). Words are read in the machine's byte order; signatures
// are only compared on the machine that wrote them.
std::uint64_t firma(std::string_view testo) {
    constexpr std::uint64_t p1 = 0x9E3779B185EBCA87u, p2 = 0xC2B2AE3D27D4EB4Fu,
                            p3 = 0x165667B19E3779F9u, p4 = 0x85EBCA77C2B2AE63u,
                            p5 = 0x27D4EB2F165667C5u;
    auto ruota = [](std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
    auto giro = [&](std::uint64_t acc, std::uint64_t parola) {
        return ruota(acc + parola * p2, 31) * p1;
    };
    auto parola64 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    const char* p = testo.data();
    const char* const fine = p + testo.size();
    std::uint64_t h;
    if (testo.size() >= 32) {
        std::uint64_t v[4] = {p1 + p2, p2, 0, 0 - p1};
        for (; fine - p >= 32; p += 32)
            for (int i = 0; i < 4; ++i) v[i] = giro(v[i], parola64(p + 8 * i));
        h = ruota(v[0], 1) + ruota(v[1], 7) + ruota(v[2], 12) + ruota(v[3], 18);
        for (std::uint64_t corsia : v) h = (h ^ giro(0, corsia)) * p1 + p4;
    } else {
        h = p5;
    }
    h += testo.size();
    for (; fine - p >= 8; p += 8) h = ruota(h ^ giro(0, parola64(p)), 27) * p1 + p4;
    if (fine - p >= 4) {
        std::uint32_t parola;
        std::memcpy(&parola, p, 4);
        h = ruota(h ^ (parola * p1), 23) * p2 + p3;
        p += 4;
    }
    for (; p < fine; ++p) h = ruota(h ^ (static_cast<unsigned char>(*p) * p5), 11) * p1;
    h = (h ^ (h >> 33)) * p2;
    h = (h ^ (h >> 29)) * p3;
    return h ^ (h >> 32);
}

// A version as a snapshot file writes it.
std::string versioneScritta(const File::Versione& versione) {
    char testo[96];
    std::snprintf(testo, sizeof testo, "%llu:%llu:%lld:%lld",
                  static_cast<unsigned long long>(versione.dispositivo),
                  static_cast<unsigned long long>(versione.nodo),
                  static_cast<long long>(versione.modificato),
                  static_cast<long long>(versione.cambiato));
    return testo;
}

// What a snapshot file records of one text: its size and signature, and the
// version of the file it was read from when known ("size:signature" or
// "size:signature:version").
std::string impronta(std::string_view testo, const File::Versione* versione) {
    char valore[48];
    std::snprintf(valore, sizeof valore, "%zu:%016llx", testo.size(),
                  static_cast<unsigned long long>(firma(testo)));
    return versione ? valore + (":" + versioneScritta(*versione)) : std::string(valore);
}

// The version recorded for `quaderno`, if any.
const File::Versione* versioneDi(const Versioni& versioni, const std::string& quaderno) {
    auto trovata = versioni.find(quaderno);
    return trovata == versioni.end() ? nullptr : &trovata->second;
}

// What a snapshot file holds between its date and its texts: the impronta
// of each text under its path, so a chat start tells an unchanged snapshot
// by reading this much of it.
std::string impronte(const std::map<std::string, std::string>& quaderni, const Versioni& versioni) {
    std::string json = R"(","impronte":{)";
    bool primo = true;
    for (const auto& [quaderno, testo] : quaderni) {
        if (!primo) json += ',';
        primo = false;
        json += Json::scrivi(Json::Valore(quaderno), {.barreEscape = true});
        json += ':';
        json += Json::scrivi(Json::Valore(impronta(testo, versioneDi(versioni, quaderno))));
    }
    json += R"(},"quaderni":{)";
    return json;
}

// A snapshot file's text: compact, sorted keys, slashes escaped. The
// notebooks are written straight, at memcpy speed between escapes.
std::string codifica(const Ricordo& ricordo, const Versioni& versioni) {
    std::size_t misura = 64;
    for (const auto& [quaderno, testo] : ricordo.quaderni)
        misura += 2 * quaderno.size() + testo.size() + 40;
    std::string json;
    json.reserve(misura + misura / 8);
    json += R"({"data":")" + Date::iso8601(ricordo.data) + impronte(ricordo.quaderni, versioni);
    bool primo = true;
    for (const auto& [quaderno, testo] : ricordo.quaderni) {
        if (!primo) json += ',';
        primo = false;
        json += Json::scrivi(Json::Valore(quaderno), {.barreEscape = true});
        json += ':';
        accodaStringa(json, testo);
    }
    json += "}}";
    return json;
}

// The length of the JSON string at the start of `json` when it is the
// string of `testo` as codifica writes it, else npos. Runs of bytes written
// as they are compare at memcmp's speed, with no parsing.
std::size_t stringaDi(std::string_view json, std::string_view testo) {
    if (!json.starts_with('"')) return std::string_view::npos;
    std::size_t j = 1;
    for (std::size_t i = 0; i < testo.size();) {
        std::size_t fine = i;
        while (fine < testo.size() && !conEscape(testo[fine])) ++fine;
        if (json.substr(j, fine - i) != testo.substr(i, fine - i)) return std::string_view::npos;
        j += fine - i;
        if (fine == testo.size()) break;
        std::string_view sequenza = escape(testo[fine]);
        if (json.substr(j, sequenza.size()) != sequenza) return std::string_view::npos;
        j += sequenza.size();
        i = fine + 1;
    }
    return j < json.size() && json[j] == '"' ? j + 1 : std::string_view::npos;
}

// Whether a snapshot file's text holds each of the texts under its path, as
// codifica writes them: then none of them changed, and the file need not be
// parsed. A key followed by ":" can only match a real member name, since
// inside a JSON string a quotation mark is always escaped.
bool tieneTutti(std::string_view file, const std::map<std::string, std::string>& testi) {
    if (testi.empty() || !file.starts_with(R"({"data":")") || !file.ends_with("}}")) return false;
    // The texts follow the signatures, which name the same paths.
    const std::size_t inizioTesti = file.find(R"(,"quaderni":{)");
    if (inizioTesti == std::string_view::npos) return false;
    for (const auto& [quaderno, testo] : testi) {
        std::string chiave = Json::scrivi(Json::Valore(quaderno), {.barreEscape = true}) + ":";
        std::size_t posizione = file.find(chiave, inizioTesti);
        if (posizione == std::string_view::npos ||
            stringaDi(file.substr(posizione + chiave.size()), testo) == std::string_view::npos)
            return false;
    }
    return true;
}

// The first `n` bytes of a file at most; less when it is shorter or cannot
// be read.
std::string inizio(const std::string& percorso, std::size_t n) {
    std::string letti(n, '\0');
    std::size_t presi = 0;
    const int fd = open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            ssize_t r;
            while (presi < n && ((r = read(fd, letti.data() + presi, n - presi)) > 0 ||
                                 (r < 0 && errno == EINTR)))
                if (r > 0) presi += static_cast<std::size_t>(r);
        }
        close(fd);
    }
    letti.resize(presi);
    return letti;
}

// The date and the impronte of a snapshot file, read without its texts;
// nothing when it has none (written by an earlier version) or is not a
// snapshot.
std::optional<std::pair<Date::Istante, std::map<std::string, std::string>>> testata(
    const std::string& percorso, const std::vector<std::string>& quaderni) {
    // Paths are written escaped, at most six bytes for one; the rest of each
    // member, and the date, take less than 160.
    std::size_t massimo = 256;
    for (const std::string& quaderno : quaderni) massimo += 6 * quaderno.size() + 160;
    const std::string letto = inizio(percorso, massimo);
    const std::size_t fine = letto.find(R"(,"quaderni":{)");
    if (!letto.starts_with(R"({"data":")") || fine == std::string::npos) return std::nullopt;
    return dataETesti(letto.substr(0, fine) + "}", "impronte");
}

// The part of a recorded impronta after the size and signature of a text
// of `misura` bytes: ":version", or empty.
std::string_view versioneRegistrata(std::string_view scritta, std::size_t misura) {
    const std::size_t inizio = std::to_string(misura).size() + 1 + 16;
    return scritta.size() > inizio ? scritta.substr(inizio) : std::string_view();
}

// Whether a recorded impronta is that of a text of `misura` bytes, read
// from the version written `versione` (":version", or empty when unknown),
// whose bytes are `testo` when held. The same size and version mean an
// unchanged file: the signature is not computed again, and without the
// text it cannot be.
bool stessaImpronta(std::string_view scritta, std::size_t misura, const std::string* testo,
                    std::string_view versione) {
    const std::string_view registrata = versioneRegistrata(scritta, misura);
    if (!versione.empty() && registrata == versione &&
        scritta.starts_with(std::to_string(misura) + ":"))
        return true;
    return testo != nullptr &&
           scritta.substr(0, scritta.size() - registrata.size()) == impronta(*testo, nullptr);
}

// The versions worth recording: those whose last change lies further back
// than `adesso` by more than a tick of any file system's clock, so that any
// later write gives the file another change time.
Versioni certe(const Versioni& versioni, Date::Istante adesso) {
    const std::int64_t limite =
        std::chrono::duration_cast<std::chrono::nanoseconds>(adesso.time_since_epoch()).count() -
        std::int64_t{2'000'000'000};
    Versioni risultato;
    for (const auto& [quaderno, versione] : versioni)
        if (versione.cambiato < limite) risultato.emplace(quaderno, versione);
    return risultato;
}

// The date of the snapshot file when it holds `testi` already, and the
// texts of the notebooks read without being kept, of the sizes in
// `nonTenuti`, as its impronte tell without its texts; `versioni` are those
// the texts were read from, as certe() gives them. `versioniNuove`, when
// given, tells whether they differ from those recorded.
std::optional<Date::Istante> invariato(const std::string& percorso,
                                       const std::map<std::string, std::string>& testi,
                                       const std::map<std::string, std::size_t>& nonTenuti,
                                       const Versioni& versioni, bool* versioniNuove = nullptr) {
    std::vector<std::string> quaderni;
    for (const auto& voce : testi) quaderni.push_back(voce.first);
    for (const auto& voce : nonTenuti) quaderni.push_back(voce.first);
    auto scritta = testata(percorso, quaderni);
    if (!scritta || scritta->second.size() != quaderni.size()) return std::nullopt;
    bool nuove = false;
    for (const std::string& quaderno : quaderni) {
        auto tenuto = testi.find(quaderno);
        const std::string* testo = tenuto == testi.end() ? nullptr : &tenuto->second;
        const std::size_t misura = testo ? testo->size() : nonTenuti.at(quaderno);
        auto registrata = scritta->second.find(quaderno);
        const File::Versione* versione = versioneDi(versioni, quaderno);
        const std::string coda = versione ? ":" + versioneScritta(*versione) : "";
        if (registrata == scritta->second.end() ||
            !stessaImpronta(registrata->second, misura, testo, coda))
            return std::nullopt;
        nuove = nuove || versioneRegistrata(registrata->second, misura) != coda;
    }
    if (versioniNuove) *versioniNuove = nuove;
    return scritta->first;
}

}  // namespace

std::string& cartella() {
    static std::string valore = Percorsi::unisci(Percorsi::cartellaDati(), "sessioni");
    return valore;
}

std::optional<Modo> modo(std::string_view testo) {
    if (testo == "cambi") return Modo::cambi;
    if (testo == "sincronizza") return Modo::sincronizza;
    return std::nullopt;
}

bool Differenza::vuota() const {
    return direttive.empty() && lavoroNuove.empty() && lavoroTolte.empty() && stato.empty();
}

std::optional<std::string> sessione(const Json::Valore& dati) {
    if (!dati.is_object()) return std::nullopt;
    for (const char* chiave : chiaviSessione) {
        auto valore = dati.find(chiave);
        if (valore == dati.end() || !valore->is_string()) continue;
        const std::string& testo = valore->get_ref<const std::string&>();
        if (!Testo::rifila(testo).empty()) return testo;
    }
    return std::nullopt;
}

std::string file(std::string_view agente, std::string_view sessione) {
    std::string nomeAgente = idSicuro(agente) ? std::string(agente) : Copie::codice(agente);
    return Percorsi::unisci(cartella(), nomeAgente + "-" + Copie::codice(sessione) + ".json");
}

std::optional<Ricordo> leggi(const std::string& percorso) {
    std::optional<std::string> testo = File::testo(percorso);
    if (!testo) return std::nullopt;
    return decodifica(*testo);
}

void salva(const Ricordo& ricordo, const std::string& percorso, const Versioni& versioni) {
    const std::string testo = codifica(ricordo, versioni);
    // Snapshots hold whole notebooks: private folder, private files.
    try {
        File::creaCartella(cartella(), 0700);
    } catch (const std::system_error&) {
        // The write below then fails too, unless the folder is usable anyway.
    }
    try {
        File::scrivi(percorso, testo, File::Sincronia::no, 0600);
    } catch (const std::system_error&) {
        // The old snapshot, if any, stays.
    }
}

std::vector<std::string> elenco(const Quaderno::QuaderniChat& quaderni) {
    std::vector<std::string> risultato;
    auto aggiungi = [&](const std::string& percorso) {
        if (std::find(risultato.begin(), risultato.end(), percorso) == risultato.end())
            risultato.push_back(percorso);
    };
    if (quaderni.progetto) aggiungi(*quaderni.progetto);
    for (const std::string& superiore : quaderni.superiori) aggiungi(superiore);
    if (quaderni.generale) aggiungi(*quaderni.generale);
    return risultato;
}

std::map<std::string, std::string> testi(const std::vector<std::string>& quaderni,
                                         std::map<std::string, std::string> giaLetti) {
    std::map<std::string, std::string> risultato;
    for (const std::string& quaderno : quaderni) {
        if (risultato.contains(quaderno)) continue;
        if (auto letto = giaLetti.find(quaderno); letto != giaLetti.end()) {
            risultato.emplace(quaderno, std::move(letto->second));
        } else if (std::optional<std::string> testo = File::testo(quaderno)) {
            risultato.emplace(quaderno, std::move(*testo));
        }
    }
    return risultato;
}

void pulisci(Date::Istante adesso) {
    DIR* cartellaAperta = opendir(cartella().c_str());
    if (cartellaAperta == nullptr) return;
    const Date::Istante limite = adesso - std::chrono::days(giorni);
    const int fd = dirfd(cartellaAperta);
    while (const dirent* voce = readdir(cartellaAperta)) {
        std::string_view nome = voce->d_name;
        if (!nome.ends_with(".json")) continue;
        struct stat info;
        if (fstatat(fd, voce->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only the snapshot files themselves: never a folder or a link.
        if (!S_ISREG(info.st_mode)) continue;
        Date::Istante modificato = Date::daSecondi(info.st_mtim.tv_sec) +
                                   std::chrono::duration_cast<Date::Istante::duration>(
                                       std::chrono::nanoseconds(info.st_mtim.tv_nsec));
        if (modificato < limite) unlinkat(fd, voce->d_name, 0);
    }
    closedir(cartellaAperta);
}

bool turnoDiPulizia(Date::Istante adesso) {
    const std::string segno = Percorsi::unisci(cartella(), "ultima-pulizia");
    struct stat info;
    if (lstat(segno.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        const Date::Istante ultima = Date::daSecondi(info.st_mtim.tv_sec);
        if (adesso - ultima < turnoPulizia && ultima - adesso < turnoPulizia) return false;
    }
    const int fd = open(segno.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const timespec quando[2] = {{Date::secondi(adesso), 0}, {Date::secondi(adesso), 0}};
        futimens(fd, quando);
        close(fd);
    }
    return true;
}

void ricorda(std::string_view agente, const Json::Valore& dati,
             const std::vector<std::string>& quaderni, Date::Istante adesso,
             std::map<std::string, std::string> giaLetti, const Versioni& versioni) {
    std::optional<std::string> chat = sessione(dati);
    if (!chat || quaderni.empty()) return;
    const std::string percorso = file(agente, *chat);
    Versioni daScrivere = certe(versioni, adesso);
    // The texts read before, and the sizes of those read from a version
    // recorded already without being kept; any other is read now.
    std::map<std::string, std::string> attuali;
    std::map<std::string, std::size_t> nonTenuti;
    for (const std::string& quaderno : quaderni) {
        if (attuali.contains(quaderno) || nonTenuti.contains(quaderno)) continue;
        const File::Versione* versione = versioneDi(daScrivere, quaderno);
        if (auto letto = giaLetti.find(quaderno); letto != giaLetti.end())
            attuali.emplace(quaderno, std::move(letto->second));
        else if (versione)
            nonTenuti.emplace(quaderno, static_cast<std::size_t>(versione->misura));
        else if (std::optional<std::string> testo = File::testo(quaderno))
            attuali.emplace(quaderno, std::move(*testo));
    }
    // A snapshot that holds these texts already is left in place: only its
    // modification time, by which pruning goes, is renewed. When it lacks
    // versions known now, it is written again with its own date, so that
    // the next chat start needs no signature.
    bool versioniNuove = false;
    const std::optional<Date::Istante> data =
        invariato(percorso, attuali, nonTenuti, daScrivere, &versioniNuove);
    if (data && !versioniNuove &&
        utimensat(AT_FDCWD, percorso.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0)
        return;
    // Written again, the snapshot takes every text: one not kept is read
    // now, its version recorded only when it is still the one read before.
    for (const auto& [quaderno, misura] : nonTenuti) {
        File::Contenuto contenuto = File::leggi(quaderno);
        if (contenuto.versione != daScrivere.at(quaderno)) daScrivere.erase(quaderno);
        if (contenuto.letto()) attuali.emplace(quaderno, std::move(contenuto.testo));
    }
    salva({std::move(attuali), data.value_or(adesso)}, percorso, daScrivere);
}

Registrati::Registrati(std::string_view agente, const Json::Valore& dati,
                       const std::vector<std::string>& quaderni) {
    if (std::optional<std::string> chat = sessione(dati))
        if (auto scritta = testata(file(agente, *chat), quaderni))
            impronte_ = std::move(scritta->second);
}

bool Registrati::tiene(const std::string& quaderno, const File::Versione& versione) const {
    auto registrata = impronte_.find(quaderno);
    return registrata != impronte_.end() &&
           stessaImpronta(registrata->second, static_cast<std::size_t>(versione.misura), nullptr,
                          ":" + versioneScritta(versione));
}

bool toccaQuaderno(const Json::Valore& dati) {
    if (!dati.is_object()) return false;
    for (const char* chiave : chiaviStrumento) {
        auto valore = dati.find(chiave);
        if (valore == dati.end()) continue;
        if (valore->is_string() ? nominaQuaderno(valore->get_ref<const std::string&>())
                                : valore->is_structured() && nominaQuadernoDentro(*valore))
            return true;
    }
    return false;
}

Differenza differenza(std::string_view prima, std::string_view dopo) {
    const Quaderno::Voci vecchie = Quaderno::righe(prima);
    const Quaderno::Voci attuali = Quaderno::righe(dopo);
    const std::string direttive = "direttive", lavoro = "lavoro", stato = "stato";
    return {nuove(vociDi(vecchie, direttive), vociDi(attuali, direttive)),
            nuove(vociDi(vecchie, lavoro), vociDi(attuali, lavoro)),
            tolte(vociDi(vecchie, lavoro), vociDi(attuali, lavoro)),
            nuove(vociDi(vecchie, stato), vociDi(attuali, stato))};
}

std::optional<std::string> avviso(const std::vector<Cambio>& cambi) {
    std::string testo(intestazione);
    std::size_t lunghezza = Testo::caratteri(testo);
    const std::size_t riserva = Testo::caratteri(notaTaglio) + Testo::caratteri(chiusura);
    // Adds a piece when it leaves room for the cut note and the closing.
    auto entra = [&](const std::string& pezzo) {
        std::size_t caratteri = Testo::caratteri(pezzo);
        if (lunghezza + caratteri + riserva > tetto) return false;
        testo += pezzo;
        lunghezza += caratteri;
        return true;
    };
    const std::pair<const char*, std::vector<std::string> Differenza::*> gruppi[] = {
        {"Direttive nuove", &Differenza::direttive},
        {"«Chi ci lavora adesso», righe nuove", &Differenza::lavoroNuove},
        {"«Chi ci lavora adesso», righe tolte (lavoro finito)", &Differenza::lavoroTolte},
        {"«Stato», righe nuove", &Differenza::stato},
    };
    // Adds every piece of one notebook's difference while they fit.
    auto aggiungi = [&](const Cambio& cambio) {
        if (!entra("\n" + cambio.percorso + "\n")) return false;
        for (const auto& [titolo, campo] : gruppi) {
            const std::vector<std::string>& righe = cambio.differenza.*campo;
            if (righe.empty()) continue;
            if (!entra(std::string(titolo) + ":\n")) return false;
            for (const std::string& riga : righe)
                if (!entra("- " + rigaPulita(riga) + "\n")) return false;
        }
        return true;
    };
    bool qualcosa = false;
    for (const Cambio& cambio : cambi) {
        if (cambio.differenza.vuota()) continue;
        qualcosa = true;
        if (!aggiungi(cambio)) {
            testo += notaTaglio;
            break;
        }
    }
    if (!qualcosa) return std::nullopt;
    return testo + std::string(chiusura);
}

std::optional<std::string> controlla(const Json::Valore& dati, const std::string& cartellaCorrente,
                                     std::string_view agente, Modo modo,
                                     const Quaderno::Ambiente& ambiente, Date::Istante adesso) {
    if (Quaderno::domandaDiUnTool(ambiente)) return std::nullopt;
    std::optional<std::string> chat = sessione(dati);
    if (!chat) return std::nullopt;
    // The notebooks alone: the git branch is no part of a notice.
    const Quaderno::QuaderniChat quaderni =
        Quaderno::quaderniPerEvento(dati, cartellaCorrente, ambiente, Rami::Cerca::soloSeparata);
    const std::vector<std::string> lista = elenco(quaderni);
    if (lista.empty()) return std::nullopt;

    const std::string percorso = file(agente, *chat);
    std::map<std::string, std::string> attuali = testiAttuali(quaderni, lista);
    // The agent's own edit (or read) is taken in without a notice.
    const bool tocca = toccaQuaderno(dati);
    if (!tocca && invariato(percorso, attuali, {}, {})) return std::nullopt;  // nothing changed
    std::optional<std::string> salvato = tocca ? std::nullopt : File::testo(percorso);
    if (salvato && tieneTutti(*salvato, attuali)) return std::nullopt;  // nothing changed
    std::optional<Ricordo> ricordo = salvato ? decodifica(*salvato) : std::nullopt;
    if (!ricordo) {
        salva({std::move(attuali), adesso}, percorso);
        return std::nullopt;
    }
    if (modo == Modo::sincronizza) return std::nullopt;

    std::map<std::string, std::string> nuovi = ricordo->quaderni;
    std::vector<Cambio> cambi;
    for (const std::string& quaderno : lista) {
        // A notebook that cannot be read now keeps its text: nothing is
        // known to have changed in it.
        auto attuale = attuali.find(quaderno);
        if (attuale == attuali.end()) continue;
        auto vecchio = ricordo->quaderni.find(quaderno);
        if (vecchio != ricordo->quaderni.end() && vecchio->second != attuale->second)
            cambi.push_back({quaderno, differenza(vecchio->second, attuale->second)});
        nuovi[quaderno] = attuale->second;
    }
    if (nuovi != ricordo->quaderni) salva({std::move(nuovi), adesso}, percorso);
    return avviso(cambi);
}

std::optional<std::string> risposta(const std::optional<std::string>& testo,
                                    std::string_view agente, const Json::Valore& dati) {
    if (!testo) {
        if (agente == "cursor" || agente == "antigravity") return "{}";
        return std::nullopt;
    }
    return Quaderno::rispostaAgente(agente, nomeEvento(dati), *testo);
}

}  // namespace Cambi
