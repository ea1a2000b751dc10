// Whether any process holds a file open for writing, as the system knows
// it: a read lease is refused while any process, this one included, has the
// file open for writing, and granted once none has. The lease is given back
// at once. Only the file's owner (or a process allowed to take leases on any
// file) may take one, and some file systems offer none: then the system
// cannot tell, and the caller falls back on what time suggests.
#pragma once

#include <string>

namespace Scrittori {

enum class Risposta { nessuno, qualcuno, nonSo };

// Of the file open as `fd`, which must be open for reading only.
Risposta di(int fd);

// Of the file at the path, following links; nonSo when it cannot be opened
// or is not a regular file.
Risposta di(const std::string& percorso);

}  // namespace Scrittori
