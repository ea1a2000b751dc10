#include "core/base/scrittori.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Scrittori {

Risposta di(int fd) {
    // A writer that opens the file in the instant the lease is held breaks
    // it, and the system signals the holder: SIGIO by default, which would
    // end the program. Asked for SIGURG instead, ignored unless handled.
    if (fcntl(fd, F_SETSIG, SIGURG) != 0) return Risposta::nonSo;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return Risposta::nessuno;
    }
    return errno == EAGAIN ? Risposta::qualcuno : Risposta::nonSo;
}

Risposta di(const std::string& percorso) {
    const int fd = open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Risposta::nonSo;
    struct stat info;
    const Risposta risposta =
        fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? di(fd) : Risposta::nonSo;
    close(fd);
    return risposta;
}

}  // namespace Scrittori
