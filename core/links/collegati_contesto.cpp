/*
 * Composes the text that tells an agent how a project is tied to others, and keeps a copy of it in
 * Cursor's rule file. contesto() joins two blocks, one on who derives from the project's
 * references and one on the news still pending in its derived folders. testoRegolaCursor() wraps
 * that text in the rule file's heading, and aggiornaRegolaCursor() compares the result with the
 * file on disk, then writes, removes or leaves it. One Istantanea is passed down through all these
 * steps, so both blocks speak of the same reading of links and notebooks. The overloads without
 * one make their own.
 */
#include "core/links/collegati_contesto.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/quaderno.hpp"

namespace Collegati {

namespace {

// The leading newline ends the last line of the list this text is appended to.
constexpr std::string_view chiusuraRiferimento =
    "\n"
    "Quando finisci un lavoro sul riferimento che riguarda anche chi ne deriva, proponi\n"
    "all'utente una riga per la sezione «Novità per i progetti collegati» di questo quaderno:\n"
    "cosa è cambiato, in parole semplici, e dove. Scrivila solo dopo la sua conferma, nel\n"
    "formato - AAAA-MM-GG · testo. Non modificare tu le cartelle che ne derivano.\n";

constexpr std::string_view intestazioneNovita =
    "--- Novità dal riferimento ---\n"
    "Alcune cartelle di questo progetto derivano da un riferimento che ha aggiornamenti non\n"
    "ancora decisi qui. Quando l'utente ti chiede di lavorare su una di queste cartelle (o\n"
    "subito, se la chat è aperta lì), prima chiedigli, una novità alla volta, se applicarla\n"
    "adesso, rifiutarla o rimandarla. Non modificare niente senza il suo sì.\n"
    "Dopo la risposta scrivi la riga indicata, sezione «Novità dal riferimento» del quaderno\n"
    "indicato, con la data di oggi al posto di AAAA-MM-GG e l'esito scelto.\n"
    "«applicata» solo quando la modifica è fatta davvero.\n";

// Stands in the decision line until the agent picks one word. These must remain the words
// esitoDaValore() knows.
constexpr std::string_view segnaposto = "applicata|rifiutata|rimandata";

// The block that tells who derives from the references held in the project,
// or nothing.
std::optional<std::string> bloccoRiferimenti(Istantanea& collegati, std::string_view progetto) {
    // Matched by notebook folder: a reference in a subfolder with its own notebook belongs to that
    // notebook, not to this project.
    std::vector<std::string> riferimenti = collegati.riferimentiNelQuaderno(progetto);
    if (riferimenti.empty()) return std::nullopt;
    std::vector<std::string> righe;
    for (const std::string& riferimento : riferimenti) {
        std::vector<std::string> nomi;
        for (const std::string& derivato : collegati.derivati(riferimento))
            nomi.push_back(collegati.nome(derivato, progetto));
        // Empty when the reference is the project folder itself. For project /p and reference
        // /p/lib it is "lib", and the sentence names that folder.
        std::string rel = collegati.relativo(riferimento, progetto);
        std::string riga = rel.empty()
                               ? "Questo progetto è il riferimento di: "
                               : "La cartella " + rel + " di questo progetto è il riferimento di: ";
        righe.push_back(riga + Testo::unisci(nomi, ", ") + ".");
    }
    return "--- Progetti collegati ---\n" + Testo::unisci(righe) + std::string(chiusuraRiferimento);
}

// Appends to the block a derived folder with its pending news and the
// decision line to write for each.
void aggiungiCartella(std::string& blocco, Istantanea& collegati, std::string_view progetto,
                      const std::string& derivato, const std::vector<std::string>& novita) {
    const std::string rif = collegati.riferimento(derivato).value_or("");
    // The nearest notebook may lie below the project, so the decision goes there and not
    // necessarily into the project's own notebook.
    const std::string suaCartella = collegati.cartellaQuaderno(derivato).value_or("");
    // Tells apart the folders that share a notebook. With the notebook in /p/a, derived folder
    // /p/a/b gives "b" and the line gets a "b · " field; with the notebook in /p/a/b it is empty
    // and the field is left out.
    const std::string parte = collegati.relativo(derivato, suaCartella);
    blocco += "\n• " + collegati.nome(derivato, progetto) + " (" + derivato + "), deriva da " +
              collegati.nome(rif, progetto) +
              ". Quaderno: " + Percorsi::unisci(suaCartella, Quaderno::nomeFile) + "\n";
    for (const std::string& riga : novita) {
        blocco += "  - novità: " + riga + "\n";
        blocco += "    riga: - AAAA-MM-GG · ";
        if (!parte.empty()) blocco += parte + " · ";
        // The news text is repeated unchanged because a decision is later matched to its news line
        // by that text.
        blocco += std::string(segnaposto) + " · " + riga + "\n";
    }
}

// The block of pending news of the derived folders inside the project: only
// the innermost one holding the chat folder, when one of those has news;
// else every one that has, in order, composed no further than the first
// folder that takes the block past `limite` bytes.
std::optional<std::string> bloccoNovita(Istantanea& collegati, std::string_view progetto,
                                        std::optional<std::string_view> chat, Date::Istante oggi,
                                        std::size_t limite) {
    if (chat) {
        // Those in the project, the longest first; of two alike, the first
        // in order.
        std::vector<std::string> attorno;
        // The list is returned by value, so moving strings out of it leaves the shared reading
        // intact.
        for (std::string& derivato : collegati.derivatiAttorno(*chat))
            if (collegati.dentro(derivato, progetto)) attorno.push_back(std::move(derivato));
        // Length stands for depth: these folders all hold the chat folder, so of two plain paths
        // the longer is the inner one.
        std::stable_sort(
            attorno.begin(), attorno.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& derivato : attorno) {
            std::vector<std::string> novita = collegati.pendenti(derivato, oggi);
            // A folder with nothing pending gives way to the next one outwards: if /p/a/b has no
            // news and /p/a has some, /p/a is told. When none has any, the whole project is looked
            // at below.
            if (novita.empty()) continue;
            std::string blocco(intestazioneNovita);
            aggiungiCartella(blocco, collegati, progetto, derivato, novita);
            return blocco;
        }
    }
    std::string blocco(intestazioneNovita);
    // The block already holds its heading, so its being non-empty cannot tell whether a folder was
    // added.
    bool conNovita = false;
    for (const std::string& derivato : collegati.derivatiIn(progetto)) {
        std::vector<std::string> novita = collegati.pendenti(derivato, oggi);
        if (novita.empty()) continue;
        aggiungiCartella(blocco, collegati, progetto, derivato, novita);
        conNovita = true;
        // Tested after a whole folder is added, so a text cut short is always longer than the
        // limit. With a limit of 1000, a block of 1000 bytes goes on and one of 1001 stops.
        if (blocco.size() > limite) break;
    }
    if (!conNovita) return std::nullopt;
    return blocco;
}

// Whether the path is a symbolic link itself.
bool collegamentoSimbolico(const std::string& percorso) {
    struct stat info;
    // lstat() looks at the link itself, where stat() would follow it. A missing path counts as no
    // link, so folders yet to be created pass.
    return lstat(percorso.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Removes the rule file: to the Trash through `cestino`, or deleted.
bool togli(const std::string& file, const Cestino& cestino) {
    // An empty `cestino` means the file stays and the answer is false; calling an empty
    // std::function would throw.
    if (regolaNelCestino()) return cestino && cestino(file);
    return unlink(file.c_str()) == 0;
}

}  // namespace

bool& regolaNelCestino() {
    static bool valore = true;
    return valore;
}

std::optional<std::string> contesto(Istantanea& collegati, std::string_view cartellaProgetto,
                                    std::optional<std::string_view> cartellaChat,
                                    Date::Istante oggi, std::size_t limite) {
    // Without links there is nothing to tell, and no path to resolve.
    if (collegati.mappa().empty()) return std::nullopt;
    std::optional<std::string> riferimenti = bloccoRiferimenti(collegati, cartellaProgetto);
    // Already too long: the pending news are not even gathered.
    if (riferimenti && riferimenti->size() > limite) return riferimenti;
    std::optional<std::string> novita =
        bloccoNovita(collegati, cartellaProgetto, cartellaChat, oggi, limite);
    // The limit bounds the work and trims nothing: blocks of 600 and 500 bytes under a limit of
    // 1000 each pass, and all 1101 bytes are returned.
    if (riferimenti && novita) return *riferimenti + "\n" + *novita;
    if (riferimenti) return riferimenti;
    return novita;
}

std::optional<std::string> contesto(std::string_view cartellaProgetto,
                                    std::optional<std::string_view> cartellaChat,
                                    Date::Istante oggi, std::size_t limite) {
    // Sees the files as they are now, while a shared reading keeps what it first read.
    Istantanea collegati;
    return contesto(collegati, cartellaProgetto, cartellaChat, oggi, limite);
}

std::optional<std::string> testoRegolaCursor(Istantanea& collegati,
                                             std::string_view cartellaProgetto,
                                             Date::Istante oggi) {
    // No chat folder and no limit: the rule file serves every chat in the project, so it lists
    // each derived folder with news.
    std::optional<std::string> testo = contesto(collegati, cartellaProgetto, std::nullopt, oggi);
    if (!testo) return std::nullopt;
    // The front matter has to open the file, so the signature comes after it. The notebook's path
    // is spelled out because the text below speaks of "questo quaderno".
    return "---\n"
           "description: Brevano, novità dei progetti collegati\n"
           "alwaysApply: true\n"
           "---\n" +
           std::string(firmaRegola) +
           "\nQuaderno del progetto: " + Percorsi::unisci(cartellaProgetto, Quaderno::nomeFile) +
           "\n" + *testo;
}

std::optional<std::string> testoRegolaCursor(std::string_view cartellaProgetto,
                                             Date::Istante oggi) {
    Istantanea collegati;
    return testoRegolaCursor(collegati, cartellaProgetto, oggi);
}

bool aggiornaRegolaCursor(Istantanea& collegati, std::string_view cartellaProgetto, bool attiva,
                          Date::Istante oggi, const Cestino& cestino) {
    std::string cursor = Percorsi::unisci(cartellaProgetto, ".cursor");
    std::string regole = Percorsi::unisci(cursor, "rules");
    // The two folders above must remain the parents of this path, since the link checks and the
    // folder creation rely on them.
    std::string file = Percorsi::unisci(cartellaProgetto, regolaCursor);
    // Without Cursor's folder there is no rule file to take away.
    if (!attiva && !File::esiste(cursor)) return false;
    // A project's folders may come from anyone (a cloned repository): links
    // could lead the write or the removal out of the project.
    if (collegamentoSimbolico(cursor) || collegamentoSimbolico(regole) ||
        collegamentoSimbolico(file))
        return false;

    // Stays empty both when the rule is switched off and when there is nothing to tell; either way
    // an existing file of ours is removed.
    std::optional<std::string> voluto;
    if (attiva) voluto = testoRegolaCursor(collegati, cartellaProgetto, oggi);

    File::Contenuto attuale = File::leggi(file);
    // Without its content the signature cannot be checked, so the file is left alone.
    if (attuale.stato == File::Stato::illeggibile) return false;
    if (attuale.letto()) {
        // Comes before both removal and writing, so a file the user wrote under this name survives
        // either.
        if (attuale.testo.find(firmaRegola) == std::string::npos) return false;
        if (!voluto) return togli(file, cestino);
        // Decision lines carry a date placeholder instead of today's date, so an unchanged
        // situation gives the same text and no write.
        if (*voluto == attuale.testo) return false;
    } else if (!voluto) {
        return false;
    }

    try {
        File::creaCartella(regole);
    } catch (const std::system_error&) {
        // The write below reports the failure.
    }
    try {
        // `voluto` holds a text here: each branch above returns when it is empty.
        File::scrivi(file, *voluto);
    } catch (const std::system_error&) {
        // A failed write gives the same false as having nothing to do.
        return false;
    }
    return true;
}

bool aggiornaRegolaCursor(std::string_view cartellaProgetto, bool attiva, Date::Istante oggi,
                          const Cestino& cestino) {
    Istantanea collegati;
    return aggiornaRegolaCursor(collegati, cartellaProgetto, attiva, oggi, cestino);
}

}  // namespace Collegati
