// The texts of the search window, and the one other windows use.
#pragma once

#include <string>

namespace TestiRicerca {

// The menu button that opens the search window: "Cerca nei quaderni…".
std::string voce();

std::string campo();        // the search field's placeholder
std::string spiegazione();  // under the search field
std::string pannoro();      // the hand-off link to Pannoro

}  // namespace TestiRicerca
