// The application's refresh, called every 2 seconds for as long as the
// session lasts, on a realistic fixture: 50 registered projects with 50 KB
// notebooks, the general notebook, a read log of 10,000 notebooks, the five
// agents linked in their configuration files and an empty companion inbox.
//
// Budgets, in CPU time of the calling thread: a call that finds nothing new
// (and is not one of the periodic calls) at most 0.3 ms; the average over a
// whole cycle of 1,800 calls, periodic passes included, at most 2 ms; and no
// growth of the resident memory over 10,000 calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/model/finti.hpp"
#include "app/model/progetti.hpp"
#include "core/base/file.hpp"
#include "core/links/agente.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

constexpr int numeroProgetti = 50;
constexpr std::size_t dimensione = 50 * 1024;
constexpr int numeroLetture = 10000;

// A notebook of `byte` bytes that care leaves as it is: directives at the
// top, undated status and to-do lines, ten decisions, one recent work line.
std::string quaderno(int seme, std::size_t byte) {
    std::string t = "# Brevano — progetto " + std::to_string(seme) + "\n\n## Direttive\n";
    for (int i = 0; i < 10; ++i)
        t += "- 2026-11-0" + std::to_string(i % 9 + 1) + " · rispondi in italiano, regola " +
             std::to_string(i) + "\n";
    t += "\n## Decisioni\n";
    for (int i = 0; i < 10; ++i)
        t += "- 2026-11-2" + std::to_string(i) + " · deciso: la stessa libreria per tutto, " +
             std::to_string(i) + "\n";
    t += "\n## Chi ci lavora adesso\n- 2026-12-01 10:30 · claude · menu · app/menu.cpp\n";
    t += "\n## Stato\n";
    for (int i = 0; t.size() < byte / 2; ++i)
        t += "- Il modulo " + std::to_string(i) +
             " funziona; mancano i test di integrazione e la pagina di aiuto.\n";
    t += "\n## Da fare\n";
    for (int i = 0; t.size() < byte; ++i)
        t += "- Cosa da fare " + std::to_string(i) +
             ": controllare il menu, aggiornare la guida e provare su Città Alta.\n";
    return t;
}

// CPU time of this thread, in seconds.
double cpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Resident memory, in KB.
long residente() {
    long pagine = 0, residenti = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pagine, &residenti) != 2) residenti = 0;
        std::fclose(statm);
    }
    return residenti * sysconf(_SC_PAGESIZE) / 1024;
}

// The fixture, made once: a temporary home folder and the model on it, with
// the fake clock moving 2 seconds per call as the timer would.
class Banco {
  public:
    Banco() {
        std::string modello = (std::filesystem::temp_directory_path() / "progetti-XXXXXX").string();
        base_ = mkdtemp(modello.data());
        const std::string casa = base_ + "/casa";
        setenv("HOME", casa.c_str(), 1);
        setenv("XDG_DATA_HOME", (casa + "/.local/share").c_str(), 1);
        setenv("TESSARO_COLLEGAMENTI", (base_ + "/tessaro").c_str(), 1);
        setenv("TESSARO_APPLICAZIONI", (base_ + "/applicazioni").c_str(), 1);
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        std::filesystem::create_directories(base_ + "/tessaro/per-brevano");
        std::filesystem::create_directories(base_ + "/applicazioni");
        const std::string dati = casa + "/.local/share/Brevano";
        Quaderno::percorsoGenerale() = dati + "/Generale/BREVANO.md";
        Letture::percorso() = dati + "/letture.json";
        Copie::cartella() = dati + "/copie-quaderni";
        Collegamenti::cartellaCopie() = dati + "/copie-configurazioni";
        Collegamenti::codexConfig() = casa + "/.codex/config.toml";

        std::vector<std::string> progetti;
        for (int i = 0; i < numeroProgetti; ++i) {
            std::string cartella = casa + "/Projects/progetto-" + std::to_string(i);
            File::creaCartella(cartella);
            File::scrivi(cartella + "/BREVANO.md", quaderno(i, dimensione));
            progetti.push_back(cartella);
        }
        File::creaCartella(dati + "/Generale");
        File::scrivi(Quaderno::percorsoGenerale(), quaderno(-1, 8 * 1024));

        std::vector<std::string> letti;
        for (int i = 0; i < numeroLetture; ++i)
            letti.push_back(i < numeroProgetti
                                ? progetti[i] + "/BREVANO.md"
                                : casa + "/altrove/" + std::to_string(i) + "/BREVANO.md");
        Letture::registra("claude", letti, finti_.orologio.adesso());

        File::creaCartella(casa + "/.gemini");
        File::scrivi(casa + "/.gemini/settings.json", R"({"theme": "Default"})");
        for (const char* cartella : {"/.claude", "/.codex", "/.cursor", "/.gemini/config"})
            File::creaCartella(casa + cartella);
        for (const Agente& agente : Agente::tutti())
            Collegamenti::attiva(agente, "/opt/brevano/libexec/brevano/brevano-hook",
                                 finti_.orologio.adesso());

        finti_.preferenze.imposta("progetti", progetti);
        modello_ = std::make_unique<Progetti>(finti_.dipendenze());
        // The first cycle settles what care does once (the directives pass,
        // the first backup copies).
        for (int i = 0; i < 1800; ++i) aggiorna();
    }

    ~Banco() {
        modello_.reset();
        std::error_code ignorato;
        std::filesystem::remove_all(base_, ignorato);
    }

    // One timer tick: the clock moves 2 seconds, then the refresh runs.
    void aggiorna() {
        finti_.orologio.avanza(2);
        modello_->aggiorna();
    }

    // Whether the next call is one of the periodic ones (every 15th).
    bool periodica() const { return modello_->giri() % 15 == 0; }

    const Progetti& modello() const { return *modello_; }

  private:
    std::string base_;
    Finti finti_;
    std::unique_ptr<Progetti> modello_;
};

Banco& banco() {
    static Banco banco;
    return banco;
}

// A call that finds nothing new.
void BM_GiroSenzaNovita(benchmark::State& state) {
    Banco& b = banco();
    for (auto _ : state) {
        while (b.periodica()) b.aggiorna();
        double inizio = cpu();
        b.aggiorna();
        state.SetIterationTime(cpu() - inizio);
    }
    state.counters["progetti"] = static_cast<double>(b.modello().elenco().size());
    state.counters["budget_us"] = 300;
}
BENCHMARK(BM_GiroSenzaNovita)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole cycle of 1,800 calls; the time shown is the average per call.
void BM_Ciclo1800(benchmark::State& state) {
    Banco& b = banco();
    for (auto _ : state) {
        double inizio = cpu();
        for (int i = 0; i < 1800; ++i) b.aggiorna();
        state.SetIterationTime((cpu() - inizio) / 1800);
    }
    state.counters["budget_us"] = 2000;
}
BENCHMARK(BM_Ciclo1800)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// The resident memory after 10,000 calls, against before them.
void BM_Memoria10000(benchmark::State& state) {
    Banco& b = banco();
    long prima = 0, dopo = 0;
    for (auto _ : state) {
        prima = residente();
        for (int i = 0; i < 10000; ++i) b.aggiorna();
        dopo = residente();
    }
    state.counters["KB_prima"] = static_cast<double>(prima);
    state.counters["KB_crescita"] = static_cast<double>(dopo - prima);
}
BENCHMARK(BM_Memoria10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
