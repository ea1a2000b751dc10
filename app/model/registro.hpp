// A log in a file of its own: records of text, one a line, that only grow at
// the file's end until the whole log is replaced (emptied, say). Writers take
// the lock beside the file (Blocco), so that no record lands in a file being
// replaced; a reader takes none: it reads the whole lines after where it
// stopped, and tells a replaced file by its identity.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Registro {

// Where a reader stopped: the file it read (a file that replaced it is
// another) and how many of its bytes. The default is the start of any log.
struct Segno {
    std::uint64_t dispositivo = 0;
    std::uint64_t inode = 0;
    std::uint64_t posizione = 0;
    bool operator==(const Segno&) const = default;
};

// Adds the records at the end of the log, each on a line of its own, or,
// `daCapo`, makes them the whole log, replacing the file atomically. A
// record holds no line feed. The file is created, with mode 0600, when
// missing. Waits for the lock at most `attesa`; false when it did not come
// or the write failed, and then the log is as it was. A line left cut short
// by a writer that died is closed off first, so that it stays a line of its
// own that no reader takes.
bool scrivi(const std::string& percorso, const std::vector<std::string>& voci, bool daCapo,
            std::chrono::milliseconds attesa);

// Calls `voce` with each whole line after `segno`, in order, and moves
// `segno` past them; a line still being written waits for a later read. A
// missing file is an empty log. False, reading nothing, when the file is not
// the one `segno` was taken from any more, or is shorter than it: `segno` is
// then set back to the start.
bool leggi(const std::string& percorso, Segno& segno,
           const std::function<void(std::string_view)>& voce);

}  // namespace Registro
