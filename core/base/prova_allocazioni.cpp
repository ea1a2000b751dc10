#include "core/base/prova_allocazioni.hpp"

#include <cstdlib>
#include <new>

namespace {

// The count of the live Allocazioni of this thread, if any.
thread_local std::size_t* contatore = nullptr;

}  // namespace

namespace Prova {

Allocazioni::Allocazioni() {
    contatore = &contate_;
}

Allocazioni::~Allocazioni() {
    contatore = nullptr;
}

}  // namespace Prova

void* operator new(std::size_t byte) {
    if (contatore != nullptr) ++*contatore;
    if (void* p = std::malloc(byte == 0 ? 1 : byte)) return p;
    throw std::bad_alloc();
}

// The compiler cannot tell that the new above is malloc().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
