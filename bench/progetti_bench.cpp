// The application's model on realistic fixtures, with the fake clock moving
// 2 seconds per refresh as the timer would:
// - 50 registered projects with 50 KB notebooks, the general notebook, a read
//   log of 10,000 notebooks, the five agents linked in their configuration
//   files and an empty companion inbox;
// - the same with 500 projects, 20 of them with 5 MB notebooks.
// The notebooks were last written an hour before the clock's now, so the
// periodic care (stale lines, directives, archiving) runs on them.
//
// Budgets, in CPU time of the calling thread:
// - 50 projects: a call that finds nothing new (and is not one of the
//   periodic calls) at most 0.3 ms; the average over a whole cycle of 1,800
//   calls, periodic passes included, at most 2 ms; no growth of the resident
//   memory over 10,000 calls; the start (the model built, its first refresh
//   included) at most 100 ms;
// - 500 projects: the longest single call of a whole cycle at most 50 ms; the
//   start at most 1 s.
//
// With the preferences in their file, as the application keeps them, and a
// removed-lines log of 1,000 to 100,000 records (stored as earlier versions
// stored it; the first start takes it as it is): the time of one store of
// another preference, and the start at 50 projects, at most 1.3 x the same
// start without the log.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/finti.hpp"
#include "app/model/preferenze.hpp"
#include "app/model/progetti.hpp"
#include "core/base/file.hpp"
#include "core/links/agente.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

constexpr std::size_t piccolo = 50 * 1024;
constexpr std::size_t grande = 5 * 1024 * 1024;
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

// Gives the file the modification time `quando`.
void datato(const std::string& percorso, Date::Istante quando) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count();
    timespec tempi[2];
    for (timespec& tempo : tempi) {
        tempo.tv_sec = static_cast<time_t>(ns / 1000000000);
        tempo.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    utimensat(AT_FDCWD, percorso.c_str(), tempi, 0);
}

// A removed-lines log of `righe` records as earlier versions stored it: a
// preference holding a JSON array.
Dati tolteVecchie(int righe) {
    std::string json = "[";
    for (int i = 0; i < righe; ++i)
        json += std::string(i > 0 ? "," : "") + "{\"data\":" + std::to_string(818000000 + i) +
                ",\"progetto\":\"progetto-" + std::to_string(i % 50) + "\",\"riga\":\"- 2026-11-2" +
                std::to_string(i % 9) + " 10:00 · claude · menu · app/menu-" + std::to_string(i) +
                ".cpp\"}";
    return Dati{json + "]"};
}

// A fixture, made once: a temporary home folder with `numero` projects
// (`grandi` of them with 5 MB notebooks, the others 50 KB) and the model on
// it, settled by a first whole cycle. With `tolte`, the preferences are in
// their file, with a removed-lines log of that many records.
class Banco {
  public:
    Banco(int numero, int grandi, std::optional<int> tolte = std::nullopt) {
        std::string modello = (std::filesystem::temp_directory_path() / "progetti-XXXXXX").string();
        base_ = mkdtemp(modello.data());
        casa_ = base_ + "/casa";
        dati_ = casa_ + "/.local/share/Brevano";
        attiva();
        std::filesystem::create_directories(base_ + "/tessaro/per-brevano");
        std::filesystem::create_directories(base_ + "/applicazioni");

        const Date::Istante prima = finti_.orologio.adesso() - std::chrono::hours(1);
        std::vector<std::string> progetti;
        for (int i = 0; i < numero; ++i) {
            std::string cartella = casa_ + "/Projects/progetto-" + std::to_string(i);
            File::creaCartella(cartella);
            File::scrivi(cartella + "/BREVANO.md", quaderno(i, i < grandi ? grande : piccolo));
            datato(cartella + "/BREVANO.md", prima);
            progetti.push_back(cartella);
        }
        File::creaCartella(dati_ + "/Generale");
        File::scrivi(Quaderno::percorsoGenerale(), quaderno(-1, 8 * 1024));
        datato(Quaderno::percorsoGenerale(), prima);

        std::vector<std::string> letti;
        for (int i = 0; i < numeroLetture; ++i)
            letti.push_back(i < numero ? progetti[i] + "/BREVANO.md"
                                       : casa_ + "/altrove/" + std::to_string(i) + "/BREVANO.md");
        Letture::registra("claude", letti, finti_.orologio.adesso());

        File::creaCartella(casa_ + "/.gemini");
        File::scrivi(casa_ + "/.gemini/settings.json", R"({"theme": "Default"})");
        for (const char* cartella : {"/.claude", "/.codex", "/.cursor", "/.gemini/config"})
            File::creaCartella(casa_ + cartella);
        for (const Agente& agente : Agente::tutti())
            Collegamenti::attiva(agente, "/opt/brevano/libexec/brevano/brevano-hook",
                                 finti_.orologio.adesso());

        if (tolte) {
            file_ = std::make_unique<PreferenzeFile>(casa_ + "/.config/Brevano/preferenze.json");
            if (*tolte > 0) file_->imposta("righeTolte", tolteVecchie(*tolte));
        }
        preferenze().imposta("progetti", progetti);
        // The very first start keeps the first backup copies and moves the
        // directives once; the first cycle settles the rest.
        avvio_ = avvia();
        for (int i = 0; i < 1800; ++i) aggiorna();
    }

    ~Banco() {
        modello_.reset();
        file_.reset();
        std::error_code ignorato;
        std::filesystem::remove_all(base_, ignorato);
    }

    // Points the process's paths into this fixture.
    void attiva() {
        setenv("HOME", casa_.c_str(), 1);
        setenv("XDG_DATA_HOME", (casa_ + "/.local/share").c_str(), 1);
        setenv("TESSARO_COLLEGAMENTI", (base_ + "/tessaro").c_str(), 1);
        setenv("TESSARO_APPLICAZIONI", (base_ + "/applicazioni").c_str(), 1);
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        Quaderno::percorsoGenerale() = dati_ + "/Generale/BREVANO.md";
        Letture::percorso() = dati_ + "/letture.json";
        Copie::cartella() = dati_ + "/copie-quaderni";
        Collegamenti::cartellaCopie() = dati_ + "/copie-configurazioni";
        Collegamenti::codexConfig() = casa_ + "/.codex/config.toml";
    }

    // Builds the model anew, as a start of the application does, and lets
    // the care that follows it run; returns the CPU time it all took.
    double avvia() {
        modello_.reset();
        Dipendenze dipendenze = finti_.dipendenze();
        dipendenze.preferenze = &preferenze();
        double inizio = cpu();
        modello_ = std::make_unique<Progetti>(dipendenze);
        finti_.pianificatore.avanza(0);
        return cpu() - inizio;
    }

    Preferenze& preferenze() {
        if (file_) return *file_;
        return finti_.preferenze;
    }

    // One timer tick: the clock moves 2 seconds, then the refresh runs.
    // Returns its CPU time.
    double aggiorna() {
        finti_.orologio.avanza(2);
        double inizio = cpu();
        modello_->aggiorna();
        return cpu() - inizio;
    }

    // Whether the next call is one of the periodic ones (every 15th).
    bool periodica() const { return modello_->giri() % 15 == 0; }
    // The CPU time of the very first start, with no backup copies yet.
    double primoAvvio() const { return avvio_; }

    const Progetti& modello() const { return *modello_; }

  private:
    std::string base_, casa_, dati_;
    Finti finti_;
    std::unique_ptr<PreferenzeFile> file_;
    std::unique_ptr<Progetti> modello_;
    double avvio_ = 0;
};

Banco& banco() {
    static Banco banco(50, 0);
    banco.attiva();
    return banco;
}

Banco& banco500() {
    static Banco banco(500, 20);
    banco.attiva();
    return banco;
}

// A call that finds nothing new.
void BM_GiroSenzaNovita(benchmark::State& state) {
    Banco& b = banco();
    for (auto _ : state) {
        while (b.periodica()) b.aggiorna();
        state.SetIterationTime(b.aggiorna());
    }
    state.counters["progetti"] = static_cast<double>(b.modello().elenco().size());
    state.counters["budget_us"] = 300;
}
BENCHMARK(BM_GiroSenzaNovita)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole cycle of 1,800 calls; the time shown is the average per call.
void BM_Ciclo1800(benchmark::State& state) {
    Banco& b = banco();
    for (auto _ : state) {
        double totale = 0;
        for (int i = 0; i < 1800; ++i) totale += b.aggiorna();
        state.SetIterationTime(totale / 1800);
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

// A start of the application: the model built, with its first refresh.
void BM_Avvio(benchmark::State& state) {
    Banco& b = banco();
    for (auto _ : state) state.SetIterationTime(b.avvia());
    state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_Avvio)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 500 projects: the longest single call of a whole cycle of 1,800 calls.
void BM_GiroPiuLungo500(benchmark::State& state) {
    Banco& b = banco500();
    for (auto _ : state) {
        double massimo = 0;
        for (int i = 0; i < 1800; ++i) massimo = std::max(massimo, b.aggiorna());
        state.SetIterationTime(massimo);
    }
    state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_GiroPiuLungo500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 500 projects: a start of the application, and the very first one (no
// backup copies yet, every notebook copied).
void BM_Avvio500(benchmark::State& state) {
    Banco& b = banco500();
    for (auto _ : state) state.SetIterationTime(b.avvia());
    state.counters["primo_ms"] = b.primoAvvio() * 1000;
    state.counters["budget_ms"] = 1000;
}
BENCHMARK(BM_Avvio500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The preferences in their file with a removed-lines log of that many records
// (0: none), 50 projects when asked, else none.
Banco& bancoConTolte(int tolte, bool progetti) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Banco>> banchi;
    std::unique_ptr<Banco>& banco = banchi[{tolte, progetti}];
    if (!banco) banco = std::make_unique<Banco>(progetti ? 50 : 0, 0, tolte);
    banco->attiva();
    return *banco;
}

// One store of another preference (each stores the other value), with the
// removed-lines log.
void BM_SalvaUnaPreferenza(benchmark::State& state) {
    Banco& b = bancoConTolte(static_cast<int>(state.range(0)), false);
    bool valore = false;
    for (auto _ : state) {
        valore = !valore;
        b.preferenze().imposta("configurazioneCompletata", valore);
    }
    state.counters["righe_tolte"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SalvaUnaPreferenza)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A start at 50 projects with the preferences in their file, without and
// with a removed-lines log of 100,000 records.
void BM_AvvioConTolte(benchmark::State& state) {
    Banco& b = bancoConTolte(static_cast<int>(state.range(0)), true);
    for (auto _ : state) state.SetIterationTime(b.avvia());
    state.counters["righe_tolte"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AvvioConTolte)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
