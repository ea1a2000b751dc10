#include "app/model/impronta.hpp"

#include <sys/stat.h>

#include <chrono>

namespace {

Date::Istante istante(const struct timespec& tempo) {
    return Date::Istante(std::chrono::duration_cast<Date::Istante::duration>(
        std::chrono::seconds(tempo.tv_sec) + std::chrono::nanoseconds(tempo.tv_nsec)));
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
