#include "app/setup/ripristino.hpp"

void ripristinaAvviso(Progetti& progetti, const std::string& id) {
    const std::optional<Progetto> progetto = progetti.progetto(id);
    const auto avviso = progetti.avvisi().find(id);
    if (!progetto || avviso == progetti.avvisi().end()) return;
    const Copie::Copia copia = avviso->second.copia;  // a restore removes the notice it came from
    progetti.ripristina(copia, *progetto);
}
