/*
 * Checks the choice of hook program on made-up paths, then on the running test program. The last
 * test carries a hook path with a line break on to the linking of an agent, which must refuse it.
 */
#include "app/model/installazione.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/base/errore.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/links/collegamenti.hpp"

namespace {

TEST(Installazione, HookBesideTheInstallPrefixElseInTheBuild) {
    struct Caso {
        const char* programma;
        bool installato;
        const char* hook;
    };
    const char* build = "/src/build";
    // A bin deeper in the build tree, as in stage/bin, counts as installed, since only the build's
    // top bin is excluded. An empty program falls back to the build's hook.
    const Caso casi[] = {
        {"/usr/bin/brevano", true, "/usr/libexec/brevano/brevano-hook"},
        {"/opt/brevano/bin/brevano", true, "/opt/brevano/libexec/brevano/brevano-hook"},
        {"/bin/brevano", true, "/libexec/brevano/brevano-hook"},
        {"/src/build/stage/bin/brevano", true, "/src/build/stage/libexec/brevano/brevano-hook"},
        {"/src/build/app/brevano", false, "/src/build/hook/brevano-hook"},
        {"/src/build/bin/brevano", false, "/src/build/hook/brevano-hook"},
        {"/home/u/brevano", false, "/src/build/hook/brevano-hook"},
        {"", false, "/src/build/hook/brevano-hook"},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(Installazione::installato(caso.programma, build), caso.installato)
            << caso.programma;
        EXPECT_EQ(Installazione::programmaHook(caso.programma, build), caso.hook)
            << caso.programma;
    }
}

TEST(Installazione, ThisBuildsTestsUseTheHookOfTheSameBuild) {
    // The test program lies in <build>/app/model.
    const std::string build = Percorsi::cartellaDi(
        Percorsi::cartellaDi(Percorsi::cartellaDi(Installazione::programma())));
    EXPECT_FALSE(Installazione::installato());
    // Holds only if the folder climbed to from the running program is the one compiled into the
    // library.
    EXPECT_EQ(Installazione::programmaHook(), build + "/hook/brevano-hook");
}

TEST(Installazione, APrefixWithALineBreakCannotBeLinked) {
    Prova::Cartella casa;
    Prova::scrivi(casa / ".claude/settings.json", "{}\n");
    const Agente claude = *Agente::agente("claude", casa.percorso());
    // The program's folder is named bin, so the prefix, line break included, becomes part of the
    // hook's path.
    const std::string hook =
        Installazione::programmaHook("/opt/a\nb/bin/brevano", "/src/build");
    try {
        Collegamenti::attiva(claude, hook, Prova::alle(2026, 12, 1));
        FAIL() << "linked";
    } catch (const ErroreBrevano& errore) {
        EXPECT_EQ(errore.codice(), 2);
        EXPECT_NE(std::string(errore.what()).find("Claude Code"), std::string::npos);
    }
    // The refusal has to come before any write to the agent's settings.
    EXPECT_EQ(Prova::leggi(casa / ".claude/settings.json"), "{}\n");
}

}  // namespace
