/*
 * Reads Markdown notebook texts into sections, entries and groups of lines, and builds changed
 * texts from them. The section table supplies the headings, which readers and editors compare
 * after folding case. Entries are read through LettoreRighe, which carries an open comment from
 * one line to the next, so lines must reach it in file order. Splitting into head, directives and
 * rest is separate: it looks for lines that begin "## " as they stand, and Divisore does it
 * together with the reading of one section's entries in a single pass. The editing functions
 * return new texts, while crea() and creaGenerale() put the templates on disk.
 */
#include "core/notebook/quaderno.hpp"

#include <algorithm>
#include <system_error>

#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/rami.hpp"

namespace Quaderno {

namespace {

// The index of the first line whose trimmed text equals `cercata` without regard to case.
std::size_t primaRigaUguale(const std::vector<std::string>& righe, std::string_view cercata) {
    std::string piegata = Testo::piega(cercata);
    for (std::size_t i = 0; i < righe.size(); ++i)
        if (Testo::piega(Testo::rifila(righe[i])) == piegata) return i;
    // The size of the list stands for "not found", so callers compare with it before they use the
    // result as an index.
    return righe.size();
}

// Places a block of lines where a new section goes: before «Chi ci lavora
// adesso», else at the end after one empty line.
std::string inserisciSezione(std::string_view blocco, std::string_view testo) {
    std::vector<std::string> righe = Testo::righe(testo);
    std::size_t lavoro = primaRigaUguale(righe, "## Chi ci lavora adesso");
    if (lavoro < righe.size()) {
        std::vector<std::string> nuove = Testo::righe(blocco);
        // The block ends with a line feed, so its split has an empty last line: "## Rami\n- x\n"
        // gives three lines, and the third separates the new section from the heading after it.
        righe.insert(righe.begin() + static_cast<std::ptrdiff_t>(lavoro), nuove.begin(), nuove.end());
        return Testo::unisci(righe);
    }
    std::string risultato(testo);
    // Without this the line feed added below would merely end the last line, and no empty line
    // would stand before the new heading.
    if (!risultato.ends_with('\n')) risultato += '\n';
    risultato += '\n';
    risultato += blocco;
    return risultato;
}

std::string titoloGenerale() { return L("Generale", "General"); }

// Lines as owned texts.
std::vector<std::string> testi(const std::vector<std::string_view>& viste) {
    // Each view is copied into a string of its own, so the result may outlive the text.
    return {viste.begin(), viste.end()};
}

// Whether a line beginning "## " heads a «Direttive» section.
bool titoloDirettive(std::string_view riga) {
    // The line must already be known to begin "## ": substr(3) throws on a line shorter than that.
    return Testo::ugualiSenzaMaiuscole(Testo::rifila(riga.substr(3)), "Direttive");
}

// Removes the blank lines at the end.
void togliVuoteInFondo(std::vector<std::string_view>& righe) {
    while (!righe.empty() && Testo::rifila(righe.back()).empty()) righe.pop_back();
}

}  // namespace

const std::vector<Sezione>& sezioni() {
    // Built once, at the first call: the L() texts keep the language in force at that moment. The
    // order of the rows also matters to perVoce(), which pairs folded headings with rows by index.
    static const std::vector<Sezione> tabella = {
        {"direttive", "Direttive", L("Direttive", "Directives"),
         L("Regole date in chat che valgono sempre", "Rules given in chat that always apply"),
         "text.badge.checkmark", true},
        {"stato", "Stato", L("Stato", "Status"),
         L("A che punto è il lavoro adesso", "Where the work stands now"), "location.north.circle",
         false},
        {"decisioni", "Decisioni", L("Decisioni", "Decisions"),
         L("Cosa si è deciso e quando", "What was decided, and when"), "checkmark.seal", true},
        {"dafare", "Da fare", L("Da fare", "To do"), L("Cosa resta aperto", "What is still open"),
         "list.bullet", false},
        {"rami", "Rami", L("Rami", "Branches"),
         L("A che punto è il lavoro su ogni ramo Git", "Where the work stands on each Git branch"),
         "arrow.triangle.pull", false},
        {"novita", "Novità per i progetti collegati",
         L("Novità per i progetti collegati", "News for linked projects"),
         L("Cosa devono sapere i progetti che derivano da questo",
           "What projects deriving from this one need to know"),
         "arrow.triangle.branch", true},
        {"esiti", "Novità dal riferimento", L("Novità dal riferimento", "News from the reference"),
         L("Applicate, rifiutate o rimandate", "Applied, declined or postponed"),
         "arrow.down.circle", true},
        {"lavoro", "Chi ci lavora adesso", L("Chi ci lavora adesso", "Working on it now"),
         L("Le chat che stanno toccando file", "Chats that are changing files"), "person.2", false},
    };
    return tabella;
}

// The pointer leads into the static table, so it stays valid for as long as the program runs
// normally.
const Sezione* sezione(std::string_view id) {
    for (const Sezione& s : sezioni())
        if (s.id == id) return &s;
    return nullptr;
}

const std::set<std::string>& sezioniBase() {
    // These ids match the headings that modello() writes; a section added to the template needs
    // its id here as well.
    static const std::set<std::string> base = {"stato", "decisioni", "direttive", "dafare",
                                               "lavoro"};
    return base;
}

std::string& percorsoGenerale() {
    // The default is computed at the first call. Since callers get a reference to this one string,
    // a path assigned through it is what later calls return, creaGenerale() included.
    static std::string percorso = Percorsi::unisci(
        Percorsi::unisci(Percorsi::cartellaDati(), "Generale"), nomeFile);
    return percorso;
}

LettoreRighe::Tipo LettoreRighe::leggiRifilata(std::string_view riga, std::string_view& testo) {
    std::string_view r = Testo::rifila(riga);
    if (inCommento_) {
        // The line that closes a comment still counts as comment as a whole: an entry or heading
        // written after "-->" on it is not read.
        if (r.find("-->") != std::string_view::npos) inCommento_ = false;
        return Tipo::commento;
    }
    if (r.starts_with("<!--")) {
        // A comment closed on its own line leaves no state behind; one without "-->" makes the
        // following lines comment until the mark appears.
        inCommento_ = r.find("-->") == std::string_view::npos;
        return Tipo::commento;
    }
    if (r.starts_with("## ")) {
        testo = Testo::rifila(r.substr(3));
        return Tipo::titolo;
    }
    // Trimming has already turned a bare "- " into "-", so an entry without text falls through to
    // the last case.
    if (r.starts_with("- ")) {
        testo = r.substr(2);
        return Tipo::voce;
    }
    // Here, as for comments, `testo` is left as it was: callers look at the kind before they use
    // it.
    return Tipo::altro;
}

void perVoce(std::string_view testo,
             const std::function<void(const Sezione&, std::string_view)>& voce,
             const std::function<bool(const Sezione&)>& interessa) {
    // Folded heading texts, computed once.
    static const std::vector<std::string> titoli = [] {
        std::vector<std::string> piegati;
        for (const Sezione& s : sezioni()) piegati.push_back(Testo::piega(s.titoloFile));
        return piegati;
    }();
    const Sezione* attuale = nullptr;
    LettoreRighe lettore;
    // Where "## " and "<!--" next stand: only a line that holds one of them
    // can change the section or open a comment.
    constexpr std::size_t nessuno = std::string_view::npos;
    // Each position is searched again only once it falls behind the current line, so a far mark is
    // not looked for anew at every step.
    std::size_t titolo = testo.find("## "), commento = testo.find("<!--");
    for (std::size_t inizio = 0; inizio <= testo.size();) {
        // Jumping ahead is allowed only outside a comment, whose end must be seen, and while no
        // wanted section is open.
        if (!lettore.inCommento() && (attuale == nullptr || (interessa && !interessa(*attuale)))) {
            if (titolo != nessuno && titolo < inizio) titolo = testo.find("## ", inizio);
            if (commento != nessuno && commento < inizio) commento = testo.find("<!--", inizio);
            const std::size_t dove = std::min(titolo, commento);
            // With neither mark ahead no further section can begin, so no entry is left to report.
            if (dove == nessuno) break;
            const std::size_t accapo = testo.rfind('\n', dove);
            // Goes back to the start of the line that holds the mark: with the current line at 10
            // and a mark at 45, a line feed at 39 makes reading resume at 40. A line feed before
            // the current line means the mark is on that line already. A mark in mid-line does no
            // harm, as the line is then read and classified like others.
            if (accapo != nessuno && accapo >= inizio) inizio = accapo + 1;
        }
        std::size_t fine = testo.find('\n', inizio);
        if (fine == nessuno) fine = testo.size();
        std::string_view letto;
        switch (lettore.leggi(testo.substr(inizio, fine - inizio), letto)) {
            case LettoreRighe::Tipo::titolo: {
                // Cleared first, so that a heading missing from the table ends the section before
                // it and the entries below it are not credited to that section.
                attuale = nullptr;
                std::string piegato = Testo::piega(letto);
                for (std::size_t i = 0; i < titoli.size() && attuale == nullptr; ++i)
                    if (titoli[i] == piegato) attuale = &sezioni()[i];
                break;
            }
            case LettoreRighe::Tipo::voce:
                // The question is put again for each entry because `voce` may have changed the
                // answer; once it is no, the next turn of the loop jumps ahead.
                if (attuale != nullptr && (!interessa || interessa(*attuale)))
                    voce(*attuale, letto);
                break;
            default:
                break;
        }
        // Past a final line feed this equals the size and one empty line is still read; after the
        // last line it exceeds the size and the loop ends.
        inizio = fine + 1;
    }
}

Voci righe(std::string_view testo) {
    Voci voci;
    perVoce(testo, [&](const Sezione& sezione, std::string_view voce) {
        voci[sezione.id].emplace_back(voce);
    });
    return voci;
}

VociDiSezione::VociDiSezione(std::string_view sezione) {
    // The parameter hides the function of the same name, hence the qualified call. An unknown id
    // leaves titolo_ empty.
    if (const Sezione* s = Quaderno::sezione(sezione)) titolo_ = Testo::piega(s->titoloFile);
}

bool VociDiSezione::leggi(std::string_view riga, std::string_view& voce) {
    // The reader is not fed at all here, so attenta() stays false and Divisore can pass over lines
    // even with an unknown id.
    if (titolo_.empty()) return false;
    if (!dentro_ && !lettore_.inCommento()) {
        // Must come before front(), which is undefined on an empty view.
        if (riga.empty()) return false;
        const unsigned char prima = static_cast<unsigned char>(riga.front());
        // Only blanks trim to something else: the tab, the space and the
        // spaces of more than one byte.
        if (prima != '#' && prima != '<' && prima != ' ' && prima != '\t' && prima < 0x80)
            return false;
    }
    std::string_view letto;
    switch (lettore_.leggi(riga, letto)) {
        case LettoreRighe::Tipo::titolo:
            // Set at each heading read, so a second section with the same heading is read too,
            // while a different heading closes the section.
            dentro_ = Testo::piega(letto) == titolo_;
            return false;
        case LettoreRighe::Tipo::voce:
            if (!dentro_) return false;
            voce = letto;
            return true;
        default:
            return false;
    }
}

std::vector<std::string_view> voci(std::string_view testo, std::string_view sezione) {
    std::vector<std::string_view> risultato;
    VociDiSezione lettore(sezione);
    Testo::perRiga(testo, [&](std::string_view riga) {
        std::string_view voce;
        if (lettore.leggi(riga, voce)) risultato.push_back(voce);
    });
    return risultato;
}

Parti parti(std::string_view testo) {
    Parti parti;
    // Both flags change only at headings, so directive sections are gathered from wherever they
    // stand. The lines "t", "## Stato", "- a", "## Direttive", "- b" give the head "t", the
    // directives "## Direttive" and "- b", and the rest "## Stato" and "- a".
    bool inTesta = true, inDirettive = false;
    Testo::perRiga(testo, [&](std::string_view riga) {
        if (riga.starts_with("## ")) {
            inTesta = false;
            inDirettive = titoloDirettive(riga);
        }
        (inTesta ? parti.testa : inDirettive ? parti.direttive : parti.resto).push_back(riga);
    });
    return parti;
}

Parti partiConDirettiveInCima(std::string_view testo, std::size_t limiteResto) {
    Divisore divisore(limiteResto, {}, false);
    divisore.righe(testo, true);
    // parti() can be called only on an rvalue, because it moves the kept lines out and leaves the
    // Divisore spent.
    return std::move(divisore).parti();
}

Divisore::Divisore(std::size_t limiteResto, std::string_view sezione, bool copia)
    : limiteResto_(limiteResto), copia_(copia), sezione_(sezione) {}

std::string_view Divisore::tieni(std::string_view testo) {
    if (!copia_) return testo;
    // Appending within a block's capacity never moves it: the views into it
    // stay valid.
    constexpr std::size_t bloccoCopie = 64 * 1024;
    // A deque leaves its blocks in place when it grows at the end, and each block gets its
    // capacity before its first append. With 100 bytes free, a line of 120 opens a new block; a
    // line of 70000 gets one at least that large.
    if (copie_.empty() || copie_.back().capacity() - copie_.back().size() < testo.size())
        copie_.emplace_back().reserve(std::max(bloccoCopie, testo.size()));
    std::string& blocco = copie_.back();
    blocco.append(testo);
    return std::string_view(blocco).substr(blocco.size() - testo.size());
}

void Divisore::riga(std::string_view riga) {
    ultimaVuota_ = riga.empty();
    if (riga.starts_with("## "))
        dove_ = Testo::ugualiSenzaMaiuscole(Testo::rifila(riga.substr(3)), "Direttive")
                    ? Dove::direttive
                    : Dove::resto;
    switch (dove_) {
        case Dove::testa:
            parti_.testa.push_back(tieni(riga));
            break;
        case Dove::direttive:
            parti_.direttive.push_back(tieni(riga));
            break;
        case Dove::resto:
            if (!restoTagliato_) {
                // Counts the size of the rest as joined text, with a line feed before each line
                // but the first. With a limit of 10, "## Stato" gives 8 and "- a" brings it to 12:
                // that line is kept, and the cut comes after it.
                byteResto_ += riga.size() + (parti_.resto.empty() ? 0 : 1);
                parti_.resto.push_back(tieni(riga));
                restoTagliato_ = byteResto_ > limiteResto_;
            } else if (!pienaDopo_) {
                pienaDopo_ = !Testo::rifila(riga).empty();
            }
            break;
    }
    std::string_view voce;
    // Runs for every line given, whatever part it falls in and even after the cut, so an entry
    // beyond the limit is still listed.
    if (sezione_.leggi(riga, voce)) voci_.push_back(tieni(voce));
}

void Divisore::righe(std::string_view pezzo, bool ultimo) {
    // A piece that is not the last must hold at least its line feed: remove_suffix on an empty
    // view is undefined. Left in place, the line feed would yield an extra empty line at each
    // joint between pieces.
    if (!ultimo) pezzo.remove_suffix(1);  // the line feed that ends its last line
    constexpr std::size_t nessuno = std::string_view::npos;
    std::size_t cancelletto = pezzo.find('#'), minore = pezzo.find('<');
    for (std::size_t inizio = 0;;) {
        // Past the cut, with a line that is not blank after it, a line
        // matters only as a heading or to the section's entries: outside
        // the section and any comment, it holds "#" or "<".
        if (dove_ == Dove::resto && pienaDopo_ && !sezione_.attenta()) {
            if (cancelletto != nessuno && cancelletto < inizio)
                cancelletto = pezzo.find('#', inizio);
            if (minore != nessuno && minore < inizio) minore = pezzo.find('<', inizio);
            const std::size_t segno = std::min(cancelletto, minore);
            // Lines passed over do not update ultimaVuota_. That is harmless because parti()
            // consults it only when pienaDopo_ is false, and this path needs it true.
            if (segno == nessuno) return;
            const std::size_t prima = pezzo.rfind('\n', segno);
            if (prima != nessuno && prima >= inizio) inizio = prima + 1;
        }
        const std::size_t fine = pezzo.find('\n', inizio);
        // On the last line `fine` is npos, and substr shortens the oversized count to what is
        // left.
        riga(pezzo.substr(inizio, fine - inizio));
        if (fine == nessuno) return;
        inizio = fine + 1;
    }
}

Parti Divisore::parti() && {
    Parti p = std::move(parti_);
    // With either part empty, moving the directives changes no order, so the lines stay as they
    // were split, blank ones at the end included.
    if (p.direttive.empty() || p.resto.empty()) return p;
    // The moved text is the head, the directives and the rest, each without
    // its blank lines at the end, with one empty line after the directives
    // and the text's own final line feed: split again, that empty line ends
    // the directives and the final line feed leaves an empty last line.
    togliVuoteInFondo(p.direttive);
    p.direttive.emplace_back();
    // A line that is not blank after the cut leaves the kept lines as they
    // are; else the rest ends within them, and is cut again once ended.
    if (pienaDopo_) return p;
    togliVuoteInFondo(p.resto);
    if (ultimaVuota_) p.resto.emplace_back();
    // The empty line just added may itself lie beyond the limit. With a limit of 10, "## Stato"
    // and "- a" count 8 and then 12, so an empty line after them is dropped again.
    std::size_t byte = 0;
    for (std::size_t i = 0; i < p.resto.size(); ++i) {
        byte += p.resto[i].size() + (i > 0 ? 1 : 0);
        if (byte > limiteResto_) {
            p.resto.resize(i + 1);
            break;
        }
    }
    return p;
}

Divisione dividi(std::string_view testo) {
    Parti p = parti(testo);
    return {testi(p.testa), testi(p.direttive), testi(p.resto)};
}

namespace {

// Calls `riga` with each line of the «Direttive» sections, headings included,
// as parti() splits the text.
template <class Funzione>
void perRigaDiDirettive(std::string_view testo, Funzione riga) {
    bool inDirettive = false;
    for (std::size_t inizio = 0; inizio <= testo.size();) {
        // Outside them only a heading matters: on to the next line that is one.
        if (!inDirettive) {
            std::size_t titolo = testo.find("## ", inizio);
            // A match counts only at the start of a line: in "### Note" the mark is found at the
            // second character, after "#" and not after a line feed, so the search goes on.
            while (titolo != std::string_view::npos && titolo > inizio && testo[titolo - 1] != '\n')
                titolo = testo.find("## ", titolo + 1);
            if (titolo == std::string_view::npos) break;
            inizio = titolo;
        }
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string_view::npos) fine = testo.size();
        const std::string_view letta = testo.substr(inizio, fine - inizio);
        // Tested before the line is handed over, so a directive heading is included and the
        // heading that ends the section is not.
        if (letta.starts_with("## ")) inDirettive = titoloDirettive(letta);
        if (inDirettive) riga(letta);
        inizio = fine + 1;
    }
}

}  // namespace

std::string testoDirettive(std::string_view testo) {
    std::vector<std::string_view> direttive;
    perRigaDiDirettive(testo, [&direttive](std::string_view riga) { direttive.push_back(riga); });
    return Testo::unisci(direttive);
}

std::size_t byteDirettive(std::string_view testo) {
    std::size_t byte = 0, righe = 0;
    perRigaDiDirettive(testo, [&](std::string_view riga) {
        byte += riga.size();
        ++righe;
    });
    // Joining n lines takes n - 1 line feeds: "## Direttive" and "- a" give 12 + 3 + 1 = 16.
    // Without the test for zero, the unsigned subtraction would wrap round to a huge size.
    return righe == 0 ? 0 : byte + righe - 1;
}

std::string direttiveInCima(std::string_view testo) {
    // The default limit cuts nothing, so the whole rest is here, and the empty line between the
    // directives and the next heading is already in place.
    Parti p = partiConDirettiveInCima(testo);
    std::vector<std::string_view> tutte = std::move(p.testa);
    tutte.insert(tutte.end(), p.direttive.begin(), p.direttive.end());
    tutte.insert(tutte.end(), p.resto.begin(), p.resto.end());
    return Testo::unisci(tutte);
}

std::string aggiungi(std::string_view voce, std::string_view id, std::string_view testo,
                     Date::Istante oggi) {
    const Sezione* s = sezione(id);
    if (s == nullptr) return std::string(testo);
    // An entry is one line: text after a line feed would be lost to the readers or taken for
    // another entry or heading. Line feeds become spaces, and trimming then removes those at the
    // ends, so "uno\ndue\n" is written as "uno due".
    std::string pulita(voce);
    for (char& c : pulita)
        if (c == '\n') c = ' ';
    std::string riga = "- ";
    if (s->conData) riga += Date::giorno(oggi) + " · ";
    riga += Testo::rifila(pulita);

    std::vector<std::string> righe = Testo::righe(testo);
    std::size_t i = primaRigaUguale(righe, "## " + s->titoloFile);
    // A missing section is created with the entry already in it, directly under the heading and
    // without a comment line.
    if (i == righe.size()) return inserisciSezione("## " + s->titoloFile + "\n" + riga + "\n", testo);
    // Finds the section's end, then steps back over blank lines but never above the line after the
    // heading. With the heading at 4, an entry at 5, a blank line at 6 and the next heading at 7,
    // j goes from 7 to 6: the new entry follows the old one and the blank line stays before the
    // next heading.
    std::size_t j = i + 1;
    while (j < righe.size() && !righe[j].starts_with("## ")) ++j;
    while (j > i + 1 && Testo::rifila(righe[j - 1]).empty()) --j;
    righe.insert(righe.begin() + static_cast<std::ptrdiff_t>(j), riga);
    return Testo::unisci(righe);
}

std::string assicuraSezione(std::string_view id, std::string_view commento, std::string_view testo) {
    const Sezione* s = sezione(id);
    if (s == nullptr) return std::string(testo);
    std::vector<std::string> righe = Testo::righe(testo);
    // A section already there is left alone, even if its comment differs from the one given.
    if (primaRigaUguale(righe, "## " + s->titoloFile) < righe.size()) return std::string(testo);
    // The comment is inserted as it comes, so it must bring its own "<!--" and "-->".
    return inserisciSezione("## " + s->titoloFile + "\n" + std::string(commento) + "\n", testo);
}

std::string modello(std::string_view progetto) {
    std::string testo = "# Brevano — " + std::string(progetto) + "\n";
    // The headings must agree with titoloFile in the section table, or readers and aggiungi() will
    // not find them. The comments carry the format hints so that these are not read as entries;
    // the last one spans two lines.
    testo +=
        "\n"
        "Quaderno condiviso fra le AI che lavorano su questo progetto: Claude Code, Codex, Grok "
        "Build (ex Cursor), Antigravity e altre.\n"
        "Lo leggono all'inizio di ogni sessione e lo aggiornano quando finiscono un lavoro.\n"
        "Puoi scriverci anche tu: righe brevi, mai password o chiavi.\n"
        "\n"
        "## Direttive\n"
        "<!-- Regole date in chat che valgono anche per le prossime sessioni. Stanno sempre in "
        "cima e arrivano sempre intere alle AI. Formato: - AAAA-MM-GG · direttiva -->\n"
        "\n"
        "## Stato\n"
        "<!-- A che punto è il lavoro adesso. Si riscrive: resta solo ciò che è vero oggi. -->\n"
        "\n"
        "## Decisioni\n"
        "<!-- Cosa si è deciso e quando. Si aggiunge in fondo; le più vecchie vanno da sole in "
        "BREVANO-archivio.md. Formato: - AAAA-MM-GG · decisione -->\n"
        "\n"
        "## Da fare\n"
        "<!-- Cosa resta aperto, in ordine. -->\n"
        "\n"
        "## Chi ci lavora adesso\n"
        "<!-- Una riga per ogni sessione che sta modificando file. Si toglie a lavoro finito.\n"
        "     Formato: - AAAA-MM-GG HH:MM · agente · argomento · file o cartelle toccati -->\n";
    return testo;
}

std::string modelloGenerale() {
    std::vector<std::string> righe = Testo::righe(modello(titoloGenerale()));
    righe[2] =
        "Quaderno generale, condiviso fra le AI: vale per tutte le chat, anche quelle aperte fuori "
        "da un progetto.";
    righe[3] =
        "Qui vanno le direttive valide ovunque (lingua, tono, cose da non fare mai). Le AI lo "
        "leggono solo se contiene almeno una riga.";
    return Testo::unisci(righe);
}

std::string crea(const std::string& cartella) {
    std::string percorso = Percorsi::unisci(cartella, nomeFile);
    if (File::esiste(percorso)) return percorso;
    std::string testo = modello(Percorsi::nome(cartella));
    // Added only when Rami::posizione() yields a result for the folder; the section lands before
    // «Chi ci lavora adesso», which the template contains.
    if (Rami::posizione(cartella)) testo = assicuraSezione("rami", Rami::commento, testo);
    try {
        // A complete temporary file is linked into place: never a cut-short
        // notebook, never one replaced that another process made meanwhile.
        File::creaSenzaSostituire(percorso, testo, File::Sincronia::si);
    } catch (const std::system_error&) {
        throw ErroreBrevano(1, L("Non riesco a creare il quaderno in " + cartella,
                                 "Cannot create the notebook in " + cartella));
    }
    return percorso;
}

std::string creaGenerale() {
    const std::string& percorso = percorsoGenerale();
    // Comes first because the file is made inside this folder, and stands outside the try so that
    // its failure reaches the caller. Mode 0700 keeps the folder to its owner.
    File::creaCartella(Percorsi::cartellaDi(percorso), 0700);
    if (!File::esiste(percorso)) {
        try {
            File::creaSenzaSostituire(percorso, modelloGenerale(), File::Sincronia::si);
        } catch (const std::system_error&) {
            // The callers then find no general notebook.
        }
    }
    return percorso;
}

}  // namespace Quaderno
