// Change notices: at chat start the hook program stores a snapshot of the
// notebooks the chat received; at later hook events it compares the notebooks
// with it, tells the agent the new and removed lines of the directives, work
// and state sections, and brings the snapshot up to date. One snapshot file
// per agent and chat lives in the folder "sessioni" of the data folder; only
// the hook program touches it. Nothing here reports errors: whatever cannot
// be read counts as missing, and failed writes are ignored.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/notebook/quaderni_cartella.hpp"

namespace Cambi {

// The snapshots folder; "sessioni" in the data folder unless set.
std::string& cartella();

// Snapshot files not modified for this many days are deleted.
inline constexpr int giorni = 7;

// The longest notice, and the longest notebook line inside it, in characters.
inline constexpr std::size_t tetto = 1500;
inline constexpr std::size_t tettoRiga = 300;

// The hook program's mode argument.
enum class Modo { cambi, sincronizza };

// The mode named by `testo` ("cambi", "sincronizza"); nothing for any other text.
std::optional<Modo> modo(std::string_view testo);

// The versions of the files texts were read from, by path.
using Versioni = std::map<std::string, File::Versione>;

// The content of one snapshot file.
struct Ricordo {
    std::map<std::string, std::string> quaderni;  // notebook path to the text the chat was given
    Date::Istante data;                           // when it was stored

    bool operator==(const Ricordo&) const = default;
};

// What changed in one notebook: entry texts, without their "- ".
struct Differenza {
    std::vector<std::string> direttive;    // new in «Direttive»
    std::vector<std::string> lavoroNuove;  // new in «Chi ci lavora adesso»
    std::vector<std::string> lavoroTolte;  // gone from «Chi ci lavora adesso»
    std::vector<std::string> stato;        // new in «Stato»

    bool vuota() const;
    bool operator==(const Differenza&) const = default;
};

// The difference of one notebook, for the notice.
struct Cambio {
    std::string percorso;
    Differenza differenza;
};

// The chat's session id: the first of "session_id", "conversation_id",
// "conversationId", "sessionId" that is a text not blank once trimmed, as
// it stands.
std::optional<std::string> sessione(const Json::Valore& dati);

// The snapshot file of a chat. An agent id made of anything but ASCII
// letters, digits, "_" and "-", or longer than 64 bytes, is replaced by its
// hash, so the file always lies inside cartella() and its name fits.
std::string file(std::string_view agente, std::string_view sessione);

// The snapshot in the file; nothing when it is missing, unreadable or not a
// snapshot.
std::optional<Ricordo> leggi(const std::string& percorso);

// Writes the snapshot atomically (folder 0700, file 0600); failures leave
// the old file. `versioni` are recorded beside the texts' signatures.
void salva(const Ricordo& ricordo, const std::string& percorso, const Versioni& versioni = {});

// The notebooks in the order they are sent: the project's, the enclosing
// ones, the general one.
std::vector<std::string> elenco(const Quaderno::QuaderniChat& quaderni);

// The text of each notebook that can be read; one that cannot has no entry.
// `giaLetti` holds texts read before, whose files are not read again.
std::map<std::string, std::string> testi(const std::vector<std::string>& quaderni,
                                         std::map<std::string, std::string> giaLetti = {});

// Deletes the snapshot files not modified for `giorni` days.
void pulisci(Date::Istante adesso);

// Old snapshots are pruned at most once in this span.
inline constexpr std::chrono::hours turnoPulizia{1};

// Whether the snapshots are due to be pruned: not when the mark file
// "ultima-pulizia" in cartella() was set less than turnoPulizia before or
// after `adesso`. An answer of true sets the mark to `adesso`, so that of
// the chat starts in one span only one prunes.
bool turnoDiPulizia(Date::Istante adesso);

// Stores the snapshot of what a chat received at its start; `giaLetti` holds
// the texts the chat start read and kept; a notebook read without keeping
// its text (the snapshot recorded its version: Registrati) has only its
// version in `versioni`. A snapshot file that holds the same texts
// already is not written again: only its modification time is renewed. The
// versions the texts were read from, `versioni`, are recorded once their
// files last changed well before `adesso`; a later chat start finding the
// same versions then needs no signature of those texts. The caller prunes
// old snapshots (pulisci) after a chat start when turnoDiPulizia says so.
void ricorda(std::string_view agente, const Json::Valore& dati,
             const std::vector<std::string>& quaderni, Date::Istante adesso,
             std::map<std::string, std::string> giaLetti = {}, const Versioni& versioni = {});

// What the chat's snapshot records of the notebooks `quaderni` of the chat
// (elenco()), its header read once.
class Registrati {
  public:
    Registrati(std::string_view agente, const Json::Valore& dati,
               const std::vector<std::string>& quaderni);

    // Whether the snapshot records the text of `quaderno` read from
    // `versione`: the file has not changed since, and ricorda() needs its
    // text only if the snapshot changes meanwhile.
    bool tiene(const std::string& quaderno, const File::Versione& versione) const;

  private:
    std::map<std::string, std::string> impronte_;  // by notebook
};

// Whether the event's tool input names the notebook file (any case): the
// agent's own edit or read of a notebook.
bool toccaQuaderno(const Json::Valore& dati);

// The new and removed entries between two texts of one notebook.
Differenza differenza(std::string_view prima, std::string_view dopo);

// The notice text for the changed notebooks, at most `tetto` characters;
// nothing when no difference is left to tell.
std::optional<std::string> avviso(const std::vector<Cambio>& cambi);

// The mid-chat check: compares the notebooks of the chat with its snapshot,
// updates the snapshot and returns the notice to give, if any. `dati` is the
// hook event object (Quaderno::evento).
std::optional<std::string> controlla(const Json::Valore& dati, const std::string& cartellaCorrente,
                                     std::string_view agente, Modo modo,
                                     const Quaderno::Ambiente& ambiente, Date::Istante adesso);

// The answer to print for a notice (or for none): the agent's JSON shape;
// "{}" without a notice for "cursor" and "antigravity", nothing for others.
std::optional<std::string> risposta(const std::optional<std::string>& testo,
                                    std::string_view agente, const Json::Valore& dati);

}  // namespace Cambi
