// The linked-projects text that agents get at chat start, and its copy for
// Cursor in the project's rule file ".cursor/rules/brevano-novita.mdc".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/date.hpp"
#include "core/links/collegati.hpp"

namespace Collegati {

// The rule file's path relative to a project folder.
inline constexpr std::string_view regolaCursor = ".cursor/rules/brevano-novita.mdc";

// The signature: a rule file that contains it anywhere is ours.
inline constexpr std::string_view firmaRegola =
    "<!-- Scritto da Brevano: si aggiorna da solo, non modificarlo. -->";

// Whether a rule file is removed by moving it to the Trash (true, the
// default) or deleted.
bool& regolaNelCestino();

// Moves a file to the user's Trash; true when it did. The application
// provides it.
using Cestino = std::function<bool(const std::string& percorso)>;

// The linked-projects text of a project: who derives from its references and
// the pending news of the derived folders inside it (only the innermost one
// holding the chat folder, when there is one). Nothing when there is nothing
// to tell. Asked from the reading `collegati`, or from one of its own.
//
// A text longer than `limite` bytes is composed only until it is: what is
// returned then is its beginning, itself longer than `limite`, for a caller
// that can use no text that long.
std::optional<std::string> contesto(Istantanea& collegati, std::string_view cartellaProgetto,
                                    std::optional<std::string_view> cartellaChat,
                                    Date::Istante oggi, std::size_t limite = SIZE_MAX);
std::optional<std::string> contesto(std::string_view cartellaProgetto,
                                    std::optional<std::string_view> cartellaChat,
                                    Date::Istante oggi, std::size_t limite = SIZE_MAX);

// The rule file's whole content, or nothing when the project has no
// linked-projects text; from the reading `collegati`, or from one of its own.
std::optional<std::string> testoRegolaCursor(Istantanea& collegati,
                                             std::string_view cartellaProgetto, Date::Istante oggi);
std::optional<std::string> testoRegolaCursor(std::string_view cartellaProgetto, Date::Istante oggi);

// Brings the project's rule file in line: written when `attiva` and there is
// a text, removed (through `cestino`, or deleted) when not. Files without the
// signature, and rule folders reached through a symbolic link, are never
// touched. True when it wrote or removed the file. A pass over many projects
// shares one reading of the links (`collegati`); the calls without one read
// the links of their own.
bool aggiornaRegolaCursor(Istantanea& collegati, std::string_view cartellaProgetto, bool attiva,
                          Date::Istante oggi, const Cestino& cestino);
bool aggiornaRegolaCursor(std::string_view cartellaProgetto, bool attiva, Date::Istante oggi,
                          const Cestino& cestino);

}  // namespace Collegati
