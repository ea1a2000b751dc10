#include "core/base/file.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/errore.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"

namespace File {

namespace {

using Cosa = ErroreFile::Cosa;

// Throws what failed on the path, with the system's error number.
[[noreturn]] void errore(Cosa cosa, const std::string& percorso) {
    throw ErroreFile(cosa, percorso, errno);
}

// Closes a descriptor at the end of its scope.
struct Descrittore {
    int fd = -1;
    explicit Descrittore(int f) : fd(f) {}
    ~Descrittore() {
        if (fd >= 0) close(fd);
    }
    Descrittore(Descrittore&& altro) noexcept : fd(std::exchange(altro.fd, -1)) {}
    Descrittore& operator=(Descrittore&& altro) noexcept {
        std::swap(fd, altro.fd);
        return *this;
    }
};

// A path holding NUL names no file: the system would read it cut short.
bool conNul(const std::string& percorso) {
    return percorso.find('\0') != std::string::npos;
}

// Throws for a path holding NUL.
void rifiutaNul(const std::string& percorso) {
    if (!conNul(percorso)) return;
    errno = EINVAL;
    errore(Cosa::percorsoNonValido, percorso.substr(0, percorso.find('\0')));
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

// Flags of renameat2(), for C libraries that do not name them.
#ifndef RENAME_EXCHANGE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
#endif

// renameat2() through the system call, which every C library can make.
int rinomina(const std::string& da, const std::string& a, unsigned flag) {
    return static_cast<int>(
        syscall(SYS_renameat2, AT_FDCWD, da.c_str(), AT_FDCWD, a.c_str(), flag));
}

// Whether renameat2() failed because the file system or the kernel does not
// offer the flag asked for: the caller then falls back to a plain rename.
bool rifiutato(int errore) {
    return errore == EINVAL || errore == ENOSYS || errore == ENOTSUP || errore == EOPNOTSUPP ||
           errore == EXDEV;
}

// Our temporary files are named "." + the target's name + marcaProvvisorio +
// twelve letters or digits: a name no person or other tool would type.
constexpr std::string_view marcaProvvisorio = ".brevano-provvisorio-";
constexpr std::string_view alfabeto =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t lettereCasuali = 12;

// `n` random letters or digits.
std::string casuali(std::size_t n) {
    std::random_device casuale;
    std::uniform_int_distribution<std::size_t> lettera(0, alfabeto.size() - 1);
    std::string risultato;
    for (std::size_t i = 0; i < n; ++i) risultato += alfabeto[lettera(casuale)];
    return risultato;
}

// The new text of a write, in a file of its own beside the target, locked
// (flock) while it is in use so that no cleanup removes it: the name goes
// before the descriptor, and with it the lock.
struct Provvisorio {
    Descrittore fd{-1};
    std::string nome;  // empty while the file has no name
    ~Provvisorio() {
        if (!nome.empty()) unlink(nome.c_str());
    }
    // The file now lies at another name, or is gone: not ours to remove.
    void lascia() { nome.clear(); }
};

// Writes the text, sets the mode and syncs when asked.
bool riempi(int fd, std::string_view testo, Sincronia sincronia, mode_t modo) {
    return fchmod(fd, modo) == 0 && scriviTutto(fd, testo) &&
           (sincronia == Sincronia::no || fsync(fd) == 0);
}

// Gives the unnamed file `fd` the name `nome`: fails with EEXIST when the
// name is taken.
bool collega(int fd, const std::string& nome) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, nome.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc: allowed to privileged processes, and on recent kernels.
    return linkat(fd, "", AT_FDCWD, nome.c_str(), AT_EMPTY_PATH) == 0;
}

// A file in `cartella` without a name (O_TMPFILE), holding the text; -1
// where the file system does not make such files or the text cannot be
// written there.
int senzaNome(const std::string& cartella, std::string_view testo, Sincronia sincronia,
              mode_t modo) {
    int fd = open(cartella.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, modo);
    if (fd < 0) return -1;
    if (!riempi(fd, testo, sincronia, modo)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The new text of `percorso` under a temporary name beside it, written,
// with its mode and synced when asked. The text is written unnamed where
// the file system allows it and named only once complete, so a process
// killed while writing leaves nothing behind.
void scriviProvvisorio(Provvisorio& provvisorio, const std::string& percorso,
                       std::string_view testo, Sincronia sincronia, mode_t modo) {
    const std::string cartella = Percorsi::cartellaDi(percorso);
    const std::string radice =
        Percorsi::unisci(cartella, "." + Percorsi::nome(percorso) + std::string(marcaProvvisorio));
    if (int fd = senzaNome(cartella, testo, sincronia, modo); fd >= 0) {
        provvisorio.fd.fd = fd;
        flock(fd, LOCK_EX | LOCK_NB);  // nobody else has it yet
        for (int prova = 0; prova < 100; ++prova) {
            std::string nome = radice + casuali(lettereCasuali);
            if (collega(fd, nome)) {
                provvisorio.nome = std::move(nome);
                return;
            }
            if (errno != EEXIST) break;
        }
        close(fd);
        provvisorio.fd.fd = -1;
    }
    std::string nome = radice + casuali(lettereCasuali - 6) + "XXXXXX";
    provvisorio.fd.fd = mkostemp(nome.data(), O_CLOEXEC);
    if (provvisorio.fd.fd < 0) errore(Cosa::provvisorio, percorso);
    provvisorio.nome = std::move(nome);
    // Named before it is locked, but new: too recent for any cleanup.
    flock(provvisorio.fd.fd, LOCK_EX | LOCK_NB);
    if (!riempi(provvisorio.fd.fd, testo, sincronia, modo)) errore(Cosa::scrittura, percorso);
}

// Makes a rename or link in `cartella` durable.
void sincronizzaCartella(const std::string& cartella) {
    Descrittore fd(open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd >= 0) fsync(fd.fd);
}

// A file as a write found it: what is there, and for a regular file its
// identity, size and times, its bytes and an open descriptor.
struct Fotografia {
    enum class Cosa { nulla, file, altro } cosa = Cosa::altro;
    struct stat info {};
    std::string byte;
    Descrittore fd{-1};
};

// What lies at `percorso` now (a symbolic link counts as something else).
Fotografia fotografa(const std::string& percorso) {
    Fotografia foto;
    Descrittore fd(
        open(percorso.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0) {
        if (errno == ENOENT) foto.cosa = Fotografia::Cosa::nulla;
        return foto;
    }
    if (fstat(fd.fd, &foto.info) != 0 || !S_ISREG(foto.info.st_mode) ||
        static_cast<std::size_t>(foto.info.st_size) > tettoLettura)
        return foto;
    char buffer[65536];
    while (true) {
        ssize_t n = read(fd.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return foto;
        if (n == 0) break;
        foto.byte.append(buffer, static_cast<std::size_t>(n));
        if (foto.byte.size() > tettoLettura) return foto;
    }
    foto.cosa = Fotografia::Cosa::file;
    foto.fd = std::move(fd);
    return foto;
}

bool stessoIstante(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether nobody wrote to the file since `prima` was taken: same file, same
// size and modification time.
bool intatto(const struct stat& prima, const struct stat& dopo) {
    return prima.st_dev == dopo.st_dev && prima.st_ino == dopo.st_ino &&
           prima.st_size == dopo.st_size && stessoIstante(prima.st_mtim, dopo.st_mtim);
}

// Whether the file at `percorso` is the one open as `fd`.
bool eQuello(const std::string& percorso, int fd) {
    struct stat nome, aperto;
    return lstat(percorso.c_str(), &nome) == 0 && fstat(fd, &aperto) == 0 &&
           nome.st_dev == aperto.st_dev && nome.st_ino == aperto.st_ino;
}

// After an exchange that displaced something else than expected: trades the
// names back, so that the displaced file returns to `bersaglio` and our text
// goes with the temporary name. When another program replaced our text
// meanwhile, its file stays: what we displaced is older than it.
void rimetti(Provvisorio& nuovo, const std::string& bersaglio) {
    if (!eQuello(bersaglio, nuovo.fd.fd)) return;
    if (rinomina(nuovo.nome, bersaglio, RENAME_EXCHANGE) != 0) {
        if (rename(nuovo.nome.c_str(), bersaglio.c_str()) == 0) nuovo.lascia();
        return;
    }
    // Replaced in the instant before the trade: that newer file goes back.
    if (!eQuello(nuovo.nome, nuovo.fd.fd)) rinomina(nuovo.nome, bersaglio, RENAME_EXCHANGE);
}

// Replaces `bersaglio`, found as `prima`, with the new text, unless the file
// that the replacement displaces is not exactly `prima`: then that file is
// put back and the answer is false. An exchange of the two names puts our
// text in place and leaves the displaced file at the temporary name, checked
// there and given in `spostato` (locked, with what the check found); where
// the file system cannot exchange, a plain rename. `scambiato` tells whether
// the names were traded back after our text stood at the target.
bool sostituisci(Provvisorio& nuovo, const std::string& bersaglio, const Fotografia& prima,
                 Fotografia& spostato, bool& scambiato) {
    if (prima.cosa == Fotografia::Cosa::nulla) {
        if (rinomina(nuovo.nome, bersaglio, RENAME_NOREPLACE) == 0) {
            nuovo.lascia();
            return true;
        }
        if (errno == EEXIST) return false;  // created meanwhile: left as it is
        if (!rifiutato(errno)) errore(Cosa::sostituzione, bersaglio);
    } else if (prima.cosa == Fotografia::Cosa::file) {
        // Written since it was taken: given up before anything moves.
        struct stat ora;
        if (lstat(bersaglio.c_str(), &ora) != 0 || !intatto(prima.info, ora)) return false;
        if (rinomina(nuovo.nome, bersaglio, RENAME_EXCHANGE) == 0) {
            // Our text is visible from here on: the quick check by attributes
            // first, so that a file written meanwhile goes back at once.
            bool uguale = lstat(nuovo.nome.c_str(), &ora) == 0 && intatto(prima.info, ora);
            if (uguale) {
                spostato = fotografa(nuovo.nome);
                uguale = spostato.cosa == Fotografia::Cosa::file &&
                         intatto(prima.info, spostato.info) && spostato.byte == prima.byte;
            }
            // A program that held the old file open may have written to it
            // while it was read.
            uguale = uguale && fstat(spostato.fd.fd, &ora) == 0 && intatto(spostato.info, ora) &&
                     stessoIstante(spostato.info.st_ctim, ora.st_ctim);
            scambiato = !uguale;
            if (!uguale) rimetti(nuovo, bersaglio);
            if (uguale) flock(spostato.fd.fd, LOCK_EX | LOCK_NB);
            return uguale;  // the displaced file goes with the temporary name
        }
        if (!rifiutato(errno)) errore(Cosa::sostituzione, bersaglio);
    }
    if (rename(nuovo.nome.c_str(), bersaglio.c_str()) != 0) errore(Cosa::sostituzione, bersaglio);
    nuovo.lascia();
    return true;
}

// The whole text of an open file, read from its start; nothing when it
// cannot be read or is too long.
std::optional<std::string> tuttoDa(int fd) {
    std::string testo;
    char buffer[65536];
    for (off_t dove = 0;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, dove);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return testo;
        testo.append(buffer, static_cast<std::size_t>(n));
        dove += n;
        if (testo.size() > tettoLettura) return std::nullopt;
    }
}

// Gives our new file the owner and group of the file it replaces, where the
// system allows it; whether they are the same now.
bool prendiProprietario(int fd, const struct stat& vecchio, mode_t modo) {
    struct stat nostro;
    if (fstat(fd, &nostro) != 0) return false;
    const uid_t utente = vecchio.st_uid == nostro.st_uid ? static_cast<uid_t>(-1) : vecchio.st_uid;
    const gid_t gruppo = vecchio.st_gid == nostro.st_gid ? static_cast<gid_t>(-1) : vecchio.st_gid;
    if (utente == static_cast<uid_t>(-1) && gruppo == static_cast<gid_t>(-1)) return true;
    // A change of owner may clear the set-id bits: the mode is set again.
    return fchown(fd, utente, gruppo) == 0 && fchmod(fd, modo) == 0;
}

// A write lease on a file open as `fd`, for a scope: while it is held, any
// other process's open() of the file waits until it is given back (the
// system signals us SIGURG, ignored unless handled). The system grants it
// only while no other descriptor, of any process, has the file open.
class Esclusiva {
  public:
    enum class Esito { presa, aperto, nonSo };
    explicit Esclusiva(int fd) : fd_(fd) {
        if (fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
            esito_ = Esito::presa;
        else if (errno == EAGAIN)
            esito_ = Esito::aperto;
    }
    ~Esclusiva() {
        if (esito_ == Esito::presa) fcntl(fd_, F_SETLEASE, F_UNLCK);
    }
    Esclusiva(const Esclusiva&) = delete;
    Esclusiva& operator=(const Esclusiva&) = delete;
    // Taken; another process has the file open; or the system cannot give
    // one (a file system without leases, a file of another user).
    Esito esito() const { return esito_; }

  private:
    int fd_;
    Esito esito_ = Esito::nonSo;
};

// Writes the text over the file itself: for a file that a replacement would
// change (a second name, an owner or group our file cannot take). With
// `valido`, only over the file as `valido` approved it, unchanged since it
// was taken, and only once the space the text needs is reserved: a full
// disk leaves the file as it was. Nobody else may then open the file until
// the text is whole (Esclusiva): an agent's append or rewrite waits for the
// end of ours instead of landing in its middle, to be cut off or
// overwritten. While another process has the file open, so that its write
// could land there, the write gives up; where the system grants no lease,
// it goes ahead as before.
bool scriviInPosto(const std::string& bersaglio, std::string_view testo,
                   const std::function<bool()>& valido, Sincronia sincronia) {
    Descrittore fd(
        open(bersaglio.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0) errore(Cosa::apertura, bersaglio);
    std::optional<Esclusiva> esclusiva;
    if (valido) {
        // Reserved first: the reservation may change the file's times.
        if (!testo.empty() &&
            fallocate(fd.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(testo.size())) != 0 &&
            errno != EOPNOTSUPP && errno != ENOSYS)
            errore(Cosa::scrittura, bersaglio);
        struct stat preso;
        {
            Fotografia prima = fotografa(bersaglio);
            if (prima.cosa != Fotografia::Cosa::file || !eQuello(bersaglio, fd.fd) || !valido())
                return false;
            preso = prima.info;
        }  // its descriptor closed: ours must be the only one for the lease
        esclusiva.emplace(fd.fd);
        if (esclusiva->esito() == Esclusiva::Esito::aperto) return false;
        // Unchanged since it was taken, to the instant the lease was granted.
        struct stat aperto, ora;
        if (lstat(bersaglio.c_str(), &ora) != 0 || !intatto(preso, ora) ||
            fstat(fd.fd, &aperto) != 0 || !intatto(preso, aperto) ||
            !stessoIstante(preso.st_ctim, aperto.st_ctim))
            return false;
    }
    if (!scriviTutto(fd.fd, testo) || ftruncate(fd.fd, static_cast<off_t>(testo.size())) != 0 ||
        (sincronia == Sincronia::si && fsync(fd.fd) != 0))
        errore(Cosa::scrittura, bersaglio);
    return true;
}

// Whether a new file of ours can take the owner and group of `info`'s.
bool proprietarioPrendibile(const struct stat& info) {
    if (geteuid() == 0) return true;
    if (info.st_uid != geteuid()) return false;
    if (info.st_gid == getegid()) return true;
    const int quanti = getgroups(0, nullptr);
    std::vector<gid_t> gruppi(static_cast<std::size_t>(std::max(quanti, 0)));
    if (quanti > 0 && getgroups(quanti, gruppi.data()) == quanti)
        for (gid_t gruppo : gruppi)
            if (gruppo == info.st_gid) return true;
    return false;
}

}  // namespace

// The displaced file under its temporary name, as the write checked it, and
// the file the write put at the target.
struct Spostato::Stato {
    Provvisorio file;          // the displaced file: its name and descriptor
    Fotografia visto;          // what the check found in it
    std::string bersaglio;
};

Spostato::Spostato() = default;
Spostato::~Spostato() {
    // Its name now belongs to another file: not ours to remove.
    if (stato_ && !alSuoPosto()) stato_->file.lascia();
}
Spostato::Spostato(Spostato&&) noexcept = default;
Spostato& Spostato::operator=(Spostato&& altro) noexcept {
    if (stato_ && !alSuoPosto()) stato_->file.lascia();
    stato_ = std::move(altro.stato_);
    return *this;
}

Spostato Spostato::lasciato(const std::string& percorso, const std::string& bersaglio,
                            std::string visto) {
    Spostato spostato;
    if (conNul(percorso) || conNul(bersaglio)) return spostato;
    Fotografia foto = fotografa(percorso);
    if (foto.cosa != Fotografia::Cosa::file || flock(foto.fd.fd, LOCK_EX | LOCK_NB) != 0)
        return spostato;
    auto stato = std::make_unique<Stato>();
    stato->file.fd = Descrittore(dup(foto.fd.fd));
    stato->file.nome = percorso;
    stato->bersaglio = bersaglio;
    // What it held at the check is all that is known of it: no file at the
    // target is known to be ours, so it never goes back by itself.
    stato->visto.cosa = Fotografia::Cosa::file;
    stato->visto.byte = std::move(visto);
    stato->visto.fd = std::move(foto.fd);
    spostato.stato_ = std::move(stato);
    return spostato;
}

std::optional<std::string> Spostato::scrittoDopo() const {
    if (!stato_) return std::nullopt;
    const Fotografia& visto = stato_->visto;
    struct stat ora;
    if (fstat(visto.fd.fd, &ora) != 0 ||
        (intatto(visto.info, ora) && stessoIstante(visto.info.st_ctim, ora.st_ctim)))
        return std::nullopt;
    std::optional<std::string> testo = tuttoDa(visto.fd.fd);
    if (testo == visto.byte) return std::nullopt;
    return testo;
}

const std::string& Spostato::visto() const {
    static const std::string nulla;
    return stato_ ? stato_->visto.byte : nulla;
}

std::optional<std::string> Spostato::testo() const {
    if (!stato_) return std::nullopt;
    return tuttoDa(stato_->file.fd.fd);
}

const std::string& Spostato::nome() const {
    static const std::string nulla;
    return stato_ ? stato_->file.nome : nulla;
}

const std::string& Spostato::bersaglio() const {
    static const std::string nulla;
    return stato_ ? stato_->bersaglio : nulla;
}

bool Spostato::alSuoPosto() const {
    return stato_ && !stato_->file.nome.empty() && eQuello(stato_->file.nome, stato_->file.fd.fd);
}

Scrittori::Risposta Spostato::scrittori() const {
    return stato_ ? Scrittori::di(stato_->file.fd.fd) : Scrittori::Risposta::nessuno;
}

bool Spostato::tieni(const std::string& nome) {
    if (!alSuoPosto() || rinomina(stato_->file.nome, nome, RENAME_NOREPLACE) != 0) return false;
    stato_->file.nome = nome;
    return true;
}

namespace {

// The version of a file's content in its status.
Versione versione(const struct stat& info) {
    // The count holds about 292 years either side of 1970: a time beyond
    // (a file dated 2300, say) is the nearest one it holds.
    auto nanosecondi = [](const timespec& t) {
        constexpr std::int64_t miliardo = 1'000'000'000;
        constexpr std::int64_t massimo = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t limite = massimo / miliardo - 1;
        if (t.tv_sec > limite) return massimo;
        if (t.tv_sec < -limite) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(t.tv_sec) * miliardo + t.tv_nsec;
    };
    return {info.st_dev, info.st_ino, info.st_size, nanosecondi(info.st_mtim),
            nanosecondi(info.st_ctim)};
}

// Opens a file to read as leggi() does: the descriptor of a regular file
// within `tetto` bytes and its status, else an invalid descriptor and the
// answer to give in `risultato`.
Descrittore apri(const std::string& percorso, std::size_t tetto, Contenuto& risultato,
                 struct stat& info) {
    risultato.stato = Stato::illeggibile;
    if (conNul(percorso)) return Descrittore(-1);
    Descrittore fd(open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) risultato.stato = Stato::mancante;
        return fd;
    }
    if (fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > tetto)
        return Descrittore(-1);
    return fd;
}

// The version of a file read whole through `fd`, `letti` bytes, as its
// status `info` before the read gave it: nothing when it changed meanwhile.
std::optional<Versione> versioneLetta(const Descrittore& fd, const struct stat& info,
                                      std::size_t letti) {
    struct stat dopo;
    if (fstat(fd.fd, &dopo) == 0 && versione(dopo) == versione(info) &&
        letti == static_cast<std::size_t>(info.st_size))
        return versione(info);
    return std::nullopt;
}

// Makes the whole pages of a buffer of `quanti` bytes at `inizio`, about to
// be written, present in one call, rather than at one fault each as the
// first write reaches them: a fault costs far more than a page's copy. Only
// worth it for a few pages; a kernel without the call faults them as before.
void preparaPagine(char* inizio, std::size_t quanti) {
    constexpr std::size_t almeno = 16 * 1024;
    if (quanti < almeno) return;
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto da = (reinterpret_cast<std::uintptr_t>(inizio) + pagina - 1) & ~(pagina - 1);
    const auto a = (reinterpret_cast<std::uintptr_t>(inizio) + quanti) & ~(pagina - 1);
    if (a > da) madvise(reinterpret_cast<void*>(da), a - da, MADV_POPULATE_WRITE);
}

}  // namespace

Contenuto leggi(const std::string& percorso, std::size_t tetto) {
    Contenuto risultato;
    struct stat info;
    Descrittore fd = apri(percorso, tetto, risultato, info);
    if (fd.fd < 0) return risultato;
    // Read in pieces appended to a text of the file's size, reserved and
    // never zero-filled: each piece is copied while it is still in the
    // cache, and the text's pages are touched once.
    std::string testo;
    testo.reserve(static_cast<std::size_t>(info.st_size));
    preparaPagine(testo.data(), static_cast<std::size_t>(info.st_size));
    char pezzo[1 << 16];
    // Once the size the file had is read, the file's status tells whether
    // that is all of it; only a file changed meanwhile is read to its end.
    std::optional<Versione> intero;
    while (true) {
        ssize_t n = read(fd.fd, pezzo, sizeof pezzo);
        if (n < 0) {
            if (errno == EINTR) continue;
            return risultato;
        }
        if (n == 0) break;
        if (testo.size() + static_cast<std::size_t>(n) > tetto) return risultato;
        testo.append(pezzo, static_cast<std::size_t>(n));
        if (testo.size() == static_cast<std::size_t>(info.st_size) &&
            (intero = versioneLetta(fd, info, testo.size())))
            break;
    }
    risultato.versione = intero ? intero : versioneLetta(fd, info, testo.size());
    if (!Testo::utf8Valido(testo)) return risultato;
    risultato.stato = Stato::letto;
    risultato.testo = std::move(testo);
    return risultato;
}

Contenuto leggiAPezzi(const std::string& percorso,
                      const std::function<void(std::string_view pezzo, bool ultimo)>& pezzo,
                      ControlloUtf8 controllo, std::size_t tetto) {
    const bool controlla = controllo == ControlloUtf8::si;
    Contenuto risultato;
    struct stat info;
    Descrittore fd = apri(percorso, tetto, risultato, info);
    if (fd.fd < 0) return risultato;
    // One buffer, reused: the start of a line that a read cut short moves
    // to its front, and it grows only for a line longer than itself.
    std::string buffer(1 << 16, '\0');
    std::size_t tenuti = 0, letti = 0;
    while (true) {
        if (tenuti == buffer.size()) buffer.resize(buffer.size() * 2);
        ssize_t n = read(fd.fd, buffer.data() + tenuti, buffer.size() - tenuti);
        if (n < 0) {
            if (errno == EINTR) continue;
            return risultato;
        }
        letti += static_cast<std::size_t>(n);
        if (letti > tetto) return risultato;
        if (n == 0) break;
        const std::string_view pieno(buffer.data(), tenuti + static_cast<std::size_t>(n));
        const std::size_t accapo = pieno.rfind('\n');
        if (accapo == std::string_view::npos) {
            tenuti = pieno.size();
            continue;
        }
        const std::string_view righe = pieno.substr(0, accapo + 1);
        if (controlla && !Testo::utf8Valido(righe)) return risultato;
        pezzo(righe, false);
        tenuti = pieno.size() - righe.size();
        std::memmove(buffer.data(), buffer.data() + righe.size(), tenuti);
    }
    const std::string_view ultimo(buffer.data(), tenuti);
    if (controlla && !Testo::utf8Valido(ultimo)) return risultato;
    pezzo(ultimo, true);
    risultato.versione = versioneLetta(fd, info, letti);
    risultato.stato = Stato::letto;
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
              const std::function<bool()>& valido, Sincronia sincronia, mode_t modoNuovo,
              Spostato* spostato) {
    rifiutaNul(percorso);
    std::string bersaglio = destinazione(percorso);
    // Through a link whose target is missing nothing is created.
    if (bersaglio != percorso && !esiste(bersaglio)) {
        errno = ENOENT;
        errore(Cosa::apertura, bersaglio);
    }
    const std::string cartella = Percorsi::cartellaDi(bersaglio);
    togliProvvisoriVecchi(cartella, std::time(nullptr));
    mode_t modo = modoNuovo;
    struct stat info;
    const bool regolare = stat(bersaglio.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (regolare) {
        modo = info.st_mode & 07777;
        // Its folder would let us replace it: its permissions are the user's word.
        if (faccessat(AT_FDCWD, bersaglio.c_str(), W_OK, AT_EACCESS) != 0)
            errore(Cosa::scrittura, bersaglio);
    }
    Provvisorio nuovo;
    scriviProvvisorio(nuovo, bersaglio, testo, sincronia, modo);
    if (regolare && (info.st_nlink > 1 || !prendiProprietario(nuovo.fd.fd, info, modo))) {
        // A conditional write never writes in place: a crash, a full disk or
        // another writer in the middle would leave a mix of two texts.
        if (valido) {
            errno = EMLINK;
            errore(Cosa::soloInPosto, bersaglio);
        }
        return scriviInPosto(bersaglio, testo, nullptr, sincronia);
    }
    if (!valido) {
        if (rename(nuovo.nome.c_str(), bersaglio.c_str()) != 0) errore(Cosa::sostituzione, bersaglio);
        nuovo.lascia();
    } else {
        // Taken before `valido` reads the file: the replacement must displace
        // exactly this, else a write made after the comparison would be lost.
        Fotografia prima = fotografa(bersaglio);
        Fotografia visto;
        if (!valido()) return false;
        // Hands a file now at our temporary name to `spostato`, as the check
        // found it.
        auto consegna = [&](Fotografia foto) {
            auto stato = std::make_unique<Spostato::Stato>();
            stato->bersaglio = bersaglio;
            stato->visto = std::move(foto);
            stato->file.nome = std::exchange(nuovo.nome, {});
            stato->file.fd = Descrittore(dup(stato->visto.fd.fd));
            spostato->stato_ = std::move(stato);
        };
        bool scambiato = false;
        if (!sostituisci(nuovo, bersaglio, prima, visto, scambiato)) {
            // Traded back: our file stood at the path for an instant, where a
            // process may have opened it and written into it. It goes to the
            // caller as a displaced file whose text at the check was ours.
            // Where another program put its own file at the path over ours
            // before the trade, the file we displaced, written to since the
            // check, is still at our name: it goes to the caller as it is.
            if (spostato && scambiato && !nuovo.nome.empty()) {
                Fotografia resto = fotografa(nuovo.nome);
                if (resto.cosa == Fotografia::Cosa::file) {
                    const bool nostro = eQuello(nuovo.nome, nuovo.fd.fd);
                    resto.info = {};  // judged by its bytes alone
                    resto.byte = nostro ? std::string(testo) : std::move(prima.byte);
                    nuovo.fd = Descrittore(-1);  // its lock goes with it
                    flock(resto.fd.fd, LOCK_EX | LOCK_NB);
                    consegna(std::move(resto));
                }
            }
            return false;
        }
        if (spostato && visto.cosa == Fotografia::Cosa::file) consegna(std::move(visto));
    }
    if (sincronia == Sincronia::si) sincronizzaCartella(cartella);
    return true;
}

bool soloInPosto(const std::string& percorso) {
    struct stat info;
    return !conNul(percorso) && stat(percorso.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_nlink > 1 || !proprietarioPrendibile(info));
}

bool scriviInPostoSe(const std::string& percorso, std::string_view testo,
                     const std::function<bool()>& valido, Sincronia sincronia) {
    rifiutaNul(percorso);
    return scriviInPosto(destinazione(percorso), testo, valido, sincronia);
}

bool creaSenzaSostituire(const std::string& percorso, std::string_view testo, Sincronia sincronia,
                         mode_t modo) {
    rifiutaNul(percorso);
    const std::string cartella = Percorsi::cartellaDi(percorso);
    // An unnamed file linked at the path: fails with EEXIST instead of
    // replacing what another process made meanwhile, and leaves no
    // temporary name behind.
    if (Descrittore fd(senzaNome(cartella, testo, sincronia, modo)); fd.fd >= 0) {
        if (collega(fd.fd, percorso)) {
            if (sincronia == Sincronia::si) sincronizzaCartella(cartella);
            return true;
        }
        if (errno == EEXIST) return false;
    }
    // A named temporary file: first the ones a killed process left. The
    // unnamed one above leaves none, and so costs no look at the whole
    // folder (a folder of backup copies holds thousands of files).
    togliProvvisoriVecchi(cartella, std::time(nullptr));
    Provvisorio provvisorio;
    scriviProvvisorio(provvisorio, percorso, testo, sincronia, modo);
    int esito = link(provvisorio.nome.c_str(), percorso.c_str());
    int salvato = errno;
    if (esito != 0) {
        if (salvato == EEXIST) return false;
        if (salvato != EPERM && salvato != ENOTSUP && salvato != EOPNOTSUPP) {
            errno = salvato;
            errore(Cosa::creazione, percorso);
        }
        // File systems without hard links: exclusive creation, then the text.
        Descrittore fd(open(percorso.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo));
        if (fd.fd < 0) {
            if (errno == EEXIST) return false;
            errore(Cosa::creazione, percorso);
        }
        if (!scriviTutto(fd.fd, testo) || (sincronia == Sincronia::si && fsync(fd.fd) != 0)) {
            int errore_scrittura = errno;
            unlink(percorso.c_str());
            errno = errore_scrittura;
            errore(Cosa::scrittura, percorso);
        }
    }
    if (sincronia == Sincronia::si) sincronizzaCartella(cartella);
    return true;
}

bool nomeProvvisorio(std::string_view nome) {
    const std::size_t coda = marcaProvvisorio.size() + lettereCasuali;
    if (nome.size() < 2 + coda || nome[0] != '.') return false;
    std::string_view fine = nome.substr(nome.size() - coda);
    if (!fine.starts_with(marcaProvvisorio)) return false;
    fine.remove_prefix(marcaProvvisorio.size());
    return fine.find_first_not_of(alfabeto) == std::string_view::npos;
}

void togliProvvisoriVecchi(const std::string& cartella, std::time_t adesso) {
    if (conNul(cartella)) return;
    DIR* elenco = opendir(cartella.c_str());
    if (!elenco) return;
    const int fdCartella = dirfd(elenco);
    const std::time_t limite = adesso - 60;
    while (dirent* voce = readdir(elenco)) {
        if (!nomeProvvisorio(voce->d_name)) continue;
        Descrittore fd(openat(fdCartella, voce->d_name,
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat info, ora;
        if (fd.fd < 0 || fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_nlink != 1 || info.st_uid != geteuid() || info.st_mtime >= limite ||
            info.st_ctime >= limite)
            continue;
        // Held by a write under way, however old: left to it.
        if (flock(fd.fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (fstatat(fdCartella, voce->d_name, &ora, AT_SYMLINK_NOFOLLOW) == 0 &&
            ora.st_dev == info.st_dev && ora.st_ino == info.st_ino)
            unlinkat(fdCartella, voce->d_name, 0);
    }
    closedir(elenco);
}

bool sincronizza(const std::string& percorso) {
    if (conNul(percorso)) return false;
    Descrittore fd(open(percorso.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0 || fsync(fd.fd) != 0) return false;
    sincronizzaCartella(Percorsi::cartellaDi(percorso));
    return true;
}

void accoda(const std::string& percorso, std::string_view testo) {
    rifiutaNul(percorso);
    Descrittore fd(open(percorso.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK));
    if (fd.fd < 0) errore(Cosa::apertura, percorso);
    struct stat info;
    if (fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        errore(Cosa::nonFile, percorso);
    }
    if (!scriviTutto(fd.fd, testo) || fsync(fd.fd) != 0) errore(Cosa::accodamento, percorso);
}

bool creaCartella(const std::string& percorso, mode_t modo) {
    if (percorso.empty()) return false;
    rifiutaNul(percorso);
    struct stat info;
    if (stat(percorso.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return false;
        errno = ENOTDIR;
        errore(Cosa::nonCartella, percorso);
    }
    // The parents are looked at only when the folder cannot be made without them.
    if (mkdir(percorso.c_str(), modo) != 0) {
        if (errno == EEXIST) return false;
        if (errno != ENOENT && errno != ENOTDIR) errore(Cosa::creazione, percorso);
        std::string genitore = Percorsi::cartellaDi(percorso);
        if (genitore != percorso) creaCartella(genitore, modo);
        if (mkdir(percorso.c_str(), modo) != 0) {
            if (errno != EEXIST) errore(Cosa::creazione, percorso);
            return false;
        }
    }
    // The umask must not widen or narrow the mode asked for.
    if (chmod(percorso.c_str(), modo) != 0) errore(Cosa::modo, percorso);
    return true;
}

std::optional<Versione> versione(const std::string& percorso) {
    struct stat info;
    if (conNul(percorso) || stat(percorso.c_str(), &info) != 0) return std::nullopt;
    return versione(info);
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
