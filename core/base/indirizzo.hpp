// Web addresses: whether a text is one that may be handed to the browser.
#pragma once

#include <string_view>

namespace Indirizzo {

// Whether the text is an http or https address (scheme in any case) with a
// host: "scheme://host[:port][/…]", an optional "user@" before the host, the
// host a name (ASCII letters, digits, "-", ".", "_" or non-ASCII letters) or
// an IPv6 literal in brackets, the port digits only. Blanks, control
// characters and invalid UTF-8 anywhere make it no address.
bool web(std::string_view testo);

}  // namespace Indirizzo
