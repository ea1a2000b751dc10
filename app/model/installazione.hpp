// Where the running program stands: in an install layout (<prefix>/bin,
// with the hook program in <prefix>/libexec/brevano) or in a build tree,
// where the hook program is the one built beside it.
#pragma once

#include <string>
#include <string_view>

namespace Installazione {

// The running program's absolute path (/proc/self/exe); empty when the
// system does not tell.
std::string programma();

// Whether the program lies in an install layout: in a folder named "bin"
// that is not the top "bin" folder of the build tree `cartellaBuild`.
bool installato(std::string_view programma, std::string_view cartellaBuild);

// The hook program that goes with the program: <prefix>/libexec/brevano/
// brevano-hook when installed, else <cartellaBuild>/hook/brevano-hook.
std::string programmaHook(std::string_view programma, std::string_view cartellaBuild);

// The same, for the running program and the build it came from.
bool installato();
std::string programmaHook();

}  // namespace Installazione
