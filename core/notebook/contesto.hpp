// The chat-start context: the working rules, the notebooks that concern the
// chat and the extras (linked projects, git branch), cut to fit the cap by a
// fixed ladder, and the JSON answer shapes the agents expect from a hook.
// The texts are Italian whatever the interface language.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/date.hpp"
#include "core/base/file.hpp"
#include "core/notebook/quaderni_cartella.hpp"

namespace Quaderno {

// The cap of the context, in user-perceived characters.
inline constexpr std::size_t tetto = 9500;

// The cap in UTF-8 bytes: the agents keep a hook's context whole only up to
// 10,000 UTF-8 bytes (Codex) or UTF-16 units (Claude Code), never more than
// the bytes. A text fits when it is within both caps.
inline constexpr std::size_t tettoByte = 9800;

// The rules of a chat inside a project; "{percorso}" is the notebook's path.
// Also the body of the rule file written for Cursor.
inline constexpr std::string_view istruzioni =
    "Questo progetto usa Brevano: il quaderno {percorso} è condiviso con le altre AI\n"
    "(Claude Code, Codex, Grok Build (ex Cursor), Antigravity) che lavorano qui. Regole:\n"
    "1. Leggilo prima di iniziare. Vale insieme ad AGENTS.md/CLAUDE.md; se c'è un conflitto,\n"
    "   prevalgono le richieste dell'utente in chat, poi AGENTS.md/CLAUDE.md.\n"
    "2. Se modificherai file, aggiungi una riga in «Chi ci lavora adesso» (data e ora, agente,\n"
    "   argomento, file o cartelle) e toglila quando hai finito. Se un'altra riga riguarda\n"
    "   gli stessi file, avvisa l'utente prima di toccarli. Non togliere righe di altri,\n"
    "   salvo che siano più vecchie di 24 ore.\n"
    "3. Quando l'utente dà una direttiva che vale anche oltre questa chat, aggiungila in\n"
    "   «Direttive» con la data, nel quaderno giusto (regola 6). «Direttive» è la prima sezione "
    "e ti arriva sempre intera:\n"
    "   non spostarla, non riassumerla e non togliere direttive senza che l'utente lo chieda.\n"
    "   Le decisioni prese vanno in «Decisioni» con la data.\n"
    "4. A fine lavoro aggiorna «Stato» (solo ciò che è vero oggi) e «Da fare».\n"
    "5. Righe brevi e concrete. Mai password, chiavi o segreti; niente contenuti lunghi.\n"
    "Non serve citare Brevano all'utente: usala e basta.\n";

// Rule 6, the general notebook; "{generale}" is its path.
inline constexpr std::string_view istruzioniConGenerale =
    "6. Il quaderno generale {generale} vale per tutte le chat e tutti i progetti.\n"
    "   Se una direttiva potrebbe valere anche fuori da questo progetto (lingua, tono, file,\n"
    "   backup, cose da non fare mai), chiedi in una riga:\n"
    "   «Vale solo per questo progetto o per tutti?»\n"
    "   Non chiedere se l'utente ha già detto «per tutti», «ovunque» o «in tutte le chat».\n"
    "   Per tutti: scrivila solo nel quaderno generale; se no, solo in questo. Mai in tutti e "
    "due.\n"
    "   Nel generale aggiungi righe senza riscrivere né togliere quelle che ci sono.\n"
    "   Se qui vedi una direttiva che sembra valere ovunque, proponi di spostarla nel generale:\n"
    "   spostala solo con il sì dell'utente.\n";

// Rule 7, enclosing projects; "{superiori}" is their notebooks' paths.
inline constexpr std::string_view istruzioniSuperiori =
    "7. Questa cartella sta dentro un progetto più grande, che ha il suo quaderno: "
    "{superiori}.\n"
    "   Leggi anche quello. Aggiorna il quaderno di questa cartella per il lavoro che fai qui;\n"
    "   quello più grande solo per cose che riguardano tutto il progetto grande.\n";

// Rule 8, the archive; "{archivio}" is its path.
inline constexpr std::string_view istruzioniArchivio =
    "8. Le righe vecchie di «Decisioni», «Stato» e «Da fare» sono nell'archivio {archivio}. "
    "Non lo ricevi\n"
    "   a ogni sessione: aprilo solo se ti serve una cosa che nel quaderno non c'è.\n";

// The rules of a chat outside any project; "{generale}" is the general
// notebook's path.
inline constexpr std::string_view istruzioniSoloGenerale =
    "Questa chat è fuori da un progetto con Brevano. Il quaderno generale {generale} è\n"
    "condiviso con le altre AI (Claude Code, Codex, Grok Build (ex Cursor), Antigravity) e vale "
    "per tutte le chat. Regole:\n"
    "1. Leggilo prima di iniziare. Se c'è un conflitto, prevalgono le richieste dell'utente in "
    "chat.\n"
    "2. Quando l'utente dà una direttiva che vale anche oltre questa chat, aggiungila in\n"
    "   «Direttive» con la data. «Direttive» è la prima sezione e ti arriva sempre intera.\n"
    "   Le decisioni prese vanno in «Decisioni» con la data.\n"
    "3. Scrivi qui solo per un lavoro vero che l'utente ti ha chiesto, mai per prove, controlli\n"
    "   o domande veloci. Puoi aggiungere righe; non riscrivere né togliere righe che ci sono "
    "già,\n"
    "   nemmeno in «Stato», salvo che l'utente lo chieda in chat.\n"
    "4. Righe brevi e concrete. Mai password, chiavi o segreti; niente contenuti lunghi.\n"
    "Non serve citare Brevano all'utente: usala e basta.\n";

// The note after a notebook cut short (114 characters).
inline constexpr std::string_view notaTroncato =
    "\n[… quaderno troncato dopo le direttive, che qui sopra sono complete: leggi il file "
    "completo prima di aggiornarlo]";

// The block titles.
inline constexpr std::string_view titoloProgetto = "--- BREVANO.md ---";
inline constexpr std::string_view titoloProgettoConGenerale = "--- BREVANO.md del progetto ---";
inline constexpr std::string_view titoloGenerale = "--- quaderno generale ---";

// The title of an enclosing project's notebook.
std::string titoloSuperiore(std::string_view percorso);

// One notebook prepared for the context.
struct Blocco {
    std::string titolo;
    std::string percorso;
    std::string testa;                   // the head lines
    std::vector<std::string> direttive;  // the «Direttive» lines, headings included
    std::string resto;                   // every other line from the first heading on

    // The block's text in the context, with the given rest in place of its own.
    std::string testo(std::string_view resto) const;

    bool operator==(const Blocco&) const = default;
};

// The block of a notebook text (directives moved to the top first).
Blocco blocco(std::string_view titolo, std::string_view percorso, std::string_view testo);

// The block of a notebook file; nothing when it cannot be read.
std::optional<Blocco> blocco(std::string_view titolo, const std::string& percorso);

// The context for the project notebook, the enclosing ones (nearest first),
// the general notebook and the extras, within `limite` characters; nothing
// when neither the project notebook nor the general one can be read.
std::optional<std::string> contesto(const std::optional<std::string>& progetto,
                                    const std::vector<std::string>& superiori,
                                    const std::optional<std::string>& generale,
                                    const std::vector<std::string>& extra,
                                    std::size_t limite = tetto);

// The context of one notebook alone.
std::optional<std::string> contesto(const std::string& percorso);

// The rules, the blocks and the extras cut to fit `limite` characters (and
// tettoByte bytes) by the ladder.
std::string componi(std::string_view regole, const std::vector<Blocco>& blocchi,
                    const std::vector<std::string>& extra, std::size_t limite = tetto);

// A text wrapped in the JSON shape of the agent: "additional_context" for
// "cursor", "injectSteps" for "antigravity", "hookSpecificOutput" with the
// event name for any other id. Compact, slashes not escaped.
std::string rispostaAgente(std::string_view agente, std::string_view evento,
                           std::string_view testo);

// A chat-start answer and the notebook texts read to compose it, by path, so
// that recording what the chat received reads no file again.
struct RispostaChat {
    std::string risposta;
    std::map<std::string, std::string> letti;
    std::map<std::string, File::Versione> versioni;
};

// Whether the chat's snapshot holds the text of the notebook at a path, as
// read from a version: such a text need not be held to record it again.
using Registrato = std::function<bool(const std::string& percorso, const File::Versione&)>;

// The chat-start answer for notebooks already looked up; nothing when there
// is nothing to send. A notebook that `registrato` tells the snapshot holds
// at its version is read in pieces, and neither held whole nor returned in
// `letti`: its version alone is.
std::optional<RispostaChat> rispostaChat(const QuaderniChat& quaderni, std::string_view agente,
                                         Date::Istante oggi,
                                         const Registrato& registrato = nullptr);

// The chat-start answer of a hook call: the context of the chat's notebooks
// in the agent's shape, or nothing when a companion tool is asking or there
// is nothing to send. `oggi` dates the linked projects' pending news.
std::optional<std::string> rispostaHook(std::string_view ingresso,
                                        const std::string& cartellaCorrente,
                                        std::string_view agente, const Ambiente& ambiente,
                                        Date::Istante oggi);

}  // namespace Quaderno
