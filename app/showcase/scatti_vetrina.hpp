// The showcase's pictures: the application's windows on the example data of
// Vetrina::prepara(), each light and dark, as PNG files.
#pragma once

#include <optional>
#include <string>

#include "app/showcase/scena.hpp"

namespace Vetrina {

// Refreshes the model, stages a web-chat copy of the first project (2400
// characters) or, when `ricerca` finds something in the first project's
// notebook, its first hit instead, then draws the twelve pictures into
// `cartella` (created with its parents), light ("menu.png") then dark
// ("menu-scuro.png"). The care notices are staged only around the three
// pictures that show them. The rows of the first and last project are left
// out when the list is empty.
void scatta(const std::string& cartella, const Scena& scena, const std::optional<std::string>& ricerca);

}  // namespace Vetrina
