#include "core/notebook/quaderno_scrivibile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/base/prova.hpp"
#include "core/base/prova_utente.hpp"

namespace {

// A notebook that is a symbolic link is written only when its real file
// belongs to the project; a dangling one never.
TEST(QuadernoScrivibile, UnCollegamentoFuoriDalProgettoSiMostraMaNonSiScrive) {
    Prova::Cartella c;
    const std::string repo = c / "repo";
    Prova::scrivi(repo + "/.git/HEAD", "ref: refs/heads/main\n");
    const std::string wt = c / "repo-wt";
    Prova::scrivi(repo + "/.git/worktrees/wt/HEAD", "ref: refs/heads/prova\n");
    Prova::scrivi(repo + "/.git/worktrees/wt/commondir", "../..\n");
    Prova::scrivi(wt + "/.git", "gitdir: " + repo + "/.git/worktrees/wt\n");
    Prova::scrivi(repo + "/docs/note.md", "- x\n");
    Prova::scrivi(wt + "/docs/note.md", "- x\n");
    Prova::scrivi(c / "altrove/BREVANO.md", "- x\n");
    Prova::scrivi(c / ".config/qualcosa", "segreto=1\n");
    Prova::scrivi(c / "altro-repo/.git/HEAD", "ref: refs/heads/main\n");
    Prova::scrivi(c / "altro-repo/note.md", "- x\n");
    struct Caso {
        const char* bersaglio;  // of the link at repo-wt/BREVANO.md
        bool scrivibile;
    };
    for (const Caso& caso : {Caso{"docs/note.md", true}, Caso{"../repo/docs/note.md", true},
                             Caso{"../altrove/BREVANO.md", true},
                             Caso{"../.config/qualcosa", false},
                             Caso{"../altro-repo/note.md", false}, Caso{"../manca.md", false}}) {
        SCOPED_TRACE(caso.bersaglio);
        std::filesystem::remove(wt + "/BREVANO.md");
        symlink(caso.bersaglio, (wt + "/BREVANO.md").c_str());
        EXPECT_EQ(!Quaderno::nonScrivibile(wt + "/BREVANO.md"), caso.scrivibile);
    }
    EXPECT_EQ(*Quaderno::nonScrivibile(wt + "/BREVANO.md"),
              "Il quaderno è un collegamento a un file che non c'è: Brevano non lo crea e non ci "
              "scrive.");
    std::filesystem::remove(wt + "/BREVANO.md");
    symlink("../.config/qualcosa", (wt + "/BREVANO.md").c_str());
    EXPECT_EQ(*Quaderno::nonScrivibile(wt + "/BREVANO.md"),
              "Il quaderno è un collegamento a " + c / ".config/qualcosa" +
                  ", fuori dal progetto: Brevano lo mostra ma non lo modifica.");
    EXPECT_FALSE(Quaderno::nonScrivibile(c / "altrove/BREVANO.md"));  // a file, no link
    EXPECT_FALSE(Quaderno::nonScrivibile(c / "nessuno/BREVANO.md"));  // missing: may be made
}

// A notebook its user made read-only is shown but never written; asked as a
// user other than root, whom permissions do not stop.
TEST(QuadernoScrivibile, UnQuadernoInSolaLetturaNonSiScrive) {
    if (const char* cartella = Prova::parteComeAltro()) {
        const std::string c = cartella;
        EXPECT_EQ(Quaderno::nonScrivibile(c + "/sola/BREVANO.md"),
                  "Il quaderno è in sola lettura: Brevano lo mostra ma non lo modifica.");
        EXPECT_FALSE(Quaderno::nonScrivibile(c + "/scrivibile/BREVANO.md"));
        return;
    }
    if (geteuid() != 0) GTEST_SKIP() << "makes files of another user: runs as root";
    Prova::Cartella c;
    chmod(c.percorso().c_str(), 0755);
    for (const char* nome : {"sola", "scrivibile"}) {
        const std::string file = c / (std::string(nome) + "/BREVANO.md");
        Prova::scrivi(file, "- x\n");
        ASSERT_EQ(chown(file.c_str(), Prova::altroUtente, Prova::altroGruppo), 0);
        chmod(file.c_str(), std::string(nome) == "sola" ? 0444 : 0644);
    }
    EXPECT_TRUE(Prova::comeAltroUtente(c.percorso()));
}

}  // namespace
