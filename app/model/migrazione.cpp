#include "app/model/migrazione.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <exception>
#include <optional>
#include <string_view>

#include "app/model/preferenze.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/agente.hpp"
#include "core/notebook/letture.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/tenuta.hpp"

namespace Migrazione {

namespace {

constexpr std::string_view nomeFileFendro = "FENDRO.md";
constexpr std::string_view titoloFendro = "# Fendro";
constexpr std::string_view titoloBrevano = "# Brevano";

// Moves `da` to `a` only when nothing is at `a`, also against a file created
// there meanwhile; whether it moved.
bool sposta(const std::string& da, const std::string& a) {
    if (renameat2(AT_FDCWD, da.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: check, then rename.
    return !File::esiste(a) && rename(da.c_str(), a.c_str()) == 0;
}

// The form of a path inside JSON written with escaped slashes.
std::string conBarreEscape(std::string_view percorso) {
    return Testo::sostituisciTutti(percorso, "/", "\\/");
}

// Renames the notebook's title "# Fendro…" to "# Brevano…", keeping the rest.
void rinominaIntestazione(const std::string& quaderno) {
    std::optional<std::string> testo = File::testo(quaderno);
    if (!testo || !testo->starts_with(titoloFendro)) return;
    std::string nuovo = std::string(titoloBrevano) + testo->substr(titoloFendro.size());
    try {
        // Done once, never again: it goes ahead while an agent writes the
        // notebook, and what the agent writes is merged afterwards.
        Tenuta::scriviSe(
            quaderno, nuovo, [&] { return File::testo(quaderno) == testo; }, File::Sincronia::si,
            0644, Tenuta::Chi::utente);
    } catch (const std::exception&) {
    }
}

// Moves a notebook named "FENDRO.md" in `cartella` to the current name when
// that is free, then renames its title.
void spostaQuaderno(const std::string& cartella) {
    const std::string vecchio = Percorsi::unisci(cartella, nomeFileFendro);
    const std::string nuovo = Percorsi::unisci(cartella, Quaderno::nomeFile);
    if (!File::esiste(vecchio) || File::esiste(nuovo)) return;
    sposta(vecchio, nuovo);
    rinominaIntestazione(nuovo);
}

// Step 1: only a folder is moved; a file of the former name stays where it
// is. The moved folder holds copies and chat snapshots: it becomes the
// user's alone, as the data folder is.
void spostaCartellaDati() {
    const std::string vecchia = cartellaFendro();
    const std::string nuova = Percorsi::cartellaDati();
    if (File::cartella(vecchia) && !File::esiste(nuova) && sposta(vecchia, nuova))
        chmod(nuova.c_str(), 0700);
}

// Step 3: the log is written with escaped slashes; a hand-edited one may not
// be, so both forms of the former data folder are replaced. Only the former
// data folder's own path is replaced: a project folder that happens to be
// named "Fendro" keeps its reads.
void aggiornaLetture() {
    const std::string file = Letture::percorso();
    std::optional<std::string> testo = File::testo(file);
    if (!testo) return;
    const std::string vecchia = cartellaFendro() + "/";
    const std::string nuova = Percorsi::cartellaDati() + "/";
    std::string nuovo = Testo::sostituisciTutti(*testo, nomeFileFendro, Quaderno::nomeFile);
    nuovo = Testo::sostituisciTutti(nuovo, vecchia, nuova);
    nuovo = Testo::sostituisciTutti(nuovo, conBarreEscape(vecchia), conBarreEscape(nuova));
    if (nuovo == *testo) return;
    try {
        // The hook program may record a read meanwhile: that one is kept.
        File::scriviSe(file, nuovo, [&] { return File::testo(file) == testo; });
    } catch (const std::exception&) {
    }
}

// Step 4: the project list, the setup flag and the agents' link times. A
// former file that cannot be decoded is skipped and left as it is.
void copiaPreferenze(Preferenze& preferenze, const std::string& fileFendro) {
    if (preferenze.valore("progetti")) return;
    const std::optional<PreferenzeMemoria> fendro = PreferenzeFile::leggi(fileFendro);
    if (!fendro) return;
    std::vector<std::string> chiavi = {"progetti", "configurazioneCompletata"};
    for (const Agente& agente : Agente::tutti()) chiavi.push_back("collegatoIl." + agente.id);
    for (const std::string& chiave : chiavi)
        if (std::optional<Preferenze::Valore> valore = fendro->valore(chiave))
            preferenze.imposta(chiave, *valore);
}

}  // namespace

std::string cartellaFendro() {
    return Percorsi::unisci(Percorsi::cartellaDi(Percorsi::cartellaDati()), "Fendro");
}

std::string preferenzeFendro() {
    const std::string configurazione =
        Percorsi::cartellaDi(Percorsi::cartellaDi(PreferenzeFile::percorsoPredefinito()));
    return Percorsi::unisci(configurazione, "Fendro/preferenze.json");
}

void daFendro(Preferenze& preferenze, const std::string& fileFendro) {
    spostaCartellaDati();
    spostaQuaderno(Percorsi::cartellaDi(Quaderno::percorsoGenerale()));
    aggiornaLetture();
    copiaPreferenze(preferenze, fileFendro);
    for (const std::string& cartella :
         preferenze.lista("progetti").value_or(std::vector<std::string>{}))
        spostaQuaderno(cartella);
}

}  // namespace Migrazione
