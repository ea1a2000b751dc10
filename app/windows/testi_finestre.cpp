/*
 * Holds wording shared by several windows, as Italian and English pairs handed to L at each call.
 */
#include "app/windows/testi_finestre.hpp"

#include "core/notebook/lingua.hpp"

namespace TestiFinestre {

std::string mostraNelFileManager() { return L("Mostra nel file manager", "Show in File Manager"); }

std::string cartellaSparita() {
    return L("La cartella del progetto non c'è più.", "The project folder is gone.");
}

}  // namespace TestiFinestre
