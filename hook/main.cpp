// brevano-hook: the program the AI agents' hooks start, once per hook event.
//
//   brevano-hook [agent [cambi|sincronizza]]   the hook call; the event JSON on stdin
//   brevano-hook --prova folder [agent]        prints the chat-start answer for a folder
//
// One run reads the command line, the environment, standard input and the
// current folder, writes at most one answer on standard output and records
// what it gave. It exits with status 0 on every path and never writes to
// standard error: the agents run it on every tool use with input it does not
// control.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/percorsi.hpp"
#include "core/notebook/cambi.hpp"
#include "core/notebook/contesto.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/quaderni_cartella.hpp"

namespace {

// A hook event is a few kilobytes; anything above this is not one.
constexpr std::size_t tettoIngresso = 64u << 20;

// A hook event holds a few hundred values. Far more is hostile input whose
// parsed tree would take gigabytes (some 70 bytes a value) and seconds.
constexpr std::size_t limiteValori = 1'000'000;

// Whether the JSON text holds at most limiteValori values, counted by the
// brackets, braces and commas outside strings.
bool dimensioneContenuta(std::string_view json) {
    std::size_t valori = 0;
    bool inTesto = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inTesto) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inTesto = false;
        } else if (c == '"') {
            inTesto = true;
        } else if ((c == '[' || c == '{' || c == ',') && ++valori > limiteValori) {
            return false;
        }
    }
    return true;
}

// All of standard input. Input above tettoIngresso is read to its end and
// dropped, so the writer never blocks, and counts as no input; so does input
// with more than limiteValori values.
std::string leggiIngresso() {
    std::string ingresso;
    bool troppo = false;
    char buffer[1 << 16];
    while (true) {
        ssize_t letti = read(STDIN_FILENO, buffer, sizeof buffer);
        if (letti < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {  // a non-blocking pipe: wait for more
                pollfd attesa{STDIN_FILENO, POLLIN, 0};
                if (poll(&attesa, 1, -1) >= 0 || errno == EINTR) continue;
            }
            break;
        }
        if (letti == 0) break;
        if (ingresso.size() + static_cast<std::size_t>(letti) > tettoIngresso) troppo = true;
        if (!troppo) ingresso.append(buffer, static_cast<std::size_t>(letti));
    }
    if (troppo || !dimensioneContenuta(ingresso)) return {};
    return ingresso;
}

// Writes the answer to standard output in one write, repeated only when
// the pipe takes part of it; a reader that went away is ignored.
void scrivi(std::string_view risposta) {
    while (!risposta.empty()) {
        ssize_t scritti = write(STDOUT_FILENO, risposta.data(), risposta.size());
        if (scritti < 0) {
            if (errno == EINTR) continue;
            return;
        }
        risposta.remove_prefix(static_cast<std::size_t>(scritti));
    }
}

// The process's current folder; empty when it no longer exists.
std::string cartellaCorrente() {
    std::string cartella(4096, '\0');
    while (getcwd(cartella.data(), cartella.size()) == nullptr) {
        if (errno != ERANGE) return {};
        cartella.resize(cartella.size() * 2);
    }
    cartella.resize(cartella.find('\0'));
    return cartella;
}

// The test switch: prints the chat-start answer for `cartella` and records
// nothing.
void prova(const std::string& cartella, const std::string& agente,
           const Quaderno::Ambiente& ambiente, Date::Istante adesso) {
    std::string assoluta =
        cartella.starts_with('/')
            ? cartella
            : Percorsi::normalizza(Percorsi::unisci(cartellaCorrente(), cartella));
    if (std::optional<std::string> risposta =
            Quaderno::rispostaHook("", assoluta, agente, ambiente, adesso))
        scrivi(*risposta + "\n");
}

// A change-notice call: the lines changed since the chat was last given
// the notebooks.
void cambi(Cambi::Modo modo, const std::string& agente, const std::string& ingresso,
           const Quaderno::Ambiente& ambiente, Date::Istante adesso) {
    const Json::Valore dati = Quaderno::evento(ingresso);
    std::optional<std::string> avviso =
        Cambi::controlla(dati, cartellaCorrente(), agente, modo, ambiente, adesso);
    if (std::optional<std::string> risposta = Cambi::risposta(avviso, agente, dati))
        scrivi(*risposta);
}

// Runs work the agent does not wait for in a child process, once the answer
// is out: the agent's pipes are released first, so the agent goes on as soon
// as this process exits. Without a child the work runs here.
void inDisparte(const std::function<void()>& lavoro) {
    int nulla = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nulla >= 0) {
        dup2(nulla, STDIN_FILENO);
        dup2(nulla, STDOUT_FILENO);
        dup2(nulla, STDERR_FILENO);
        if (nulla > STDERR_FILENO) close(nulla);
    }
    pid_t figlio = fork();
    if (figlio > 0) return;
    // Out of the agent's process group: its clean-up after the hook must
    // not cut the bookkeeping short.
    if (figlio == 0) setsid();
    try {
        lavoro();
    } catch (...) {
        // Bookkeeping failures are silent.
    }
    if (figlio == 0) _exit(0);
}

// A chat start: the context, then the read is recorded and the chat's
// snapshot stored, each notebook read once (and not held when the snapshot
// has it already) and the event parsed once. A read is one line appended
// to the read log's journal; folding the journal into the log and pruning
// old snapshots, when due, follow in the background.
void inizio(const std::string& agente, const std::string& ingresso,
            const Quaderno::Ambiente& ambiente, Date::Istante adesso) {
    const Json::Valore dati = Quaderno::evento(ingresso);
    const Quaderno::QuaderniChat quaderni =
        Quaderno::quaderniPerEvento(dati, cartellaCorrente(), ambiente);
    const std::vector<std::string> inviati = Cambi::elenco(quaderni);
    // A notebook that the chat's snapshot holds at its version already is
    // read without being held.
    const Cambi::Registrati registrati(agente, dati, inviati);
    auto registrato = [&](const std::string& quaderno, const File::Versione& versione) {
        return registrati.tiene(quaderno, versione);
    };
    std::optional<Quaderno::RispostaChat> risposta =
        Quaderno::rispostaChat(quaderni, agente, adesso, registrato);
    if (!risposta) return;
    scrivi(risposta->risposta);
    const bool compatta = Letture::registra(agente, inviati, adesso);
    Cambi::ricorda(agente, dati, inviati, adesso, std::move(risposta->letti), risposta->versioni);
    // Old snapshots go at a chat start that stored one.
    const bool pulisci = Cambi::sessione(dati).has_value() && Cambi::turnoDiPulizia(adesso);
    if (!compatta && !pulisci) return;
    inDisparte([&] {
        if (pulisci) Cambi::pulisci(adesso);
        if (compatta) Letture::compatta();
    });
}

// One hook call.
void esegui(const std::vector<std::string>& argomenti) {
    const Quaderno::Ambiente ambiente = Quaderno::ambienteDelProcesso();
    const Date::Istante adesso = std::chrono::system_clock::now();
    if (argomenti.size() >= 3 && argomenti[1] == "--prova") {
        prova(argomenti[2], argomenti.size() >= 4 ? argomenti[3] : "claude", ambiente, adesso);
        return;
    }
    // A companion tool's own question: standard input is not even read.
    if (Quaderno::domandaDiUnTool(ambiente)) return;
    const std::string agente = argomenti.size() >= 2 ? argomenti[1] : "claude";
    const std::string ingresso = leggiIngresso();
    if (argomenti.size() >= 3) {
        if (std::optional<Cambi::Modo> modo = Cambi::modo(argomenti[2])) {
            cambi(*modo, agente, ingresso, ambiente, adesso);
            return;
        }
    }
    inizio(agente, ingresso, ambiente, adesso);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that closed the pipe must not kill the run before the read is recorded.
    signal(SIGPIPE, SIG_IGN);
    try {
        esegui(std::vector<std::string>(argv, argv + argc));
    } catch (...) {
        // Whatever went wrong, the agent's hook must not see a failure.
    }
    return 0;
}
