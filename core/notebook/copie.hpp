// Backup copies of the notebooks.
#pragma once

#include <string>
#include <string_view>

namespace Copie {

// FNV-1a 64-bit hash of the text's UTF-8 bytes, lower-case hexadecimal
// without leading zeros. Names the copy folders and the chat snapshots.
std::string codice(std::string_view testo);

}  // namespace Copie
