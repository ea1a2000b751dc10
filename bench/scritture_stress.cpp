// Agents' writes against the application's own: writer processes append and
// replace lines at a high rate in several notebooks, the way the agents do
// (appending in place, renaming a new file over the notebook, truncating it
// and writing it again), and now and then leave stale work lines behind,
// while the model refreshes every 50 ms and removes those lines, so that its
// own rewrites race the writers. Writers of one notebook take turns through
// a lock of their own (the model knows nothing of it): every line that goes
// missing was lost by the model.
//
//   scritture_stress [seconds]              (default 20)
//   scritture_stress <seconds> realistico   three agents on one notebook, each
//                                           writing every 1 to 10 s, against the
//                                           real two-second refresh
//
// Prints the lines written, the lines lost and the loss notices raised, with
// the model's refreshes (their number, median and longest time, and the same
// of the processor time they took, which leaves out the waits for the disk:
// a refresh must cost what changed since the last one, not what happened
// since the start) and the longest time a writer left a notebook truncated (a
// notice is true when that outlasts a refresh); exits with status 1 when a
// line was lost or a notice raised.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/model/finti.hpp"
#include "app/model/progetti.hpp"
#include "core/base/file.hpp"
#include "core/base/testo.hpp"
#include "core/links/collegamenti.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

constexpr std::size_t righeTenute = 5;  // a writer's own lines kept in its notebook

// The load: how many notebooks and writers, the model's refresh interval and
// a writer's pause between two writes.
struct Carico {
    int quaderni = 4;
    int scrittoriPerQuaderno = 2;
    std::chrono::milliseconds intervallo{50};
    std::chrono::microseconds pausaMinima{0};
    std::chrono::microseconds pausaMassima{3000};
};

using Tempo = std::chrono::steady_clock;

// What a writer did, as it reports it to the parent.
struct Conto {
    long scritte = 0;
    long perse = 0;
    long vecchie = 0;    // stale work lines it added
    double sospeso = 0;  // the longest time, in ms, a notebook stood truncated
};

double millisecondi(Tempo::duration durata) {
    return std::chrono::duration<double, std::milli>(durata).count();
}

// The processor time this thread has taken so far, in ms.
double processore() {
    timespec tempo;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tempo);
    return static_cast<double>(tempo.tv_sec) * 1e3 + static_cast<double>(tempo.tv_nsec) / 1e6;
}

// "median M ms, longest L ms" of the times, sorting them.
std::string medianaEMassimo(std::vector<double>& tempi) {
    std::sort(tempi.begin(), tempi.end());
    char testo[64];
    std::snprintf(testo, sizeof testo, "median %.1f ms, longest %.0f ms", tempi[tempi.size() / 2],
                  tempi.back());
    return testo;
}

std::string leggiTutto(const std::string& percorso) {
    return File::testo(percorso).value_or("");
}

// Writes the whole text to a descriptor.
void scriviFd(int fd, const std::string& testo) {
    std::size_t fatti = 0;
    while (fatti < testo.size()) {
        ssize_t n = write(fd, testo.data() + fatti, testo.size() - fatti);
        if (n <= 0) return;
        fatti += static_cast<std::size_t>(n);
    }
}

// Whether the text holds the line, whole.
bool contiene(const std::string& testo, const std::string& riga) {
    for (const std::string& r : Testo::righe(testo))
        if (r == riga) return true;
    return false;
}

// The text without one line, whole.
std::string senza(const std::string& testo, const std::string& riga) {
    std::vector<std::string> righe = Testo::righe(testo);
    std::erase(righe, riga);
    return Testo::unisci(righe);
}

// One writer: until `fine`, takes its notebook's lock, checks that its own
// lines are all still there, then appends a line in place, or writes the
// notebook anew (by rename or by truncating it) with its oldest line
// replaced by a new one and sometimes with stale work lines added.
Conto scrittore(int numero, const std::string& quaderno, const std::string& blocco,
                Tempo::time_point fine, const std::string& registro, const Carico& carico) {
    Conto conto;
    std::mt19937 caso(static_cast<unsigned>(numero) * 7919u + 17u);
    std::deque<std::string> mie;
    std::ofstream perse(registro);
    const std::string provvisorio =
        (std::filesystem::path(quaderno).parent_path() / (".agente-" + std::to_string(numero)))
            .string();
    int lucchetto = open(blocco.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (long n = 0; Tempo::now() < fine; ++n) {
        flock(lucchetto, LOCK_EX);
        std::string testo = leggiTutto(quaderno);
        for (auto riga = mie.begin(); riga != mie.end();) {
            if (contiene(testo, *riga)) {
                ++riga;
                continue;
            }
            ++conto.perse;
            perse << *riga << '\n' << std::flush;
            riga = mie.erase(riga);
        }
        // The line tells how it was written: appended, renamed over, rewritten in place.
        int scelta = static_cast<int>(caso() % 10);
        const char* come = scelta < 4 ? "accodata" : scelta < 7 ? "rinominata" : "riscritta";
        std::string nuova =
            "- w" + std::to_string(numero) + " riga " + std::to_string(n) + " · " + come;
        if (scelta < 4) {
            int fd = open(quaderno.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
                scriviFd(fd, nuova + "\n");
                close(fd);
            }
        } else {
            while (mie.size() >= righeTenute) {
                testo = senza(testo, mie.front());
                mie.pop_front();
            }
            testo += nuova + "\n";
            if (caso() % 4 == 0) {
                int vecchie = static_cast<int>(caso() % 6) + 1;
                conto.vecchie += vecchie;
                for (int v = 0; v < vecchie; ++v)
                    testo += "- 2020-01-0" + std::to_string(v + 1) + " 10:00 · w" +
                             std::to_string(numero) + " · lavoro dimenticato · src/\n";
            }
            if (scelta < 7) {
                int fd = open(provvisorio.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                scriviFd(fd, testo);
                close(fd);
                rename(provvisorio.c_str(), quaderno.c_str());
            } else {
                auto inizio = Tempo::now();
                int fd = open(quaderno.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                if (fd >= 0) {
                    scriviFd(fd, testo);
                    close(fd);
                }
                conto.sospeso = std::max(conto.sospeso, millisecondi(Tempo::now() - inizio));
            }
        }
        mie.push_back(nuova);
        ++conto.scritte;
        flock(lucchetto, LOCK_UN);
        const auto pausa = carico.pausaMinima.count() +
                           static_cast<long>(caso() % static_cast<unsigned>(
                                                 carico.pausaMassima.count() -
                                                 carico.pausaMinima.count()));
        std::this_thread::sleep_until(std::min(fine, Tempo::now() + std::chrono::microseconds(pausa)));
    }
    std::ofstream tenute(registro + ".tenute");
    for (const std::string& riga : mie) tenute << riga << '\n';
    return conto;
}

// A notebook with a few lines in every section; entries go at its end, in
// the work section.
std::string quadernoIniziale(int numero) {
    std::string testo = Quaderno::modello("progetto-" + std::to_string(numero));
    testo =
        Quaderno::aggiungi("Rispondi in italiano", "direttive", testo, Date::daSecondi(1796119200));
    testo = Quaderno::aggiungi("Il menu funziona", "stato", testo, Date::daSecondi(1796119200));
    return testo;
}

}  // namespace

int main(int argc, char** argv) {
    const int secondi = argc > 1 ? std::atoi(argv[1]) : 20;
    const bool realistico = argc > 2 && std::string(argv[2]) == "realistico";
    if (secondi <= 0 || (argc > 2 && !realistico)) {
        std::fprintf(stderr, "usage: scritture_stress [seconds [realistico]]\n");
        return 2;
    }
    Carico carico;
    if (realistico)
        carico = Carico{1, 3, std::chrono::milliseconds(2000), std::chrono::seconds(1),
                        std::chrono::seconds(10)};
    const int numeroQuaderni = carico.quaderni;
    const int scrittoriPerQuaderno = carico.scrittoriPerQuaderno;
    std::string modello = (std::filesystem::temp_directory_path() / "scritture-XXXXXX").string();
    const std::string base = mkdtemp(modello.data());
    const std::string casa = base + "/casa";
    setenv("HOME", casa.c_str(), 1);
    setenv("XDG_DATA_HOME", (casa + "/.local/share").c_str(), 1);
    setenv("TESSARO_COLLEGAMENTI", (base + "/tessaro").c_str(), 1);
    setenv("TESSARO_APPLICAZIONI", (base + "/applicazioni").c_str(), 1);
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    const std::string dati = casa + "/.local/share/Brevano";
    Quaderno::percorsoGenerale() = dati + "/Generale/BREVANO.md";
    Letture::percorso() = dati + "/letture.json";
    Copie::cartella() = dati + "/copie-quaderni";
    Collegamenti::cartellaCopie() = dati + "/copie-configurazioni";

    std::vector<std::string> cartelle;
    for (int i = 0; i < numeroQuaderni; ++i) {
        cartelle.push_back(casa + "/Projects/progetto-" + std::to_string(i));
        File::creaCartella(cartelle.back());
        File::scrivi(cartelle.back() + "/BREVANO.md", quadernoIniziale(i));
    }

    // The writers start before the model exists: nothing of it is forked.
    const auto fine = Tempo::now() + std::chrono::seconds(secondi);
    std::vector<pid_t> figli;
    for (int q = 0; q < numeroQuaderni; ++q) {
        for (int s = 0; s < scrittoriPerQuaderno; ++s) {
            const int numero = q * scrittoriPerQuaderno + s;
            pid_t figlio = fork();
            if (figlio == 0) {
                const std::string registro = base + "/scrittore-" + std::to_string(numero);
                Conto conto = scrittore(numero, cartelle[q] + "/BREVANO.md",
                                        base + "/lucchetto-" + std::to_string(q), fine, registro,
                                        carico);
                std::ofstream(registro + ".conto")
                    << conto.scritte << ' ' << conto.perse << ' ' << conto.vecchie << ' '
                    << conto.sospeso << '\n';
                _exit(0);
            }
            figli.push_back(figlio);
        }
    }

    Finti finti;
    finti.orologio.imposta(std::chrono::system_clock::now());
    finti.preferenze.imposta("progetti", cartelle);
    long avvisi = 0;
    std::vector<double> giri, processoreGiri;  // each refresh's time and processor time, in ms
    std::map<std::string, Progetti::AvvisoPerdita> visti;
    {
        Progetti progetti(finti.dipendenze());
        // The model refreshes until the writers stop, then a little longer so
        // that its last writes land.
        auto prossimo = Tempo::now();
        while (Tempo::now() < fine + std::chrono::seconds(1)) {
            prossimo += carico.intervallo;
            std::this_thread::sleep_until(prossimo);
            finti.orologio.imposta(std::chrono::system_clock::now());
            auto inizio = Tempo::now();
            const double processoreInizio = processore();
            progetti.aggiorna();
            giri.push_back(millisecondi(Tempo::now() - inizio));
            processoreGiri.push_back(processore() - processoreInizio);
            for (const auto& [cartella, avviso] : progetti.avvisi()) {
                auto visto = visti.find(cartella);
                if (visto != visti.end() && visto->second == avviso) continue;
                ++avvisi;
                const Copie::Perdita& p = avviso.perdita;
                std::printf("notice: %s %s, %d of %d lines\n",
                            std::filesystem::path(cartella).filename().c_str(),
                            p.caso == Copie::Perdita::Caso::svuotato ? "emptied" : "lines lost",
                            p.perse, p.prima);
                visti.insert_or_assign(cartella, avviso);
            }
        }
        std::printf("model: %zu refreshes (%s; processor %s), %zu stale lines removed\n",
                    giri.size(), medianaEMassimo(giri).c_str(),
                    medianaEMassimo(processoreGiri).c_str(), progetti.tolte().numero);
    }

    // A line its writer missed once may be back by the end: it was held in
    // a file our write displaced and merged back a refresh later; such a
    // line is late, not lost.
    long scritte = 0, perse = 0, tardive = 0, vecchie = 0;
    double sospeso = 0;
    for (std::size_t i = 0; i < figli.size(); ++i) {
        int stato = 0;
        waitpid(figli[i], &stato, 0);
        const std::string registro = base + "/scrittore-" + std::to_string(i);
        Conto conto;
        std::ifstream(registro + ".conto") >> conto.scritte >> conto.perse >> conto.vecchie >>
            conto.sospeso;
        vecchie += conto.vecchie;
        sospeso = std::max(sospeso, conto.sospeso);
        scritte += conto.scritte;
        // The lines still kept at the end must be in the notebook now.
        const std::string testo = leggiTutto(cartelle[i / scrittoriPerQuaderno] + "/BREVANO.md");
        std::ifstream tenute(registro + ".tenute");
        for (std::string riga; std::getline(tenute, riga);)
            if (!contiene(testo, riga)) ++perse;
        std::ifstream registroPerse(registro);
        for (std::string riga; std::getline(registroPerse, riga);) {
            if (contiene(testo, riga)) {
                ++tardive;
                continue;
            }
            ++perse;
            std::printf("lost: %s\n", riga.c_str());
        }
    }
    std::printf(
        "%d s, %d notebooks, %zu writers: %ld lines written, %ld lost (%ld more missed once, back "
        "by the end), %ld loss notices\n",
        secondi, numeroQuaderni, figli.size(), scritte, perse, tardive, avvisi);
    // A notebook left truncated across two refreshes is a true loss to the
    // model: under a heavy load the writers stall that long.
    std::printf("longest truncated notebook: %.0f ms\n", sospeso);
    std::printf("stale lines the writers added: %ld\n", vecchie);
    std::error_code ignorato;
    std::filesystem::remove_all(base, ignorato);
    return perse == 0 && avvisi == 0 ? 0 : 1;
}
