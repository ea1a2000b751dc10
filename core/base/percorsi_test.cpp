/*
 * Checks path handling first as pure text, then against folders and links made on disk. The disk
 * tests build what they need inside a Prova::Cartella, and one of them compares two ways of
 * resolving the same place instead of naming the answer. The last test depends on the environment
 * pinned by the test main.
 */
#include "core/base/percorsi.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/prova.hpp"

namespace {

TEST(Percorsi, NormalisesLexically) {
    struct Caso {
        const char* dentro;
        const char* fuori;
    } casi[] = {
        {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"}, {"/../a", "/a"}, {"/", "/"},
        {"a/../../b", "../b"},    {"./a", "a"},          {"", "."},
    };
    // A ".." cancels the name before it, vanishes at the root, and stays when a relative path has
    // nothing left to cancel: "a/../../b" loses "a" to the first and keeps the second, giving
    // "../b".
    for (const Caso& c : casi) EXPECT_EQ(Percorsi::normalizza(c.dentro), c.fuori) << c.dentro;
}

TEST(Percorsi, ComponentsAndJoins) {
    EXPECT_EQ(Percorsi::unisci("/a/", "b"), "/a/b");
    EXPECT_EQ(Percorsi::unisci("/", "b"), "/b");
    EXPECT_EQ(Percorsi::cartellaDi("/a/b/"), "/a");
    EXPECT_EQ(Percorsi::cartellaDi("/a"), "/");
    EXPECT_EQ(Percorsi::nome("/a/b/"), "b");
}

TEST(Percorsi, ResolvesTheLongestExistingPrefix) {
    Prova::Cartella c;
    mkdir((c / "vera").c_str(), 0755);
    symlink((c / "vera").c_str(), (c / "link").c_str());
    // The temporary folder may itself lie behind a link, so expected paths start from its resolved
    // form.
    std::string base = Percorsi::risolvi(c.percorso());
    EXPECT_EQ(Percorsi::risolvi(c / "link/non/ancora"), base + "/vera/non/ancora");
    EXPECT_EQ(Percorsi::risolvi(c / "link/../vera"), base + "/vera");
    // ".." after a link is the parent of its target, as the system reads it.
    mkdir((c / "vera/dentro").c_str(), 0755);
    symlink((c / "vera/dentro").c_str(), (c / "corto").c_str());
    // Treated as text, "corto/.." would give the temporary folder itself, so this case tells the
    // two readings apart.
    EXPECT_EQ(Percorsi::risolvi(c / "corto/.."), base + "/vera");
    EXPECT_EQ(Percorsi::risolvi(c / "manca/../vera"), base + "/vera");
    // A link to a file, reached through a link to its folder.
    Prova::scrivi(c / "vera/f.md", "x");
    symlink((c / "link/f.md").c_str(), (c / "al-file").c_str());
    EXPECT_EQ(Percorsi::risolvi(c / "al-file"), base + "/vera/f.md");
    EXPECT_EQ(Percorsi::risolvi(c / "link/f.md/oltre"), base + "/vera/f.md/oltre");
}

TEST(Percorsi, ResolvesANameInAResolvedFolderAsTheWholePath) {
    Prova::Cartella c;
    mkdir((c / "vera").c_str(), 0755);
    Prova::scrivi(c / "vera/f.md", "x");
    symlink((c / "vera").c_str(), (c / "link").c_str());
    symlink((c / "link/f.md").c_str(), (c / "al-file").c_str());
    symlink((c / "manca").c_str(), (c / "rotto").c_str());
    // A link to itself has no final target; its row asks only that both calls agree.
    symlink((c / "ciclo").c_str(), (c / "ciclo").c_str());
    struct Caso {
        std::string cartella;
        const char* nome;
    } casi[] = {
        {c.percorso(), "vera"},
        {c.percorso(), "link"},
        {c.percorso(), "al-file"},
        {c.percorso(), "rotto"},
        {c.percorso(), "ciclo"},
        {c.percorso(), "manca"},
        {c / "link", "f.md"},
        {c / "vera/f.md", "oltre"},
        {c / "manca", "x"},
        {c / "rotto", "x"},
        {"/", "tmp"},
    };
    for (const Caso& caso : casi) {
        // For "link" and "f.md", the left side resolves the folder to vera before adding the name,
        // while the right side resolves the joined path in one go.
        EXPECT_EQ(Percorsi::risolviIn(Percorsi::risolvi(caso.cartella), caso.nome),
                  Percorsi::risolvi(Percorsi::unisci(caso.cartella, caso.nome)))
            << caso.cartella << " " << caso.nome;
    }
}

TEST(Percorsi, HomeAndDataFolder) {
    EXPECT_EQ(Percorsi::casa(), Prova::casa());
    EXPECT_EQ(Percorsi::cartellaDati(), Prova::casa() + "/.local/share/Brevano");
    std::string cartella = Percorsi::creaCartellaDati();
    struct stat info;
    ASSERT_EQ(stat(cartella.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    setenv("XDG_DATA_HOME", "relativa", 1);  // not absolute: ignored
    EXPECT_EQ(Percorsi::cartellaDati(), Prova::casa() + "/.local/share/Brevano");
    // Later tests in this process share the environment, so the pinned value is put back.
    setenv("XDG_DATA_HOME", (Prova::casa() + "/.local/share").c_str(), 1);
}

}  // namespace
