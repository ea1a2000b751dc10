/*
 * Decides from the state on disk whether a notebook may be written and, if not, words the reason.
 * The checks go from a missing path, through links that dangle or lead outside the folder, to this
 * user's write permission, and the first that applies settles the answer.
 */
#include "core/notebook/quaderno_scrivibile.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace Quaderno {

namespace {

// Whether `percorso` is `cartella` or lies inside it; both resolved.
bool dentro(const std::string& percorso, const std::string& cartella) {
    // The added slash rules out a mere common prefix: "/a/bc" is not inside "/a/b".
    return percorso == cartella || cartella == "/" || percorso.starts_with(cartella + "/");
}

}  // namespace

std::optional<std::string> nonScrivibile(const std::string& percorso) {
    struct stat info;
    if (lstat(percorso.c_str(), &info) != 0) return std::nullopt;  // missing: may be made
    const std::string nome = Percorsi::nome(percorso);
    const std::string chi =
        nome == nomeFile ? L("Il quaderno", "The notebook") : L("Il file ", "The file ") + nome;
    if (S_ISLNK(info.st_mode)) {
        if (!File::esisteSeguendoLink(percorso))
            return chi + L(" è un collegamento a un file che non c'è: Brevano non lo crea e non "
                           "ci scrive.",
                           " is a link to a file that does not exist: Brevano neither creates "
                           "it nor writes to it.");
        const std::string vero = Percorsi::risolvi(percorso);
        // The folder is resolved too, else a link within its own path would make inner files look
        // outside.
        const std::string cartella = Percorsi::risolvi(Percorsi::cartellaDi(percorso));
        if (Percorsi::nome(vero) != nome && !dentro(vero, cartella))
            return chi + L(" è un collegamento a " + vero +
                               ", fuori dal progetto: Brevano lo mostra ma non lo modifica.",
                           " is a link to " + vero +
                               ", outside the project: Brevano shows it but does not change it.");
    }
    // AT_EACCESS asks for the effective user, as a write would; ENOENT means the file vanished
    // since lstat and counts as missing.
    if (faccessat(AT_FDCWD, percorso.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return chi + L(" è in sola lettura: Brevano lo mostra ma non lo modifica.",
                       " is read-only: Brevano shows it but does not change it.");
    return std::nullopt;
}

}  // namespace Quaderno
