// The three-way merge of a notebook's text, line by line: what another
// program wrote over a text we also changed, applied onto our change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Fusione {

// The text that holds both the changes `nostro` and `loro` made to `base`,
// each line as it ends (with or without its line feed): a line of base
// stays where neither side removed it, and every line a side added stays in
// its place, ours before theirs where both added at one place. Nothing when
// both rewrote the same lines of base (each removed them and added others
// there), or the texts are too far apart to compare line by line.
std::optional<std::string> treVie(std::string_view base, std::string_view nostro,
                                  std::string_view loro);

}  // namespace Fusione
