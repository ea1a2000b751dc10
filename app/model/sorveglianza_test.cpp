/*
 * Checks the file watcher against real changes on disk. The fixture writes a notebook in a
 * temporary folder and asks about it until the watcher vouches for it. The tests then change files
 * or folders, take the queued events in with raccogli() and ask forseCambiato(): true means the
 * file must be looked at, false that it is still vouched for. A true answer also renews the
 * watches, so tests often ask a second time, after another raccogli(), to see the file quiet
 * again.
 */
#include "app/model/sorveglianza.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/base/prova.hpp"

namespace {

namespace fs = std::filesystem;

// A notebook two folders down a temporary folder, watched and quiet.
class SorveglianzaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prova::scrivi(quaderno, "# Progetto\n- una riga\n");
        EXPECT_TRUE(sorveglianza.forseCambiato(quaderno));  // the first look
        // Ends the round of the first look: until then forseCambiato() repeats its true answer,
        // even for a file it already watches.
        sorveglianza.raccogli();
        EXPECT_FALSE(sorveglianza.forseCambiato(quaderno))
            << "the temporary folder must be on a local file system";
    }

    // Takes the events in and asks about the notebook.
    bool forse(const std::string& percorso) {
        sorveglianza.raccogli();
        return sorveglianza.forseCambiato(percorso);
    }

    // Declared first because the paths below are built from it, in order of declaration; the
    // watcher, declared last, is destroyed before the folder.
    Prova::Cartella cartella;
    const std::string progetto = cartella / "sopra/progetto";
    const std::string quaderno = progetto + "/BREVANO.md";
    Sorveglianza sorveglianza;
};

// The cases run in order on one watcher, each starting from the files and watches the one before
// left.
TEST_F(SorveglianzaTest, EveryChangeALookWouldSeeIsToldOnce) {
    const std::string altrove = cartella / "altrove";
    fs::create_directories(altrove);
    struct Caso {
        const char* nome;
        std::function<void()> cambia;
    };
    // Also clears away the file the permissions case leaves read-only: removing it takes write
    // permission on the folder, not on the file. A missing file in a watched folder is vouched for
    // too, since its creation comes as an event of that folder.
    const auto cancella = [&] { fs::remove(quaderno); };
    const auto crea = [&] { Prova::scrivi(quaderno, "# Di nuovo\n"); };
    // Deleting and creating again after each change of a folder on the way
    // shows that the new folder's entries are watched, not the old one's.
    const Caso casi[] = {
        {"appended in place", [&] { std::ofstream(quaderno, std::ios::app) << "- altra\n"; }},
        {"truncated", [&] { fs::resize_file(quaderno, 3); }},
        {"replaced whole",
         [&] {
             Prova::scrivi(progetto + "/.BREVANO.md.nuovo", "# Nuovo\n");
             fs::rename(progetto + "/.BREVANO.md.nuovo", quaderno);
         }},
        {"times set", [&] { Prova::modificato(quaderno, Prova::alle(2026, 1, 2)); }},
        {"permissions changed", [&] { fs::permissions(quaderno, fs::perms::owner_read); }},
        {"deleted", cancella},
        {"created again", crea},
        {"written through a hard link elsewhere",
         [&] {
             // The file's watch is on the inode, not the name, so a write through this second name
             // is seen although its folder is not watched.
             fs::create_hard_link(quaderno, altrove + "/collegato.md");
             std::ofstream(altrove + "/collegato.md", std::ios::app) << "- da fuori\n";
         }},
        {"folder permissions changed",
         [&] { fs::permissions(progetto, fs::perms::owner_all | fs::perms::group_read); }},
        {"folder replaced by another",
         [&] {
             fs::rename(progetto, altrove + "/vecchio");
             fs::create_directories(progetto);
             Prova::scrivi(quaderno, "# Un altro\n");
         }},
        {"deleted from the new folder", cancella},
        {"created in the new folder", crea},
        {"folder above replaced by another",
         [&] {
             // The event comes from the temporary folder and names only "sopra"; the watches and
             // answers for what lies below that name must go with it.
             fs::rename(cartella / "sopra", altrove + "/sopra");
             Prova::scrivi(quaderno, "# Sopra un altro\n");
         }},
        {"deleted below the new folder", cancella},
        {"created below the new folder", crea},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        caso.cambia();
        EXPECT_TRUE(forse(quaderno));
        // Watched again from this look on.
        EXPECT_FALSE(forse(quaderno));
    }
}

TEST_F(SorveglianzaTest, OtherFilesAndFoldersAreNoChange) {
    const std::string vicino = cartella / "sopra/progetto-2/BREVANO.md";
    Prova::scrivi(vicino, "# Vicino\n");
    EXPECT_TRUE(forse(vicino));
    EXPECT_FALSE(forse(vicino));

    // These events come from the notebook's own watched folder, but carry another entry's name, so
    // only that path is suspected.
    Prova::scrivi(progetto + "/.BREVANO.md.provvisorio", "# Accanto\n");
    fs::remove(progetto + "/.BREVANO.md.provvisorio");
    Prova::scrivi(cartella / "sopra/altro.txt", "altro");
    std::ofstream(vicino, std::ios::app) << "- riga del vicino\n";
    EXPECT_FALSE(forse(quaderno));
    // The round before already took in the neighbour's event; the suspicion lasts until someone
    // asks about that file.
    EXPECT_TRUE(forse(vicino));

    // A folder whose name sorts between "progetto" and "progetto/...".
    fs::rename(cartella / "sopra/progetto-2", cartella / "sopra/progetto-3");
    // "-" sorts before "/", so the neighbour's path comes between the folder and its notebook in
    // the ordered sets; only the prefix "progetto-2/" may decide what is dropped.
    EXPECT_FALSE(forse(quaderno));
    fs::rename(progetto, cartella / "sopra/progetto-4");
    EXPECT_TRUE(forse(quaderno));
}

// A project inside another: the outer one's folder, watched first as a
// folder above the inner notebook, also counts as the one holding a file.
TEST_F(SorveglianzaTest, AFolderAboveOneNotebookAndHoldingAnother) {
    const std::string dentro = progetto + "/dentro/BREVANO.md";
    Prova::scrivi(dentro, "# Dentro\n");
    Sorveglianza nuova;
    // The inner notebook goes first, so that the outer folder is watched without its permissions
    // and the second question has to widen that watch.
    for (const std::string& percorso : {dentro, quaderno})
        EXPECT_TRUE(nuova.forseCambiato(percorso));
    nuova.raccogli();
    EXPECT_FALSE(nuova.forseCambiato(quaderno));
    fs::permissions(progetto, fs::perms::owner_all | fs::perms::group_read);
    nuova.raccogli();
    EXPECT_TRUE(nuova.forseCambiato(quaderno));
    EXPECT_TRUE(nuova.forseCambiato(dentro));
}

TEST_F(SorveglianzaTest, AMissingFolderIsLookedAtUntilItComes) {
    const std::string nuovo = cartella / "sopra/nuovo/BREVANO.md";
    // The folder cannot be watched while missing, so the path stays excluded until the creation of
    // "nuovo" comes as an event of "sopra".
    for (int volta = 0; volta < 3; ++volta) EXPECT_TRUE(forse(nuovo));
    Prova::scrivi(nuovo, "# Nuovo\n");
    EXPECT_TRUE(forse(nuovo));
    EXPECT_FALSE(forse(nuovo));
}

TEST_F(SorveglianzaTest, ALinkOnTheWayIsNeverVouchedFor) {
    const std::string collegato = cartella / "collegato/BREVANO.md";
    fs::create_directories(cartella / "collegato");
    fs::create_symlink(quaderno, collegato);
    fs::create_directory_symlink(progetto, cartella / "cartella-collegata");
    const std::string sottoCollegamento = cartella / "cartella-collegata/BREVANO.md";
    for (int volta = 0; volta < 3; ++volta) {
        EXPECT_TRUE(forse(collegato));
        EXPECT_TRUE(forse(sottoCollegamento));
    }
    // The link replaced by the file itself: watched from then on.
    fs::remove(collegato);
    Prova::scrivi(collegato, "# Non più un collegamento\n");
    EXPECT_TRUE(forse(collegato));
    EXPECT_FALSE(forse(collegato));
    EXPECT_FALSE(forse(quaderno));
}

// Events give plain absolute paths, which would not match these spellings, so they are refused
// before any watch is added.
TEST_F(SorveglianzaTest, PathsItCannotFollowAreAlwaysPossiblyChanged) {
    for (const std::string& percorso :
         {std::string("BREVANO.md"), progetto + "/../progetto/BREVANO.md",
          progetto + "/./BREVANO.md", progetto + "//BREVANO.md", std::string("/")}) {
        SCOPED_TRACE(percorso);
        EXPECT_TRUE(forse(percorso));
        EXPECT_TRUE(forse(percorso));
    }
}

TEST_F(SorveglianzaTest, EveryAskerHearsOfAChangeUntilTheNextEvents) {
    std::ofstream(quaderno, std::ios::app) << "- altra\n";
    sorveglianza.raccogli();
    EXPECT_TRUE(sorveglianza.forseCambiato(quaderno));
    // Answered from the round's own record: the first question already put the file back among
    // those vouched for.
    EXPECT_TRUE(sorveglianza.forseCambiato(quaderno));
    sorveglianza.raccogli();
    EXPECT_FALSE(sorveglianza.forseCambiato(quaderno));
}

TEST_F(SorveglianzaTest, StartingAnewForgetsWhatWasVouchedFor) {
    sorveglianza.ricomincia();
    EXPECT_TRUE(forse(quaderno));
    EXPECT_FALSE(forse(quaderno));
    std::ofstream(quaderno, std::ios::app) << "- dopo\n";
    EXPECT_TRUE(forse(quaderno));
}

}  // namespace
