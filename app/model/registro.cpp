#include "app/model/registro.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "core/base/blocco.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"

namespace Registro {

namespace {

// Reads are made in pieces of this many bytes.
constexpr std::size_t pezzo = 256 * 1024;

// Closes a descriptor at the end of its scope.
class Aperto {
  public:
    explicit Aperto(int fd) : fd_(fd) {}
    ~Aperto() {
        if (fd_ >= 0) close(fd_);
    }
    Aperto(const Aperto&) = delete;
    Aperto& operator=(const Aperto&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Writes every byte, retrying after interruptions and short writes.
bool scriviTutto(int fd, std::string_view testo) {
    while (!testo.empty()) {
        ssize_t n = write(fd, testo.data(), testo.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        testo.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Appends under the lock; on any failure the file is cut back to its length
// before, so that no part of the records stays.
bool accoda(const std::string& percorso, std::string testo) {
    Aperto file(open(percorso.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info;
    if (file.fd() < 0 || fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    char ultimo = '\n';
    if (info.st_size > 0 && pread(file.fd(), &ultimo, 1, info.st_size - 1) != 1) return false;
    if (ultimo != '\n') testo.insert(0, 1, '\n');
    if (scriviTutto(file.fd(), testo) && fsync(file.fd()) == 0) return true;
    if (ftruncate(file.fd(), info.st_size) == 0) fsync(file.fd());
    return false;
}

}  // namespace

bool scrivi(const std::string& percorso, const std::vector<std::string>& voci, bool daCapo,
            std::chrono::milliseconds attesa) {
    std::string testo;
    for (const std::string& voce : voci) {
        testo += voce;
        testo += '\n';
    }
    if (testo.empty() && !daCapo) return true;
    try {
        File::creaCartella(Percorsi::cartellaDi(percorso), 0700);
    } catch (const std::exception&) {
        return false;
    }
    Blocco blocco(percorso, attesa);
    if (!blocco.preso()) return false;
    if (!daCapo) return accoda(percorso, std::move(testo));
    try {
        File::scrivi(percorso, testo, File::Sincronia::si, 0600);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool leggi(const std::string& percorso, Segno& segno,
           const std::function<void(std::string_view)>& voce) {
    Aperto file(open(percorso.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    const bool aperto = file.fd() >= 0 && fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode);
    const Segno qui = aperto ? Segno{static_cast<std::uint64_t>(info.st_dev),
                                     static_cast<std::uint64_t>(info.st_ino), segno.posizione}
                             : Segno{};
    if (segno.posizione > 0 &&
        (!aperto || qui.dispositivo != segno.dispositivo || qui.inode != segno.inode ||
         static_cast<std::uint64_t>(info.st_size) < segno.posizione)) {
        segno = {};
        return false;
    }
    if (!aperto) return true;
    segno = qui;
    // Most reads find nothing new: they cost an open and a stat.
    const auto dimensione = static_cast<std::uint64_t>(info.st_size);
    if (dimensione == segno.posizione) return true;
    // The bytes after the last whole line wait for the next piece, or for a
    // later read. The buffer is not cleared first: only what a read filled
    // is looked at.
    std::string resto;
    const std::size_t misura = std::min<std::uint64_t>(pezzo, dimensione - segno.posizione);
    const std::unique_ptr<char[]> letti = std::make_unique_for_overwrite<char[]>(misura);
    for (off_t da = static_cast<off_t>(segno.posizione);;) {
        ssize_t n = pread(file.fd(), letti.get(), misura, da);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        da += n;
        std::string_view nuovi(letti.get(), static_cast<std::size_t>(n));
        std::size_t fine = nuovi.rfind('\n');
        if (fine == std::string_view::npos) {
            resto.append(nuovi);
            continue;
        }
        std::string_view righe = nuovi.substr(0, fine + 1);
        std::size_t inizio = 0;
        if (!resto.empty()) {
            inizio = righe.find('\n') + 1;
            resto.append(righe.substr(0, inizio - 1));
            voce(resto);
            resto.clear();
        }
        for (std::size_t a = righe.find('\n', inizio); a != std::string_view::npos;
             inizio = a + 1, a = righe.find('\n', inizio))
            voce(righe.substr(inizio, a - inizio));
        segno.posizione = static_cast<std::uint64_t>(da) - (nuovi.size() - fine - 1);
        resto.assign(nuovi.substr(fine + 1));
    }
    return true;
}

}  // namespace Registro
