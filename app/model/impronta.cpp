#include "app/model/impronta.hpp"

#include <sys/stat.h>

#include <chrono>

namespace {

// A time past the last instant a time point holds (in 2262) is that instant,
// as Date::daSecondi gives it; a file system may hold one (touch -d 2300-01-01).
Date::Istante istante(const struct timespec& tempo) {
    const Date::Istante secondi = Date::daSecondi(tempo.tv_sec);
    if (secondi > Date::Istante::max() - std::chrono::seconds(1)) return Date::Istante::max();
    return secondi + std::chrono::nanoseconds(tempo.tv_nsec);
}

}  // namespace

std::optional<Impronta> Impronta::di(const std::string& percorso) {
    struct stat info;
    if (percorso.find('\0') != std::string::npos || stat(percorso.c_str(), &info) != 0)
        return std::nullopt;
    return Impronta{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size), istante(info.st_mtim), istante(info.st_ctim)};
}

File::Versione Impronta::versione() const {
    return {static_cast<dev_t>(dispositivo), static_cast<ino_t>(inode),
            static_cast<off_t>(dimensione), modificato.time_since_epoch().count(),
            cambiato.time_since_epoch().count()};
}
