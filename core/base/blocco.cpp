#include "core/base/blocco.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "core/base/percorsi.hpp"

namespace {

// What to lock: the lock file, created when missing; read-only when it may
// not be written; else the folder. -1 when nothing can be opened.
int apri(const std::string& file) {
    const std::string blocco = file + ".lock";
    constexpr int sempre = O_CLOEXEC | O_NONBLOCK;
    int fd = open(blocco.c_str(), O_RDWR | O_CREAT | sempre, 0600);
    if (fd < 0) fd = open(blocco.c_str(), O_RDONLY | sempre);
    if (fd < 0) fd = open(Percorsi::cartellaDi(file).c_str(), O_RDONLY | O_DIRECTORY | sempre);
    return fd;
}

bool blocca(int fd, int modo) {
    int esito;
    while ((esito = flock(fd, modo)) != 0 && errno == EINTR) {
    }
    return esito == 0;
}

// Waits for the lock, at most until `fine` when given; whether it came.
bool attendi(int fd, std::optional<std::chrono::steady_clock::time_point> fine) {
    if (!fine) return blocca(fd, LOCK_EX);
    // Short at first, since most holders let go at once.
    std::chrono::milliseconds pausa(1);
    while (!blocca(fd, LOCK_EX | LOCK_NB)) {
        if (errno != EWOULDBLOCK) return false;
        const auto adesso = std::chrono::steady_clock::now();
        if (adesso >= *fine) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pausa, *fine - adesso));
        pausa = std::min(pausa * 2, std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

Blocco::Blocco(const std::string& file) : fd_(apri(file)) {
    preso_ = fd_ >= 0 && attendi(fd_, std::nullopt);
}

Blocco::Blocco(const std::string& file, std::chrono::milliseconds attesa) : fd_(apri(file)) {
    preso_ = fd_ >= 0 && attendi(fd_, std::chrono::steady_clock::now() + attesa);
}

Blocco::~Blocco() {
    if (fd_ >= 0) close(fd_);
}
