// Search over many notebooks and their archives: the cost per byte searched
// stays flat as the number of notebooks grows (linear in the text). Long
// lines outside ASCII cost time linear in their length too, when matched and
// when highlighted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/file.hpp"
#include "core/notebook/archivio.hpp"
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

// A search over the first n notebooks prepared once, as a window that
// searches at every keystroke keeps them: only the comparisons remain, and
// the entries of the hits are taken from the texts.
void CercaPreparati(benchmark::State& state, const char* domanda, std::size_t limite) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> testi;
    std::vector<Ricerca::Preparato> preparati;
    for (const std::string& percorso : cartella().primi(n)) {
        testi.push_back(*File::testo(percorso));
        testi.push_back(*File::testo(Archivio::percorso(percorso)));
        preparati.push_back(Ricerca::prepara(testi[testi.size() - 2], testi.back()));
    }
    const std::vector<std::string> percorsi = cartella().primi(n);
    std::size_t risultati = 0;
    for (auto _ : state) {
        const std::vector<std::string> parti = Ricerca::parti(domanda);
        std::vector<Ricerca::Risultato> trovati;
        for (std::size_t i = 0; i < preparati.size() && trovati.size() < limite; ++i) {
            std::vector<Ricerca::Posto> posti;
            Ricerca::cercaIn(preparati[i], parti, posti, limite - trovati.size());
            Ricerca::accodaRisultati(percorsi[i], testi[2 * i], testi[2 * i + 1], posti, trovati);
        }
        risultati = trovati.size();
        benchmark::DoNotOptimize(trovati);
    }
    state.counters["hits"] = static_cast<double>(risultati);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * cartella().byte(n));
    state.SetComplexityN(n);
}
// The query of CercaDueParole, every hit kept.
BENCHMARK_CAPTURE(CercaPreparati, ogni_risultato, "rilascio citta", SIZE_MAX)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
// A query with few hits, kept up to the window's cap.
BENCHMARK_CAPTURE(CercaPreparati, pochi_risultati, "rilascio 471", Ricerca::massimo)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// `caratteri` characters of Russian prose on one line.
std::string rigaRussa(std::size_t caratteri) {
    static const std::string frase = "Это очень длинная строка о работе над проектом ";
    static const std::size_t lunghezza = 47;  // characters of `frase`
    std::string riga;
    for (std::size_t fatti = 0; fatti < caratteri; fatti += lunghezza) riga += frase;
    return riga;
}

// Highlighting a frequent letter on a long Cyrillic line.
void EvidenziaRigaRussa(benchmark::State& state) {
    const std::string riga = rigaRussa(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> parti = Ricerca::parti("о");
    std::size_t evidenze = 0;
    for (auto _ : state) {
        auto trovate = Ricerca::evidenze(riga, parti);
        evidenze = trovate.size();
        benchmark::DoNotOptimize(trovate);
    }
    state.counters["ranges"] = static_cast<double>(evidenze);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(EvidenziaRigaRussa)
    ->Arg(3000)
    ->Arg(12000)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A notebook whose «Stato» holds one line of n "👍🏽", made once per size.
class QuadernoEmoji {
  public:
    explicit QuadernoEmoji(std::size_t n) {
        std::string modello =
            (std::filesystem::temp_directory_path() / "ricerca-emoji-XXXXXX").string();
        cartella_ = mkdtemp(modello.data());
        percorso_ = (std::filesystem::path(cartella_) / "BREVANO.md").string();
        std::string testo = "## Stato\n- ";
        for (std::size_t i = 0; i < n; ++i) testo += "\U0001F44D\U0001F3FD";
        std::ofstream(percorso_) << testo << "\n";
    }
    ~QuadernoEmoji() { std::filesystem::remove_all(cartella_); }
    const std::string& percorso() const { return percorso_; }

  private:
    std::string cartella_, percorso_;
};

// Searching the bare thumb: it occurs at every character, but always cut
// from its skin tone, so nothing is found.
void CercaRigaEmoji(benchmark::State& state) {
    const QuadernoEmoji quaderno(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::string> percorsi = {quaderno.percorso()};
    for (auto _ : state) {
        auto trovati = Ricerca::cerca("\U0001F44D", percorsi);
        benchmark::DoNotOptimize(trovati);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(CercaRigaEmoji)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
