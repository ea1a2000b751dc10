/*
 * Finds the running program's path and works out from it which hook program to use. The overloads
 * without arguments pass programma() and the build folder compiled in to those that take both.
 */
#include "app/model/installazione.hpp"

#include <unistd.h>

#include "core/base/percorsi.hpp"

namespace Installazione {

namespace {

// The build tree this library was compiled in.
constexpr std::string_view cartellaBuild = BREVANO_CARTELLA_BUILD;

}  // namespace

std::string programma() {
    std::string percorso(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", percorso.data(), percorso.size());
    // readlink does not report a cut path: a result that fills all 4096 bytes may be truncated, so
    // it counts as unknown, as an error does.
    if (n <= 0 || static_cast<std::size_t>(n) >= percorso.size()) return "";
    percorso.resize(static_cast<std::size_t>(n));
    return percorso;
}

bool installato(std::string_view programma, std::string_view cartellaBuild) {
    if (programma.empty()) return false;
    const std::string cartella = Percorsi::cartellaDi(Percorsi::normalizza(programma));
    return Percorsi::nome(cartella) == "bin" &&
           cartella != Percorsi::unisci(Percorsi::normalizza(cartellaBuild), "bin");
}

std::string programmaHook(std::string_view programma, std::string_view cartellaBuild) {
    if (!installato(programma, cartellaBuild))
        return Percorsi::unisci(Percorsi::normalizza(cartellaBuild), "hook/brevano-hook");
    // Two steps up, past the program's name and "bin": /opt/brevano/bin/brevano gives
    // /opt/brevano.
    const std::string prefisso =
        Percorsi::cartellaDi(Percorsi::cartellaDi(Percorsi::normalizza(programma)));
    return Percorsi::unisci(prefisso, "libexec/brevano/brevano-hook");
}

bool installato() {
    return installato(programma(), cartellaBuild);
}

std::string programmaHook() {
    return programmaHook(programma(), cartellaBuild);
}

}  // namespace Installazione
