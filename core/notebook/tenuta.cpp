#include "core/notebook/tenuta.hpp"

#include <dirent.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace Tenuta {

namespace {

using Scrittori::Risposta;

// A held file: "." + the notebook's name + marca + the first letters of the
// hash of its text at the check (which finds that text again among the
// backup copies after a crash), or random ones when that name is taken.
constexpr std::string_view marca = ".brevano-tenuto-";
constexpr std::size_t lettere = 12;
constexpr std::string_view cifre = "0123456789abcdef";

// The letters that name a held file whose text at the check was `visto`.
std::string etichetta(std::string_view visto) {
    std::string codice = Copie::codice(visto);
    codice.insert(0, 16 - codice.size(), '0');
    return codice.substr(0, lettere);
}

struct Tenuto {
    std::string quaderno;
    File::Spostato file;
    long long turno = 0;  // the refresh during which it came to be held
};

// The held files, and the refreshes so far. Never destroyed: one still held
// when the program ends stays on disk for the next start to judge.
std::vector<Tenuto>& tenuti() {
    static auto* elenco = new std::vector<Tenuto>;
    return *elenco;
}
long long turno = 0;

// Keeps the text an agent wrote into a held file after our check as a
// backup copy, and the lines it wrote that the notebook lacks in `perdite`;
// false when no copy holds it (the file then stays held).
bool conserva(const Tenuto& tenuto, const std::string& dopo, Date::Istante adesso,
              std::vector<Perdita>& perdite) {
    Copie::salva(dopo, tenuto.quaderno, adesso);
    std::vector<Copie::Copia> copie = Copie::elenco(tenuto.quaderno);
    auto copia = std::find_if(copie.begin(), copie.end(),
                              [&](const Copie::Copia& c) { return c.testo() == dopo; });
    if (copia == copie.end()) return false;
    File::Contenuto ora = File::leggi(tenuto.quaderno);
    std::vector<std::string> perse = Copie::righeSoloIn(
        Testo::unisci(Copie::righeSoloIn(dopo, tenuto.file.visto())), ora.testo);
    if (ora.stato == File::Stato::illeggibile || perse.empty()) return true;
    const int prima = Copie::numeroRighe(dopo);
    const int quante = static_cast<int>(perse.size());
    perdite.push_back(Perdita{
        tenuto.quaderno,
        ora.letto() ? Copie::Perdita::righePerse(quante, prima) : Copie::Perdita::svuotato(prima),
        *copia, Copie::comeIn(perse, dopo)});
    return true;
}

// Judges a held file: false when it stays held (put back, our text displaced
// in turn, or its end not yet kept anywhere else), true when it goes, the
// lines of its end that are lost in `perdite`. With `rimettibile` false it
// never goes back in place.
bool giudicaUno(Tenuto& tenuto, Date::Istante adesso, bool rimettibile,
                std::vector<Perdita>& perdite) {
    std::optional<std::string> dopo;
    if (!tenuto.file.alSuoPosto()) {
        // Removed under us: its text is still there through the descriptor.
        dopo = tenuto.file.testo();
        if (dopo == tenuto.file.visto()) dopo.reset();
    } else {
        dopo = tenuto.file.scrittoDopo();
        if (dopo && rimettibile && tenuto.file.rimetti()) {
            tenuto.turno = turno;
            return !tenuto.file;  // gone when put back by a plain rename
        }
    }
    return !dopo || conserva(tenuto, *dopo, adesso, perdite);
}

// Judges the held files that `quale` picks, in order.
template <class Quale>
std::vector<Perdita> giudicaQuelli(Date::Istante adesso, Quale quale, bool rimettibile = true) {
    std::vector<Perdita> perdite;
    std::vector<Tenuto>& elenco = tenuti();
    for (std::size_t i = 0; i < elenco.size();) {
        if (quale(elenco[i]) && giudicaUno(elenco[i], adesso, rimettibile, perdite))
            elenco.erase(elenco.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return perdite;
}

// Whether a held file may be judged now: nobody writes it, it is gone, or
// the system cannot tell and it was held through a whole refresh.
bool libero(const Tenuto& tenuto) {
    if (!tenuto.file.alSuoPosto()) return true;
    switch (tenuto.file.scrittori()) {
        case Risposta::nessuno:
            return true;
        case Risposta::qualcuno:
            return false;
        case Risposta::nonSo:
            return turno - tenuto.turno >= 2;
    }
    return true;
}

// Holds a displaced file under a name of its own while a process may still
// write into it.
void tieni(const std::string& quaderno, File::Spostato spostato) {
    // Nobody holds it open any more and nothing came after the check: no
    // write can reach it now.
    if (spostato.scrittori() == Risposta::nessuno && !spostato.scrittoDopo()) return;
    const std::string cartella = Percorsi::cartellaDi(spostato.bersaglio());
    const std::string radice =
        Percorsi::unisci(cartella, "." + Percorsi::nome(spostato.bersaglio()) + std::string(marca));
    // Another held file with the same text at the check: letters of another
    // hash, so that none of the names can be the wrong one's.
    std::string visto = spostato.visto();
    for (int prova = 0; prova < 100 && !spostato.tieni(radice + etichetta(visto)); ++prova)
        visto += '\n';
    tenuti().push_back(Tenuto{quaderno, std::move(spostato), turno});
}

}  // namespace

bool scriviSe(const std::string& percorso, std::string_view testo,
              const std::function<bool()>& valido, File::Sincronia sincronia, mode_t modoNuovo) {
    if (std::optional<std::string> motivo = Quaderno::nonScrivibile(percorso))
        throw Quaderno::NonScrivibile(*motivo);
    File::Spostato spostato;
    if (!File::scriviSe(percorso, testo, valido, sincronia, modoNuovo, &spostato)) return false;
    if (spostato) tieni(percorso, std::move(spostato));
    return true;
}

bool tiene(const std::string& quaderno) {
    return std::any_of(tenuti().begin(), tenuti().end(),
                       [&](const Tenuto& tenuto) { return tenuto.quaderno == quaderno; });
}

bool tiene() {
    return !tenuti().empty();
}

std::vector<Perdita> giudica(Date::Istante adesso) {
    ++turno;
    return giudicaQuelli(adesso, libero);
}

std::vector<Perdita> giudica(const std::string& quaderno, Date::Istante adesso) {
    return giudicaQuelli(adesso, [&](const Tenuto& tenuto) {
        return tenuto.quaderno == quaderno &&
               (!tenuto.file.alSuoPosto() || tenuto.file.scrittori() != Risposta::qualcuno);
    });
}

std::vector<Perdita> giudicaTutti(Date::Istante adesso) {
    // Once: what goes back displaces our text, held in turn, judged at once
    // without going back again.
    std::vector<Perdita> perdite = giudicaQuelli(adesso, [](const Tenuto&) { return true; });
    std::vector<Perdita> altre = giudicaQuelli(
        adesso, [](const Tenuto&) { return true; }, false);
    perdite.insert(perdite.end(), std::make_move_iterator(altre.begin()),
                   std::make_move_iterator(altre.end()));
    return perdite;
}

std::vector<Perdita> riprendiLasciati(const std::string& cartella, Date::Istante adesso) {
    std::vector<std::string> nomi;
    if (DIR* elenco = opendir(cartella.c_str())) {
        while (dirent* voce = readdir(elenco))
            if (nomeTenuto(voce->d_name)) nomi.emplace_back(voce->d_name);
        closedir(elenco);
    }
    std::sort(nomi.begin(), nomi.end());
    std::vector<Perdita> perdite;
    for (const std::string& nome : nomi) {
        const std::string quaderno =
            Percorsi::unisci(cartella, nome.substr(1, nome.size() - 1 - marca.size() - lettere));
        // Its text at the check, when a backup copy still holds it.
        const std::string cercata = nome.substr(nome.size() - lettere);
        std::string visto;
        for (const Copie::Copia& copia : Copie::elenco(quaderno))
            if (std::string testo = copia.testo(); etichetta(testo) == cercata) {
                visto = std::move(testo);
                break;
            }
        Tenuto tenuto{
            quaderno,
            File::Spostato::lasciato(Percorsi::unisci(cartella, nome), quaderno, std::move(visto)),
            turno};
        if (!tenuto.file) continue;
        const bool scritto = tenuto.file.scrittori() == Risposta::qualcuno;
        if (scritto || !giudicaUno(tenuto, adesso, true, perdite))
            tenuti().push_back(std::move(tenuto));
    }
    return perdite;
}

bool nomeTenuto(std::string_view nome) {
    const std::size_t coda = marca.size() + lettere;
    if (nome.size() < 2 + coda || nome[0] != '.') return false;
    std::string_view fine = nome.substr(nome.size() - coda);
    if (!fine.starts_with(marca)) return false;
    fine.remove_prefix(marca.size());
    return fine.find_first_not_of(cifre) == std::string_view::npos;
}

}  // namespace Tenuta
