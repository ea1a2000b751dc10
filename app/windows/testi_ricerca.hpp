// The texts of the search window that other windows use.
#pragma once

#include <string>

namespace TestiRicerca {

// The menu button that opens the search window: "Cerca nei quaderni…".
std::string voce();

}  // namespace TestiRicerca
