// The one way the program writes a notebook or a file that goes with it
// (the archive's notebook, companion messages, linked-projects sections,
// general rules, the migration), and the files those writes displaced.
//
// A write replaces the file only while it still holds what the caller
// approved (File::scriviSe). A program that held the old file open may still
// write into it after the check: the displaced file is then held, beside
// the notebook under a name of its own, for as long as any process holds it
// open for writing, and judged once none does: what was written into it
// after the check goes back in place while the notebook still holds our
// text, else it is kept as a backup copy and the lines of it that the
// notebook lacks are reported. Where the system cannot tell whether a
// process holds it open, it is held through one whole refresh.
//
// The held files are the program's: it judges them before it quits, and at
// start-up judges those that a program that ended without doing so left.
// The refresh, the model's writes and the quit call these on the main thread.
#pragma once

#include <sys/types.h>

#include <functional>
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

// As File::scriviSe, holding the file it displaced while a process may still
// write into it. Throws Quaderno::NonScrivibile, writing nothing, for a file
// the program must not write (Quaderno::nonScrivibile), and std::system_error
// when the write fails.
bool scriviSe(const std::string& percorso, std::string_view testo,
              const std::function<bool()>& valido, File::Sincronia sincronia = File::Sincronia::si,
              mode_t modoNuovo = 0644);

// Whether a file displaced from this notebook is held; without one, any.
bool tiene(const std::string& quaderno);
bool tiene();

// One refresh: judges the held files that no process holds open for writing
// any more, those removed under us, and those whose writers the system
// cannot see once held through one whole refresh.
std::vector<Perdita> giudica(Date::Istante adesso);

// Before a write of `quaderno`: judges its held files that no process is
// known to hold open for writing.
std::vector<Perdita> giudica(const std::string& quaderno, Date::Istante adesso);

// Before quitting: judges every held file, however it is held.
std::vector<Perdita> giudicaTutti(Date::Istante adesso);

// At start-up, before any cleanup: the held files that a program that ended
// without judging them left in `cartella`, judged as above; those that a
// process still holds open for writing are held from now on.
std::vector<Perdita> riprendiLasciati(const std::string& cartella, Date::Istante adesso);

// Whether a name in a folder is a held file's.
bool nomeTenuto(std::string_view nome);

}  // namespace Tenuta
