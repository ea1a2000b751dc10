#include "app/model/registro.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/blocco.hpp"
#include "core/base/prova.hpp"

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The lines after `segno`, moving it on; "(again)" first when the read had to
// start over.
Strings nuove(const std::string& percorso, Registro::Segno& segno) {
    Strings righe;
    auto voce = [&](std::string_view riga) { righe.emplace_back(riga); };
    if (!Registro::leggi(percorso, segno, voce)) {
        righe.push_back("(again)");
        EXPECT_TRUE(Registro::leggi(percorso, segno, voce));
    }
    return righe;
}

TEST(Registro, OgniLettoreTrovaSoloLeRigheNuove) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "dati/righe.log";
    Registro::Segno primo;
    EXPECT_EQ(nuove(percorso, primo), Strings{});  // no file yet: an empty log

    ASSERT_TRUE(Registro::scrivi(percorso, {"a", "b c"}, false, 0ms));
    EXPECT_EQ(Prova::leggi(percorso), "a\nb c\n");
    struct stat info;
    ASSERT_EQ(stat(percorso.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((cartella / "dati").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(nuove(percorso, primo), (Strings{"a", "b c"}));
    ASSERT_TRUE(Registro::scrivi(percorso, {"d"}, false, 0ms));
    ASSERT_TRUE(Registro::scrivi(percorso, {}, false, 0ms));
    EXPECT_EQ(nuove(percorso, primo), Strings{"d"});
    EXPECT_EQ(nuove(percorso, primo), Strings{});
    Registro::Segno secondo;
    EXPECT_EQ(nuove(percorso, secondo), (Strings{"a", "b c", "d"}));

    // Replaced, by this process or another: every reader starts over.
    ASSERT_TRUE(Registro::scrivi(percorso, {"e"}, true, 0ms));
    EXPECT_EQ(nuove(percorso, primo), (Strings{"(again)", "e"}));
    ASSERT_TRUE(Registro::scrivi(percorso, {}, true, 0ms));
    EXPECT_EQ(nuove(percorso, primo), Strings{"(again)"});
    ASSERT_TRUE(Registro::scrivi(percorso, {"f", "g"}, false, 0ms));
    EXPECT_EQ(nuove(percorso, primo), (Strings{"f", "g"}));  // it had read nothing of it
    Prova::scrivi(percorso, "f\n");                          // cut short in place
    EXPECT_EQ(nuove(percorso, secondo), (Strings{"(again)", "f"}));
    std::filesystem::remove(percorso);
    EXPECT_EQ(nuove(percorso, secondo), Strings{"(again)"});
}

// A line still being written waits for its line feed; one that a writer
// that died left cut short becomes a line of its own before the next record.
// Lines longer than a read's piece come whole.
TEST(Registro, LeRigheArrivanoIntere) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "righe.log";
    Prova::scrivi(percorso, "a\n0\tmez");
    Registro::Segno segno;
    EXPECT_EQ(nuove(percorso, segno), Strings{"a"});
    EXPECT_EQ(nuove(percorso, segno), Strings{});

    const std::string lunga(600 * 1024, 'x');
    ASSERT_TRUE(Registro::scrivi(percorso, {"b", lunga, "c"}, false, 0ms));
    EXPECT_EQ(nuove(percorso, segno), (Strings{"0\tmez", "b", lunga, "c"}));
    EXPECT_EQ(Prova::leggi(percorso), "a\n0\tmez\nb\n" + lunga + "\nc\n");
}

// While another writer holds the lock nothing is written, nor when the write
// fails half-way (here: the file size limit).
TEST(Registro, UnaScritturaCheNonVaLasciaIlRegistroComEra) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "righe.log";
    ASSERT_TRUE(Registro::scrivi(percorso, {"a"}, false, 0ms));
    {
        Blocco altro(percorso);
        ASSERT_TRUE(altro.preso());
        EXPECT_FALSE(Registro::scrivi(percorso, {"b"}, false, 10ms));
        EXPECT_FALSE(Registro::scrivi(percorso, {"b"}, true, 0ms));
    }
    EXPECT_EQ(Prova::leggi(percorso), "a\n");

    const pid_t figlio = fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{10, 10};
        const bool fallita = setrlimit(RLIMIT_FSIZE, &limite) == 0 &&
                             !Registro::scrivi(percorso, {"bbbb", "cccc", "dddd"}, false, 0ms);
        _exit(fallita ? 0 : 1);
    }
    int stato = 0;
    ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    EXPECT_EQ(Prova::leggi(percorso), "a\n");
}

}  // namespace
