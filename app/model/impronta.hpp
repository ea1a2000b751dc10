// What tells, without reading a file, whether it changed since it was last
// read: its identity (device and inode), size, modification and status-change
// times. A file replaced whole, written in place or given other permissions
// gets another fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/date.hpp"
#include "core/base/file.hpp"

struct Impronta {
    std::uint64_t dispositivo = 0;
    std::uint64_t inode = 0;
    std::int64_t dimensione = 0;
    Date::Istante modificato;  // the modification time
    Date::Istante cambiato;    // the status-change time

    // The fingerprint of what is at the path, following symbolic links;
    // nothing when the file system cannot tell (usually: no such file).
    static std::optional<Impronta> di(const std::string& percorso);
    // The same as the file functions name a file's version.
    File::Versione versione() const;

    bool operator==(const Impronta&) const = default;
};
