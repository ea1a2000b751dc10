// Search over many notebooks and their archives: the cost per byte searched
// stays flat as the number of notebooks grows (linear in the text).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/notebook/ricerca.hpp"

namespace {

constexpr int quaderni = 100;
constexpr std::size_t dimensione = 50 * 1024;

// Entry lines of realistic notebook prose, some with accents.
const char* const frasi[] = {
    "2026-02-01 · il rilascio della versione per Città Alta è rimandato a lunedì",
    "2026-02-03 · claude · sistemato il parser delle date · core/date.cpp",
    "controllare che la cache venga svuotata dopo ogni aggiornamento",
    "2026-01-20 · deciso: niente più dipendenze dal vecchio modulo di stampa",
    "perché il test è lento? misurare la lettura dei file più grandi",
    "2026-02-10 · codex · ricerca: piega dei caratteri accentati · ricerca.cpp",
    "Straße e città: provare le lettere che cambiano lunghezza",
};

// `byte` bytes of notebook text: headings, comments and entries.
std::string testo(std::size_t byte, int seme) {
    static const char* const sezioni[] = {"Stato", "Decisioni", "Da fare", "Chi ci lavora adesso"};
    std::string t = "# Brevano — progetto " + std::to_string(seme) + "\n\n";
    for (int i = 0; t.size() < byte; ++i) {
        if (i % 40 == 0) {
            t += "\n## " + std::string(sezioni[(i / 40) % 4]) + "\n<!-- spiegazione -->\n";
        }
        t += "- " + std::string(frasi[(i + seme) % 7]) + " " + std::to_string(i) + "\n";
    }
    return t;
}

// A folder of notebooks with archives, made once and removed at exit.
class Cartella {
  public:
    Cartella() {
        std::string modello = (std::filesystem::temp_directory_path() / "ricerca-XXXXXX").string();
        percorso_ = mkdtemp(modello.data());
        for (int i = 0; i < quaderni; ++i) {
            auto cartella = std::filesystem::path(percorso_) / ("progetto-" + std::to_string(i));
            std::filesystem::create_directories(cartella);
            std::string quaderno = testo(dimensione, i), archivio = testo(dimensione, i + 3);
            std::ofstream(cartella / "BREVANO.md") << quaderno;
            std::ofstream(cartella / "BREVANO-archivio.md") << archivio;
            percorsi_.push_back((cartella / "BREVANO.md").string());
            byte_.push_back(quaderno.size() + archivio.size());
        }
    }
    ~Cartella() { std::filesystem::remove_all(percorso_); }

    // The first n notebook paths.
    std::vector<std::string> primi(int n) const {
        return std::vector<std::string>(percorsi_.begin(), percorsi_.begin() + n);
    }

    // The bytes of the first n notebooks and their archives.
    std::int64_t byte(int n) const {
        std::int64_t totale = 0;
        for (int i = 0; i < n; ++i) totale += static_cast<std::int64_t>(byte_[i]);
        return totale;
    }

  private:
    std::string percorso_;
    std::vector<std::string> percorsi_;
    std::vector<std::size_t> byte_;
};

const Cartella& cartella() {
    static const Cartella c;
    return c;
}

void CercaDueParole(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> percorsi = cartella().primi(n);
    std::size_t risultati = 0;
    for (auto _ : state) {
        auto trovati = Ricerca::cerca("rilascio citta", percorsi);
        risultati = trovati.size();
        benchmark::DoNotOptimize(trovati);
    }
    state.counters["hits"] = static_cast<double>(risultati);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * cartella().byte(n));
    state.SetComplexityN(n);
}
BENCHMARK(CercaDueParole)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(quaderni)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
