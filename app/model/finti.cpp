/*
 * Plays out delayed work and platform calls deterministically, with no real waiting. The scheduler
 * holds a reference to the fake clock and moves it forward to each due time, so actions and test
 * read one shared time. Dialogs and desktop log each request before they answer, which keeps
 * cancelled and failed requests visible to the test.
 */
#include "app/model/finti.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace {

// Rounds to the nearest tick instead of truncating, so a fraction a double cannot hold exactly,
// such as 0.1, does not land one tick short of work due at 100 ms.
Date::Istante::duration durata(double secondi) {
    return std::chrono::round<Date::Istante::duration>(std::chrono::duration<double>(secondi));
}

}  // namespace

OrologioFinto::OrologioFinto(Date::Istante inizio) : adesso_(inizio) {}

void OrologioFinto::avanza(double secondi) {
    adesso_ += durata(secondi);
}

void PianificatoreFinto::dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
                              std::weak_ptr<const void> proprietario) {
    lavori_.push_back(
        {orologio_.adesso() + ritardo, prossimo_++, std::move(azione), std::move(proprietario)});
}

void PianificatoreFinto::avanza(double secondi) {
    const Date::Istante fine = orologio_.adesso() + durata(secondi);
    while (true) {
        auto primo =
            std::min_element(lavori_.begin(), lavori_.end(), [](const Lavoro& a, const Lavoro& b) {
                return std::tie(a.quando, a.ordine) < std::tie(b.quando, b.ordine);
            });
        if (primo == lavori_.end() || primo->quando > fine) break;
        // Taken out of the list before it runs: the action may call dopo, whose push_back can
        // reallocate the vector and leave primo dangling. The next round searches afresh and so
        // finds the new work.
        Lavoro lavoro = std::move(*primo);
        lavori_.erase(primo);
        // Late work does not pull the clock back: if it already stands at 5 s, work due at 1 s
        // runs at 5 s.
        if (lavoro.quando > orologio_.adesso()) orologio_.imposta(lavoro.quando);
        if (!lavoro.proprietario.expired()) lavoro.azione();
    }
    orologio_.imposta(fine);
}

std::optional<std::string> DialoghiFinti::scegliCartella(const SceltaCartella& scelta) {
    scelte.push_back(scelta);
    if (cartelle.empty()) return std::nullopt;
    std::optional<std::string> risposta = std::move(cartelle.front());
    cartelle.pop_front();
    return risposta;
}

int DialoghiFinti::avvisa(const Avviso& avviso) {
    avvisi.push_back(avviso);
    if (pulsanti.empty()) return -1;
    int risposta = pulsanti.front();
    pulsanti.pop_front();
    return risposta;
}

void DesktopFinto::apriIndirizzo(const std::string& indirizzo) {
    chiamate.push_back({"apriIndirizzo", indirizzo});
}

void DesktopFinto::apriFile(const std::string& percorso) {
    chiamate.push_back({"apriFile", percorso});
}

void DesktopFinto::mostraNelFileManager(const std::string& percorso) {
    chiamate.push_back({"mostraNelFileManager", percorso});
}

void DesktopFinto::copia(const std::string& testo) {
    chiamate.push_back({"copia", testo});
    appunti = testo;
}

bool DesktopFinto::gestisceSchema(const std::string& schema) {
    chiamate.push_back({"gestisceSchema", schema});
    return schemi.contains(schema);
}

void DesktopFinto::avviaApplicazione(const std::string& percorso) {
    chiamate.push_back({"avviaApplicazione", percorso});
}

std::optional<std::string> DesktopFinto::cestina(const std::string& percorso) {
    chiamate.push_back({"cestina", percorso});
    if (erroreCestino) return erroreCestino;
    std::error_code errore;
    // A path that does not exist counts as success, since remove_all reports no error for it.
    std::filesystem::remove_all(percorso, errore);
    if (errore) return errore.message();
    return std::nullopt;
}

std::vector<std::string> DesktopFinto::argomenti(const std::string& operazione) const {
    std::vector<std::string> risultato;
    for (const Chiamata& chiamata : chiamate)
        if (chiamata.operazione == operazione) risultato.push_back(chiamata.argomento);
    return risultato;
}
