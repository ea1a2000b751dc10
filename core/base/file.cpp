#include "core/base/file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"

namespace File {

namespace {

[[noreturn]] void errore(const std::string& cosa, const std::string& percorso) {
    throw std::system_error(errno, std::generic_category(), cosa + " " + percorso);
}

// Closes a descriptor at the end of its scope.
struct Descrittore {
    int fd = -1;
    explicit Descrittore(int f) : fd(f) {}
    ~Descrittore() {
        if (fd >= 0) close(fd);
    }
    Descrittore(const Descrittore&) = delete;
    Descrittore& operator=(const Descrittore&) = delete;
};

// A path holding NUL names no file: the system would read it cut short.
bool conNul(const std::string& percorso) {
    return percorso.find('\0') != std::string::npos;
}

// Throws for a path holding NUL.
void rifiutaNul(const std::string& percorso) {
    if (!conNul(percorso)) return;
    errno = EINVAL;
    errore("invalid path (NUL):", percorso.substr(0, percorso.find('\0')));
}

// Writes every byte, retrying after interruptions and short writes.
bool scriviTutto(int fd, std::string_view testo) {
    std::size_t scritti = 0;
    while (scritti < testo.size()) {
        ssize_t n = write(fd, testo.data() + scritti, testo.size() - scritti);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        scritti += static_cast<std::size_t>(n);
    }
    return true;
}

// The path a write must replace: the final target of a chain of symbolic
// links, else the path itself.
std::string destinazione(const std::string& percorso) {
    std::string attuale = percorso;
    for (int salti = 0; salti < 40; ++salti) {
        char buffer[PATH_MAX];
        ssize_t n = readlink(attuale.c_str(), buffer, sizeof buffer);
        if (n < 0) return attuale;
        std::string bersaglio(buffer, static_cast<std::size_t>(n));
        attuale = bersaglio.starts_with('/')
                      ? bersaglio
                      : Percorsi::unisci(Percorsi::cartellaDi(attuale), bersaglio);
    }
    return attuale;
}

// A new temporary file beside `percorso`, filled with the text and closed.
std::string scriviProvvisorio(const std::string& percorso, std::string_view testo,
                              Sincronia sincronia, mode_t modo) {
    std::string provvisorio = Percorsi::unisci(Percorsi::cartellaDi(percorso),
                                               "." + Percorsi::nome(percorso) + ".XXXXXX");
    Descrittore fd(mkostemp(provvisorio.data(), O_CLOEXEC));
    if (fd.fd < 0) errore("cannot create a temporary file for", percorso);
    bool fatto = fchmod(fd.fd, modo) == 0 && scriviTutto(fd.fd, testo) &&
                 (sincronia == Sincronia::no || fsync(fd.fd) == 0);
    if (!fatto) {
        int salvato = errno;
        unlink(provvisorio.c_str());
        errno = salvato;
        errore("cannot write", percorso);
    }
    if (close(fd.fd) != 0) {
        fd.fd = -1;
        int salvato = errno;
        unlink(provvisorio.c_str());
        errno = salvato;
        errore("cannot write", percorso);
    }
    fd.fd = -1;
    return provvisorio;
}

// Makes a rename or link in `cartella` durable.
void sincronizzaCartella(const std::string& cartella) {
    Descrittore fd(open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd >= 0) fsync(fd.fd);
}

}  // namespace

Contenuto leggi(const std::string& percorso, std::size_t tetto) {
    Contenuto risultato;
    if (conNul(percorso)) {
        risultato.stato = Stato::illeggibile;
        return risultato;
    }
    Descrittore fd(open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0) {
        risultato.stato =
            (errno == ENOENT || errno == ENOTDIR) ? Stato::mancante : Stato::illeggibile;
        return risultato;
    }
    risultato.stato = Stato::illeggibile;
    struct stat info;
    if (fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) return risultato;
    if (static_cast<std::size_t>(info.st_size) > tetto) return risultato;
    std::string testo;
    testo.resize(static_cast<std::size_t>(info.st_size));
    std::size_t letti = 0;
    while (true) {
        if (letti == testo.size()) {
            if (testo.size() >= tetto + 1) return risultato;
            testo.resize(std::min(tetto + 1, testo.size() + 4096));
        }
        ssize_t n = read(fd.fd, testo.data() + letti, testo.size() - letti);
        if (n < 0) {
            if (errno == EINTR) continue;
            return risultato;
        }
        if (n == 0) break;
        letti += static_cast<std::size_t>(n);
    }
    testo.resize(letti);
    if (letti > tetto || !Testo::utf8Valido(testo)) return risultato;
    risultato.stato = Stato::letto;
    risultato.testo = std::move(testo);
    return risultato;
}

std::optional<std::string> testo(const std::string& percorso, std::size_t tetto) {
    Contenuto contenuto = leggi(percorso, tetto);
    if (!contenuto.letto()) return std::nullopt;
    return std::move(contenuto.testo);
}

void scrivi(const std::string& percorso, std::string_view testo, Sincronia sincronia,
            mode_t modoNuovo) {
    scriviSe(percorso, testo, nullptr, sincronia, modoNuovo);
}

bool scriviSe(const std::string& percorso, std::string_view testo,
              const std::function<bool()>& valido, Sincronia sincronia, mode_t modoNuovo) {
    rifiutaNul(percorso);
    std::string bersaglio = destinazione(percorso);
    mode_t modo = modoNuovo;
    struct stat info;
    if (stat(bersaglio.c_str(), &info) == 0) modo = info.st_mode & 07777;
    std::string provvisorio = scriviProvvisorio(bersaglio, testo, sincronia, modo);
    if (valido && !valido()) {
        unlink(provvisorio.c_str());
        return false;
    }
    if (rename(provvisorio.c_str(), bersaglio.c_str()) != 0) {
        int salvato = errno;
        unlink(provvisorio.c_str());
        errno = salvato;
        errore("cannot replace", bersaglio);
    }
    if (sincronia == Sincronia::si) sincronizzaCartella(Percorsi::cartellaDi(bersaglio));
    return true;
}

bool creaSenzaSostituire(const std::string& percorso, std::string_view testo, Sincronia sincronia,
                         mode_t modo) {
    rifiutaNul(percorso);
    if (esiste(percorso)) return false;
    std::string provvisorio = scriviProvvisorio(percorso, testo, sincronia, modo);
    // link() fails with EEXIST instead of replacing what another process made meanwhile.
    int esito = link(provvisorio.c_str(), percorso.c_str());
    int salvato = errno;
    unlink(provvisorio.c_str());
    if (esito != 0) {
        if (salvato == EEXIST) return false;
        if (salvato != EPERM && salvato != ENOTSUP && salvato != EOPNOTSUPP) {
            errno = salvato;
            errore("cannot create", percorso);
        }
        // File systems without hard links: exclusive creation, then the text.
        Descrittore fd(open(percorso.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo));
        if (fd.fd < 0) {
            if (errno == EEXIST) return false;
            errore("cannot create", percorso);
        }
        if (!scriviTutto(fd.fd, testo) || (sincronia == Sincronia::si && fsync(fd.fd) != 0)) {
            int errore_scrittura = errno;
            unlink(percorso.c_str());
            errno = errore_scrittura;
            errore("cannot write", percorso);
        }
    }
    if (sincronia == Sincronia::si) sincronizzaCartella(Percorsi::cartellaDi(percorso));
    return true;
}

void accoda(const std::string& percorso, std::string_view testo) {
    rifiutaNul(percorso);
    Descrittore fd(open(percorso.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK));
    if (fd.fd < 0) errore("cannot open", percorso);
    struct stat info;
    if (fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        errore("not a regular file:", percorso);
    }
    if (!scriviTutto(fd.fd, testo) || fsync(fd.fd) != 0) errore("cannot append to", percorso);
}

void creaCartella(const std::string& percorso, mode_t modo) {
    if (percorso.empty()) return;
    rifiutaNul(percorso);
    struct stat info;
    if (stat(percorso.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return;
        errno = ENOTDIR;
        errore("not a folder:", percorso);
    }
    std::string genitore = Percorsi::cartellaDi(percorso);
    if (genitore != percorso) creaCartella(genitore, modo);
    if (mkdir(percorso.c_str(), modo) == 0) {
        // The umask must not widen or narrow the mode asked for.
        if (chmod(percorso.c_str(), modo) != 0) errore("cannot set the mode of", percorso);
    } else if (errno != EEXIST) {
        errore("cannot create", percorso);
    }
}

bool esiste(const std::string& percorso) {
    struct stat info;
    return !conNul(percorso) && lstat(percorso.c_str(), &info) == 0;
}

bool esisteSeguendoLink(const std::string& percorso) {
    struct stat info;
    return !conNul(percorso) && stat(percorso.c_str(), &info) == 0;
}

bool cartella(const std::string& percorso) {
    struct stat info;
    return !conNul(percorso) && stat(percorso.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace File
