// Linked projects: a derived folder follows the news of its reference folder.
//
// The links live in "collegati.json" in the data folder (derived folder to
// reference folder, paths as the caller gave them). News travel through two
// notebook sections: «Novità per i progetti collegati» (id "novita") in the
// reference's notebook, and «Novità dal riferimento» (id "esiti") in the
// derived folder's notebook, which records what was decided about each news
// line. Every operation reads the links file and the notebooks anew; folder
// paths are compared only after normalizza(). An Istantanea answers many
// questions from one reading of those files.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/date.hpp"

namespace Collegati {

// The links file; settable before first use (the showcase).
std::string& percorso();

// The upper limit of every notebook lookup of linked projects; the home
// folder.
std::string& casa();

// The comment lines placed under the two sections' headings.
inline constexpr std::string_view commentoNovita =
    "<!-- Le novità che riguardano anche i progetti o le cartelle che derivano da qui. Le scrive "
    "l'AI dopo la conferma dell'utente. Formato: - AAAA-MM-GG · cosa è cambiato e dove -->";
inline constexpr std::string_view commentoEsiti =
    "<!-- Le novità del riferimento e cosa si è deciso. Formato: - AAAA-MM-GG · "
    "applicata|rifiutata|rimandata · testo della novità. Se il quaderno vale per più cartelle: - "
    "AAAA-MM-GG · cartella · applicata|rifiutata|rimandata · testo -->";

// The decision on one news line.
enum class Esito { applicata, rifiutata, rimandata };

// Every decision, in the order they are offered.
inline constexpr std::array<Esito, 3> casiEsito = {Esito::applicata, Esito::rifiutata,
                                                   Esito::rimandata};

// The word written in decision lines: "applicata", "rifiutata", "rimandata".
std::string_view valore(Esito esito);

// The decision's title in the interface language.
std::string titolo(Esito esito);

// The decision of exactly one of the three written words.
std::optional<Esito> esitoDaValore(std::string_view valore);

// The decision of a word as people write it: trimmed, any case, Italian or
// English ("applied", "declined", "rejected", "postponed").
std::optional<Esito> esitoDaParola(std::string_view parola);

// A recorded decision and the date field of its line as written.
struct Annotazione {
    Esito esito;
    std::string data;
    bool operator==(const Annotazione&) const = default;
};

// News text to its decision, for one part of a notebook. News texts and
// parts are kept in their NFC form: a decision refers to a news line whose
// text differs only in Unicode form (a composed "è" or "e" and a combining
// accent, as different editors write them).
using EsitiParte = std::map<std::string, Annotazione>;

// The derived folder relative to its notebook folder (empty for the
// notebook folder itself) to its decisions.
using Esiti = std::map<std::string, EsitiParte>;

// Derived folder to reference folder, as stored.
using Mappa = std::map<std::string, std::string>;

// The notebook changed between reading it and writing the decision; nothing
// was written.
class QuadernoCambiato : public std::runtime_error {
  public:
    QuadernoCambiato();
};

// --- Paths ---

// The path with symbolic links resolved and ".", ".." and trailing slashes
// removed.
std::string normalizza(std::string_view percorso);

// Whether the path lies in the folder or is the folder.
bool dentro(std::string_view percorso, std::string_view cartella);

// The path relative to the base folder; empty when it is the base or lies
// outside it.
std::string relativo(std::string_view percorso, std::string_view base);

// The name a folder is shown by: its path relative to the base when that is
// not empty, else its last component.
std::string nome(std::string_view percorso, std::optional<std::string_view> rispettoA = {});

// The folder of the nearest notebook at or above the folder, up to casa().
std::optional<std::string> cartellaQuaderno(std::string_view cartella);

// The notebook text of a notebook folder; empty when it cannot be read.
std::string leggi(std::string_view cartellaQuaderno);

// --- Links ---

// The whole links file; empty when missing or not an object of texts.
Mappa tutti();

// The reference of a derived folder, as stored.
std::optional<std::string> riferimento(std::string_view derivato);

// The derived folders (as stored) of a reference folder, sorted.
std::vector<std::string> derivati(std::string_view riferimento);

// The derived folders (as stored) whose notebook folder is the given one,
// sorted.
std::vector<std::string> derivatiNelQuaderno(std::string_view cartellaQuaderno);

// The distinct references (as stored) whose notebook folder is the given one,
// sorted.
std::vector<std::string> riferimentiNelQuaderno(std::string_view cartellaQuaderno);

// Links the derived folder to the reference, replacing its former link, or
// removes its link when there is no reference. Throws ErroreBrevano 3 when
// the derived folder would derive from itself, 4 when either folder has no
// notebook, std::system_error when the file cannot be written. A links file
// that cannot be read as links is kept as "collegati.json.bad" first.
void imposta(const std::string& derivato, const std::optional<std::string>& riferimento);

// --- News and decisions ---

// The news texts of the reference's notebook, in file order.
std::vector<std::string> novita(std::string_view riferimento);

// The recorded decisions of a notebook text, parts and news texts in NFC.
Esiti esiti(std::string_view testo);

// The news still pending: undecided, or postponed on a day other than oggi.
// A news text is looked up in `esiti` by its NFC form.
std::vector<std::string> filtra(const std::vector<std::string>& novita, const EsitiParte& esiti,
                                Date::Istante oggi);

// The pending news of a derived folder's reference.
std::vector<std::string> pendenti(std::string_view derivato, Date::Istante oggi);

// A decision line without its "- " and date: "[parte · ]esito · novità".
std::string rigaEsito(Esito esito, std::string_view novita, std::string_view parte = "");

// Records the decision in the derived folder's notebook. Nothing happens when
// the folder has no readable notebook; throws QuadernoCambiato when the
// notebook changes meanwhile, Quaderno::NonScrivibile when it may not be
// written (a link out of its project), std::system_error when the write
// fails.
void segna(Esito esito, std::string_view novita, std::string_view derivato, Date::Istante oggi);

// Adds the news section to the reference's notebook and the decisions section
// to the derived folder's notebook, where missing. Never fails.
void preparaSezioni(std::string_view derivato, std::string_view riferimento);

// --- One reading ---

// The links and the notebooks they lead to, for many questions at once (one
// chat start, one pass over the projects): the links file is read at the
// first question that needs it, each notebook at most once, and each path is
// resolved at most once. The answers are those of the functions of the same
// name above, for the files as they were when first read. Each of those
// functions asks an Istantanea of its own.
class Istantanea {
  public:
    // The links file, read at the first call.
    const Mappa& mappa();

    // The answers of normalizza() and cartellaQuaderno() last as long as
    // the reading.
    const std::string& normalizza(std::string_view percorso);
    bool dentro(std::string_view percorso, std::string_view cartella);
    std::string relativo(std::string_view percorso, std::string_view base);
    std::string nome(std::string_view percorso, std::optional<std::string_view> rispettoA = {});
    const std::optional<std::string>& cartellaQuaderno(std::string_view cartella);
    std::optional<std::string> riferimento(std::string_view derivato);
    std::vector<std::string> derivati(std::string_view riferimento);
    std::vector<std::string> derivatiNelQuaderno(std::string_view cartellaQuaderno);
    // The derived folders (keys as stored) that lie in the folder or are it,
    // sorted.
    std::vector<std::string> derivatiIn(std::string_view cartella);
    // The derived folders (keys as stored) that hold the folder or are it,
    // sorted.
    std::vector<std::string> derivatiAttorno(std::string_view cartella);
    std::vector<std::string> riferimentiNelQuaderno(std::string_view cartellaQuaderno);
    std::vector<std::string> novita(std::string_view riferimento);
    std::vector<std::string> pendenti(std::string_view derivato, Date::Istante oggi);

  private:
    // A link of the links file, by its key's normalised form.
    using Chiavi = std::multimap<std::string, const Mappa::value_type*, std::less<>>;
    // Hashes a path given as any kind of text.
    struct HashTesto {
        using is_transparent = void;
        std::size_t operator()(std::string_view testo) const {
            return std::hash<std::string_view>{}(testo);
        }
    };

    // normalizza() of a path not asked before: an absolute path from its
    // folder's answer, with one lstat().
    std::string risolvi(std::string_view percorso);
    // The links by normalised key, in the file's order among keys alike;
    // made at the first call.
    const Chiavi& chiavi();
    // A notebook as read, and what was taken from it.
    struct Letto {
        std::string testo;
        std::optional<std::vector<std::string>> novita;
        std::optional<std::vector<std::string>> formeNfc;  // of the news texts
        std::optional<Esiti> esiti;
    };
    // The notebook of a notebook folder, read at the first call.
    Letto& letto(std::string_view cartellaQuaderno);
    // The notebook of a reference with its news taken; nothing when the
    // reference has no notebook.
    Letto* conNovita(std::string_view riferimento);

    std::optional<Mappa> mappa_;
    // Path as given → normalised.
    std::unordered_map<std::string, std::string, HashTesto, std::equal_to<>> normalizzati_;
    std::map<std::string, std::optional<std::string>> cartelleQuaderno_;  // by normalised folder
    std::map<std::string, Letto> letti_;                // by normalised notebook folder
    std::optional<Chiavi> chiavi_;                      // made by chiavi()
    std::optional<std::set<std::string>> riferimenti_;  // the distinct references
    std::optional<std::string> casa_;                   // casa(), resolved
};

}  // namespace Collegati
