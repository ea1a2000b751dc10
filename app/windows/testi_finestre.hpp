// Texts that more than one window shows.
#pragma once

#include <string>

namespace TestiFinestre {

// The item and button that show a notebook file in the file manager.
std::string mostraNelFileManager();

}  // namespace TestiFinestre
