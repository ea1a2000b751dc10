// The notebook file "BREVANO.md": its sections, entries, templates and edits.
// Text operations take and return whole notebook texts and never fail.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"

namespace Quaderno {

inline constexpr std::string_view nomeFile = "BREVANO.md";

// One row of the section table.
struct Sezione {
    std::string id;
    std::string titoloFile;   // the heading written in the file (Italian, fixed)
    std::string titolo;       // in the interface language
    std::string spiegazione;  // in the interface language
    std::string simbolo;      // the symbol shown beside the section
    bool conData = false;     // entries added by the system start with the date
};

// The eight sections, in the order the windows show them.
const std::vector<Sezione>& sezioni();

// The row of an id, or null.
const Sezione* sezione(std::string_view id);

// The ids of the sections of the template.
const std::set<std::string>& sezioniBase();

// Directives longer than this many characters are reported as long.
inline constexpr std::size_t limiteDirettive = 6000;

// The general notebook's path; settable before first use (the showcase).
std::string& percorsoGenerale();

// Reads a notebook line by line, as every section reader does: HTML comments
// are skipped (one may span lines), a trimmed line beginning "## " is a
// heading, one beginning "- " an entry.
class LettoreRighe {
  public:
    enum class Tipo { altro, commento, titolo, voce };

    // The kind of the next line; `testo` receives a heading's trimmed text or
    // an entry's text after "- ".
    Tipo leggi(std::string_view riga, std::string_view& testo) {
        // Most lines are entries that begin "- " and end with an ASCII byte
        // that is no blank: nothing to trim then.
        if (!inCommento_ && riga.starts_with("- ")) {
            const auto ultimo = static_cast<unsigned char>(riga.back());
            if (ultimo < 0x80 && ultimo != ' ' && ultimo != '\t') {
                testo = riga.substr(2);
                return Tipo::voce;
            }
        }
        return leggiRifilata(riga, testo);
    }

    // Whether the lines read so far left a comment open.
    bool inCommento() const { return inCommento_; }

  private:
    // leggi() of a line that may need trimming.
    Tipo leggiRifilata(std::string_view riga, std::string_view& testo);

    bool inCommento_ = false;
};

// Reads the entries of one section line by line, as voci() does. Outside
// the section and outside comments, a line that does not begin (once
// trimmed) with "#" or "<" can neither be a heading nor open a comment: it
// is passed over without being read.
class VociDiSezione {
  public:
    // The entries of the section with id `sezione`; an unknown id has none.
    explicit VociDiSezione(std::string_view sezione);

    // The next line: its entry text, as a view into it, when it is an entry
    // of the section, else an empty view and false.
    bool leggi(std::string_view riga, std::string_view& voce);

    // Whether the next line is read whatever it begins with: within the
    // section or within a comment.
    bool attenta() const { return dentro_ || lettore_.inCommento(); }

  private:
    std::string titolo_;  // the section's heading text, folded; empty for an unknown id
    LettoreRighe lettore_;
    bool dentro_ = false;
};

// Calls `voce(sezione, testo)` for every entry of a known section, in file
// order, with the entry's text as a view into `testo`. `interessa`, when
// given, says which sections' entries are still wanted: the lines of the
// others are passed over up to the next heading, without reading them one by
// one.
void perVoce(std::string_view testo,
             const std::function<void(const Sezione&, std::string_view)>& voce,
             const std::function<bool(const Sezione&)>& interessa = nullptr);

// Section id to the texts of its entries, in file order; sections without
// entries have no key.
using Voci = std::map<std::string, std::vector<std::string>>;
Voci righe(std::string_view testo);

// The entry texts of the section with id `sezione`, as righe() reads them,
// as views into the text.
std::vector<std::string_view> voci(std::string_view testo, std::string_view sezione);

struct Divisione {
    std::vector<std::string> testa;      // lines before the first heading
    std::vector<std::string> direttive;  // every «Direttive» section, headings included
    std::vector<std::string> resto;      // every other line from the first heading on
};
Divisione dividi(std::string_view testo);

// The lines of a Divisione as views into the text, which must outlive them.
struct Parti {
    std::vector<std::string_view> testa;
    std::vector<std::string_view> direttive;
    std::vector<std::string_view> resto;
};

// The parts of dividi(), as views.
Parti parti(std::string_view testo);

// The parts of dividi(direttiveInCima(testo)), as views into `testo` itself:
// the text is split once and never copied. The rest is kept up to the line
// that takes it past `limiteResto` bytes, that line included.
Parti partiConDirettiveInCima(std::string_view testo,
                              std::size_t limiteResto = std::string_view::npos);

// Splits a notebook line by line, in file order, into the parts of
// partiConDirettiveInCima(), and reads the entries of one section as voci()
// does, in the same pass: a text read in pieces is never held whole. The
// lines kept are views into the lines given, which must then outlive the
// Divisore, or with `copia` into copies of its own.
class Divisore {
  public:
    Divisore(std::size_t limiteResto, std::string_view sezione, bool copia);
    Divisore(const Divisore&) = delete;
    Divisore& operator=(const Divisore&) = delete;

    // The next line, as Testo::righe() splits the text.
    void riga(std::string_view riga);

    // The next lines: a piece of the text that ends with a line feed, or
    // with `ultimo` the text's end. Once the rest is cut, the lines that
    // hold no "#" or "<" are passed over as riga() would pass them.
    void righe(std::string_view pezzo, bool ultimo);

    // The parts, once every line is in.
    Parti parti() &&;

    // The entries of the section, once every line is in.
    const std::deque<std::string_view>& voci() const { return voci_; }

  private:
    std::string_view tieni(std::string_view testo);

    enum class Dove { testa, direttive, resto };
    const std::size_t limiteResto_;
    const bool copia_;
    std::deque<std::string> copie_;  // blocks of copies of the lines kept, one after another
    Parti parti_;
    Dove dove_ = Dove::testa;
    std::size_t byteResto_ = 0;
    bool restoTagliato_ = false;  // the rest reached its limit
    bool pienaDopo_ = false;      // a rest line that is not blank came after the cut
    bool ultimaVuota_ = false;    // the last line was empty: the text ends with a line feed
    VociDiSezione sezione_;
    std::deque<std::string_view> voci_;  // never moved as it grows
};

// The directive lines of dividi() joined with line feeds.
std::string testoDirettive(std::string_view testo);

// The size in bytes of testoDirettive(), without making it.
std::size_t byteDirettive(std::string_view testo);

// The text with its «Direttive» sections before all other sections.
std::string direttiveInCima(std::string_view testo);

// The text with one entry added to the section `sezione` (dated when the
// section is); an unknown id leaves the text unchanged.
std::string aggiungi(std::string_view voce, std::string_view sezione, std::string_view testo,
                     Date::Istante oggi);

// The text with the section (heading and comment line) added when missing.
std::string assicuraSezione(std::string_view sezione, std::string_view commento,
                            std::string_view testo);

// The template of a new project notebook.
std::string modello(std::string_view progetto);

// The template of the general notebook.
std::string modelloGenerale();

// Makes sure the folder has a notebook and returns its path; an existing file
// is never touched. Throws ErroreBrevano (code 1) when it cannot be created.
std::string crea(const std::string& cartella);

// Makes sure the general notebook exists and returns its path. Throws
// std::system_error when its folder cannot be created.
std::string creaGenerale();

}  // namespace Quaderno
