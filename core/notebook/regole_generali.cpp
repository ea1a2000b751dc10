#include "core/notebook/regole_generali.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/base/espressione.hpp"
#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/tenuta.hpp"

namespace RegoleGenerali {

namespace {

// Whether a line's first code point is a blank or a tab.
bool iniziaConSpazio(std::string_view riga) {
    std::size_t pos = 0;
    return !riga.empty() && Testo::spazio(Testo::leggiCodice(riga, pos));
}

// Whether the character that starts at byte `pos` of the text is a letter
// (none at the end).
bool letteraDa(std::string_view testo, std::size_t pos) {
    return pos < testo.size() && Testo::lettera(Testo::leggiCodice(testo, pos));
}

// Whether the character that ends at byte `pos` is a letter (none at the start).
bool letteraPrima(std::string_view testo, std::size_t pos) {
    if (pos == 0) return false;
    std::size_t inizio = pos - 1;
    while (inizio > 0 && (static_cast<unsigned char>(testo[inizio]) & 0xC0) == 0x80) --inizio;
    return letteraDa(testo, inizio);
}

// The bytes of the date that leads a directive's one-line text, as the
// expression ^\d{4}-\d{2}-\d{2}\s*·\s* reads it in valid UTF-8 (0: no such
// date); nothing when only the expression can tell, at a digit or a blank
// that is not ASCII.
std::optional<std::size_t> dataInTesta(std::string_view testo) {
    auto cifra = [](char c) { return c >= '0' && c <= '9'; };
    auto altro = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    auto spazio = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    constexpr std::string_view forma = "0000-00-00";
    if (testo.size() < forma.size()) return 0;  // a digit takes one byte at least
    for (std::size_t i = 0; i < forma.size(); ++i) {
        if (forma[i] == '-') {
            if (testo[i] != '-') return 0;
        } else if (altro(testo[i])) {
            return std::nullopt;
        } else if (!cifra(testo[i])) {
            return 0;
        }
    }
    std::size_t pos = forma.size();
    while (pos < testo.size() && spazio(testo[pos])) ++pos;
    if (!testo.substr(pos).starts_with("\u00B7")) {
        if (pos < testo.size() && altro(testo[pos])) return std::nullopt;  // a blank, maybe
        return 0;
    }
    pos += 2;
    while (pos < testo.size() && spazio(testo[pos])) ++pos;
    if (pos < testo.size() && altro(testo[pos])) return std::nullopt;
    return pos;
}

// Throws std::system_error unless the notebook was read.
void richiediLetto(const File::Contenuto& contenuto, const std::string& percorso) {
    if (contenuto.letto()) return;
    throw ErroreFile(ErroreFile::Cosa::lettura, percorso,
                     contenuto.stato == File::Stato::mancante ? ENOENT : EIO);
}

// Whether the text's directives hold one with the same one-line text,
// without regard to case.
bool contiene(std::string_view testo, const Direttiva& direttiva) {
    std::string cercata = Testo::piega(direttiva.testo());
    for (const Direttiva& presente : direttive(testo))
        if (Testo::piega(presente.testo()) == cercata) return true;
    return false;
}

// The text without the directive's lines where they stand as a directive of
// a «Direttive» section: the first run of equal lines whose removal takes one
// such directive away. Nothing when there is none, so that an equal run in
// another section (a status line, an example) is never removed in its place.
std::optional<std::string> togliDirettiva(const Direttiva& direttiva, std::string_view testo) {
    auto quante = [&direttiva](std::string_view t) {
        std::vector<Direttiva> lette = direttive(t);
        return std::count(lette.begin(), lette.end(), direttiva);
    };
    const auto prima = quante(testo);
    if (prima == 0) return std::nullopt;
    const std::vector<std::string>& cercate = direttiva.righe;
    const std::vector<std::string> righe = Testo::righe(testo);
    for (auto da = righe.begin();; ++da) {
        da = std::search(da, righe.end(), cercate.begin(), cercate.end());
        if (da == righe.end()) return std::nullopt;
        std::vector<std::string> senza(righe.begin(), da);
        senza.insert(senza.end(), da + static_cast<std::ptrdiff_t>(cercate.size()), righe.end());
        std::string nuovo = Testo::unisci(senza);
        if (quante(nuovo) < prima) return nuovo;
    }
}

}  // namespace

std::string Direttiva::id() const {
    return Testo::unisci(righe);
}

std::string Direttiva::testo() const {
    std::string unaRiga;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (i > 0) unaRiga += ' ';
        unaRiga += Testo::rifila(righe[i]);
    }
    if (Testo::iniziaCon(unaRiga, "- ")) unaRiga.erase(0, 2);
    if (!Testo::utf8Valido(unaRiga)) return unaRiga;  // the expression reads no date in it
    std::optional<std::size_t> data = dataInTesta(unaRiga);
    if (!data) {
        static const Espressione espressione(R"(^\d{4}-\d{2}-\d{2}\s*·\s*)");
        auto trovata = espressione.cerca(unaRiga);
        data = trovata ? trovata->fine() : 0;
    }
    unaRiga.erase(0, *data);
    return unaRiga;
}

std::string Proposta::id() const {
    return quaderno + "|" + direttiva.id();
}

std::vector<Direttiva> direttive(std::string_view testo) {
    std::vector<Direttiva> risultato;
    bool inDirettive = false;
    bool inCommento = false;
    std::vector<std::string> aperta;
    auto chiudi = [&] {
        if (!aperta.empty()) risultato.push_back({std::move(aperta)});
        aperta.clear();
    };
    auto leggi = [&](std::string_view riga) {
        std::string_view rifilata = Testo::rifila(riga);
        if (Testo::iniziaCon(rifilata, "## ")) {
            // Headings close the open item even inside a comment.
            chiudi();
            inDirettive =
                Testo::ugualiSenzaMaiuscole(Testo::rifila(rifilata.substr(3)), "Direttive");
        } else if (!inDirettive) {
            return;
        } else if (inCommento) {
            inCommento = rifilata.find("-->") == std::string_view::npos;
        } else if (Testo::iniziaCon(rifilata, "<!--")) {
            inCommento = rifilata.find("-->") == std::string_view::npos;
        } else if (Testo::iniziaCon(riga, "- ")) {
            chiudi();
            aperta.emplace_back(riga);
        } else if (rifilata.empty()) {
            chiudi();
        } else if (!aperta.empty() && iniziaConSpazio(riga)) {
            aperta.emplace_back(riga);
        }
        // Any other line neither joins nor closes the open item.
    };
    for (std::size_t inizio = 0; inizio <= testo.size();) {
        // Outside them only a heading matters: on to the next line holding "## ".
        if (!inDirettive) {
            const std::size_t titolo = testo.find("## ", inizio);
            if (titolo == std::string_view::npos) break;
            const std::size_t accapo = testo.rfind('\n', titolo);
            if (accapo != std::string_view::npos && accapo >= inizio) inizio = accapo + 1;
        }
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string_view::npos) fine = testo.size();
        leggi(testo.substr(inizio, fine - inizio));
        inizio = fine + 1;
    }
    chiudi();
    return risultato;
}

bool sembraGenerale(std::string_view testo) {
    // Never more characters than bytes: a short text is not counted.
    if (testo.size() > lunghezzaMassima && Testo::caratteri(testo) > lunghezzaMassima) return false;
    // Any hint word, as written, not touching a letter on either side.
    const std::string minuscolo = Testo::minuscole(testo);
    for (std::string_view indizio : indizi)
        for (std::size_t p = minuscolo.find(indizio); p != std::string::npos;
             p = minuscolo.find(indizio, p + 1))
            if (!letteraPrima(minuscolo, p) && !letteraDa(minuscolo, p + indizio.size()))
                return true;
    return false;
}

void sposta(const Proposta& proposta, const std::string& generale) {
    // A project notebook that may not be written would leave the directive
    // in both: asked before the general notebook is written.
    if (std::optional<std::string> motivo = Quaderno::nonScrivibile(proposta.quaderno))
        throw Quaderno::NonScrivibile(*motivo);
    File::Contenuto progetto = File::leggi(proposta.quaderno);
    richiediLetto(progetto, proposta.quaderno);
    const std::string& base = progetto.testo;
    std::optional<std::string> senza = togliDirettiva(proposta.direttiva, base);
    if (!senza) throw Errore(Errore::cambiato);

    // The template only for a general notebook that does not exist: one that
    // exists but cannot be read is never replaced.
    File::Contenuto contenuto = File::leggi(generale);
    bool nuovo = contenuto.stato == File::Stato::mancante;
    if (!nuovo) richiediLetto(contenuto, generale);
    std::string testoGenerale = nuovo ? Quaderno::modelloGenerale() : contenuto.testo;
    if (!contiene(testoGenerale, proposta.direttiva)) {
        std::string aggiornato = aggiungi(proposta.direttiva, testoGenerale);
        if (!nuovo) {
            // Like the project notebook below: an agent's change to the
            // general notebook since it was read is never overwritten.
            if (!Tenuta::scriviSe(
                    generale, aggiornato, [&] { return File::testo(generale) == testoGenerale; },
                    File::Sincronia::si, 0644, Tenuta::Chi::utente))
                throw Errore(Errore::cambiato);
        } else {
            File::creaCartella(Percorsi::cartellaDi(generale), 0700);
            if (!File::creaSenzaSostituire(generale, aggiornato, File::Sincronia::si))
                throw std::system_error(std::make_error_code(std::errc::file_exists),
                                        "created meanwhile: " + generale);
        }
    }

    // From here on the general notebook holds the directive. The project
    // notebook is written only when nobody changed it since it was read:
    // compared again right before the rename, once the new text is synced.
    auto invariato = [&] {
        File::Contenuto adesso = File::leggi(proposta.quaderno);
        return adesso.letto() && adesso.testo == base;
    };
    bool scritto = false;
    try {
        scritto = Tenuta::scriviSe(proposta.quaderno, *senza, invariato, File::Sincronia::si, 0644,
                                   Tenuta::Chi::utente);
    } catch (const ErroreFile& fallimento) {
        throw Errore(Errore::restaNelProgetto, fallimento);
    } catch (const Quaderno::NonScrivibile&) {
        throw Errore(Errore::restaNelProgetto);  // made a link out meanwhile
    } catch (const std::system_error& fallimento) {
        throw Errore(Errore::restaNelProgetto,
                     ErroreFile(ErroreFile::Cosa::scrittura, proposta.quaderno,
                                fallimento.code().value()));
    }
    if (!scritto) throw Errore(Errore::restaNelProgetto);
}

std::string aggiungi(const Direttiva& direttiva, std::string_view testo) {
    std::vector<std::string> righe = Testo::righe(testo);
    auto titolo = std::find_if(righe.begin(), righe.end(), [](const std::string& riga) {
        return Testo::ugualiSenzaMaiuscole(Testo::rifila(riga), "## Direttive");
    });
    if (titolo == righe.end()) {
        std::string nuovo(testo);
        if (!nuovo.ends_with('\n')) nuovo += '\n';
        nuovo += "\n## Direttive\n" + direttiva.id() + "\n";
        return Quaderno::direttiveInCima(nuovo);
    }
    // After the section's last non-blank line, never before the heading's next line.
    auto punto = titolo + 1;
    for (auto riga = titolo + 1; riga != righe.end() && !Testo::iniziaCon(*riga, "## "); ++riga)
        if (!Testo::rifila(*riga).empty()) punto = riga + 1;
    righe.insert(punto, direttiva.righe.begin(), direttiva.righe.end());
    return Testo::unisci(righe);
}

std::optional<std::string> togli(const Direttiva& direttiva, std::string_view testo) {
    const std::vector<std::string>& cercate = direttiva.righe;
    if (cercate.empty()) return std::nullopt;
    std::vector<std::string> righe = Testo::righe(testo);
    auto trovate = std::search(righe.begin(), righe.end(), cercate.begin(), cercate.end());
    if (trovate == righe.end()) return std::nullopt;
    righe.erase(trovate, trovate + static_cast<std::ptrdiff_t>(cercate.size()));
    return Testo::unisci(righe);
}

}  // namespace RegoleGenerali
