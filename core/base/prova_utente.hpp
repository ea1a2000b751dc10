// Test support: part of a test run as a user other than root. CI runs as
// root, whom file permissions do not stop, so a test of permissions runs
// itself again through setpriv as the user nobody (also in the group
// "users"), with only the current test selected, and that run does the part
// that needs the other user alone.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace Prova {

inline constexpr uid_t altroUtente = 65534;  // nobody
inline constexpr gid_t altroGruppo = 65534;  // nogroup
inline constexpr gid_t gruppoComune = 100;   // users, a second group of the other user

// In the run started by comeAltroUtente(), what it was handed; else null.
inline const char* parteComeAltro() {
    return getenv("BREVANO_PROVA_ALTRO");
}

// Runs the current test again as the other user, handing it `dato`; whether
// that run passed. Only for root.
inline bool comeAltroUtente(const std::string& dato) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filtro =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char programma[4096] = {};
    if (readlink("/proc/self/exe", programma, sizeof programma - 1) <= 0) return false;
    const std::string utente = "--reuid=" + std::to_string(altroUtente);
    const std::string gruppo = "--regid=" + std::to_string(altroGruppo);
    const std::string gruppi =
        "--groups=" + std::to_string(altroGruppo) + "," + std::to_string(gruppoComune);
    pid_t figlio = fork();
    if (figlio == 0) {
        setenv("BREVANO_PROVA_ALTRO", dato.c_str(), 1);
        execlp("setpriv", "setpriv", utente.c_str(), gruppo.c_str(), gruppi.c_str(), programma,
               filtro.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int stato = 0;
    return figlio > 0 && waitpid(figlio, &stato, 0) == figlio && WIFEXITED(stato) &&
           WEXITSTATUS(stato) == 0;
}

}  // namespace Prova
