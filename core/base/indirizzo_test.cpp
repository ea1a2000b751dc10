/*
 * Checks Indirizzo::web() against a table of texts paired with the expected answer, run through a
 * single loop.
 */
#include "core/base/indirizzo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Indirizzo, SoloHttpEHttpsConUnHost) {
    // The accepted texts come first. Several refused ones differ from an accepted one in a single
    // respect, such as an unclosed bracket, a port of letters or an empty host after "@", so that
    // a failure points at one rule of web().
    const std::pair<std::string, bool> casi[] = {
        {"https://tessaro.example/vescolo/", true},
        {"http://tessaro.example/en/pannoro/", true},
        {"HTTPS://tessaro.example/", true},
        {"https://tessaro.example", true},
        {"https://tessaro.example:8443/x?q=1#a", true},
        {"https://utente@tessaro.example/", true},
        {"https://[::1]:8080/", true},
        {"https://città.example/", true},
        {"", false},
        {"tessaro.example/vescolo/", false},
        {"https://", false},
        {"https:///percorso", false},
        {"https://:80/", false},
        {"https://utente@/", false},
        {"https://tessaro.example:porta/", false},
        {"https://[::1/", false},
        {"https://[zz]/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"javascript://tessaro.example/%0Aalert(1)", false},
        {"pannoro://cerca?q=x", false},
        {"ftp://tessaro.example/", false},
        {"https://tessaro example/", false},
        {"https://tessaro.example/\n", false},
        {"https://tessaro.example/\x7f", false},
        {"https://tessaro.example/\xff", false},
        {"https://a<b>.example/", false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed text tells which row
    // failed.
    for (const auto& [indirizzo, atteso] : casi)
        EXPECT_EQ(Indirizzo::web(indirizzo), atteso) << indirizzo;
}

}  // namespace
