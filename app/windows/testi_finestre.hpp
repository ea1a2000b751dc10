// Texts that more than one window shows.
#pragma once

#include <string>

namespace TestiFinestre {

// The item and button that show a notebook file in the file manager.
std::string mostraNelFileManager();

// Why a window offers nothing that writes into a project folder that is
// gone, nor shows it: "La cartella del progetto non c'è più.".
std::string cartellaSparita();

}  // namespace TestiFinestre
