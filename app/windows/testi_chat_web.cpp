/*
 * Supplies the wording around copying a notebook for a web chat, each text as an Italian and
 * English pair from which L returns the one to show.
 */
#include "app/windows/testi_chat_web.hpp"

#include "core/notebook/lingua.hpp"

namespace TestiChatWeb {

std::string voce() { return L("Copia per una chat web", "Copy for a web chat"); }

std::string voceBreve() { return L("Copia per chat web", "Copy for web chat"); }

std::string spiegazione() {
    return L("Copia il quaderno negli appunti, pronto da incollare in ChatGPT, Claude o Gemini nel "
             "browser, o nelle istruzioni di un Progetto.",
             "Copies the notebook to the clipboard, ready to paste into ChatGPT, Claude or Gemini "
             "in your browser, or into a Project's instructions.");
}

std::string fatto() {
    return L("Copiato. Incollalo nella chat o nelle istruzioni del Progetto.",
             "Copied. Paste it into the chat or into the Project's instructions.");
}

std::string ricordo() {
    return L("Ricorda: nel quaderno niente password né chiavi.",
             "Remember: no passwords or keys in the notebook.");
}

// Composed from the two texts above at each call, so the tooltip follows their wording; the dash
// between them is the same in both languages.
std::string suggerimento() { return voce() + " — " + spiegazione(); }

}  // namespace TestiChatWeb
