#include "core/links/chat_web.hpp"

#include <algorithm>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/testo.hpp"
#include "core/links/maschera.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/regole_generali.hpp"

namespace ChatWeb {

namespace {

// What the digest is made of, every line already masked.
struct Parti {
    std::string introduzione;
    std::string titoloDirettive;
    std::vector<std::string> direttive;  // items, their lines joined with line feeds
    std::vector<std::string> regole;     // the general notebook's directive items
    std::vector<std::string> stato;
    std::vector<std::string> decisioni;
    std::vector<std::string> dafare;  // open items only
};

// The masked directive items of a notebook text.
std::vector<std::string> direttiveCoperte(std::string_view testo) {
    std::vector<std::string> voci;
    for (const RegoleGenerali::Direttiva& d : RegoleGenerali::direttive(testo))
        voci.push_back(nascondi(Testo::unisci(d.righe)));
    return voci;
}

// The masked entries of one section, those that `tieni` accepts.
template <typename Filtro>
std::vector<std::string> vociCoperte(const Quaderno::Voci& voci, const std::string& sezione,
                                     Filtro tieni) {
    std::vector<std::string> risultato;
    auto trovate = voci.find(sezione);
    if (trovate == voci.end()) return risultato;
    for (const std::string& voce : trovate->second)
        if (tieni(voce)) risultato.push_back(nascondi(voce));
    return risultato;
}

// Appends a section: two line feeds, the heading and the lines, each with
// `punto` before it; nothing when there are no lines.
void accodaSezione(std::string& testo, const std::string& titolo,
                   std::vector<std::string>::const_iterator da,
                   std::vector<std::string>::const_iterator a, std::string_view punto) {
    if (da == a) return;
    testo += "\n\n## " + titolo + "\n";
    for (auto riga = da; riga != a; ++riga) {
        if (riga != da) testo += "\n";
        testo += punto;
        testo += *riga;
    }
}

// The digest with the last `d` decisions, the first `s` status lines and
// the first `t` open to-do lines.
std::string componi(const Parti& p, std::size_t d, std::size_t s, std::size_t t) {
    std::string testo = p.introduzione + "\n" +
                        L("Se ti do una regola nuova, decisioni o cambi di stato, alla fine "
                          "scrivimeli in righe brevi da riportare nel quaderno.",
                          "If I give you a new rule, decisions or changes in status, at the end "
                          "write them for me in short lines to copy into the notebook.");
    accodaSezione(testo, p.titoloDirettive, p.direttive.begin(), p.direttive.end(), "");
    accodaSezione(testo, L("Regole valide in tutti i progetti", "Rules for all projects"),
                  p.regole.begin(), p.regole.end(), "");
    accodaSezione(testo, L("Stato", "Status"), p.stato.begin(), p.stato.begin() + s, "- ");
    accodaSezione(testo, L("Decisioni recenti", "Recent decisions"), p.decisioni.end() - d,
                  p.decisioni.end(), "- ");
    accodaSezione(testo, L("Da fare", "To do"), p.dafare.begin(), p.dafare.begin() + t, "- ");
    if (d < std::min(decisioni, p.decisioni.size()) || s < p.stato.size() || t < p.dafare.size())
        testo += "\n\n" + L("[Il quaderno completo è più lungo: qui ci sono le direttive intere "
                            "e le parti più importanti del resto.]",
                            "[The full notebook is longer: here are all the directives and the "
                            "most important parts of the rest.]");
    return testo + "\n";
}

}  // namespace

std::string nascondi(std::string_view testo) {
    return Maschera::copri(testo, Maschera::marcatoreChatWeb());
}

std::optional<std::string> testo(const std::string& quaderno, std::string_view nome,
                                 const std::optional<std::string>& generale, bool eGenerale) {
    std::optional<std::string> contenuto = File::testo(quaderno);
    if (!contenuto) return std::nullopt;

    Parti p;
    p.introduzione =
        eGenerale ? L("Queste sono le mie regole per tutti i progetti: leggile e tienine conto "
                      "in questa chat.",
                      "These are my rules for all projects: read them and follow them in this "
                      "chat.")
                  : L("Questo è il quaderno del progetto " + std::string(nome) +
                          ": leggilo e tienine conto.",
                      "This is the notebook of the " + std::string(nome) +
                          " project: read it and keep it in mind.");
    p.titoloDirettive = eGenerale ? L("Regole", "Rules") : L("Direttive", "Directives");
    p.direttive = direttiveCoperte(*contenuto);
    if (generale && *generale != quaderno)
        if (std::optional<std::string> regole = File::testo(*generale))
            p.regole = direttiveCoperte(*regole);
    Quaderno::Voci voci = Quaderno::righe(*contenuto);
    auto tutte = [](const std::string&) { return true; };
    p.stato = vociCoperte(voci, "stato", tutte);
    p.decisioni = vociCoperte(voci, "decisioni", tutte);
    p.dafare =
        vociCoperte(voci, "dafare", [](const std::string& v) { return !Archivio::chiusa(v); });

    // Shortening drops, one step at a time, a decision (down to 3), then a
    // to-do line (down to 5), then a status line (down to 3), and stops at
    // the first step that fits. From the first step on, each step only
    // removes a line, so lengths never grow: the step is found by bisection.
    const std::size_t d0 = std::min(decisioni, p.decisioni.size());
    const std::size_t s0 = p.stato.size(), t0 = p.dafare.size();
    const std::size_t passiD = d0 > 3 ? d0 - 3 : 0, passiT = t0 > 5 ? t0 - 5 : 0,
                      passiS = s0 > 3 ? s0 - 3 : 0;
    auto componiAlPasso = [&](std::size_t passo) {
        std::size_t d = std::min(passo, passiD);
        std::size_t t = std::min(passo - d, passiT);
        std::size_t s = std::min(passo - d - t, passiS);
        return componi(p, d0 - d, s0 - s, t0 - t);
    };
    std::string digest = componiAlPasso(0);
    std::size_t primo = 1, ultimo = passiD + passiT + passiS;
    if (Testo::caratteri(digest) <= tetto || ultimo == 0) return digest;
    while (primo < ultimo) {
        std::size_t mezzo = primo + (ultimo - primo) / 2;
        if (Testo::caratteri(componiAlPasso(mezzo)) <= tetto)
            ultimo = mezzo;
        else
            primo = mezzo + 1;
    }
    return componiAlPasso(primo);
}

}  // namespace ChatWeb
