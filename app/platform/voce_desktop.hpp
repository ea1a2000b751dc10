// Desktop entries (the freedesktop.org Desktop Entry format): reading the
// keys of the "[Desktop Entry]" group, writing an Exec value that starts a
// program whatever characters its path holds, turning an Exec value back
// into an argument list (never through a shell), and asking which schemes
// the installed applications handle. Plain C++.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VoceDesktop {

// The keys of the "[Desktop Entry]" group with their values, blanks around
// "=" trimmed and the string escapes (\s \n \t \r \\) resolved. Comments,
// other groups and lines without "=" are skipped; a key given twice keeps
// its first value.
std::map<std::string, std::string, std::less<>> chiavi(std::string_view testo);

// A boolean key's value: "true" or "false" (also "1" and "0", an older
// form); nothing otherwise or when missing.
std::optional<bool> booleano(const std::map<std::string, std::string, std::less<>>& chiavi,
                             std::string_view chiave);

// The Exec value, as written in the file, of a command line: every argument
// that holds a reserved character is double-quoted with `"`, `` ` ``, `$`
// and `\` escaped, `%` becomes "%%", then the string escapes are applied.
std::string exec(const std::vector<std::string>& argomenti);

// A value as written in the file: the string escapes applied.
std::string valore(std::string_view testo);

// The command line of an Exec value as read by chiavi() (string escapes
// already resolved): quoting undone, the file and address field codes
// dropped, %c replaced by `nome`, %k by `voce`, %i by "--icon" and `icona`
// (nothing when there is no icon), %% by %. Nothing when the value is
// malformed (an open quote, an unknown field code) or names no program.
std::optional<std::vector<std::string>> argomenti(std::string_view exec, std::string_view nome = {},
                                                  std::string_view icona = {},
                                                  std::string_view voce = {});

// Whether an application opens the MIME type `tipo` ("inode/directory",
// "text/html"): associated in a mimeapps.list (and not removed there), or
// declared in the MimeType of a visible application's desktop entry in
// `applicazioni`. `configurazioni` are the folders holding mimeapps.list
// besides those of `applicazioni`, most important first.
bool gestisceTipo(std::string_view tipo, const std::vector<std::string>& applicazioni,
                  const std::vector<std::string>& configurazioni);

// Whether an application handles addresses of `schema`: the type
// "x-scheme-handler/<schema>".
bool gestisceSchema(std::string_view schema, const std::vector<std::string>& applicazioni,
                    const std::vector<std::string>& configurazioni);

// The XDG folders, most important first: $XDG_CONFIG_HOME and
// $XDG_CONFIG_DIRS for configuration.
std::vector<std::string> cartelleConfigurazione();

}  // namespace VoceDesktop
