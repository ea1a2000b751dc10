// Whether the application may write a notebook: a notebook is shown whatever
// it is, but written only when it belongs to its project and this user may
// write it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Quaderno {

// Why the notebook at `percorso` (a folder joined with nomeFile) is shown but
// never written, in the interface language; nothing when it may be written.
// Through a symbolic link a notebook is written only when its real file lies
// inside its folder or in another worktree of the same git repository, or is
// itself named nomeFile; the target of a dangling link is never created. A
// file this user may not write is left as it is.
std::optional<std::string> nonScrivibile(const std::string& percorso);

// Raised by a write of a notebook that must not be written; the message says
// why.
struct NonScrivibile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace Quaderno
