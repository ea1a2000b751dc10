// The one way the program writes a notebook or a file that goes with it
// (the archive's notebook, companion messages, linked-projects sections,
// general rules, the migration), and the files those writes displaced.
//
// A write replaces the file only while it still holds what the caller
// approved (File::scriviSe). A program that held the old file open may still
// write into it after the check: the displaced file is then held, under a
// name of its own out of the project (in the program's data folder, else in
// the repository's git folder, else beside the notebook), for as long as
// any process holds it open for writing, and one that nobody wrote into
// after the check through one whole refresh at least (an open() that found
// it at the notebook's path may count as a writer only a moment after our
// write looked); then it is judged: what was written into it after the
// check is merged onto the notebook's text as it is then (the checked text
// as the base); where the two conflict, the notebook keeps its text, the
// other is kept as a backup copy and the lines of it that the notebook
// lacks are reported. Where the system cannot tell whether a process holds
// it open, that refresh is all the wait.
//
// The held files are the program's: a record of them in its data folder
// lets any start find and judge those a run left, wherever they lie, and
// only those. At quit, the files a process still writes, or held for less
// than a refresh, stay for the next start, with the notices the quit found.
// The refresh, the model's writes and the quit call these on the main
// thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"
#include "core/base/file.hpp"
#include "core/notebook/copie.hpp"

namespace Tenuta {

// Lines an agent wrote into a held file that the notebook lacks, and the
// backup copy that keeps that file's whole text.
struct Perdita {
    std::string quaderno;  // the notebook's path, as the write was given it
    Copie::Perdita perdita;
    Copie::Copia copia;
    // The entry lines lost, trimmed, each as often as the agent's text held it.
    std::vector<std::string> righe;
    bool operator==(const Perdita&) const = default;
};

// Who asks for a write. An automatic one waits for its turn: while any
// process holds the file open for writing it writes nothing and answers
// false, as when the file changed; its caller tries again later. The
// user's own goes ahead, and what another program writes after it is
// merged when its file is judged.
enum class Chi { automatica, utente };

// As File::scriviSe, holding the file it displaced while a process may still
// write into it, and the file it wrote when it gave up after that file stood
// at the path for an instant. Throws Quaderno::NonScrivibile, writing
// nothing, for a file the program must not write (Quaderno::nonScrivibile),
// and std::system_error when the write fails.
bool scriviSe(const std::string& percorso, std::string_view testo,
              const std::function<bool()>& valido, File::Sincronia sincronia = File::Sincronia::si,
              mode_t modoNuovo = 0644, Chi chi = Chi::automatica);

// The text of a notebook as it stands: read while no process is known to
// hold it open for writing, the same version before, across and after the
// read. Nothing while one writes it or it changes.
std::optional<File::Contenuto> testoFermo(const std::string& percorso);

// Why the program's own care leaves the notebook alone, in the interface
// language: it must not be written (Quaderno::nonScrivibile), or it could be
// changed only in place (File::soloInPosto), which only the user's own
// save does, after a copy. Nothing when care may write it.
std::optional<std::string> nonCurato(const std::string& quaderno);

// Whether a file displaced from this notebook is held that a process may
// still be writing or that holds what one wrote after the check (not one
// that only waits for its refresh to pass); without a notebook, whether any
// file is held.
bool tiene(const std::string& quaderno);
bool tiene();

// The paths the held files lie at now.
std::vector<std::string> tenuti();

// One refresh: judges the held files that no process is known to hold open
// for writing and that were written into after the check or held through
// one whole refresh (also those removed under us).
std::vector<Perdita> giudica(Date::Istante adesso);

// Before a write of `quaderno`: judges its held files as a refresh would.
std::vector<Perdita> giudica(const std::string& quaderno, Date::Istante adesso);

// Before quitting: judges the held files as a refresh would; the others stay
// on disk for the next start, in the record with the notices this found.
void chiudi(Date::Istante adesso);

// At start-up, before any write: the notices the last quit kept, and the
// judgement of the held files a run left (see giudica); those that a
// process still holds open for writing are held from now on.
std::vector<Perdita> riprendi(Date::Istante adesso);

}  // namespace Tenuta
