#include "core/notebook/archivio.hpp"

#include "core/base/percorsi.hpp"

namespace Archivio {

std::string percorso(std::string_view quaderno) {
    return Percorsi::unisci(Percorsi::cartellaDi(quaderno), nomeFile);
}

}  // namespace Archivio
