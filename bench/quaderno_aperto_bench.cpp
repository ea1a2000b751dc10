// The opening of a notebook's window: the window built for a project whose
// notebook holds 50 or 3,000 entries, shown, and the event loop run until it
// is idle (the cards built and laid out at the window's size). Offscreen
// Qt, the model on the fakes. Each opening builds a new window; one window
// of another notebook was opened and closed before, as in a running
// application.
//
// Budget, in processor time of the process: the window of 3,000 entries
// opens in at most 3 × the time of the one of 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/model/finti.hpp"
#include "app/model/progetti.hpp"
#include "app/platform/segnale_progetti.hpp"
#include "app/setup/cura_finestre.hpp"
#include "app/windows/ambiente.hpp"
#include "app/windows/quaderno_view.hpp"
#include "bench/viste_offscreen.hpp"
#include "core/base/file.hpp"

namespace {

using VisteOffscreen::applicazione;
using VisteOffscreen::cpu;
using VisteOffscreen::gira;

// A notebook of `righe` entries as agents write them: a few directives and
// work lines, the rest spread over status, decisions and to-dos, each entry
// about a hundred characters.
std::string quaderno(int righe) {
    std::string t = "# Brevano — sito\n\n## Direttive\n";
    const int direttive = std::min(righe, 10);
    for (int i = 0; i < direttive; ++i)
        t += "- 2026-11-0" + std::to_string(i % 9 + 1) + " · Direttiva " + std::to_string(i) +
             ": rispondi in italiano e tieni le righe brevi.\n";
    const char* const sezioni[] = {"Stato", "Decisioni", "Da fare"};
    const int resto = righe - direttive;
    for (int s = 0; s < 3; ++s) {
        t += std::string("\n## ") + sezioni[s] + "\n";
        for (int i = s; i < resto; i += 3)
            t += "- 2026-12-" + std::to_string(i % 28 + 10) + " · Voce " + std::to_string(i) +
                 ": il modulo funziona; mancano i test di integrazione e la pagina di aiuto.\n";
    }
    t += "\n## Chi ci lavora adesso\n";
    return t;
}

// A temporary home with one project per size, and the model on it.
class Banco {
  public:
    Banco() {
        applicazione();
        base_ = VisteOffscreen::casaTemporanea("aperto");
        std::vector<std::string> cartelle;
        for (int righe : {5, 50, 3000}) {
            const std::string cartella = base_ + "/Projects/p" + std::to_string(righe);
            File::creaCartella(cartella);
            File::scrivi(cartella + "/BREVANO.md", quaderno(righe));
            cartelle.push_back(cartella);
            cartelle_[righe] = cartella;
        }
        finti_.preferenze.imposta("progetti", cartelle);
        progetti_ = std::make_unique<Progetti>(finti_.dipendenze());
        segnale_ = std::make_unique<SegnaleProgetti>(*progetti_);
        progetti_->aggiorna();
        gira();
        apri(5);  // the process's first window, not measured
    }

    ~Banco() {
        segnale_.reset();
        progetti_.reset();
        std::filesystem::remove_all(base_);
    }

    // Processor time of opening the window of the notebook of `righe`
    // entries, as the application opens it; the window is closed after.
    double apri(int righe) {
        const Ambiente ambiente{*progetti_, *segnale_, finti_.dipendenze(), nullptr};
        const double inizio = cpu();
        auto finestra = std::make_unique<QuadernoView>(ambiente, cartelle_.at(righe));
        CuraFinestre::metti(*finestra, ambiente);
        finestra->resize(720, 680);
        finestra->show();
        gira();
        const double fine = cpu();
        finestra.reset();
        gira();
        return fine - inizio;
    }

  private:
    std::string base_;
    std::map<int, std::string> cartelle_;
    Finti finti_;
    std::unique_ptr<Progetti> progetti_;
    std::unique_ptr<SegnaleProgetti> segnale_;
};

Banco& banco() {
    static Banco banco;
    return banco;
}

void BM_QuadernoAperto(benchmark::State& state) {
    Banco& b = banco();
    const int righe = static_cast<int>(state.range(0));
    for (auto _ : state) state.SetIterationTime(b.apri(righe));
    state.counters["righe"] = righe;
}
BENCHMARK(BM_QuadernoAperto)
    ->Arg(50)
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
