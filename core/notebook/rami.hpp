// Git branches and worktrees, read from git's own files (git is never run and
// nothing is written): where a folder stands in a repository, the mapping of a
// linked worktree onto the main one, which branches of a notebook's «Rami»
// section still exist, and the branch paragraph of the chat-start context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/percorsi.hpp"

namespace Rami {

// The comment placed under the «Rami» heading of a new notebook.
inline constexpr std::string_view commento =
    "<!-- Una riga per ogni ramo Git: a che punto è il lavoro. La aggiorna l'AI che lavora su "
    "quel ramo quando finisce. Formato: - ramo · AAAA-MM-GG HH:MM · agente · stato -->";

// Where a folder stands in git. All paths are absolute with symbolic links
// resolved.
struct Posizione {
    std::string ramo;         // the worktree's branch, or "commit " + 7 characters when detached
    std::string radice;       // the worktree root that holds the folder
    std::string principale;   // the main worktree's root
    std::string cartellaGit;  // the common git folder (refs/heads, packed-refs)

    // Whether the folder lies in a separate linked worktree.
    bool separata() const { return radice != principale; }

    bool operator==(const Posizione&) const = default;
};

// The position of the folder `da`, walking up to (never into) the home folder
// `casa`; nothing outside a readable repository.
std::optional<Posizione> posizione(const std::string& da,
                                   const std::string& casa = Percorsi::casa());

// What a position is looked up for: all of it, or only a separate
// worktree's, which is what maps a folder onto the main worktree; a ".git"
// folder rules that out without HEAD being read.
enum class Cerca { tutta, soloSeparata };

// posizione() for a folder and a home folder that are absolute with their
// symbolic links resolved. With Cerca::soloSeparata, nothing unless the
// folder lies in a separate linked worktree.
std::optional<Posizione> posizioneRisolta(std::string cartella, const std::string& casa,
                                          Cerca cerca = Cerca::tutta);

// The same folder in the main worktree (its root when that folder does not
// exist there); `di` itself unless the position is in a separate worktree.
std::string cartellaPrincipale(const std::string& di, const Posizione& posizione);

// The branch name of one «Rami» line: its first " · " field, trimmed, as a
// view into the line.
std::string_view ramoDiRiga(std::string_view riga);

// Whether a name is one git accepts as a branch name; other names never
// exist and no file is looked up for them.
bool nomeValido(std::string_view ramo);

// The branches of one common git folder. packed-refs is read at most once,
// on the first lookup, and held with a hash table of where its branch names
// begin; only a name it lacks is looked for as a loose reference. So one
// object answers for many names at the cost of one read, and of one look in
// the folder for each of the rest.
class Riferimenti {
  public:
    explicit Riferimenti(std::string cartellaGit);

    // Whether the branch exists; a detached head ("commit …") always does.
    bool esiste(std::string_view ramo);

  private:
    // Reads packed-refs and places its branch names; none when it cannot be
    // read.
    void leggiImpaccati();

    // Whether packed-refs names the branch, a valid name.
    bool impaccato(std::string_view ramo) const;

    static constexpr std::uint32_t libero = UINT32_MAX;

    std::string cartellaGit_;
    bool letti_ = false;      // whether packed-refs was read
    std::string impaccati_;  // the text of packed-refs
    // Where the branch names begin in impaccati_, each running to its line's
    // end, placed by hash with linear probing; `libero` in an empty slot.
    // Its size is a power of two, at least twice the lines.
    std::vector<std::uint32_t> posti_;
};

// Whether the branch exists in the common git folder.
bool esiste(std::string_view ramo, const std::string& cartellaGit);

// The branch names of the lines that no longer exist, in line order and
// repeated when repeated; empty names and detached heads are never listed.
std::vector<std::string> scomparsi(const std::vector<std::string>& righe,
                                   const std::string& cartellaGit);

// The branch paragraph of the chat-start context for a chat at `posizione`
// whose project notebook at `percorsoQuaderno` has the entries `righe` in
// «Rami» (Quaderno::voci(testo, "rami")).
std::string contesto(const Posizione& posizione, const std::vector<std::string>& righe,
                     const std::string& percorsoQuaderno);

}  // namespace Rami
