#include "core/notebook/copie.hpp"

#include <cstdint>
#include <cstdio>

namespace Copie {

std::string codice(std::string_view testo) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : testo) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char esadecimale[17];
    std::snprintf(esadecimale, sizeof esadecimale, "%llx", static_cast<unsigned long long>(h));
    return esadecimale;
}

}  // namespace Copie
