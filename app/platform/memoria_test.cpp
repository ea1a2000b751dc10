#include "app/platform/memoria.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The flags of the mapping that holds `indirizzo`, as /proc/self/smaps
// gives them ("hg": huge pages asked for).
std::string flagDi(const void* indirizzo) {
    const auto cercato = reinterpret_cast<std::uintptr_t>(indirizzo);
    std::ifstream smaps("/proc/self/smaps");
    bool dentro = false;
    for (std::string riga; std::getline(smaps, riga);) {
        std::uintptr_t da = 0, a = 0;
        char trattino = 0;
        std::istringstream campi(riga);
        if (campi >> std::hex >> da >> trattino >> a && trattino == '-') {
            dentro = da <= cercato && cercato < a;
        } else if (dentro && riga.starts_with("VmFlags:")) {
            return riga;
        }
    }
    return "";
}

// The texts read after the call lie in memory the system was asked to back
// with huge pages; an allocator that does not go along (a sanitizer's) is
// left as it is.
TEST(Memoria, ITestiVengonoDaPagineGrandi) {
    std::unique_ptr<char[]> prima(new char[51231]);
    EXPECT_EQ(flagDi(prima.get()).find(" hg"), std::string::npos);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(Memoria::pagineGrandi(std::size_t{64} << 20));
    return;
#endif
    ASSERT_TRUE(Memoria::pagineGrandi(std::size_t{64} << 20));
    std::vector<std::unique_ptr<char[]>> testi;
    for (int i = 0; i < 100; ++i) testi.emplace_back(new char[51231]);
    EXPECT_NE(flagDi(testi.back().get()).find(" hg"), std::string::npos);
}

}  // namespace
