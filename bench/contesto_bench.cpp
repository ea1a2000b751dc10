// The chat-start context of a project notebook of growing size, with an
// enclosing project and a general notebook: the cost must grow linearly with
// the notebook (800 KB at most 20 times 50 KB). Run with
// --benchmark_repetitions=5 and compare medians: a short-lived process pays
// for every large temporary text with fresh pages, so single runs vary.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/notebook/contesto.hpp"

namespace {

// A temporary folder removed with everything in it at the end of its scope.
class Cartella {
  public:
    Cartella() {
        std::string modello =
            (std::filesystem::temp_directory_path() / "brevano-bench-XXXXXX").string();
        if (mkdtemp(modello.data()) != nullptr) percorso = modello;
    }
    ~Cartella() {
        std::error_code ignorato;
        if (!percorso.empty()) std::filesystem::remove_all(percorso, ignorato);
    }
    std::string percorso;
};

// Writes a whole file, creating its folders.
void scrivi(const std::string& percorso, const std::string& testo) {
    std::filesystem::create_directories(std::filesystem::path(percorso).parent_path());
    std::ofstream(percorso, std::ios::binary) << testo;
}

// A notebook of about `kb` kilobytes: a few directives, then long sections of
// Italian entries.
std::string quaderno(std::size_t kb) {
    std::string testo =
        "# Brevano — progetto\n\nQuaderno condiviso fra le AI.\n\n## Direttive\n"
        "- 2025-01-10 · Rispondi sempre in italiano, con frasi brevi.\n"
        "- 2025-01-12 · Non toccare i file di configurazione senza chiedere.\n\n";
    const char* sezioni[] = {"## Stato\n", "## Decisioni\n", "## Da fare\n"};
    for (std::size_t i = 0; testo.size() < kb * 1024; ++i) {
        if (i % 200 == 0) testo += sezioni[(i / 200) % 3];
        testo += "- 2025-02-" + std::to_string(10 + i % 18) +
                 " · Aggiornata la pagina «Città e perché» nel modulo " + std::to_string(i) +
                 ": più veloce, già provata sul telefono.\n";
    }
    return testo;
}

void BM_Contesto(benchmark::State& stato) {
    Cartella base;
    const std::string grande = base.percorso + "/grande/BREVANO.md";
    const std::string progetto = base.percorso + "/grande/progetto/BREVANO.md";
    const std::string generale = base.percorso + "/Generale/BREVANO.md";
    scrivi(grande, quaderno(20));
    scrivi(progetto, quaderno(static_cast<std::size_t>(stato.range(0))));
    scrivi(generale, quaderno(4));
    for (auto _ : stato) {
        std::optional<std::string> testo =
            Quaderno::contesto(progetto, {grande}, generale, {"--- Rami Git ---\n"});
        benchmark::DoNotOptimize(testo);
    }
    stato.SetComplexityN(stato.range(0));
    stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) * stato.range(0) * 1024);
}
BENCHMARK(BM_Contesto)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Arg(5120)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
