// Paths: the home folder, the data folder, lexical normalisation and
// symbolic-link resolution.
#pragma once

#include <string>
#include <string_view>

namespace Percorsi {

// $HOME when set and not empty, else casaDellAccount().
std::string casa();

// The home folder of this process's user as the password database gives it,
// whatever the environment says; "/" when it has none.
std::string casaDellAccount();

// The application's data folder: $XDG_DATA_HOME/Brevano (when absolute), else
// cartellaDatiIn(casa()). Not created here: writers create it with mode 0700
// through creaCartellaDati().
std::string cartellaDati();

// The data folder's default place in the home folder `casa`:
// "<casa>/.local/share/Brevano".
std::string cartellaDatiIn(std::string_view casa);

// Creates the data folder (mode 0700) when missing and returns it.
std::string creaCartellaDati();

// Joins a path component: "a" + "b" = "a/b", "a/" + "b" = "a/b".
std::string unisci(std::string_view cartella, std::string_view nome);

// The path without its last component ("/a/b" gives "/a", "/a" gives "/").
std::string cartellaDi(std::string_view percorso);

// The last component ("/a/b/" gives "b").
std::string nome(std::string_view percorso);

// Lexical normalisation: collapses "//", removes "." and resolves ".." (never
// above the root of an absolute path), drops a trailing "/".
std::string normalizza(std::string_view percorso);

// Whether the path lies in the folder or is the folder, comparing the texts
// alone: for paths normalised alike.
bool dentro(std::string_view percorso, std::string_view cartella);

// Resolves symbolic links in the longest existing prefix of an absolute path
// and appends the rest; the result is normalised.
std::string risolvi(std::string_view percorso);

// risolvi() of the name `nome` (one component, not "." or "..") in a folder
// that risolvi() gave: one lstat() when the name is not a symbolic link,
// where risolvi() asks the system about the whole path.
std::string risolviIn(std::string_view cartellaRisolta, std::string_view nome);

}  // namespace Percorsi
