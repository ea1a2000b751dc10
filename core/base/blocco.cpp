#include "core/base/blocco.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Blocco::Blocco(const std::string& file)
    : fd_(open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600)) {
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

Blocco::~Blocco() {
    if (fd_ >= 0) close(fd_);
}
