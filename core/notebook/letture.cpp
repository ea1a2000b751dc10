#include "core/notebook/letture.hpp"

#include <optional>
#include <system_error>

#include "core/base/blocco.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"

namespace Letture {

namespace {

// The log's read objects, or nothing when the value is not one.
std::optional<Lettura> decodifica(const Json::Valore& valore) {
    if (!valore.is_object()) return std::nullopt;
    auto agente = valore.find("agente");
    auto quaderno = valore.find("quaderno");
    auto data = valore.find("data");
    if (agente == valore.end() || quaderno == valore.end() || data == valore.end() ||
        !agente->is_string() || !quaderno->is_string() || !data->is_string())
        return std::nullopt;
    // Dates are written in whole seconds; any other form makes the log invalid.
    const std::string& testo = data->get_ref<const std::string&>();
    if (testo.size() > 19 && testo[19] == '.') return std::nullopt;
    std::optional<Date::Istante> istante = Date::daIso8601(testo);
    if (!istante) return std::nullopt;
    return Lettura{agente->get<std::string>(), quaderno->get<std::string>(), *istante};
}

// Decodes one member of the log, a map of read objects, into `mappa`.
bool decodificaMappa(const Json::Valore& radice, const char* nome,
                     std::map<std::string, Lettura>& mappa) {
    auto membro = radice.find(nome);
    if (membro == radice.end() || !membro->is_object()) return false;
    for (auto voce = membro->begin(); voce != membro->end(); ++voce) {
        std::optional<Lettura> lettura = decodifica(voce.value());
        if (!lettura) return false;
        mappa.emplace(voce.key(), std::move(*lettura));
    }
    return true;
}

// The log in the file at `file`, empty when it cannot be decoded whole.
ArchivioLetture leggiDa(const std::string& file) {
    std::optional<std::string> testo = File::testo(file);
    if (!testo) return {};
    std::optional<Json::Valore> radice = Json::leggi(*testo);
    if (!radice || !radice->is_object()) return {};
    ArchivioLetture archivio;
    if (!decodificaMappa(*radice, "perAgente", archivio.perAgente) ||
        !decodificaMappa(*radice, "perQuaderno", archivio.perQuaderno))
        return {};
    return archivio;
}

// The read object of one read.
Json::Valore codifica(const Lettura& lettura) {
    return Json::Valore{{"agente", lettura.agente},
                        {"data", Date::iso8601(lettura.data)},
                        {"quaderno", lettura.quaderno}};
}

// The log's file text: pretty-printed, sorted keys, slashes escaped.
std::string codifica(const ArchivioLetture& archivio) {
    Json::Valore radice{{"perAgente", Json::Valore::object()},
                        {"perQuaderno", Json::Valore::object()}};
    for (const auto& [agente, lettura] : archivio.perAgente)
        radice["perAgente"][agente] = codifica(lettura);
    for (const auto& [quaderno, lettura] : archivio.perQuaderno)
        radice["perQuaderno"][quaderno] = codifica(lettura);
    return Json::scrivi(radice, {.bello = true, .barreEscape = true});
}

}  // namespace

std::string& percorso() {
    static std::string valore = Percorsi::unisci(Percorsi::cartellaDati(), "letture.json");
    return valore;
}

ArchivioLetture leggi() {
    return leggiDa(percorso());
}

void registra(const std::string& agente, const std::vector<std::string>& quaderni,
              Date::Istante data) {
    if (quaderni.empty()) return;
    const std::string file = percorso();
    try {
        File::creaCartella(Percorsi::cartellaDi(file), 0700);
    } catch (const std::system_error&) {
        // The write below then fails too, and only this read is lost.
    }
    Blocco blocco(file);
    ArchivioLetture archivio = leggiDa(file);
    for (const std::string& quaderno : quaderni)
        archivio.perQuaderno[quaderno] = Lettura{agente, quaderno, data};
    archivio.perAgente[agente] = Lettura{agente, quaderni.front(), data};
    try {
        File::scrivi(file, codifica(archivio));
    } catch (const std::system_error&) {
        // The old log stays as it was.
    }
}

}  // namespace Letture
