/*
 * Reads the date that opens a work entry, removes the entries that have grown too old and tells
 * when the next one will. data() cuts off the bullet and dataDellaVoce() parses what is left.
 * togli() and scadenza() both walk the section through perVoceDiLavoro(), and togli() walks it
 * again by line number once something is found stale. Both measure age with `ore`, so their
 * comparisons must change together.
 */
#include "core/notebook/righe_vecchie.hpp"

#include <algorithm>
#include <chrono>

#include "core/base/espressione.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/quaderno.hpp"

namespace RigheVecchie {

std::optional<Date::Istante> data(std::string_view riga) {
    std::string_view testo = Testo::rifila(riga);
    // Just one blank goes with the dash: a second one stays in front, and the anchored pattern
    // then finds no date.
    if (testo.starts_with("- ")) testo.remove_prefix(2);
    return dataDellaVoce(testo);
}

std::optional<Date::Istante> dataDellaVoce(std::string_view testo) {
    // The time is one optional group, so "9:5" is dropped whole and only the date matches; the
    // open end lets seconds and text follow.
    static const Espressione inizio(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{1,2})[:.](\d{2}))?)");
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
    // The pattern lets month 13 or hour 25 through; it is localeDa() that has to turn them into
    // nothing.
    return Date::localeDa(*anno, *mese, *giorno, *ora, *minuto);
}

namespace {

// Calls `voce` with the text of each entry of «Chi ci lavora adesso», as
// Quaderno::perVoce() gives it; the other sections are passed over.
template <class Funzione>
void perVoceDiLavoro(std::string_view testo, Funzione voce) {
    // The section is recognised by address, so sezione() has to return the same object that
    // perVoce() passes.
    static const Quaderno::Sezione* const lavoro = Quaderno::sezione("lavoro");
    Quaderno::perVoce(
        testo, [&](const Quaderno::Sezione&, std::string_view letta) { voce(letta); },
        [](const Quaderno::Sezione& sezione) { return &sezione == lavoro; });
}

}  // namespace

std::optional<Esito> togli(std::string_view da, Date::Istante adesso) {
    const Date::Istante limite = adesso - std::chrono::hours(ore);
    auto vecchia = [limite](std::string_view riga) {
        std::optional<Date::Istante> quando = RigheVecchie::data(riga);
        return quando && *quando < limite;
    };
    // Most texts have none: found without numbering the lines.
    bool qualcuna = false;
    perVoceDiLavoro(da, [&](std::string_view voce) {
        if (qualcuna) return;
        std::optional<Date::Istante> quando = dataDellaVoce(voce);
        qualcuna = quando && *quando < limite;
    });
    if (!qualcuna) return std::nullopt;
    Esito esito;
    std::vector<std::size_t> vecchie;
    for (const auto& [indice, riga] : Archivio::lineeSezione("Chi ci lavora adesso", da)) {
        if (!vecchia(riga)) continue;
        vecchie.push_back(indice);
        esito.tolte.emplace_back(Testo::rifila(riga).substr(2));
    }
    if (vecchie.empty()) return std::nullopt;
    std::vector<std::string> righe = Testo::righe(da);
    for (auto i = vecchie.rbegin(); i != vecchie.rend(); ++i)
        righe.erase(righe.begin() + static_cast<std::ptrdiff_t>(*i));
    esito.testo = Testo::unisci(righe);
    return esito;
}

Date::Istante scadenzaDi(Date::Istante data) {
    constexpr std::chrono::hours durata(ore);
    // Compared by subtraction, because the sum itself would overflow near the last instant.
    return data > Date::Istante::max() - durata ? Date::Istante::max() : data + durata;
}

std::optional<Date::Istante> scadenza(std::string_view testo) {
    std::optional<Date::Istante> prima;
    perVoceDiLavoro(testo, [&prima](std::string_view voce) {
        if (std::optional<Date::Istante> quando = dataDellaVoce(voce))
            if (!prima || *quando < *prima) prima = quando;
    });
    if (!prima) return std::nullopt;
    return scadenzaDi(*prima);
}

}  // namespace RigheVecchie
