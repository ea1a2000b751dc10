// Search over every notebook, opening a hit, handing a search to the
// companion search tool, and the web-chat copy with its short-lived mark.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "app/model/progetti.hpp"
#include "core/base/indirizzo.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/chat_web.hpp"
#include "core/notebook/archivio.hpp"

namespace {

constexpr std::string_view pannoro = "pannoro";

// How long the copied mark stays.
constexpr std::chrono::milliseconds durataCopiato{8000};

// The text as one URL query value: every byte but the unreserved letters,
// digits and "-._~" percent-encoded, so "&", "=", "#" and "+" stay part of it.
std::string valoreQuery(std::string_view testo) {
    static constexpr char cifre[] = "0123456789ABCDEF";
    std::string risultato;
    for (const char c : testo) {
        const auto byte = static_cast<unsigned char>(c);
        const bool libero = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
        if (libero) {
            risultato += c;
        } else {
            risultato += '%';
            risultato += cifre[byte >> 4];
            risultato += cifre[byte & 0xF];
        }
    }
    return risultato;
}

// Whether the path names a regular file itself, not a link or anything else.
bool fileNormale(const std::string& percorso) {
    struct stat dati {};
    return lstat(percorso.c_str(), &dati) == 0 && S_ISREG(dati.st_mode);
}

}  // namespace

std::string Progetti::percorsoDaMostrare(const std::string& percorso) const {
    if (!vetrina_ || vetrina_->base.empty()) return percorso;
    const std::string mostrato = Testo::sostituisciTutti(percorso, vetrina_->base + "/Generale",
                                                         "~/.local/share/Brevano/Generale");
    return Testo::sostituisciTutti(mostrato, vetrina_->base + "/Progetti", "~/Projects");
}

std::vector<Ricerca::Risultato> Progetti::cercaNeiQuaderni(const std::string& testo) {
    // Every project's notebook goes, missing or not: the search skips a
    // notebook it cannot read, with its archive, as it would skip one not
    // given, and looking for each file at every keystroke would cost as much
    // as the search. The index is told of the notebooks only when the
    // projects changed.
    const bool stesse = cartelleCercate_.size() == elenco_.size() + 1 &&
                        cartelleCercate_.front() == generale_.cartella &&
                        std::equal(elenco_.begin(), elenco_.end(), cartelleCercate_.begin() + 1,
                                   [](const Progetto& progetto, const std::string& cartella) {
                                       return progetto.cartella == cartella;
                                   });
    if (!stesse) {
        cartelleCercate_ = {generale_.cartella};
        std::vector<std::string> quaderni = {generale_.quaderno()};
        for (const Progetto& progetto : elenco_) {
            cartelleCercate_.push_back(progetto.cartella);
            quaderni.push_back(progetto.quaderno());
        }
        indice_.segui(quaderni);
    }
    return indice_.cerca(testo, Ricerca::massimo);
}

void Progetti::lasciaRicerca() {
    indice_.svuota();
    std::vector<std::string>().swap(cartelleCercate_);
}

std::size_t Progetti::byteRicerca() const {
    std::size_t byte = indice_.byte() + cartelleCercate_.capacity() * sizeof(std::string);
    for (const std::string& cartella : cartelleCercate_) byte += cartella.capacity();
    return byte;
}

std::optional<Progetto> Progetti::progettoDelQuaderno(const std::string& quaderno) const {
    if (generale_.quaderno() == quaderno) return generale_;
    for (const Progetto& progetto : elenco_)
        if (progetto.quaderno() == quaderno) return progetto;
    return std::nullopt;
}

void Progetti::mostraRisultato(const Ricerca::Risultato& risultato) {
    if (risultato.sezione == "archivio") {
        // Only the archive beside the hit's notebook, and only a plain file:
        // a cloned repository may hold a link or a program by that name.
        if (risultato.quaderno == Archivio::percorso(risultato.progetto) &&
            fileNormale(risultato.quaderno))
            dipendenze_.desktop->apriFile(risultato.quaderno);
        return;
    }
    std::optional<Progetto> progetto = progettoDelQuaderno(risultato.progetto);
    if (!progetto) return;
    impostaRigaDaMostrare(progetto->cartella, risultato);
    if (apriQuaderno_) apriQuaderno_(progetto->cartella);
}

bool Progetti::cercaConPannoro(const std::string& testo) {
    std::optional<std::string> app = AltriTool::app(pannoro);
    if (!app) {
        const std::string pagina = AltriTool::pagina(pannoro);
        if (Indirizzo::web(pagina)) dipendenze_.desktop->apriIndirizzo(pagina);
        return false;
    }
    if (dipendenze_.desktop->gestisceSchema(std::string(pannoro))) {
        dipendenze_.desktop->apriIndirizzo(std::string(pannoro) + "://cerca?q=" +
                                           valoreQuery(testo));
        return false;
    }
    dipendenze_.desktop->copia(testo);
    dipendenze_.desktop->avviaApplicazione(*app);
    return true;
}

bool Progetti::puoCopiare(const Progetto& progetto) const {
    return progetto.esiste();
}

void Progetti::copiaPerChatWeb(const Progetto& progetto) {
    if (!progetto.esiste()) return;
    std::optional<std::string> testo = ChatWeb::testo(
        progetto.quaderno(), progetto.nome(),
        progetto.generale ? std::nullopt : std::optional(generale_.quaderno()), progetto.generale);
    if (!testo) return;
    dipendenze_.desktop->copia(*testo);
    impostaCopiato(progetto.cartella, static_cast<int>(Testo::caratteri(*testo)));
    // Each copy clears the mark 8 seconds later while it still names this
    // project: a copy of another project meanwhile keeps its own mark, a
    // second copy of the same project ends with the first one's time.
    dipendenze_.pianificatore->dopo(
        durataCopiato,
        [this, cartella = progetto.cartella] {
            if (copiato_ == cartella) pubblica(copiato_, std::optional<std::string>(), campoCopiato);
        },
        vita_);
}

void Progetti::impostaApriQuaderno(std::function<void(const std::string&)> apri) {
    apriQuaderno_ = std::move(apri);
}
