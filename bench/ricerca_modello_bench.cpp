// The search window's search, run at every keystroke: 100 and 500 registered
// projects with 50 KB notebooks and 50 KB archives, searched through the
// model, which keeps each notebook's folded text until its file changes.
//
// Budgets: after the first search, a search as the user types answers within
// 16 ms (one frame), and at 500 projects within 2 x its time at 100; the
// first search at 500 projects within 5.5 x its time at 100; what the model
// keeps after a search ("kept", the heap's growth over the bytes searched)
// at most 1 x. The first search reads and folds every file; the core's own
// search, which does so at every call, is measured beside it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/model/finti.hpp"
#include "app/model/progetti.hpp"
#include "core/base/file.hpp"
#include "core/notebook/ricerca.hpp"

namespace {

constexpr int numeroProgetti = 500;
constexpr std::size_t dimensione = 50 * 1024;

// `byte` bytes of notebook text: four sections of dated entries, some
// accented, numbered so that a few words are rare.
std::string quaderno(int seme, std::size_t byte) {
    static const char* const sezioni[] = {"Decisioni", "Stato", "Da fare", "Chi ci lavora adesso"};
    static const char* const voci[] = {
        "spostata la stampa dei rapporti nel modulo comune, più semplice da provare",
        "il rilascio per Città Alta aspetta la revisione delle date",
        "codex · ricerca: piegare maiuscole e accenti · ricerca.cpp",
        "perché la sincronizzazione è lenta con cartelle molto grandi?",
        "deciso: niente più copie del vecchio parser, una sola libreria",
    };
    std::string t = "# Brevano — progetto " + std::to_string(seme) + "\n";
    for (int i = 0; t.size() < byte; ++i) {
        if (i % 50 == 0) t += "\n## " + std::string(sezioni[(i / 50) % 4]) + "\n<!-- nota -->\n";
        t += "- 2026-1" + std::to_string(i % 2) + "-1" + std::to_string(i % 10) + " · " +
             voci[(i + seme) % 5] + " (" + std::to_string(seme * 1000 + i) + ")\n";
    }
    return t;
}

// The fixture, made once: a temporary home folder with the projects, and a
// model over them in showcase mode (no care pass touches the files).
class Banco {
public:
    Banco() {
        std::string modello = (std::filesystem::temp_directory_path() / "ricerca-XXXXXX").string();
        base_ = mkdtemp(modello.data());
        setenv("HOME", base_.c_str(), 1);
        setenv("XDG_DATA_HOME", (base_ + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base_ + "/.config").c_str(), 1);
        for (int i = 0; i < numeroProgetti; ++i) {
            const std::string cartella = base_ + "/Projects/p" + std::to_string(i);
            File::creaCartella(cartella);
            const std::string testo = quaderno(i, dimensione);
            dimensioneFile_ = testo.size();
            File::scrivi(cartella + "/BREVANO.md", testo);
            File::scrivi(cartella + "/BREVANO-archivio.md", quaderno(i + 500, dimensione));
            cartelle_.push_back(cartella);
            quaderni_.push_back(cartella + "/BREVANO.md");
        }
    }
    ~Banco() { std::filesystem::remove_all(base_); }

    // A new model over the first n projects.
    std::unique_ptr<Progetti> modello(std::int64_t n) {
        return std::make_unique<Progetti>(
            finti_.dipendenze(),
            Progetti::Vetrina{.progetti = {cartelle_.begin(), cartelle_.begin() + n},
                              .collegamenti = {},
                              .base = "",
                              .proposte = {}});
    }

    // The first n notebooks.
    std::vector<std::string> quaderni(std::int64_t n) const {
        return {quaderni_.begin(), quaderni_.begin() + n};
    }

    // The bytes of the first n notebooks and their archives.
    double byte(std::int64_t n) const { return static_cast<double>(n) * 2 * dimensioneFile_; }

private:
    std::string base_;
    std::vector<std::string> cartelle_, quaderni_;
    std::size_t dimensioneFile_ = 0;
    Finti finti_;
};

Banco& banco() {
    static Banco b;
    return b;
}

// The heap's bytes in use.
double inUso() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The first search of a new model, for a word found nowhere: every file is
// read and folded. "kept": the heap's growth it leaves over the bytes searched.
void PrimaRicerca(benchmark::State& state) {
    double tenuto = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Progetti> progetti = banco().modello(state.range(0));
        const double prima = inUso();
        state.ResumeTiming();
        benchmark::DoNotOptimize(progetti->cercaNeiQuaderni("zanzibar"));
        state.PauseTiming();
        tenuto = inUso() - prima;
        progetti.reset();
        state.ResumeTiming();
    }
    state.counters["kept"] = tenuto / banco().byte(state.range(0));
}
BENCHMARK(PrimaRicerca)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same query again and again after a first search.
void RicercaRipetuta(benchmark::State& state, const char* domanda) {
    std::unique_ptr<Progetti> progetti = banco().modello(state.range(0));
    const double prima = inUso();
    std::size_t risultati = progetti->cercaNeiQuaderni(domanda).size();
    state.counters["kept"] = (inUso() - prima) / banco().byte(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(progetti->cercaNeiQuaderni(domanda));
    state.counters["hits"] = static_cast<double>(risultati);
}
// Found nowhere.
BENCHMARK_CAPTURE(RicercaRipetuta, nessun_risultato, "zanzibar")
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);
// Two words, few hits.
BENCHMARK_CAPTURE(RicercaRipetuta, pochi_risultati, "rilascio 4201")
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);
// A common word: the 200-hit cap ends the search early.
BENCHMARK_CAPTURE(RicercaRipetuta, molti_risultati, "città")
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

// The user typing a query after a first search: each iteration is one
// keystroke, cycling through the query's prefixes.
void MentreSiScrive(benchmark::State& state) {
    const std::string domanda = "rilascio zanzibar";
    std::unique_ptr<Progetti> progetti = banco().modello(state.range(0));
    progetti->cercaNeiQuaderni(domanda);
    std::vector<std::string> prefissi;
    for (std::size_t n = 1; n <= domanda.size(); ++n) prefissi.push_back(domanda.substr(0, n));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(progetti->cercaNeiQuaderni(prefissi[i++ % prefissi.size()]));
}
BENCHMARK(MentreSiScrive)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// What stays of a search once the search window lets it go ("kept", as
// above).
void RicercaLasciata(benchmark::State& state) {
    double tenuto = 0;
    for (auto _ : state) {
        std::unique_ptr<Progetti> progetti = banco().modello(state.range(0));
        const double prima = inUso();
        benchmark::DoNotOptimize(progetti->cercaNeiQuaderni("zanzibar"));
        progetti->lasciaRicerca();
        tenuto = inUso() - prima;
    }
    state.counters["kept"] = tenuto / banco().byte(state.range(0));
}
BENCHMARK(RicercaLasciata)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// The core's search of the same notebooks, which reads every file each time.
void RicercaDelCore(benchmark::State& state) {
    const std::vector<std::string> quaderni = banco().quaderni(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Ricerca::cerca("zanzibar", quaderni));
}
BENCHMARK(RicercaDelCore)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
