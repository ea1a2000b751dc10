/*
 * Checks the language decision on given inputs, the text picker under a forced language, and the
 * preference list built from environment variables.
 */
#include "core/notebook/lingua.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Lingua, Decision) {
    using Lista = std::vector<std::string>;
    EXPECT_TRUE(Lingua::decidi("it", {"en"}));
    EXPECT_TRUE(Lingua::decidi("it_IT.UTF-8", {}));
    EXPECT_FALSE(Lingua::decidi("", Lista{"it"}));  // set but empty: English
    EXPECT_FALSE(Lingua::decidi("IT", {}));         // case-sensitive
    EXPECT_TRUE(Lingua::decidi(nullptr, Lista{"it_CH", "en"}));
    EXPECT_FALSE(Lingua::decidi(nullptr, {}));
}

TEST(Lingua, PicksTheTextOfTheInterfaceLanguage) {
    EXPECT_EQ(L("ciao", "hello"), "ciao");  // the test main pins Italian
    Lingua::imposta(false);
    EXPECT_EQ(L("ciao", "hello"), "hello");
    // The decision is shared by the whole process, so Italian is put back for later tests.
    Lingua::imposta(true);
}

TEST(Lingua, PreferredLanguagesFromTheEnvironment) {
    setenv("LANGUAGE", "it:en", 1);
    EXPECT_EQ(Lingua::preferite().front(), "it");
    unsetenv("LANGUAGE");
    // LC_ALL is looked at first and ends the search although C adds nothing.
    setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(Lingua::preferite().empty());
}

}  // namespace
