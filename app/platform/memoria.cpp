#include "app/platform/memoria.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Memoria {

bool pagineGrandi(std::size_t quanta) {
    constexpr std::uintptr_t pagina = std::uintptr_t{2} << 20;
    if (quanta > INT_MAX || mallopt(M_TOP_PAD, static_cast<int>(quanta)) == 0) return false;
    // The heap's free top grows to `quanta` as soon as a block does not fit
    // in it: blocks too small for mappings of their own are taken until one
    // makes it grow, then given back to it.
    std::vector<void*> blocchi;
    for (int prova = 0; prova < 64 && mallinfo2().keepcost < quanta; ++prova)
        if (void* blocco = std::malloc(120 * 1024)) blocchi.push_back(blocco);
    for (void* blocco : blocchi) std::free(blocco);
    // The free top, up to the break: where the allocations to come are carved.
    const std::size_t libero = mallinfo2().keepcost;
    const auto fine = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (libero < quanta || fine == static_cast<std::uintptr_t>(-1)) return false;
    const std::uintptr_t da = (fine - libero + pagina - 1) & ~(pagina - 1);
    const std::uintptr_t a = fine & ~(pagina - 1);
    return a > da && madvise(reinterpret_cast<void*>(da), a - da, MADV_HUGEPAGE) == 0;
}

}  // namespace Memoria
