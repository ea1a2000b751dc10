// One notebook changed while the menu window is built: an agent appends one
// line to one project's notebook, the model's refresh reads it again and the
// menu's views (counters, care notices, rule-proposal notice, project list)
// bring themselves up to date. Offscreen Qt, the model on the fakes, 50 and
// 500 projects of 50 KB notebooks, each with one work line, directives (two
// of them proposals for the general notebook) and status lines.
//
// Budget, in processor time of the process from the refresh until the event
// loop is idle: the change at 500 projects at most 2 × the change at 50
// (the median: the mean takes in the periodic passes over every project).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "app/windows/menu_view.hpp"
#include "bench/viste_offscreen.hpp"
#include "core/base/file.hpp"

namespace {

constexpr std::size_t dimensione = 50 * 1024;

// A notebook of `byte` bytes: directives at the top (two that look general),
// one work line, status lines up to the size.
std::string quaderno(int seme, std::size_t byte) {
    std::string t = "# Progetto " + std::to_string(seme) +
                    "\n\n## Direttive\n- Rispondi sempre in italiano\n- Mai cancellare file\n";
    for (int i = 0; i < 8; ++i)
        t += "- 2026-11-0" + std::to_string(i + 1) + " · usa CMake per il modulo " +
             std::to_string(i) + "\n";
    t += "\n## Chi ci lavora adesso\n- 2026-12-01 10:30 · claude · menu · app/menu.cpp\n";
    t += "\n## Stato\n";
    for (int i = 0; t.size() < byte; ++i)
        t += "- Il modulo " + std::to_string(i) +
             " funziona; mancano i test di integrazione e la pagina di aiuto.\n";
    return t;
}

using VisteOffscreen::applicazione;
using VisteOffscreen::cpu;
using VisteOffscreen::gira;

// A temporary home with `numero` projects, the model on it and the menu
// window built and shown, as the tray shows it.
class Banco {
  public:
    explicit Banco(int numero) {
        applicazione();
        base_ = VisteOffscreen::casaTemporanea("cambiato");
        std::vector<std::string> cartelle;
        for (int i = 0; i < numero; ++i) {
            const std::string cartella = base_ + "/Projects/p" + std::to_string(i);
            File::creaCartella(cartella);
            File::scrivi(cartella + "/BREVANO.md", quaderno(i, dimensione));
            cartelle.push_back(cartella);
        }
        cambiato_ = cartelle[static_cast<std::size_t>(numero / 2)] + "/BREVANO.md";
        finti_.preferenze.imposta("progetti", cartelle);
        progetti_ = std::make_unique<Progetti>(finti_.dipendenze());
        segnale_ = std::make_unique<SegnaleProgetti>(*progetti_);
        const Ambiente ambiente{*progetti_, *segnale_, finti_.dipendenze(), nullptr};
        menu_ = std::make_unique<MenuView>(ambiente);
        CuraFinestre::metti(*menu_, ambiente);
        menu_->show();
        gira();
        // A running application finished the start's care in steps long
        // before a notebook changes: one refresh finishes what is left of it,
        // so that the change is measured alone.
        progetti_->aggiorna();
        gira();
    }

    ~Banco() {
        menu_.reset();
        segnale_.reset();
        progetti_.reset();
        std::filesystem::remove_all(base_);
    }

    // Processor time of one change: the model's refresh, then the views.
    struct Tempi {
        double modello = 0;
        double viste = 0;
    };

    // An agent appends one line to the notebook (not measured); then one
    // timer tick and the views' rebuilds.
    Tempi cambiaUnQuaderno() {
        File::scrivi(cambiato_, File::testo(cambiato_).value_or("") + "- una riga in più " +
                                    std::to_string(++righe_) + "\n");
        finti_.orologio.avanza(2);
        const double inizio = cpu();
        progetti_->aggiorna();
        const double aggiornato = cpu();
        gira();
        return {aggiornato - inizio, cpu() - aggiornato};
    }

  private:
    std::string base_, cambiato_;
    int righe_ = 0;
    Finti finti_;
    std::unique_ptr<Progetti> progetti_;
    std::unique_ptr<SegnaleProgetti> segnale_;
    std::unique_ptr<MenuView> menu_;
};

Banco& banco(int numero) {
    static std::map<int, std::unique_ptr<Banco>> banchi;
    std::unique_ptr<Banco>& banco = banchi[numero];
    if (!banco) banco = std::make_unique<Banco>(numero);
    return *banco;
}

// The time reported is the mean, which takes in the refreshes that also run
// the periodic passes over every project (every 15th and 30th); the median
// (mediana_ms) is the change alone.
void BM_UnQuadernoCambiato(benchmark::State& state) {
    Banco& b = banco(static_cast<int>(state.range(0)));
    double modello = 0;
    std::vector<double> volte;
    for (auto _ : state) {
        const Banco::Tempi tempi = b.cambiaUnQuaderno();
        modello += tempi.modello;
        volte.push_back(tempi.modello + tempi.viste);
        state.SetIterationTime(volte.back());
    }
    std::sort(volte.begin(), volte.end());
    state.counters["progetti"] = static_cast<double>(state.range(0));
    state.counters["modello_ms"] =
        benchmark::Counter(modello * 1000, benchmark::Counter::kAvgIterations);
    state.counters["mediana_ms"] = volte.empty() ? 0 : volte[volte.size() / 2] * 1000;
}
BENCHMARK(BM_UnQuadernoCambiato)
    ->Arg(50)
    ->Arg(500)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace
