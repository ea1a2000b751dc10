// Test support: an action run before every open() of a test program, so that
// a test can change a file at a chosen moment of the code under test, as
// another program would. Including this header replaces the C library's
// open() for the whole program: include it in one source file of a test
// program only.
#pragma once

#include <fcntl.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

namespace Prova {

// Called with the path before every open(), when set. The opens made by the
// action itself do not call it again.
inline std::function<void(const char*)>& primaDiAprire() {
    static std::function<void(const char*)> azione;
    return azione;
}

// Whether an atomic write of the file is under way: its new text stands
// ready beside it in a temporary file, not yet renamed onto it.
inline bool inScrittura(const std::string& file) {
    const std::filesystem::path percorso(file);
    const std::string prefisso = "." + percorso.filename().string() + ".";
    std::error_code errore;
    for (std::filesystem::directory_iterator voce(percorso.parent_path(), errore), fine;
         !errore && voce != fine; voce.increment(errore))
        if (voce->path().filename().string().starts_with(prefisso)) return true;
    return false;
}

}  // namespace Prova

extern "C" int open(const char* percorso, int flag, ...) {
    mode_t modo = 0;
    if ((flag & O_CREAT) != 0 || (flag & O_TMPFILE) == O_TMPFILE) {
        va_list argomenti;
        va_start(argomenti, flag);
        modo = static_cast<mode_t>(va_arg(argomenti, int));
        va_end(argomenti);
    }
    if (Prova::primaDiAprire()) {
        auto azione = std::exchange(Prova::primaDiAprire(), nullptr);
        azione(percorso);
        Prova::primaDiAprire() = std::move(azione);
    }
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, percorso, flag, modo));
}
