#include "core/links/altri_tool.hpp"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/base/espressione.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderni_cartella.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/tenuta.hpp"

namespace AltriTool {

namespace fs = std::filesystem;

namespace {

// Messages and desktop entries are small; anything larger is not one.
constexpr std::size_t tettoFile = 256 * 1024;

// A message that cannot be read or parsed may still be being written: it is
// deleted only once its modification time is this far from `adesso`.
constexpr auto attesaScrittura = std::chrono::seconds(10);

// The value of an environment variable when set and not empty.
std::optional<std::string> variabile(const char* nome) {
    const char* valore = getenv(nome);
    if (valore == nullptr || *valore == '\0') return std::nullopt;
    return std::string(valore);
}

// Whether a desktop entry describes an application that is not hidden.
bool applicazioneVisibile(std::string_view testo) {
    bool nelGruppo = false, applicazione = false, nascosta = false;
    for (const std::string& riga : Testo::righe(testo)) {
        std::string_view r = Testo::rifila(riga);
        if (r.ends_with('\r')) r = Testo::rifila(r.substr(0, r.size() - 1));
        if (r.empty() || r.front() == '#') continue;
        if (r.front() == '[') {
            nelGruppo = r == "[Desktop Entry]";
            continue;
        }
        std::size_t uguale = r.find('=');
        if (!nelGruppo || uguale == std::string_view::npos) continue;
        std::string_view chiave = Testo::rifila(r.substr(0, uguale));
        std::string_view valore = Testo::rifila(r.substr(uguale + 1));
        if (chiave == "Type") applicazione = valore == "Application";
        if (chiave == "Hidden") nascosta = valore == "true";
    }
    return applicazione && !nascosta;
}

// The switches file's object when it holds only booleans.
std::optional<Json::Valore> interruttori() {
    std::optional<std::string> testo = File::testo(fileInterruttori(), tettoFile);
    if (!testo) return std::nullopt;
    std::optional<Json::Valore> valore = Json::leggi(*testo);
    if (!valore || !valore->is_object()) return std::nullopt;
    for (const auto& [id, acceso] : valore->items())
        if (!acceso.is_boolean()) return std::nullopt;
    return valore;
}

// The record of messages written whose files could not be deleted: message
// path to the hash of its bytes. Kept beside the switches file, so that such
// a message is never written twice.
std::string fileScritti() {
    return Percorsi::unisci(Percorsi::cartellaDi(fileInterruttori()), "altri-tool-scritti.json");
}

// The record; empty when missing or unreadable.
Json::Valore scritti() {
    std::optional<std::string> testo = File::testo(fileScritti(), tettoFile);
    std::optional<Json::Valore> valore = testo ? Json::leggi(*testo) : std::nullopt;
    return valore && valore->is_object() ? *valore : Json::Valore::object();
}

// Replaces the record (removed when empty); failures are ignored.
void salvaScritti(const Json::Valore& record) {
    try {
        if (record.empty()) {
            unlink(fileScritti().c_str());
            return;
        }
        File::creaCartella(Percorsi::cartellaDi(fileScritti()), 0700);
        File::scrivi(fileScritti(), Json::scrivi(record), File::Sincronia::si, 0600);
    } catch (const std::exception&) {
    }
}

// Deletes a message file (never a folder); true when it is gone.
bool togli(const std::string& file) {
    return unlink(file.c_str()) == 0 || errno == ENOENT;
}

// A valid "progetto": an absolute path without NUL naming a folder where a
// notebook may go. Not the root nor the home folder itself, whose notebook
// every chat below would receive, and nothing inside this application's data
// folder or the tools' shared folder; symbolic links are resolved first.
bool progettoValido(const std::string& progetto) {
    if (!progetto.starts_with('/') || progetto.find('\0') != std::string::npos) return false;
    const std::string percorso = Percorsi::risolvi(progetto);
    if (percorso == "/" || percorso == Percorsi::risolvi(Percorsi::casa())) return false;
    return !Collegati::dentro(percorso, Percorsi::cartellaDati()) &&
           !Collegati::dentro(percorso, cartella());
}

// The modification time of an entry.
Date::Istante modificato(const struct stat& info) {
    return Date::Istante(std::chrono::duration_cast<Date::Istante::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) +
        std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Whether the folder holds, at any depth, nothing but folders and
// ".DS_Store" files. Links are not followed; any error answers false.
bool soloDSStore(const fs::path& cartella) {
    std::error_code errore;
    fs::recursive_directory_iterator voce(cartella, errore), fine;
    for (; !errore && voce != fine; voce.increment(errore)) {
        fs::file_status stato = voce->symlink_status(errore);
        if (errore) return false;
        if (fs::is_directory(stato)) continue;
        if (!fs::is_regular_file(stato) || voce->path().filename() != ".DS_Store") return false;
    }
    return !errore;
}

}  // namespace

std::vector<Tool> altri() {
    return {
        {"morsello", "Morsello",
         L("Ferma le AI prima che cancellino o rovinino qualcosa",
           "Stops AIs before they delete or break something")},
        {"vescolo", "Vescolo",
         L("Controlla il lavoro delle AI quando hanno finito",
           "Checks the AIs' work when they're done")},
        {"pannoro", "Pannoro",
         L("Ritrova qualsiasi cosa detta in qualsiasi AI", "Finds anything you said to any AI")},
    };
}

const std::map<std::string, std::string, std::less<>>& nomiAI() {
    static const std::map<std::string, std::string, std::less<>> nomi = {
        {"claude", "Claude Code"},
        {"codex", "Codex"},
        {"cursor", "Grok Build (ex Cursor)"},
        {"gemini", "Gemini"},
        {"antigravity", "Antigravity"},
        {"chatgpt", "ChatGPT"},
        {"claude-web", "Claude"},
    };
    return nomi;
}

std::string cartella() {
    if (std::optional<std::string> valore = variabile("TESSARO_COLLEGAMENTI")) return *valore;
    return Percorsi::unisci(Percorsi::cartellaDi(Percorsi::cartellaDati()), "Tessaro/Collegamenti");
}

std::string arrivi() {
    return Percorsi::unisci(cartella(), "per-brevano");
}

std::vector<std::string> applicazioni() {
    if (std::optional<std::string> valore = variabile("TESSARO_APPLICAZIONI")) return {*valore};
    std::vector<std::string> cartelle = {
        Percorsi::unisci(Percorsi::cartellaDi(Percorsi::cartellaDati()), "applications")};
    std::string dati = variabile("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
    std::size_t inizio = 0;
    while (inizio <= dati.size()) {
        std::size_t fine = std::min(dati.find(':', inizio), dati.size());
        std::string voce = dati.substr(inizio, fine - inizio);
        if (voce.starts_with('/')) cartelle.push_back(Percorsi::unisci(voce, "applications"));
        inizio = fine + 1;
    }
    return cartelle;
}

std::string& fileInterruttori() {
    static std::string percorso = Percorsi::unisci(Percorsi::cartellaDati(), "altri-tool.json");
    return percorso;
}

std::string pagina(std::string_view id) {
    return std::string(sitoProduttore) + L("", "en/") + std::string(id) + "/";
}

std::optional<std::string> app(std::string_view id) {
    std::string nome = std::string(prefissoIdentificatore) + std::string(id) + ".desktop";
    // As with desktop entries in general, the first folder holding the entry
    // decides: a hidden entry of the user masks the system's.
    for (const std::string& cartella : applicazioni()) {
        std::string percorso = Percorsi::unisci(cartella, nome);
        File::Contenuto voce = File::leggi(percorso, tettoFile);
        if (!voce.letto()) continue;
        if (!applicazioneVisibile(voce.testo)) return std::nullopt;
        return percorso;
    }
    return std::nullopt;
}

bool installato(std::string_view id) {
    return app(id).has_value();
}

bool interruttore(std::string_view id) {
    std::optional<Json::Valore> valori = interruttori();
    if (!valori) return true;
    auto valore = valori->find(id);
    return valore == valori->end() || valore->get<bool>();
}

void imposta(std::string_view id, bool acceso) {
    Json::Valore valori = interruttori().value_or(Json::Valore::object());
    valori[std::string(id)] = acceso;
    try {
        File::creaCartella(Percorsi::cartellaDi(fileInterruttori()), 0700);
        File::scrivi(fileInterruttori(), Json::scrivi(valori));
    } catch (const std::exception&) {
    }
}

bool acceso(std::string_view id) {
    return installato(id) && interruttore(id);
}

std::vector<std::string> nomiAccesi() {
    std::vector<std::string> nomi;
    std::vector<Tool> tool = altri();
    for (std::string_view id : propri) {
        if (!acceso(id)) continue;
        auto riga =
            std::find_if(tool.begin(), tool.end(), [&](const Tool& t) { return t.id == id; });
        nomi.push_back(riga->nome);
    }
    return nomi;
}

std::string copri(std::string_view testo) {
    return Maschera::copri(testo, nascosto);
}

std::string pulisci(std::string_view testo) {
    std::string unaRiga;
    unaRiga.reserve(testo.size());
    for (std::size_t pos = 0; pos < testo.size();) {
        char32_t c = Testo::leggiCodice(testo, pos);
        bool controllo = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        Testo::accodaCodice(unaRiga, controllo ? U' ' : c);
    }
    std::string coperto = copri(unaRiga);
    return std::string(Testo::rifila(Testo::primi(Testo::rifila(coperto), lunghezzaMassima)));
}

std::optional<Date::Istante> data(const std::optional<std::string>& testo) {
    if (!testo) return std::nullopt;
    if (std::optional<Date::Istante> istante = Date::daIso8601(*testo)) return istante;
    // A calendar day stays that day in every time zone.
    return Date::daGiorno(Testo::primi(*testo, 10));
}

std::string giornoBreve(Date::Istante data) {
    return Date::formatta(data, Lingua::italiano() ? "%d/%m" : "%m/%d");
}

std::string fontePannoro(const Json::Valore& fonte) {
    std::optional<std::string> ai;
    std::optional<Date::Istante> quando;
    if (fonte.is_object()) {
        ai = Json::testo(fonte, "ai");
        quando = data(Json::testo(fonte, "data"));
    } else if (fonte.is_string()) {
        ai = fonte.get<std::string>();
    }
    std::string pulito = ai ? pulisci(*ai) : "";
    if (pulito.empty()) return L("(da Pannoro)", "(from Pannoro)");
    auto noto = nomiAI().find(Testo::minuscole(pulito));
    std::string nome = noto != nomiAI().end() ? noto->second : pulito;
    if (!quando)
        return L("(da Pannoro, chat di " + nome + ")", "(from Pannoro, " + nome + " chat)");
    std::string giorno = giornoBreve(*quando);
    return L("(da Pannoro, chat di " + nome + " del " + giorno + ")",
             "(from Pannoro, " + nome + " chat of " + giorno + ")");
}

std::string impostaRigaVescolo(std::string_view riga, std::string_view testo) {
    static const Espressione rigaVescolo(R"(^\s*- \d{1,2}/\d{1,2} – Vescolo: )");
    std::vector<std::string> righe = Testo::righe(testo);
    auto titolo = std::find_if(righe.begin(), righe.end(), [](const std::string& r) {
        return Testo::ugualiSenzaMaiuscole(Testo::rifila(r), "## Stato");
    });
    std::vector<std::size_t> trovate;
    if (titolo != righe.end()) {
        for (std::size_t i = titolo - righe.begin() + 1; i < righe.size(); ++i) {
            if (righe[i].starts_with("## ")) break;
            if (rigaVescolo.trova(righe[i])) trovate.push_back(i);
        }
    }
    // «Stato» entries carry no date, so the instant given to aggiungi is unused.
    if (trovate.empty()) return Quaderno::aggiungi(riga, "stato", testo, Date::Istante{});
    righe[trovate.front()] = "- " + std::string(riga);
    for (std::size_t i = trovate.size() - 1; i > 0; --i) righe.erase(righe.begin() + trovate[i]);
    return Testo::unisci(righe);
}

Esito ricevi(const std::string& file, Date::Istante adesso) {
    const Esito inAttesa{Esito::inAttesa, ""}, scartato{Esito::scartato, ""};
    struct stat info;
    if (lstat(file.c_str(), &info) != 0) return scartato;  // gone already
    if (S_ISDIR(info.st_mode)) return inAttesa;            // not a message; never removed
    bool recente = std::chrono::abs(adesso - modificato(info)) < attesaScrittura;
    auto buttaSeVecchio = [&] {
        if (recente) return inAttesa;
        togli(file);
        return scartato;
    };
    auto butta = [&] {
        togli(file);
        return scartato;
    };

    // 1-2: a readable JSON object (regular files only, links not followed,
    // within the cap).
    if (!S_ISREG(info.st_mode)) return buttaSeVecchio();
    File::Contenuto contenuto = File::leggi(file, tettoFile);
    if (contenuto.stato == File::Stato::mancante) return scartato;
    if (!contenuto.letto()) return buttaSeVecchio();
    Json::Valore record = scritti();
    std::string codice = Copie::codice(contenuto.testo);
    if (auto voce = record.find(file); voce != record.end() && *voce == codice) {
        // Written at an earlier call, but its file could not be deleted.
        if (togli(file)) {
            record.erase(file);
            salvaScritti(record);
        }
        return inAttesa;
    }
    std::optional<Json::Valore> messaggio = Json::leggi(contenuto.testo);
    if (!messaggio) return buttaSeVecchio();
    if (!messaggio->is_object()) return butta();

    // 3-5: the fields, the cleaned text and the sender's pair.
    std::optional<std::string> da = Json::testo(*messaggio, "da");
    std::optional<std::string> tipo = Json::testo(*messaggio, "tipo");
    std::optional<std::string> progetto = Json::testo(*messaggio, "progetto");
    std::optional<std::string> testo = Json::testo(*messaggio, "testo");
    if (!da || !tipo || !progetto || !testo || !progettoValido(*progetto)) return butta();
    std::string pulito = pulisci(*testo);
    if (pulito.empty()) return butta();
    bool decisione = *da == "pannoro" && *tipo == "decisione";
    if (!decisione && !(*da == "vescolo" && *tipo == "esito-vescolo")) return butta();

    // 6-7: the sender installed and on, the folder existing.
    if (!acceso(*da)) return inAttesa;
    if (!File::cartella(*progetto)) return butta();

    // 8-9: the notebook of the folder, created when there is none.
    std::string quaderno;
    try {
        quaderno = Quaderno::trova(*progetto).value_or("");
        if (quaderno.empty()) quaderno = Quaderno::crea(*progetto);
    } catch (const std::exception&) {
        return inAttesa;
    }
    std::optional<std::string> base = File::testo(quaderno);
    if (!base) return inAttesa;

    // 10-11: the new text.
    Date::Istante quando = data(Json::testo(*messaggio, "data")).value_or(adesso);
    std::string nuovo;
    if (decisione) {
        auto fonte = messaggio->find("fonte");
        std::string etichetta = fontePannoro(fonte != messaggio->end() ? *fonte : Json::Valore());
        nuovo = Quaderno::aggiungi(pulito + " " + etichetta, "decisioni", *base, quando);
    } else {
        nuovo = impostaRigaVescolo(giornoBreve(quando) + " – Vescolo: " + pulito, *base);
    }

    // 12-14: write unless the notebook changed meanwhile, compared right
    // before the rename once the new text is written and synced; then delete.
    if (Quaderno::nonScrivibile(quaderno)) return inAttesa;  // shown, never written
    try {
        if (!Tenuta::scriviSe(
                quaderno, nuovo, [&] { return File::testo(quaderno) == base; },
                File::Sincronia::si))
            return inAttesa;
    } catch (const std::exception&) {
        return inAttesa;
    }
    if (!togli(file)) {
        record[file] = codice;
        salvaScritti(record);
    }
    return {Esito::scritto, quaderno};
}

std::vector<std::string> ricevi(Date::Istante adesso) {
    const std::string cartellaArrivi = arrivi();
    std::vector<std::string> nomi;
    std::error_code errore;
    for (fs::directory_iterator voce(cartellaArrivi, errore), fine; !errore && voce != fine;
         voce.increment(errore))
        nomi.push_back(voce->path().filename().string());
    std::sort(nomi.begin(), nomi.end());

    std::vector<std::string> quaderni;
    for (const std::string& nome : nomi) {
        if (nome.starts_with('.') || !nome.ends_with(".json")) continue;
        Esito esito = ricevi(Percorsi::unisci(cartellaArrivi, nome), adesso);
        if (esito.caso == Esito::scritto) quaderni.push_back(esito.quaderno);
    }

    // Forget the messages that could not be deleted once they are gone.
    Json::Valore record = scritti();
    std::size_t prima = record.size();
    for (auto voce = record.begin(); voce != record.end();)
        voce = File::esiste(voce.key()) ? std::next(voce) : record.erase(voce);
    if (record.size() != prima) salvaScritti(record);
    return quaderni;
}

void togliFileDiBrevano() {
    std::error_code errore;
    const fs::path base = cartella();
    for (fs::directory_iterator voce(base, errore), fine; !errore && voce != fine;
         voce.increment(errore)) {
        std::string nome = voce->path().filename().string();
        if (!nome.starts_with("per-")) continue;
        std::error_code ignorato;
        // remove_all removes a link itself, never what it points to.
        if (nome == "per-brevano") {
            fs::remove_all(voce->path(), ignorato);
            continue;
        }
        if (!fs::is_directory(voce->symlink_status(ignorato))) continue;
        for (fs::directory_iterator altra(voce->path(), ignorato), fineAltra;
             !ignorato && altra != fineAltra; altra.increment(ignorato)) {
            std::string suo = altra->path().filename().string();
            std::error_code nessuno;
            if (suo.starts_with("brevano-") || suo.starts_with(".brevano-"))
                fs::remove_all(altra->path(), nessuno);
        }
    }
    if (errore) return;
    std::vector<Tool> tool = altri();
    if (std::any_of(tool.begin(), tool.end(), [](const Tool& t) { return installato(t.id); }))
        return;
    std::error_code ignorato;
    if (fs::is_directory(fs::symlink_status(base, ignorato)) && soloDSStore(base))
        fs::remove_all(base, ignorato);
}

}  // namespace AltriTool
