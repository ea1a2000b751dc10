// Putting back the backup copy that a loss notice names.
#pragma once

#include <string>

#include "app/model/progetti.hpp"

// Restores the copy of the loss notice of the notebook with id `id`, through
// the model (which keeps the current text as a copy first and refuses what
// would lose it). Nothing happens when the notice or the notebook is gone.
void ripristinaAvviso(Progetti& progetti, const std::string& id);
