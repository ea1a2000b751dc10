// Test support for the care views: notebooks with a given number of
// entries, a loss made the way an agent makes one, the care logs as stored
// values, and long directives.
#pragma once

#include <string>

#include "app/setup/prova_setup.hpp"
#include "core/base/prova.hpp"

namespace ProvaCura {

// A notebook with `righe` dated status lines.
inline std::string quaderno(int righe) {
    std::string testo = "# P\n\n## Stato\n";
    for (int i = 1; i <= righe; ++i) testo += "- 2026-11-30 · punto " + std::to_string(i) + "\n";
    return testo;
}

// A notebook whose directives are longer than the warning's limit: 6873
// characters.
inline std::string direttiveLunghe() {
    std::string testo = "# P\n\n## Direttive\n";
    for (int i = 0; i < 70; ++i) testo += "- " + std::string(95, 'd') + "\n";
    return testo + "\n## Stato\n- fatto\n";
}

// Another program rewrites the notebook with only `righe` entries a minute
// later, and the model refreshes twice: a loss when enough entries went,
// announced once the next refresh finds it still there.
inline void perdi(ProvaSetup::Banco& banco, const std::string& percorso, int righe) {
    banco.finti().orologio.avanza(60);
    Prova::scrivi(percorso, quaderno(righe));
    banco.progetti().aggiorna();
    banco.progetti().aggiorna();
    ProvaFinestre::gira();
}

// The logs of archived and removed lines as values in the preferences, JSON
// arrays of records (dates in seconds since 2001): the model reads them when
// it starts, and moves the removed lines into their own log.
inline void registri(ProvaSetup::Banco& banco, const std::string& spostate,
                     const std::string& tolte) {
    banco.finti().preferenze.imposta("righeSpostate", Dati{spostate});
    banco.finti().preferenze.imposta("righeTolte", Dati{tolte});
}

}  // namespace ProvaCura
