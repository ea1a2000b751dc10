#include "app/model/progetto.hpp"

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/lingua.hpp"

std::string Progetto::nome() const {
    if (generale) return L("Tutte le chat", "All chats");
    return Percorsi::nome(cartella);
}

std::string Progetto::quaderno() const {
    return Percorsi::unisci(cartella, Quaderno::nomeFile);
}

Quaderno::Voci Progetto::righe() const {
    return Quaderno::righe(testo);
}

bool Progetto::esiste() const {
    return File::esisteSeguendoLink(quaderno());
}
