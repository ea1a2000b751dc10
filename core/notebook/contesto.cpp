#include "core/notebook/contesto.hpp"

#include <algorithm>

#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/collegati_contesto.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/rami.hpp"

namespace Quaderno {

namespace {

// Further rules go right before this text, which begins the closing line.
constexpr std::string_view segnoInserimento = "Non serve citare Brevano";

// The fixed notes of the ladder.
constexpr std::string_view notaResto =
    "\n\n[Il resto dei quaderni (stato, decisioni, da fare e il resto) non ci sta qui: leggilo "
    "dal file prima di lavorare o di aggiornarlo.]";
constexpr std::string_view testaAvviso =
    "\n--- ATTENZIONE: DIRETTIVE ---\nLe direttive sono troppo lunghe per arrivarti qui: prima "
    "di fare qualsiasi altra cosa leggi per intero la sezione «Direttive» di ";
constexpr std::string_view separatoreAvviso = " e di ";
constexpr std::string_view codaAvviso = ". Qui sotto ci sono solo le prime.\n";
constexpr std::string_view notaChiusura =
    "\n[… altre direttive nel file: leggile tutte prima di iniziare]";

// The size of a text in characters and bytes. Texts are measured once and
// their sizes added: every join in the context lies next to a line feed, where
// characters always split except for a carriage return followed by a line
// feed, which makes one character.
struct Misura {
    std::size_t caratteri = 0;
    std::size_t byte = 0;
    bool iniziaConLF = false;
    bool finisceConCR = false;

    // The size of the text followed by the other.
    Misura operator+(const Misura& dopo) const {
        if (byte == 0) return dopo;
        if (dopo.byte == 0) return *this;
        Misura somma;
        somma.caratteri = caratteri + dopo.caratteri - (finisceConCR && dopo.iniziaConLF ? 1 : 0);
        somma.byte = byte + dopo.byte;
        somma.iniziaConLF = iniziaConLF;
        somma.finisceConCR = dopo.finisceConCR;
        return somma;
    }

    // Whether the text is within both caps.
    bool sta(std::size_t limite) const { return caratteri <= limite && byte <= tettoByte; }
};

// Measures a text. A text of more than tettoByte bytes never fits, nor does
// any text that holds it, so its characters are not counted: its bytes stand
// in for them (never fewer than its characters).
Misura misura(std::string_view testo) {
    std::size_t caratteri = testo.size() > tettoByte ? testo.size() : Testo::caratteri(testo);
    return {caratteri, testo.size(), testo.starts_with('\n'), testo.ends_with('\r')};
}

// Every occurrence of `segnaposto` replaced by `valore` (inserted text is not
// searched again).
std::string sostituisci(std::string_view testo, std::string_view segnaposto,
                        std::string_view valore) {
    std::string risultato;
    std::size_t da = 0;
    for (std::size_t trovato; (trovato = testo.find(segnaposto, da)) != std::string_view::npos;
         da = trovato + segnaposto.size()) {
        risultato.append(testo.substr(da, trovato - da));
        risultato.append(valore);
    }
    risultato.append(testo.substr(da));
    return risultato;
}

// A rules text as body, inserted rules and closing line, so that a path put
// into the body can never move the insertion point.
class Regole {
  public:
    // `modello` with `segnaposto` replaced by `valore` in its body.
    Regole(std::string_view modello, std::string_view segnaposto, std::string_view valore) {
        std::size_t segno = modello.find(segnoInserimento);
        corpo_ = sostituisci(modello.substr(0, segno), segnaposto, valore);
        chiusura_ = modello.substr(segno);
    }

    // Adds a rule before the closing line, after the rules inserted before.
    void inserisci(std::string_view regola, std::string_view segnaposto, std::string_view valore) {
        corpo_ += sostituisci(regola, segnaposto, valore);
    }

    // The whole rules text.
    std::string testo() const { return corpo_ + std::string(chiusura_); }

  private:
    std::string corpo_;
    std::string_view chiusura_;
};

// A block of the parts of a notebook.
Blocco bloccoDi(std::string_view titolo, std::string_view percorso, const Parti& parti) {
    return {std::string(titolo), std::string(percorso), Testo::unisci(parti.testa),
            {parti.direttive.begin(), parti.direttive.end()}, Testo::unisci(parti.resto)};
}

// A notebook that was looked for: its path and, when it could be read, its
// block for the context (its title still to set) and its «Rami» entries.
// A rest of more than tettoByte bytes never goes whole into the context:
// the ladder keeps its lines while they fit, and stops at the latest at the
// line that takes it past tettoByte bytes. So the rest is kept only that
// far, and a long notebook is never copied whole.
struct Letto {
    std::string percorso;
    std::optional<Blocco> blocco;
    std::vector<std::string> rami;
};

// The divisor of a notebook for the context.
Divisore divisoreDelContesto(bool copia) {
    return Divisore(tettoByte, "rami", copia);
}

// The notebook at `percorso` as `divisore` split it.
Letto letto(const std::string& percorso, Divisore&& divisore) {
    Letto risultato{percorso, std::nullopt, {divisore.voci().begin(), divisore.voci().end()}};
    risultato.blocco = bloccoDi("", percorso, std::move(divisore).parti());
    return risultato;
}

// The notebook at `percorso` of text `testo`.
Letto letto(const std::string& percorso, std::string_view testo) {
    Divisore divisore = divisoreDelContesto(false);
    divisore.righe(testo, true);
    return letto(percorso, std::move(divisore));
}

// Reads a notebook into `letti`, by path, unless it is there already: each
// text is read and held once, and the rest of the work looks at it. The
// version it was read from goes into `versioni`, when given and known. A
// notebook whose version `registrato` tells the chat's snapshot holds
// already is read in pieces and not held at all, unless it changes while
// read.
Letto leggi(const std::string& percorso, std::map<std::string, std::string>& letti,
            std::map<std::string, File::Versione>* versioni = nullptr,
            const Registrato& registrato = nullptr) {
    if (auto tenuto = letti.find(percorso); tenuto != letti.end())
        return letto(percorso, tenuto->second);
    if (versioni && registrato) {
        const std::optional<File::Versione> prima = File::versione(percorso);
        if (prima && registrato(percorso, *prima)) {
            Divisore divisore = divisoreDelContesto(true);
            const File::Contenuto contenuto = File::leggiAPezzi(
                percorso,
                [&](std::string_view pezzo, bool ultimo) { divisore.righe(pezzo, ultimo); },
                File::ControlloUtf8::giaFatto);
            if (contenuto.letto() && contenuto.versione == prima) {
                versioni->emplace(percorso, *prima);
                return letto(percorso, std::move(divisore));
            }
        }
    }
    File::Contenuto contenuto = File::leggi(percorso);
    if (!contenuto.letto()) return {percorso, std::nullopt, {}};
    if (versioni && contenuto.versione) versioni->emplace(percorso, *contenuto.versione);
    return letto(percorso, letti.emplace(percorso, std::move(contenuto.testo)).first->second);
}

// The context of notebooks already read; see contesto().
std::optional<std::string> contestoDi(const std::optional<Letto>& progetto,
                                      const std::vector<Letto>& superiori,
                                      const std::optional<Letto>& generale,
                                      const std::vector<std::string>& extra, std::size_t limite) {
    // A notebook's block with its title.
    auto intitolato = [](const Letto& letto, std::string_view titolo) {
        Blocco blocco = *letto.blocco;
        blocco.titolo = titolo;
        return blocco;
    };
    std::optional<Blocco> bloccoProgetto;
    if (progetto && progetto->blocco)
        bloccoProgetto =
            intitolato(*progetto, generale ? titoloProgettoConGenerale : titoloProgetto);
    std::optional<Blocco> bloccoGenerale;
    if (generale && generale->blocco) bloccoGenerale = intitolato(*generale, titoloGenerale);
    if (!bloccoProgetto && !bloccoGenerale) return std::nullopt;

    const bool conProgetto = bloccoProgetto.has_value();
    Regole regole = conProgetto
                        ? Regole(istruzioni, "{percorso}", bloccoProgetto->percorso)
                        : Regole(istruzioniSoloGenerale, "{generale}", bloccoGenerale->percorso);
    std::vector<Blocco> blocchi;
    if (conProgetto) {
        regole.inserisci(istruzioniConGenerale, "{generale}",
                         bloccoGenerale ? bloccoGenerale->percorso : percorsoGenerale());
        blocchi.push_back(std::move(*bloccoProgetto));
    }
    if (bloccoGenerale) blocchi.push_back(std::move(*bloccoGenerale));

    if (conProgetto) {
        std::vector<std::string> percorsiSuperiori;
        for (const Letto& superiore : superiori) {
            if (!superiore.blocco) continue;
            percorsiSuperiori.push_back(superiore.percorso);
            blocchi.push_back(intitolato(superiore, titoloSuperiore(superiore.percorso)));
        }
        if (!percorsiSuperiori.empty())
            regole.inserisci(istruzioniSuperiori, "{superiori}",
                             Testo::unisci(percorsiSuperiori, ", "));
    }

    // The archive is named even when the notebook itself could not be read.
    if (progetto) {
        std::string archivio = Archivio::percorso(progetto->percorso);
        // A link to nothing names no archive.
        if (File::esisteSeguendoLink(archivio))
            regole.inserisci(istruzioniArchivio, "{archivio}", archivio);
    }
    return componi(regole.testo(), blocchi, extra, limite);
}

// The extras of a chat start, in order: the linked-projects text, then the
// branch text. `progetto` is the project notebook when looked for.
std::vector<std::string> extraDellaChat(const QuaderniChat& quaderni,
                                        const std::optional<Letto>& progetto, Date::Istante oggi) {
    std::vector<std::string> extra;
    if (!quaderni.progetto) return extra;
    const std::string cartellaProgetto = Percorsi::cartellaDi(*quaderni.progetto);

    // An extra of more than tettoByte bytes never fits, and then no extra
    // is shown (componi()): the linked-projects text need not be composed
    // past that.
    if (std::optional<std::string> collegati =
            Collegati::contesto(cartellaProgetto, quaderni.cartella, oggi, tettoByte))
        extra.push_back(std::move(*collegati));

    const std::optional<Rami::Posizione>& posizione = quaderni.posizione;
    // Both folders have their links resolved already.
    if (posizione && progetto && progetto->blocco &&
        Percorsi::dentro(cartellaProgetto, posizione->principale))
        extra.push_back(Rami::contesto(*posizione, progetto->rami, *quaderni.progetto));
    return extra;
}

// The first rungs of the ladder: every block with its whole rest when all
// fits; else, when the heads and directives of every block leave room for a
// truncation note, the rests in block order, the first one that does not fit
// cut line by line and followed by the note; else nothing.
std::optional<std::string> conResti(std::string_view regole, const std::vector<Blocco>& blocchi,
                                    const std::vector<std::string>& extra, std::size_t limite) {
    const std::size_t n = blocchi.size();
    std::string testoExtra;
    for (const std::string& e : extra) testoExtra += "\n" + e;

    // The size of each block without its rest, of the line feed that comes
    // before a rest (none when the block shows nothing else), and of its rest.
    const Misura accapo = misura("\n");
    std::vector<Misura> senzaResto(n), primaDelResto(n), resto(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Blocco& b = blocchi[i];
        senzaResto[i] = misura(b.testo(""));
        if (!b.testa.empty() || !b.direttive.empty()) primaDelResto[i] = accapo;
        resto[i] = misura(b.resto);
    }
    auto conResto = [&](std::size_t i, const Misura& r) {
        return r.byte == 0 ? senzaResto[i] : senzaResto[i] + primaDelResto[i] + r;
    };
    const Misura misuraRegole = misura(regole);
    const Misura nota = misura(notaTroncato);

    // dopo[i]: blocks i.. with empty rests, then the extras.
    std::vector<Misura> dopo(n + 1);
    dopo[n] = misura(testoExtra);
    for (std::size_t i = n; i-- > 0;) dopo[i] = senzaResto[i] + dopo[i + 1];

    // Whether the text fits with room left for `note` truncation notes.
    auto staConNote = [&](const Misura& testo, std::size_t note) {
        return testo.caratteri + note * nota.caratteri <= limite &&
               testo.byte + note * nota.byte <= tettoByte;
    };
    auto scrivi = [&](const std::vector<std::string>& resti) {
        std::string testo(regole);
        for (std::size_t i = 0; i < n; ++i) testo += blocchi[i].testo(resti[i]);
        return testo + testoExtra;
    };

    std::vector<std::string> resti(n);
    Misura intera = misuraRegole;
    for (std::size_t i = 0; i < n; ++i) intera = intera + conResto(i, resto[i]);
    if ((intera + dopo[n]).sta(limite)) {
        for (std::size_t i = 0; i < n; ++i) resti[i] = blocchi[i].resto;
        return scrivi(resti);
    }
    if (!staConNote(misuraRegole + dopo[0], n == 0 ? 0 : 1)) return std::nullopt;

    Misura prima = misuraRegole;  // the rules and the blocks before l, as chosen
    for (std::size_t l = 0; l < n; ++l) {
        if (blocchi[l].resto.empty()) {
            prima = prima + senzaResto[l];
            continue;
        }
        if (staConNote(prima + conResto(l, resto[l]) + dopo[l + 1], n - 1 - l)) {
            resti[l] = blocchi[l].resto;
            prima = prima + conResto(l, resto[l]);
            continue;
        }
        // Keep whole lines while they fit with the note; `fine` is where the
        // kept ones end.
        std::string_view tutto = blocchi[l].resto;
        const Misura fisso = prima + senzaResto[l] + primaDelResto[l];
        Misura tenute;
        std::size_t fine = 0;
        for (std::size_t inizio = 0; inizio <= tutto.size();) {
            std::size_t finisce = std::min(tutto.find('\n', inizio), tutto.size());
            Misura candidata = (inizio == 0 ? Misura{} : tenute + accapo) +
                               misura(tutto.substr(inizio, finisce - inizio));
            if (!(fisso + candidata + nota + dopo[l + 1]).sta(limite)) break;
            tenute = candidata;
            fine = finisce;
            inizio = finisce + 1;
        }
        resti[l] = std::string(tutto.substr(0, fine)) + std::string(notaTroncato);
        break;
    }
    return scrivi(resti);
}

// The rules and the directives of the blocks that have some, without the
// extras; nothing when that does not fit.
std::optional<std::string> soloDirettive(std::string_view regole,
                                         const std::vector<const Blocco*>& conDirettive,
                                         std::size_t limite) {
    std::string testo(regole);
    for (const Blocco* b : conDirettive)
        testo += "\n" + b->titolo + "\n" + Testo::unisci(b->direttive);
    testo += notaResto;
    if (!misura(testo).sta(limite)) return std::nullopt;
    return testo;
}

// The last rung: the rules, a warning naming the notebooks with directives,
// as many of their directive lines as fit and the closing note, which is
// always there, even past the cap.
std::string avvisoDirettive(std::string_view regole, const std::vector<const Blocco*>& conDirettive,
                            std::size_t limite) {
    std::string testo = std::string(regole) + std::string(testaAvviso);
    for (std::size_t i = 0; i < conDirettive.size(); ++i) {
        if (i > 0) testo += separatoreAvviso;
        testo += conDirettive[i]->percorso;
    }
    testo += codaAvviso;

    Misura finora = misura(testo);
    const Misura chiusura = misura(notaChiusura);
    // Adds a piece when it still leaves room for the closing note.
    auto aggiungi = [&](const std::string& pezzo) {
        Misura con = finora + misura(pezzo);
        if (!(con + chiusura).sta(limite)) return false;
        testo += pezzo;
        finora = con;
        return true;
    };
    // Stops at the first piece that does not fit.
    [&] {
        for (const Blocco* b : conDirettive) {
            if (!aggiungi("\n" + b->titolo + "\n")) return;
            for (const std::string& riga : b->direttive)
                if (!aggiungi(riga + "\n")) return;
        }
    }();
    return testo + std::string(notaChiusura);
}

}  // namespace

std::string titoloSuperiore(std::string_view percorso) {
    return "--- quaderno del progetto più grande: " + std::string(percorso) + " ---";
}

std::string Blocco::testo(std::string_view resto) const {
    std::string risultato = "\n" + titolo + "\n";
    bool primo = true;
    auto accoda = [&](std::string_view parte) {
        if (parte.empty()) return;
        if (!primo) risultato += '\n';
        risultato.append(parte);
        primo = false;
    };
    accoda(testa);
    accoda(Testo::unisci(direttive));
    accoda(resto);
    return risultato;
}

Blocco blocco(std::string_view titolo, std::string_view percorso, std::string_view testo) {
    return bloccoDi(titolo, percorso, partiConDirettiveInCima(testo));
}

std::optional<Blocco> blocco(std::string_view titolo, const std::string& percorso) {
    std::optional<std::string> testo = File::testo(percorso);
    if (!testo) return std::nullopt;
    return blocco(titolo, percorso, *testo);
}

std::optional<std::string> contesto(const std::optional<std::string>& progetto,
                                    const std::vector<std::string>& superiori,
                                    const std::optional<std::string>& generale,
                                    const std::vector<std::string>& extra, std::size_t limite) {
    // The same file named twice is read once.
    std::map<std::string, std::string> testi;
    std::optional<Letto> letto;
    if (progetto) letto = leggi(*progetto, testi);
    std::optional<Letto> lettoGenerale;
    if (generale) lettoGenerale = leggi(*generale, testi);
    std::vector<Letto> lettiSuperiori;
    for (const std::string& percorso : superiori) lettiSuperiori.push_back(leggi(percorso, testi));
    return contestoDi(letto, lettiSuperiori, lettoGenerale, extra, limite);
}

std::optional<std::string> contesto(const std::string& percorso) {
    return contesto(percorso, {}, std::nullopt, {});
}

std::string componi(std::string_view regole, const std::vector<Blocco>& blocchi,
                    const std::vector<std::string>& extra, std::size_t limite) {
    if (std::optional<std::string> testo = conResti(regole, blocchi, extra, limite)) return *testo;
    std::vector<const Blocco*> conDirettive;
    for (const Blocco& b : blocchi)
        if (!b.direttive.empty()) conDirettive.push_back(&b);
    if (std::optional<std::string> testo = soloDirettive(regole, conDirettive, limite))
        return *testo;
    return avvisoDirettive(regole, conDirettive, limite);
}

std::string rispostaAgente(std::string_view agente, std::string_view evento,
                           std::string_view testo) {
    Json::Valore risposta;
    if (agente == "cursor") {
        risposta["additional_context"] = testo;
    } else if (agente == "antigravity") {
        Json::Valore passo;
        passo["systemMessage"]["systemMessage"] = testo;
        risposta["injectSteps"] = Json::Valore::array({passo});
    } else {
        risposta["hookSpecificOutput"]["hookEventName"] = evento;
        risposta["hookSpecificOutput"]["additionalContext"] = testo;
    }
    return Json::scrivi(risposta);
}

std::optional<RispostaChat> rispostaChat(const QuaderniChat& quaderni, std::string_view agente,
                                         Date::Istante oggi, const Registrato& registrato) {
    // Each notebook is read once: the general one was read by the lookup,
    // and the texts go back to the caller.
    RispostaChat risposta;
    std::optional<Letto> progetto;
    if (quaderni.progetto)
        progetto = leggi(*quaderni.progetto, risposta.letti, &risposta.versioni, registrato);
    std::vector<Letto> superiori;
    for (const std::string& percorso : quaderni.superiori)
        superiori.push_back(leggi(percorso, risposta.letti, &risposta.versioni, registrato));
    std::optional<Letto> generale;
    if (quaderni.generale) {
        generale = Letto{*quaderni.generale, std::nullopt, {}};
        if (quaderni.testoGenerale) {
            generale = letto(*quaderni.generale, *quaderni.testoGenerale);
            risposta.letti.emplace(*quaderni.generale, *quaderni.testoGenerale);
        }
    }

    std::vector<std::string> extra = extraDellaChat(quaderni, progetto, oggi);
    std::optional<std::string> testo = contestoDi(progetto, superiori, generale, extra, tetto);
    if (!testo) return std::nullopt;
    risposta.risposta = rispostaAgente(agente, "SessionStart", *testo);
    return risposta;
}

std::optional<std::string> rispostaHook(std::string_view ingresso,
                                        const std::string& cartellaCorrente,
                                        std::string_view agente, const Ambiente& ambiente,
                                        Date::Istante oggi) {
    if (domandaDiUnTool(ambiente)) return std::nullopt;
    std::optional<RispostaChat> risposta =
        rispostaChat(quaderniPer(ingresso, cartellaCorrente, ambiente), agente, oggi);
    if (!risposta) return std::nullopt;
    return std::move(risposta->risposta);
}

}  // namespace Quaderno
