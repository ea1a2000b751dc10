/*
 * Runs treVie on a table of small texts and compares the whole outcome, a refusal included. The
 * rows range from the shortcuts for equal or unchanged sides to stretches where both sides changed
 * the same place, which is where the rules of unisciTratto decide.
 */
#include "core/notebook/fusione.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Caso {
    const char* nome;
    std::string base, nostro, loro;
    // Holds nothing where the merge must refuse. That differs from an empty string, which would be
    // a merge that left no lines.
    std::optional<std::string> unito;
};

TEST(Fusione, MergesWhatBothSidesChanged) {
    const std::string base = "# P\n\n## Stato\n- uno\n- due\n\n## Chi\n- a\n";
    // In the last row ours lacks "- b" and theirs lacks "- a", so neither line is kept, yet no
    // line is missing from both and the merge goes through: "- c" stays and ours adds "- x". In
    // "one line changed two ways", "- uno" is gone from both sides and each put a line there, so
    // the result is nothing.
    const Caso casi[] = {
        {"an append onto our rewrite", base, "# P\n\n## Stato\n- uno\n\n## Chi\n- a\n",
         base + "- b\n", "# P\n\n## Stato\n- uno\n\n## Chi\n- a\n- b\n"},
        {"appends on both sides: ours, then theirs", base, base + "- nostra\n", base + "- sua\n",
         base + "- nostra\n- sua\n"},
        {"changes in different places", base, "# Q\n\n## Stato\n- uno\n- due\n\n## Chi\n- a\n",
         "# P\n\n## Stato\n- uno\n- due\n\n## Chi\n- b\n",
         "# Q\n\n## Stato\n- uno\n- due\n\n## Chi\n- b\n"},
        {"a line we removed, with their lines right after it", "- uno\n", "- nostro\n",
         "- uno\n- due\n- tre\n", "- nostro\n- due\n- tre\n"},
        {"their lines right before a line we changed", "- a\n- b\n", "- a\n- B\n",
         "- a\n- x\n- b\n", "- a\n- x\n- B\n"},
        {"the same change on both sides", base, base + "- x\n", base + "- x\n", base + "- x\n"},
        {"one side unchanged", base, base, "tutto nuovo\n", "tutto nuovo\n"},
        {"a line removed on both, one side adds", base, "# P\n\n## Stato\n- due\n\n## Chi\n- a\n",
         "# P\n\n## Stato\n- due\n\n## Chi\n- a\n- c\n",
         "# P\n\n## Stato\n- due\n\n## Chi\n- a\n- c\n"},
        {"a last line without its line feed", "- a\n- b", "- a\n- b\n- c", "- z\n- a\n- b",
         "- z\n- a\n- b\n- c"},
        {"one line changed two ways", base, "# P\n\n## Stato\n- UNO\n- due\n\n## Chi\n- a\n",
         "# P\n\n## Stato\n- Uno\n- due\n\n## Chi\n- a\n", std::nullopt},
        {"emptied against an append", base, "", base + "- b\n", "- b\n"},
        {"a line rewritten against lines added around it", "- a\n", "- A\n", "- 0\n- a\n- 1\n",
         "- 0\n- A\n- 1\n"},
        {"next lines removed one on each side", "- a\n- b\n- c\n", "- a\n- c\n- x\n",
         "- b\n- c\n", "- c\n- x\n"},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(Fusione::treVie(caso.base, caso.nostro, caso.loro), caso.unito) << caso.nome;
}

}  // namespace
