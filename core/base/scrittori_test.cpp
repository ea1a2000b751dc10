#include "core/base/scrittori.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/base/prova.hpp"
#include "core/base/prova_utente.hpp"

namespace {

using Scrittori::Risposta;

// Another process that holds the file open for appending until `fine`
// closes; its pid once it has it open.
pid_t tieneAperto(const std::string& file, int& fine) {
    int pronto[2], attesa[2];
    if (pipe(pronto) != 0 || pipe(attesa) != 0) return -1;
    pid_t figlio = fork();
    if (figlio == 0) {
        close(attesa[1]);
        int fd = open(file.c_str(), O_WRONLY | O_APPEND);
        char c = fd >= 0 ? 'y' : 'n';
        if (write(pronto[1], &c, 1) != 1) _exit(1);
        read(attesa[0], &c, 1);  // until the parent closes its end
        _exit(0);
    }
    close(pronto[1]);
    close(attesa[0]);
    char c = 0;
    if (read(pronto[0], &c, 1) != 1 || c != 'y') figlio = -1;
    close(pronto[0]);
    fine = attesa[1];
    return figlio;
}

TEST(Scrittori, TellsWhetherAnyProcessHoldsTheFileOpenForWriting) {
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    Prova::scrivi(file, "- uno\n");
    EXPECT_EQ(Scrittori::di(file), Risposta::nessuno);

    for (int modo : {O_WRONLY, O_WRONLY | O_APPEND, O_RDWR}) {
        int fd = open(file.c_str(), modo);
        EXPECT_EQ(Scrittori::di(file), Risposta::qualcuno) << modo;
        close(fd);
        EXPECT_EQ(Scrittori::di(file), Risposta::nessuno) << modo;
    }
    int lettore = open(file.c_str(), O_RDONLY);
    EXPECT_EQ(Scrittori::di(lettore), Risposta::nessuno);  // readers do not count

    int fine = -1;
    pid_t figlio = tieneAperto(file, fine);
    ASSERT_GT(figlio, 0);
    EXPECT_EQ(Scrittori::di(file), Risposta::qualcuno);
    EXPECT_EQ(Scrittori::di(lettore), Risposta::qualcuno);
    close(fine);
    int stato = 0;
    ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
    EXPECT_EQ(Scrittori::di(lettore), Risposta::nessuno);
    close(lettore);

    // Nothing there, or no regular file: the system cannot tell.
    EXPECT_EQ(Scrittori::di(c / "manca"), Risposta::nonSo);
    EXPECT_EQ(Scrittori::di(c.percorso()), Risposta::nonSo);
    ASSERT_EQ(mkfifo((c / "tubo").c_str(), 0644), 0);
    EXPECT_EQ(Scrittori::di(c / "tubo"), Risposta::nonSo);
}

// Only the owner may take a lease: of another user's file the system
// cannot tell, even one this user may write.
TEST(Scrittori, OfAnotherUsersFileTheSystemCannotTell) {
    if (const char* file = Prova::parteComeAltro()) {
        EXPECT_EQ(Scrittori::di(std::string(file)), Risposta::nonSo);
        return;
    }
    if (geteuid() != 0) GTEST_SKIP() << "makes another user's file: runs as root";
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    Prova::scrivi(file, "- uno\n");
    chmod(file.c_str(), 0666);
    chmod(c.percorso().c_str(), 0755);
    EXPECT_TRUE(Prova::comeAltroUtente(file));
}

}  // namespace
