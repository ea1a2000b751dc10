// The texts of the copy for a web chat, in the interface language.
#pragma once

#include <string>

namespace TestiChatWeb {

std::string voce();         // "Copia per una chat web": menu item, tooltips
std::string voceBreve();    // "Copia per chat web": the notebook window's button
std::string spiegazione();  // what the copy is for: the tooltips' second part
std::string fatto();        // the confirmation's first line
std::string ricordo();      // the confirmation's reminder about secrets

// The tooltip of both copy buttons: voce, " — ", spiegazione.
std::string suggerimento();

}  // namespace TestiChatWeb
