// The digest of a notebook for pasting into a web chat, where no hook runs:
// an introduction, the directives in full, the rules for all projects, the
// status, the recent decisions and the open to-do lines, every line masked,
// kept within `tetto` characters by shortening the less important sections.
// Unlike the hook's texts, the digest follows the interface language.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ChatWeb {

// Recent decisions in a full digest.
inline constexpr std::size_t decisioni = 10;
// The digest's target maximum length, in characters.
inline constexpr std::size_t tetto = 7500;
// Above this many characters a digest may not fit in a web-chat project's
// instructions.
inline constexpr std::size_t limiteProgetto = 8000;

// The digest of the notebook at `quaderno`, or nothing when it cannot be
// read. `nome` is the display name; `generale` the general notebook's path,
// whose directives join as rules for all projects (none when it is the same
// path or cannot be read); `eGenerale` tells that the notebook is the
// general one.
std::optional<std::string> testo(const std::string& quaderno, std::string_view nome,
                                 const std::optional<std::string>& generale, bool eGenerale);

// The text with secrets replaced by "[nascosto]" or "[hidden]".
std::string nascondi(std::string_view testo);

}  // namespace ChatWeb
