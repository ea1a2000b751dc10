// Masking of secrets in text that leaves the user's machine or comes from
// outside: the web-chat digest and the companion tools' messages.
//
// One set of patterns serves both uses; only the marker differs. Masked are:
// private-key blocks (to the end of the text when the end line is missing),
// quoted pairs whose key names a key, token, secret, password or credential
// (only the value goes), assignments of such key words (also at the end of a
// longer identifier such as DB_PASSWORD or dbPassword, and with quoted values
// holding blanks or escaped quotes), the token shapes of AI and payment
// services, code-hosting, team chat and cloud access keys, and long
// base64-like runs. A marker already in the text is never masked again.
#pragma once

#include <string>
#include <string_view>

namespace Maschera {

// The companion messages' marker.
inline constexpr std::string_view marcatoreAltriTool = "[nascosto da Brevano]";

// The web-chat digest's marker: "[nascosto]" or "[hidden]" by interface
// language.
std::string marcatoreChatWeb();

// The text with every secret replaced by `marcatore`. Invalid UTF-8 is
// replaced by U+FFFD first, so that no secret escapes the patterns; when a
// pattern cannot finish, the whole text is the marker.
std::string copri(std::string_view testo, std::string_view marcatore);

}  // namespace Maschera
