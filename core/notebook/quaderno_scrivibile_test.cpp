#include "core/notebook/quaderno_scrivibile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_utente.hpp"

namespace {

// A notebook or its archive that is a symbolic link is written only when its
// real file belongs to the project (inside its folder) or is another copy of
// the same file (another worktree's notebook); a dangling one never. Being
// in the same git repository is not enough: in a monorepo every file is.
TEST(QuadernoScrivibile, UnCollegamentoFuoriDalProgettoSiMostraMaNonSiScrive) {
    Prova::Cartella c;
    const std::string repo = c / "repo";
    Prova::scrivi(repo + "/.git/HEAD", "ref: refs/heads/main\n");
    const std::string wt = c / "repo-wt";
    Prova::scrivi(repo + "/.git/worktrees/wt/HEAD", "ref: refs/heads/prova\n");
    Prova::scrivi(repo + "/.git/worktrees/wt/commondir", "../..\n");
    Prova::scrivi(wt + "/.git", "gitdir: " + repo + "/.git/worktrees/wt\n");
    Prova::scrivi(repo + "/BREVANO.md", "- x\n");
    Prova::scrivi(repo + "/BREVANO-archivio.md", "- x\n");
    Prova::scrivi(repo + "/segreti.md", "x=1\n");
    Prova::scrivi(repo + "/docs/note.md", "- x\n");
    Prova::scrivi(wt + "/docs/note.md", "- x\n");
    Prova::scrivi(c / "altrove/BREVANO.md", "- x\n");
    Prova::scrivi(c / ".bashrc", "alias x=y\n");
    Prova::scrivi(c / "altro-repo/.git/HEAD", "ref: refs/heads/main\n");
    Prova::scrivi(c / "altro-repo/note.md", "- x\n");
    struct Caso {
        const char* link;  // inside the repository's folders
        const char* bersaglio;
        bool scrivibile;
    };
    for (const Caso& caso : {
             Caso{"repo-wt/BREVANO.md", "docs/note.md", true},
             Caso{"repo-wt/BREVANO.md", "../repo/BREVANO.md", true},  // the main worktree's
             Caso{"repo-wt/BREVANO.md", "../altrove/BREVANO.md", true},
             Caso{"repo-wt/BREVANO.md", "../repo/docs/note.md", false},  // same repository
             Caso{"repo-wt/BREVANO.md", "../.bashrc", false},
             Caso{"repo-wt/BREVANO.md", "../altro-repo/note.md", false},
             Caso{"repo-wt/BREVANO.md", "../manca.md", false},
             Caso{"repo/svcA/BREVANO.md", "../segreti.md", false},  // a monorepo's service
             Caso{"repo/svcA/BREVANO.md", "../BREVANO.md", true},
             Caso{"repo-wt/BREVANO-archivio.md", "../.bashrc", false},
             Caso{"repo-wt/BREVANO-archivio.md", "../repo/BREVANO-archivio.md", true},
             Caso{"repo-wt/BREVANO-archivio.md", "docs/note.md", true},
             Caso{"repo-wt/BREVANO-archivio.md", "../repo/segreti.md", false},
             Caso{"repo-wt/BREVANO-archivio.md", "../altrove/BREVANO.md", false},
             Caso{"repo-wt/BREVANO-archivio.md", "manca.md", false},
         }) {
        SCOPED_TRACE(std::string(caso.link) + " -> " + caso.bersaglio);
        const std::string link = c / caso.link;
        std::filesystem::create_directories(Percorsi::cartellaDi(link));
        std::filesystem::remove(link);
        ASSERT_EQ(symlink(caso.bersaglio, link.c_str()), 0);
        EXPECT_EQ(!Quaderno::nonScrivibile(link), caso.scrivibile);
        std::filesystem::remove(link);
    }
    symlink("../manca.md", (wt + "/BREVANO.md").c_str());
    EXPECT_EQ(*Quaderno::nonScrivibile(wt + "/BREVANO.md"),
              "Il quaderno è un collegamento a un file che non c'è: Brevano non lo crea e non ci "
              "scrive.");
    std::filesystem::remove(wt + "/BREVANO.md");
    symlink("../.bashrc", (wt + "/BREVANO.md").c_str());
    EXPECT_EQ(*Quaderno::nonScrivibile(wt + "/BREVANO.md"),
              "Il quaderno è un collegamento a " + c / ".bashrc" +
                  ", fuori dal progetto: Brevano lo mostra ma non lo modifica.");
    symlink("../.bashrc", (wt + "/BREVANO-archivio.md").c_str());
    EXPECT_EQ(*Quaderno::nonScrivibile(wt + "/BREVANO-archivio.md"),
              "Il file BREVANO-archivio.md è un collegamento a " + c / ".bashrc" +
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
