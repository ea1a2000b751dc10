/*
 * Supplies the search window's wording and the menu entry that opens it, each an Italian and
 * English pair resolved by L at the call.
 */
#include "app/windows/testi_ricerca.hpp"

#include "core/notebook/lingua.hpp"

namespace TestiRicerca {

std::string voce() { return L("Cerca nei quaderni…", "Search notebooks…"); }

std::string campo() {
    return L("Una parola o una frase (tra virgolette per cercarla esatta)",
             "A word or a phrase (in quotes to search it exactly)");
}

// Names what the search covers and that case and accents are ignored, so it must change along with
// the search's behaviour.
std::string spiegazione() {
    return L("Cerca in tutti i quaderni dei progetti, nelle regole per tutti i progetti e negli archivi. "
             "Maiuscole e accenti non contano.",
             "Searches every project notebook, the rules for all projects and the archives. Upper case "
             "and accents don't matter.");
}

std::string pannoro() { return L("Cerca anche nelle chat con Pannoro", "Also search your chats with Pannoro"); }

}  // namespace TestiRicerca
