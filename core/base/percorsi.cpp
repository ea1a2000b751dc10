/*
 * Works out where the application keeps its data and handles paths in two ways. unisci(),
 * cartellaDi(), nome(), normalizza() and dentro() work on the text alone, while risolvi() and
 * risolviIn() ask the file system about symbolic links. The resolving functions are built on the
 * textual ones and depend on their results for "/" and for names without a slash.
 */
#include "core/base/percorsi.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "core/base/file.hpp"

namespace Percorsi {

std::string casa() {
    const char* home = getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    return casaDellAccount();
}

std::string casaDellAccount() {
    // The entry lives in storage that a later getpwuid() call may overwrite; returning a
    // std::string copies the path out at once.
    if (const passwd* utente = getpwuid(getuid()); utente != nullptr && utente->pw_dir != nullptr)
        return utente->pw_dir;
    return "/";
}

std::string cartellaDati() {
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative value is ignored, as it would make the data folder depend on the working
    // directory.
    if (xdg != nullptr && xdg[0] == '/') return unisci(xdg, "Brevano");
    return cartellaDatiIn(casa());
}

std::string cartellaDatiIn(std::string_view casa) {
    return unisci(casa, ".local/share/Brevano");
}

std::string creaCartellaDati() {
    std::string cartella = cartellaDati();
    File::creaCartella(cartella, 0700);
    return cartella;
}

std::string unisci(std::string_view cartella, std::string_view nome) {
    // Besides giving the name alone, with its leading slashes kept, this ensures that back() below
    // is never called on an empty string.
    if (cartella.empty()) return std::string(nome);
    while (!nome.empty() && nome.front() == '/') nome.remove_prefix(1);
    std::string risultato;
    risultato.reserve(cartella.size() + 1 + nome.size());  // one allocation
    risultato += cartella;
    if (risultato.back() != '/') risultato += '/';
    risultato += nome;
    return risultato;
}

// risolvi() climbs with this and stops on its two end results: "/" is its own parent, and a name
// without a slash gives ".".
std::string cartellaDi(std::string_view percorso) {
    while (percorso.size() > 1 && percorso.back() == '/') percorso.remove_suffix(1);
    std::size_t barra = percorso.rfind('/');
    if (barra == std::string_view::npos) return ".";
    if (barra == 0) return "/";
    return std::string(percorso.substr(0, barra));
}

std::string nome(std::string_view percorso) {
    while (percorso.size() > 1 && percorso.back() == '/') percorso.remove_suffix(1);
    std::size_t barra = percorso.rfind('/');
    // "/" is returned whole, since nothing follows its only slash.
    if (barra == std::string_view::npos || percorso == "/") return std::string(percorso);
    return std::string(percorso.substr(barra + 1));
}

std::string normalizza(std::string_view percorso) {
    bool assoluto = !percorso.empty() && percorso.front() == '/';
    std::vector<std::string_view> parti;
    std::size_t inizio = 0;
    // "<=" lets a last, empty part through when the path ends in "/"; substr() accepts a start
    // equal to the size, and the next step ends the loop.
    while (inizio <= percorso.size()) {
        std::size_t fine = percorso.find('/', inizio);
        if (fine == std::string_view::npos) fine = percorso.size();
        std::string_view parte = percorso.substr(inizio, fine - inizio);
        if (parte.empty() || parte == ".") {
        } else if (parte == "..") {
            // Only a real name can be cancelled: "a/../../b" drops "a", keeps the second ".." and
            // gives "../b". In an absolute path that second ".." would vanish, giving "/b".
            if (!parti.empty() && parti.back() != "..")
                parti.pop_back();
            else if (!assoluto)
                parti.push_back(parte);
        } else {
            parti.push_back(parte);
        }
        inizio = fine + 1;
    }
    std::string risultato = assoluto ? "/" : "";
    for (std::size_t i = 0; i < parti.size(); ++i) {
        if (i > 0) risultato += '/';
        risultato += parti[i];
    }
    // A relative path whose parts all cancel, such as "a/..", ends up here.
    if (risultato.empty()) return assoluto ? "/" : ".";
    return risultato;
}

bool dentro(std::string_view percorso, std::string_view cartella) {
    if (percorso == cartella) return true;
    if (cartella.ends_with('/')) return percorso.starts_with(cartella);
    // The character after the prefix must be a slash: "/a/bc" starts with "/a/b", but has "c" at
    // index 4 and so lies outside it.
    return percorso.size() > cartella.size() && percorso.starts_with(cartella) &&
           percorso[cartella.size()] == '/';
}

namespace {

// The path of what exists at `percorso`, every symbolic link resolved;
// nothing when nothing is there. The system walks the path once and names
// what it found, where the library's realpath() asks it about each name of
// the path in turn.
std::optional<std::string> percorsoVero(const std::string& percorso) {
    // O_PATH only locates the file: it needs no read permission on it and does not open it for
    // input or output.
    const int fd = open(percorso.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[PATH_MAX];
    const std::string nomeFd = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(nomeFd.c_str(), buffer, sizeof buffer);
    close(fd);
    // readlink() writes no terminator, so the length comes from n. A failure gives an empty view,
    // which the "/" test below catches; a full buffer may hold a path cut short.
    const std::string_view vero(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    // Without /proc, or for what was removed meanwhile: the library's walk.
    if (!vero.starts_with('/') || vero.size() == sizeof buffer || vero.ends_with(" (deleted)"))
        return realpath(percorso.c_str(), buffer) != nullptr ? std::optional<std::string>(buffer)
                                                              : std::nullopt;
    return std::string(vero);
}

}  // namespace

// If "/l" links to "/t" and "x" is missing, "/l/x/y" fails, then "/l/x"; "/l" gives "/t" while
// resto has grown to "x/y", and the result is "/t/x/y".
std::string risolvi(std::string_view percorso) {
    // Walk up to the longest prefix that exists, resolve it (".." after a
    // link goes to the parent of the link's target), then append the rest.
    std::string esistente(percorso);
    std::string resto;
    while (true) {
        if (std::optional<std::string> vero = percorsoVero(esistente))
            return resto.empty() ? std::move(*vero) : normalizza(unisci(*vero, resto));
        std::string genitore = cartellaDi(esistente);
        // Nothing left to climb to, so the path is only normalised as text.
        if (genitore == esistente || genitore == ".") return normalizza(percorso);
        resto = resto.empty() ? nome(esistente) : unisci(nome(esistente), resto);
        esistente = genitore;
    }
}

std::string risolviIn(std::string_view cartellaRisolta, std::string_view nome) {
    std::string percorso = unisci(cartellaRisolta, nome);
    // Whatever is not a link, or is missing, keeps the path of its folder.
    struct stat info;
    // lstat() looks at the link itself, where stat() would follow it. For a dangling link
    // risolvi() falls back to the folder and keeps the link's own name.
    if (lstat(percorso.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return risolvi(percorso);
    return percorso;
}

}  // namespace Percorsi
