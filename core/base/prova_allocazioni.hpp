// Test support: counts the allocations made through operator new. A test
// program linked with it has operator new and delete replaced by ones that
// call malloc() and free(), and count while an Allocazioni is alive.
#pragma once

#include <cstddef>

namespace Prova {

// Counts the allocations of its own thread from its construction on. Not
// nested.
class Allocazioni {
public:
    Allocazioni();
    ~Allocazioni();
    Allocazioni(const Allocazioni&) = delete;
    Allocazioni& operator=(const Allocazioni&) = delete;

    // The allocations counted so far.
    std::size_t contate() const { return contate_; }

private:
    std::size_t contate_ = 0;
};

}  // namespace Prova
