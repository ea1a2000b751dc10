// Black-box tests of brevano-hook: the built program runs as a process with
// a temporary home folder, a pinned environment and a hook event on its
// standard input. Every run must exit with status 0 and write nothing to
// standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/letture.hpp"

namespace {

using Json::Valore;

struct Esito {
    int stato = -1;  // the exit status; -1 when it did not exit normally
    std::string uscita, errori;
};

struct Chiamata {
    std::vector<std::string> argomenti = {};
    std::string ingresso = {};
    std::string cartella = "/";                        // the current folder
    std::map<std::string, std::string> ambiente = {};  // added to the pinned one
    bool ingressoAperto = false;                       // standard input never closes
    bool uscitaChiusa = false;                         // nobody reads standard output
    bool cartellaSparita = false;  // the current folder is removed before the run
};

// Closes the descriptors it holds.
struct Tubi {
    int fd[6] = {-1, -1, -1, -1, -1, -1};
    ~Tubi() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void chiudi(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
};

// Runs the program and collects what it writes. A run that does not end
// within a generous bound is killed and reported as not exited.
Esito esegui(const std::string& casa, const Chiamata& chiamata) {
    Tubi t;  // 0,1: stdin; 2,3: stdout; 4,5: stderr
    for (int i = 0; i < 6; i += 2)
        if (pipe2(t.fd + i, O_CLOEXEC) != 0) return {};
    if (chiamata.uscitaChiusa) t.chiudi(2);

    std::vector<std::string> ambiente = {"HOME=" + casa,
                                         "XDG_DATA_HOME=" + casa + "/.local/share",
                                         "TZ=Europe/Rome",
                                         "BREVANO_LINGUA=it",
                                         "LC_ALL=C",
                                         "PATH=/usr/bin:/bin",
                                         "XDG_CONFIG_HOME=" + casa + "/.config"};
    for (const auto& [nome, valore] : chiamata.ambiente) ambiente.push_back(nome + "=" + valore);
    std::vector<char*> env, argv;
    for (std::string& voce : ambiente) env.push_back(voce.data());
    env.push_back(nullptr);
    std::string programma = BREVANO_HOOK;
    argv.push_back(programma.data());
    std::vector<std::string> argomenti = chiamata.argomenti;
    for (std::string& a : argomenti) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t figlio = fork();
    if (figlio < 0) return {};
    if (figlio == 0) {
        dup2(t.fd[0], 0);
        dup2(t.fd[3], 1);
        dup2(t.fd[5], 2);
        if (chdir(chiamata.cartella.c_str()) != 0) _exit(125);
        if (chiamata.cartellaSparita && rmdir(chiamata.cartella.c_str()) != 0) _exit(125);
        execve(argv[0], argv.data(), env.data());
        _exit(126);
    }
    t.chiudi(0);
    t.chiudi(3);
    t.chiudi(5);
    fcntl(t.fd[1], F_SETFL, O_NONBLOCK);

    Esito esito;
    std::size_t scritti = 0;
    if (chiamata.ingresso.empty() && !chiamata.ingressoAperto) t.chiudi(1);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (t.fd[2] >= 0 || t.fd[4] >= 0) {
        if (std::chrono::steady_clock::now() > limite) {
            kill(figlio, SIGKILL);
            break;
        }
        pollfd attese[3] = {{t.fd[1], POLLOUT, 0}, {t.fd[2], POLLIN, 0}, {t.fd[4], POLLIN, 0}};
        if (poll(attese, 3, 1000) < 0) continue;
        if (t.fd[1] >= 0 && (attese[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(t.fd[1], chiamata.ingresso.data() + scritti,
                              chiamata.ingresso.size() - scritti);
            if (n > 0) scritti += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN) t.chiudi(1);  // the program stopped reading
            if (scritti == chiamata.ingresso.size() && !chiamata.ingressoAperto) t.chiudi(1);
        }
        for (int i : {1, 2}) {
            if (!(attese[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = read(attese[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 1 ? esito.uscita : esito.errori).append(buffer, static_cast<std::size_t>(n));
            } else {
                t.chiudi(i == 1 ? 2 : 4);
            }
        }
    }
    int stato = 0;
    waitpid(figlio, &stato, 0);
    esito.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
    return esito;
}

// The project "sito" inside "grande", each with its notebook, and the
// general notebook, in a home folder of its own.
class Hook : public testing::Test {
  protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

    // A notebook with one directive and one work line.
    static std::string notebook(const std::string& direttiva, const std::string& lavoro) {
        return "# Brevano — prova\n\n## Direttive\n" + direttiva +
               "\n\n## Stato\n\n## Chi ci lavora adesso\n" + lavoro + "\n";
    }

    // Runs the program; every run must exit 0 and keep standard error empty.
    Esito esegui(Chiamata chiamata) const {
        Esito esito = ::esegui(casa.percorso(), chiamata);
        EXPECT_EQ(esito.stato, 0);
        EXPECT_EQ(esito.errori, "");
        return esito;
    }

    // A hook event of the chat "chat-1" in the project.
    std::string evento(Valore extra = Valore::object()) const {
        extra["session_id"] = "chat-1";
        extra["cwd"] = sito;
        extra.emplace("hook_event_name", "PostToolUse");
        return extra.dump();
    }

    void SetUp() override {
        prima_ = Letture::percorso();
        Letture::percorso() = casa / ".local/share/Brevano/letture.json";
        Prova::scrivi(progetto, notebook("- 2026-12-01 · parla italiano",
                                         "- 2026-12-17 10:00 · codex · menu · app/"));
        Prova::scrivi(casa / "progetti/grande/BREVANO.md",
                      notebook("- 2026-11-01 · tutto in ordine", ""));
        Prova::scrivi(generale, notebook("- 2026-10-01 · niente emoji", ""));
    }
    void TearDown() override { Letture::percorso() = prima_; }

    // The read log as its readers see it (the log with its journal), in the
    // log file's shape without dates; "" when nothing was ever recorded.
    std::string letture() const {
        if (!File::esiste(Letture::percorso()) && !File::esiste(Letture::giornale())) return "";
        const ArchivioLetture archivio = Letture::leggi();
        Valore log = {{"perAgente", Valore::object()}, {"perQuaderno", Valore::object()}};
        for (const auto& [agente, lettura] : archivio.perAgente)
            log["perAgente"][agente] = {{"agente", lettura.agente}, {"quaderno", lettura.quaderno}};
        for (const auto& [quaderno, lettura] : archivio.perQuaderno)
            log["perQuaderno"][quaderno] = {{"agente", lettura.agente},
                                            {"quaderno", lettura.quaderno}};
        return log.dump();
    }

    // The read log as a JSON value.
    Valore registro() const { return Json::leggi(letture()).value_or(Valore()); }
    std::string sessioni() const { return casa / ".local/share/Brevano/sessioni"; }
    std::string snapshot(const std::string& agente, const std::string& chat = "chat-1") const {
        return sessioni() + "/" + agente + "-" + Copie::codice(chat) + ".json";
    }

    Prova::Cartella casa;
    const std::string sito = casa / "progetti/grande/sito";
    const std::string progetto = sito + "/BREVANO.md";
    const std::string generale = casa / ".local/share/Brevano/Generale/BREVANO.md";
    std::string prima_;
};

mode_t modo(const std::string& percorso) {
    struct stat info;
    EXPECT_EQ(stat(percorso.c_str(), &info), 0) << percorso;
    return info.st_mode & 0777;
}

TEST_F(Hook, ChatStartAnswersThenRecords) {
    Esito esito = esegui({.ingresso = evento({{"hook_event_name", "SessionStart"}})});
    std::optional<Valore> risposta = Json::leggi(esito.uscita);
    ASSERT_TRUE(risposta) << esito.uscita;
    EXPECT_EQ((*risposta)["hookSpecificOutput"]["hookEventName"], "SessionStart");
    const std::string contesto = (*risposta)["hookSpecificOutput"]["additionalContext"];
    EXPECT_NE(contesto.find("parla italiano"), std::string::npos);
    EXPECT_FALSE(esito.uscita.ends_with("\n"));
    EXPECT_EQ(esito.uscita.find("\\/"), std::string::npos);  // slashes not escaped

    // The read is in the log by the time the program has exited.
    Valore log = registro();
    EXPECT_EQ(log["perAgente"]["claude"]["quaderno"], progetto);
    EXPECT_TRUE(log["perQuaderno"].contains(generale));
    EXPECT_EQ(modo(sessioni()), 0700u);
    EXPECT_EQ(modo(snapshot("claude")), 0600u);
}

TEST_F(Hook, ChatStartsAtOnceAppendTheirReadsAndLoseNone) {
    // A log of many notebooks, which a read no longer rewrites.
    std::vector<std::string> altri;
    for (int i = 0; i < 100; ++i)
        altri.push_back(casa / ("altri/" + std::to_string(i) + "/BREVANO.md"));
    if (Letture::registra("codex", altri, Prova::alle(2026, 12, 1))) Letture::compatta();
    struct stat prima;
    ASSERT_EQ(stat(Letture::percorso().c_str(), &prima), 0);

    constexpr std::size_t agenti = 8;
    std::vector<std::thread> chiamate;
    for (std::size_t i = 0; i < agenti; ++i)
        chiamate.emplace_back([this, i] {
            esegui({.argomenti = {"agente" + std::to_string(i)}, .ingresso = evento()});
        });
    for (std::thread& chiamata : chiamate) chiamata.join();
    const ArchivioLetture letto = Letture::leggi();
    ASSERT_EQ(letto.perAgente.size(), agenti + 1);
    for (std::size_t i = 0; i < agenti; ++i)
        EXPECT_EQ(letto.perAgente.at("agente" + std::to_string(i)).quaderno, progetto);
    EXPECT_EQ(letto.perQuaderno.size(), altri.size() + 3);

    struct stat dopo;
    ASSERT_EQ(stat(Letture::percorso().c_str(), &dopo), 0);
    EXPECT_EQ(dopo.st_ino, prima.st_ino);
    EXPECT_EQ(dopo.st_size, prima.st_size);
}

// The instant `secondi` seconds before now.
Date::Istante fa(time_t secondi) {
    return Date::daSecondi(time(nullptr) - secondi);
}

TEST_F(Hook, ChatStartPrunesOldSnapshotsOnceAnHour) {
    std::filesystem::create_directories(sessioni());
    const std::string vecchio = sessioni() + "/gemini-1.json";
    const std::string segno = sessioni() + "/ultima-pulizia";
    struct Caso {
        std::optional<time_t> ultima;  // when the snapshots were last pruned, seconds ago
        bool pulisce;
    };
    const Caso casi[] = {{std::nullopt, true}, {50 * 60, false}, {2 * 3600, true}};
    for (const Caso& caso : casi) {
        Prova::scrivi(vecchio, "{}");
        Prova::modificato(vecchio, fa(8 * 86400));
        std::filesystem::remove(segno);
        if (caso.ultima) {
            Prova::scrivi(segno, "");
            Prova::modificato(segno, fa(*caso.ultima));
        }
        esegui({.ingresso = evento()});
        // The turn is taken before the program exits; the pruning follows
        // in the background.
        struct stat info;
        ASSERT_EQ(stat(segno.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime >= time(nullptr) - 60, caso.pulisce);
        for (int volta = 0; caso.pulisce && volta < 1000 && File::esiste(vecchio); ++volta)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(File::esiste(vecchio), !caso.pulisce);
    }
    EXPECT_TRUE(File::esiste(snapshot("claude")));
}

TEST_F(Hook, ArgumentTable) {
    // A second word that is not a mode: a chat start for that agent.
    Esito codex = esegui({.argomenti = {"codex", "boh"}, .ingresso = evento()});
    EXPECT_EQ(Json::leggi(codex.uscita).value()["hookSpecificOutput"]["hookEventName"],
              "SessionStart");
    EXPECT_TRUE(File::esiste(snapshot("codex")));

    // "--prova" alone is an agent id.
    Esito solo = esegui({.argomenti = {"--prova"}, .ingresso = evento()});
    EXPECT_TRUE(Json::leggi(solo.uscita).value().contains("hookSpecificOutput"));
    EXPECT_TRUE(registro()["perAgente"].contains("--prova"));

    // Nothing changed: Cursor and Antigravity get "{}", the others nothing.
    esegui({.argomenti = {"cursor"}, .ingresso = evento()});
    esegui({.argomenti = {"antigravity"}, .ingresso = evento()});
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"}, .ingresso = evento()}).uscita, "{}");
    EXPECT_EQ(esegui({.argomenti = {"antigravity", "sincronizza"}, .ingresso = evento()}).uscita,
              "{}");
    EXPECT_EQ(esegui({.argomenti = {"codex", "cambi"}, .ingresso = evento()}).uscita, "");
    // No session id: no snapshot and no notice.
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"}, .ingresso = R"({"cwd":"/"})"}).uscita,
              "{}");
}

TEST_F(Hook, NoticeAfterAnotherAgentsEditNoneAfterOwnEdit) {
    esegui({.argomenti = {"cursor"}, .ingresso = evento()});
    esegui({.argomenti = {"claude"}, .ingresso = evento()});
    // Another agent adds a work line.
    Prova::scrivi(progetto, notebook("- 2026-12-01 · parla italiano",
                                     "- 2026-12-17 10:00 · codex · menu · app/\n"
                                     "- 2026-12-17 11:00 · gemini · login · auth/"));
    Esito cursor = esegui({.argomenti = {"cursor", "cambi"}, .ingresso = evento()});
    std::optional<Valore> avviso = Json::leggi(cursor.uscita);
    ASSERT_TRUE(avviso) << cursor.uscita;
    const std::string testo = (*avviso)["additional_context"];
    EXPECT_TRUE(testo.starts_with("Brevano: mentre lavoravi"));
    EXPECT_NE(testo.find("- 2026-12-17 11:00 · gemini · login · auth/\n"), std::string::npos);
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"}, .ingresso = evento()}).uscita, "{}");

    // Claude's own edit of the notebook is taken in without a notice.
    const std::string proprio =
        evento({{"tool_name", "Edit"}, {"tool_input", {{"file_path", progetto}}}});
    EXPECT_EQ(esegui({.argomenti = {"claude", "cambi"}, .ingresso = proprio}).uscita, "");
    EXPECT_EQ(esegui({.argomenti = {"claude", "cambi"}, .ingresso = evento()}).uscita, "");

    // Claude gets its notice in the generic shape with the event's name.
    Prova::scrivi(progetto,
                  notebook("- 2026-12-01 · parla italiano\n- 2026-12-17 · niente tab", ""));
    Esito claude = esegui({.argomenti = {"claude", "cambi"},
                           .ingresso = evento({{"hook_event_name", "UserPromptSubmit"}})});
    std::optional<Valore> risposta = Json::leggi(claude.uscita);
    ASSERT_TRUE(risposta) << claude.uscita;
    EXPECT_EQ((*risposta)["hookSpecificOutput"]["hookEventName"], "UserPromptSubmit");
    const std::string nuovo = (*risposta)["hookSpecificOutput"]["additionalContext"];
    EXPECT_NE(nuovo.find("Direttive nuove:\n- 2026-12-17 · niente tab\n"), std::string::npos);
}

TEST_F(Hook, CompanionQuestionLeavesStandardInputUnread) {
    for (const auto& argomenti : std::vector<std::vector<std::string>>{
             {}, {"claude"}, {"claude", "cambi"}, {"cursor", "sincronizza"}}) {
        Esito esito = esegui({.argomenti = argomenti,
                              .ingresso = evento(),
                              .ambiente = {{"TESSARO_DOMANDA_DI", "pannoro"}},
                              .ingressoAperto = true});
        EXPECT_EQ(esito.uscita, "");
    }
    EXPECT_EQ(esegui({.argomenti = {"--prova", sito},
                      .ambiente = {{"TESSARO_DOMANDA_DI", "pannoro"}},
                      .ingressoAperto = true})
                  .uscita,
              "");
    EXPECT_FALSE(File::esiste(sessioni()));
    EXPECT_EQ(letture(), "");
}

TEST_F(Hook, ProvaPrintsTheAnswerAndRecordsNothing) {
    Esito esito = esegui({.argomenti = {"--prova", sito, "cursor"}});
    ASSERT_TRUE(esito.uscita.ends_with("}\n")) << esito.uscita;
    EXPECT_TRUE(Json::leggi(esito.uscita).value().contains("additional_context"));
    // A relative folder is taken from the current one.
    Esito relativa =
        esegui({.argomenti = {"--prova", "grande/sito"}, .cartella = casa / "progetti"});
    EXPECT_NE(relativa.uscita.find(progetto), std::string::npos);
    EXPECT_EQ(letture(), "");
    EXPECT_FALSE(File::esiste(sessioni()));
}

TEST_F(Hook, NoNotebookNoOutput) {
    Prova::scrivi(generale, "# Brevano — Generale\n\n## Direttive\n<!-- - esempio -->\n");
    const std::string fuori = casa / "altro";
    std::filesystem::create_directories(fuori);
    Esito esito = esegui({.ingresso = Valore{{"session_id", "s"}, {"cwd", fuori}}.dump()});
    EXPECT_EQ(esito.uscita, "");
    EXPECT_EQ(letture(), "");
    EXPECT_FALSE(File::esiste(sessioni()));
}

TEST_F(Hook, HostileInputIsAnEmptyEvent) {
    const std::string vuota = casa / "vuota";
    std::filesystem::create_directories(vuota);
    std::string enorme((64u << 20) + 10, ' ');
    enorme.insert(0, evento());
    for (const std::string& ingresso :
         {std::string(), std::string("{"), std::string("[1,2]"), std::string("\"cwd\""),
          std::string("{\"cwd\":\"") + sito + "\xff\"}", std::string("\0{}", 3), enorme}) {
        for (const auto& argomenti :
             std::vector<std::vector<std::string>>{{}, {"claude", "cambi"}, {"cursor", "cambi"}}) {
            Esito esito = esegui({.argomenti = argomenti, .ingresso = ingresso, .cartella = vuota});
            const bool cursor = !argomenti.empty() && argomenti[0] == "cursor";
            // The general notebook is sent at chat start; no session, no notice.
            if (argomenti.empty())
                EXPECT_NE(esito.uscita.find("quaderno generale"), std::string::npos);
            else
                EXPECT_EQ(esito.uscita, cursor ? "{}" : "");
        }
    }
    EXPECT_FALSE(File::esiste(sessioni()));
}

TEST_F(Hook, DeepNestingDoesNotCrash) {
    esegui({.ingresso = evento()});
    Prova::scrivi(progetto, notebook("- 2026-12-01 · parla italiano", ""));
    const std::size_t livelli = 300'000;
    std::string profondo = evento();
    profondo.pop_back();
    profondo += ",\"tool_input\":";
    for (std::size_t i = 0; i < livelli; ++i) profondo += "{\"a\":[";
    profondo += "\"" + progetto + "\"";
    for (std::size_t i = 0; i < livelli; ++i) profondo += "]}";
    profondo += "}";
    // The notebook named deep inside the tool input: an own edit, no notice.
    EXPECT_EQ(esegui({.argomenti = {"claude", "cambi"}, .ingresso = profondo}).uscita, "");
    EXPECT_EQ(esegui({.argomenti = {"claude", "cambi"}, .ingresso = evento()}).uscita, "");
    // Unclosed nesting is no event at all.
    std::string aperto = evento();
    aperto.pop_back();
    aperto += ",\"x\":" + std::string(livelli, '[');
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"}, .ingresso = aperto}).uscita, "{}");
}

TEST_F(Hook, InputWithMillionsOfValuesIsAnEmptyEvent) {
    auto conValori = [&](int liste) {
        std::string testo = evento();
        testo.pop_back();
        testo += ",\"x\":[";
        for (int i = 0; i < liste; ++i) testo += "[],";
        return testo + "0]}";
    };
    // Parsed, it would take gigabytes: it is no event at all, so no snapshot.
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"}, .ingresso = conValori(1'100'000)}).uscita,
              "{}");
    EXPECT_FALSE(File::esiste(sessioni()));
    // Within the bound it is an event like any other.
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"}, .ingresso = conValori(400'000)}).uscita,
              "{}");
    EXPECT_TRUE(File::esiste(snapshot("cursor")));
}

TEST_F(Hook, AgentIdCannotLeaveTheSnapshotsFolder) {
    for (const std::string agente : {"../../../evasione", "/tmp/x", "a/../b"}) {
        esegui({.argomenti = {agente}, .ingresso = evento()});
        EXPECT_TRUE(File::esiste(snapshot(Copie::codice(agente)))) << agente;
    }
    std::size_t file = 0;
    for (const auto& voce : std::filesystem::recursive_directory_iterator(casa.percorso())) {
        const std::string nome = voce.path().filename();
        if (nome.find("evasione") != std::string::npos || nome == "x" || nome == "b")
            ADD_FAILURE() << voce.path();
        ++file;
    }
    EXPECT_GT(file, 0u);
}

TEST_F(Hook, PathWithNulIsNotAFolder) {
    // "cwd" names the project followed by a NUL: no such folder, so the
    // current folder (without notebooks) is the chat's.
    const std::string vuota = casa / "vuota";
    std::filesystem::create_directories(vuota);
    Prova::scrivi(generale, "# Brevano — Generale\n");
    Valore dati = {{"session_id", "s"}, {"cwd", sito + std::string("\0/x", 3)}};
    EXPECT_EQ(esegui({.ingresso = dati.dump(), .cartella = vuota}).uscita, "");
    EXPECT_EQ(letture(), "");
}

TEST_F(Hook, ClosedOutputStillRecordsTheRead) {
    Esito esito = esegui({.ingresso = evento(), .uscitaChiusa = true});
    EXPECT_EQ(esito.uscita, "");
    EXPECT_TRUE(registro()["perQuaderno"].contains(progetto));
    EXPECT_TRUE(File::esiste(snapshot("claude")));
}

TEST_F(Hook, VanishedCurrentFolder) {
    const std::string sparita = casa / "sparita";
    std::filesystem::create_directories(sparita);
    // Without a working folder from the event, only the general notebook is left.
    Esito esito =
        esegui({.ingresso = R"({"session_id":"s"})", .cartella = sparita, .cartellaSparita = true});
    EXPECT_NE(esito.uscita.find("quaderno generale"), std::string::npos);
    std::filesystem::create_directories(sparita);
    EXPECT_EQ(esegui({.argomenti = {"cursor", "cambi"},
                      .ingresso = R"({"session_id":"s"})",
                      .cartella = sparita,
                      .cartellaSparita = true})
                  .uscita,
              "{}");
}

}  // namespace
