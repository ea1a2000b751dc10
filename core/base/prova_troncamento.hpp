// Test support: an action run before every ftruncate() of a test program, so
// that a test can act in the instant between a write in place and the cut of
// the file's old tail: kill the writer, or write as another program would.
// Including this header replaces the C library's ftruncate() for the whole
// program: include it in one source file of a test program only.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace Prova {

// Called with the descriptor before every ftruncate(), when set.
inline std::function<void(int)>& primaDiTroncare() {
    static std::function<void(int)> azione;
    return azione;
}

}  // namespace Prova

extern "C" int ftruncate(int fd, off_t misura) {
    if (Prova::primaDiTroncare()) {
        auto azione = std::exchange(Prova::primaDiTroncare(), nullptr);
        azione(fd);
        Prova::primaDiTroncare() = std::move(azione);
    }
    return static_cast<int>(syscall(SYS_ftruncate, fd, misura));
}
