// Whether the application may write a notebook or a file that goes with it
// (its archive): such a file is shown whatever it is, but written only when
// it belongs to its project and this user may write it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Quaderno {

// Why the file at `percorso` (a notebook, or its archive beside it) is shown
// but never written, in the interface language; nothing when it may be
// written. Through a symbolic link it is written only when its real file
// lies inside its folder or bears the link's own name (another copy of the
// same notebook, as another worktree's); the target of a dangling link is
// never created. A file this user may not write is left as it is.
std::optional<std::string> nonScrivibile(const std::string& percorso);

// Raised by a write of a notebook that must not be written; the message says
// why.
struct NonScrivibile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace Quaderno
