#include "core/notebook/righe_vecchie.hpp"

#include <chrono>

#include "core/base/espressione.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/archivio.hpp"

namespace RigheVecchie {

std::optional<Date::Istante> data(std::string_view riga) {
    static const Espressione inizio(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{1,2})[:.](\d{2}))?)");
    std::string_view testo = Testo::rifila(riga);
    if (testo.starts_with("- ")) testo.remove_prefix(2);
    auto trovata = inizio.cerca(testo);
    if (!trovata) return std::nullopt;
    std::optional<int> anno = Testo::numero(trovata->testo(testo, 1));
    std::optional<int> mese = Testo::numero(trovata->testo(testo, 2));
    std::optional<int> giorno = Testo::numero(trovata->testo(testo, 3));
    std::optional<int> ora = 23, minuto = 59;
    if (trovata->gruppo(4)) {
        ora = Testo::numero(trovata->testo(testo, 4));
        minuto = Testo::numero(trovata->testo(testo, 5));
    }
    if (!anno || !mese || !giorno || !ora || !minuto) return std::nullopt;
    return Date::localeDa(*anno, *mese, *giorno, *ora, *minuto);
}

Esito togli(std::string_view da, Date::Istante adesso) {
    const Date::Istante limite = adesso - std::chrono::hours(ore);
    std::vector<std::size_t> vecchie;
    Esito esito;
    for (const auto& [indice, riga] : Archivio::lineeSezione("Chi ci lavora adesso", da)) {
        std::optional<Date::Istante> quando = RigheVecchie::data(riga);
        if (!quando || *quando >= limite) continue;
        vecchie.push_back(indice);
        esito.tolte.emplace_back(Testo::rifila(riga).substr(2));
    }
    if (vecchie.empty()) {
        esito.testo = std::string(da);
        return esito;
    }
    std::vector<std::string> righe = Testo::righe(da);
    for (auto i = vecchie.rbegin(); i != vecchie.rend(); ++i)
        righe.erase(righe.begin() + static_cast<std::ptrdiff_t>(*i));
    esito.testo = Testo::unisci(righe);
    return esito;
}

std::optional<Date::Istante> scadenza(std::string_view testo) {
    std::optional<Date::Istante> prima;
    for (const auto& linea : Archivio::lineeSezione("Chi ci lavora adesso", testo))
        if (std::optional<Date::Istante> quando = RigheVecchie::data(linea.second))
            if (!prima || *quando < *prima) prima = quando;
    if (!prima) return std::nullopt;
    return *prima + std::chrono::hours(ore);
}

}  // namespace RigheVecchie
