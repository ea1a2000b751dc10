// The archive of old entries, "BREVANO-archivio.md" beside each notebook.
#pragma once

#include <string>
#include <string_view>

namespace Archivio {

inline constexpr std::string_view nomeFile = "BREVANO-archivio.md";

// The archive file beside a notebook.
std::string percorso(std::string_view quaderno);

}  // namespace Archivio
