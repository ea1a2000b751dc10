// Masking of secrets in text that leaves the user's machine or comes from
// outside: the web-chat digest and the companion tools' messages.
//
// One set of patterns serves both uses; only the marker differs. Masked are:
// private-key blocks (to the end of the text when the end line is missing);
// quoted pairs whose key names a key, token, secret, password, credential or
// authorization (only the value goes), and a password given as a bare number;
// assignments with ":" or "=" of a password, token, secret, credential or a
// secret kind of key (also at the end of a longer identifier such as
// DB_PASSWORD, dbPassword, PGPASSWORD or aws_secret_access_key, and with
// quoted values holding blanks or escaped quotes), a value of several words
// after "password:" or "passphrase:" whole; "=" assignments of any word
// ending in key, token, secret or password; the password of a URL's user
// information and of curl's "-u" and a MySQL client's "-p"; the credentials
// of an authorization header; the token shapes of AI, payment, code-hosting,
// team-chat, cloud, model-hub, package, mail and chat-bot services, webhook
// URLs and JSON web tokens; and long base64-like runs. The separator between
// a key and its value never crosses a line break, and a marker already in the
// text is never masked again.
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
