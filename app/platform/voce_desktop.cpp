/*
 * Parses and writes desktop entries, and tells whether an installed application opens a given
 * type. Reading goes in layers: gruppi sorts lines into groups and valore undoes the string
 * escapes, then argomenti passes an Exec value through dividi for the quoting and espandi for the
 * field codes. exec applies the same layers in the opposite order, so a change to the escaping on
 * one side needs its match on the other. gestisceTipo combines the installed entries, indexed by
 * id, with the mimeapps.list files; nothing is cached, so each call reads the disk again.
 */
#include "app/platform/voce_desktop.hpp"

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"

namespace VoceDesktop {

namespace {

namespace fs = std::filesystem;

using Chiavi = std::map<std::string, std::string, std::less<>>;

// Desktop entries and mimeapps.list files are small.
constexpr std::size_t tettoFile = 256 * 1024;

// The characters that make an argument need quoting.
constexpr std::string_view riservati = " \t\n\"'\\><~|&;$*?#()`";

// The groups of an entry-style file: group name to its keys, string escapes
// resolved. Only the groups in `volute` are kept.
std::map<std::string, Chiavi, std::less<>> gruppi(
    std::string_view testo, const std::set<std::string, std::less<>>& volute) {
    std::map<std::string, Chiavi, std::less<>> risultato;
    // Null before the first header and inside groups not asked for, so their keys are skipped. Map
    // nodes do not move, so the pointer stays valid when later groups are inserted.
    Chiavi* gruppo = nullptr;
    for (const std::string& riga : Testo::righe(testo)) {
        std::string_view r = riga;
        if (r.ends_with('\r')) r.remove_suffix(1);
        r = Testo::rifila(r);
        if (r.empty() || r.front() == '#') continue;
        if (r.front() == '[') {
            // A header without its closing bracket gets an empty name, which no caller asks for:
            // the keys below it are dropped rather than added to the group above.
            std::string_view nome =
                r.ends_with(']') ? r.substr(1, r.size() - 2) : std::string_view{};
            gruppo = volute.contains(nome) ? &risultato[std::string(nome)] : nullptr;
            continue;
        }
        std::size_t uguale = r.find('=');
        if (gruppo == nullptr || uguale == std::string_view::npos) continue;
        std::string chiave(Testo::rifila(r.substr(0, uguale)));
        // Trimming comes before the escapes are resolved, so a blank written as \s at either end
        // of a value survives. When a group's header appears twice, both runs share one map and
        // the earlier value of a key stays.
        gruppo->emplace(std::move(chiave), valore(Testo::rifila(r.substr(uguale + 1))));
    }
    return risultato;
}

// The items of a ";"-separated list value.
std::vector<std::string> elenco(std::string_view testo) {
    std::vector<std::string> voci;
    std::size_t da = 0;
    // "a;;b;" gives "a" and "b": the empty item is dropped, and the final ";" leaves da at the
    // end, which stops the loop.
    while (da < testo.size()) {
        std::size_t a = testo.find(';', da);
        if (a == std::string_view::npos) a = testo.size();
        if (std::string_view voce = Testo::rifila(testo.substr(da, a - da)); !voce.empty())
            voci.emplace_back(voce);
        da = a + 1;
    }
    return voci;
}

// One part of an Exec argument: quoted or not.
struct Pezzo {
    std::string testo;
    // Must be kept until the codes are expanded: once the parts are joined, a quoted "%c" could
    // not be told from a bare one.
    bool quotato = false;
};

// The arguments of an Exec value as their parts, quoting undone; nothing
// when a quote is left open.
std::optional<std::vector<std::vector<Pezzo>>> dividi(std::string_view exec) {
    constexpr std::string_view escapeTraVirgolette = "\"`$\\";
    std::vector<std::vector<Pezzo>> argomenti;
    bool dentro = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            dentro = false;
            continue;
        }
        // An argument opened here receives a part in this same turn, so argomenti can call front()
        // on it unchecked. --a="b c"d becomes one argument of three parts: --a=, b c and d.
        if (!dentro) argomenti.emplace_back();
        dentro = true;
        std::vector<Pezzo>& argomento = argomenti.back();
        if (c != '"') {
            if (argomento.empty() || argomento.back().quotato) argomento.push_back({});
            argomento.back().testo += c;
            continue;
        }
        Pezzo pezzo{.testo = {}, .quotato = true};
        // Ends on the closing quote, which the outer loop's ++i then steps over; ending at the end
        // of the text means the quote is open.
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            // Only the four listed characters lose their backslash; before anything else it stays
            // in the text as a literal character.
            if (exec[i] == '\\' && i + 1 < exec.size() &&
                escapeTraVirgolette.find(exec[i + 1]) != std::string_view::npos)
                ++i;
            pezzo.testo += exec[i];
        }
        if (i == exec.size()) return std::nullopt;
        // Added even when its text is empty, so that "" remains an empty argument instead of
        // vanishing.
        argomento.push_back(std::move(pezzo));
    }
    return argomenti;
}

// The field codes that stand for files or addresses, and the deprecated
// ones: they expand to nothing.
constexpr std::string_view codiciVuoti = "fFuUdDnNvm";

// A part with its field codes expanded (inside quotes only "%%" is one);
// nothing for a code the format does not know.
std::optional<std::string> espandi(const Pezzo& pezzo, std::string_view nome,
                                   std::string_view voce) {
    std::string testo;
    for (std::size_t i = 0; i < pezzo.testo.size(); ++i) {
        if (pezzo.testo[i] != '%') {
            testo += pezzo.testo[i];
            continue;
        }
        // A "%" with nothing after it makes the whole value malformed, inside quotes too.
        if (i + 1 == pezzo.testo.size()) return std::nullopt;
        const char codice = pezzo.testo[++i];
        // The quoted test must precede the codes, so that a quoted %c stays as those two
        // characters. An %i within a longer argument adds nothing: argomenti has already handled
        // the one standing alone, which can become two arguments.
        if (codice == '%')
            testo += '%';
        else if (pezzo.quotato)
            testo += std::string{'%', codice};
        else if (codice == 'c')
            testo += nome;
        else if (codice == 'k')
            testo += voce;
        else if (codice != 'i' && codiciVuoti.find(codice) == std::string_view::npos)
            return std::nullopt;
    }
    return testo;
}

// The desktop file id of an entry found under an applications folder:
// "kde/app.desktop" is "kde-app.desktop".
std::string idVoce(const fs::path& relativo) {
    std::string id = relativo.generic_string();
    for (char& c : id)
        if (c == '/') c = '-';
    return id;
}

// Every desktop entry under the applications folders, by id, the first
// folder's winning.
std::map<std::string, std::string> vociInstallate(const std::vector<std::string>& applicazioni) {
    std::map<std::string, std::string> voci;
    for (const std::string& cartella : applicazioni) {
        std::error_code errore;
        fs::recursive_directory_iterator it(cartella, errore), fine;
        // A folder that is missing or cannot be opened adds nothing, and an error while advancing
        // ends that folder's walk but keeps what was found.
        for (; !errore && it != fine; it.increment(errore)) {
            // Direct children have depth 0, so a/b/c/d/app.desktop, at depth 4, is still found,
            // while a folder beside it is not entered.
            if (it.depth() > 3) it.disable_recursion_pending();
            if (it->path().extension() != ".desktop") continue;
            // Hidden entries are indexed too. A user's copy with Hidden=true thus masks the same
            // id in a later folder, because applicazione then rejects the only path kept.
            voci.emplace(idVoce(it->path().lexically_relative(cartella)), it->path().string());
        }
    }
    return voci;
}

// The keys of an installed application's entry that is not hidden.
std::optional<Chiavi> applicazione(const std::string& percorso) {
    std::optional<std::string> testo = File::testo(percorso, tettoFile);
    if (!testo) return std::nullopt;
    Chiavi voce = chiavi(*testo);
    auto tipo = voce.find("Type");
    if (tipo == voce.end() || tipo->second != "Application") return std::nullopt;
    // A Hidden value that is not a recognised boolean counts as not hidden.
    if (booleano(voce, "Hidden").value_or(false)) return std::nullopt;
    return voce;
}

// An XDG variable's absolute folder, else the default under home.
std::string cartellaXdg(const char* variabile, std::string_view predefinita) {
    const char* valore = getenv(variabile);
    // An unset, empty or relative value falls through to the default.
    if (valore != nullptr && valore[0] == '/') return valore;
    return Percorsi::unisci(Percorsi::casa(), predefinita);
}

}  // namespace

Chiavi chiavi(std::string_view testo) {
    auto trovati = gruppi(testo, {"Desktop Entry"});
    auto gruppo = trovati.find("Desktop Entry");
    return gruppo == trovati.end() ? Chiavi{} : std::move(gruppo->second);
}

std::optional<bool> booleano(const Chiavi& chiavi, std::string_view chiave) {
    auto trovata = chiavi.find(chiave);
    if (trovata == chiavi.end()) return std::nullopt;
    if (trovata->second == "true" || trovata->second == "1") return true;
    if (trovata->second == "false" || trovata->second == "0") return false;
    return std::nullopt;
}

// One pass from left to right, so an escaped backslash is consumed before the next letter is
// looked at: \\n gives a backslash and an n, not a line break. A lone backslash at the end is
// kept.
std::string valore(std::string_view testo) {
    std::string risultato;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (testo[i] != '\\' || i + 1 == testo.size()) {
            risultato += testo[i];
            continue;
        }
        switch (testo[++i]) {
            case 's':
                risultato += ' ';
                break;
            case 'n':
                risultato += '\n';
                break;
            case 't':
                risultato += '\t';
                break;
            case 'r':
                risultato += '\r';
                break;
            case '\\':
                risultato += '\\';
                break;
            default:
                // Unknown escapes keep their backslash, which leaves \$ or \" in an Exec value for
                // dividi to undo.
                risultato += '\\', risultato += testo[i];
        }
    }
    return risultato;
}

std::string exec(const std::vector<std::string>& argomenti) {
    std::string riga;
    for (const std::string& argomento : argomenti) {
        if (!riga.empty()) riga += ' ';
        // An empty argument is written as "", otherwise it would disappear on reading. This also
        // means riga is empty only before the first argument.
        const bool quota =
            argomento.empty() || argomento.find_first_of(riservati) != std::string::npos;
        if (quota) riga += '"';
        for (char c : argomento) {
            if (quota && (c == '"' || c == '`' || c == '$' || c == '\\')) riga += '\\';
            riga += c;
            // Doubled with or without quotes, since espandi reduces "%%" to "%" in both.
            if (c == '%') riga += '%';
        }
        if (quota) riga += '"';
    }
    // The string escapes come last: a reader resolves them first.
    std::string scritto;
    // The argument a$b is "a\$b" after quoting and "a\\$b" in the file; valore halves the
    // backslashes and dividi removes the one left.
    for (char c : riga) {
        switch (c) {
            case '\\':
                scritto += "\\\\";
                break;
            case '\n':
                scritto += "\\n";
                break;
            case '\t':
                scritto += "\\t";
                break;
            case '\r':
                scritto += "\\r";
                break;
            default:
                scritto += c;
        }
    }
    return scritto;
}

std::optional<std::vector<std::string>> argomenti(std::string_view exec, std::string_view nome,
                                                  std::string_view icona, std::string_view voce) {
    std::optional<std::vector<std::vector<Pezzo>>> divisi = dividi(exec);
    if (!divisi) return std::nullopt;
    std::vector<std::string> risultato;
    for (const std::vector<Pezzo>& pezzi : *divisi) {
        // A code standing alone may drop its argument or, for %i, give two.
        const Pezzo& primo = pezzi.front();
        // A part of exactly two characters is the code alone. A quoted one is literal text, and
        // "%%", %c, %k and unknown codes go on to espandi.
        if (pezzi.size() == 1 && !primo.quotato && primo.testo.size() == 2 &&
            primo.testo[0] == '%') {
            const char codice = primo.testo[1];
            if (codiciVuoti.find(codice) != std::string_view::npos) continue;
            if (codice == 'i') {
                if (!icona.empty())
                    risultato.insert(risultato.end(), {"--icon", std::string(icona)});
                continue;
            }
        }
        std::string argomento;
        for (const Pezzo& pezzo : pezzi) {
            std::optional<std::string> testo = espandi(pezzo, nome, voce);
            if (!testo) return std::nullopt;
            argomento += *testo;
        }
        risultato.push_back(std::move(argomento));
    }
    // The first argument is the program. It can be missing, as in a value of only %f, or empty, as
    // when %c leads and nome is empty.
    if (risultato.empty() || risultato.front().empty()) return std::nullopt;
    return risultato;
}

bool gestisceSchema(std::string_view schema, const std::vector<std::string>& applicazioni,
                    const std::vector<std::string>& configurazioni) {
    if (schema.empty()) return false;
    return gestisceTipo("x-scheme-handler/" + Testo::minuscole(schema), applicazioni,
                        configurazioni);
}

bool gestisceTipo(std::string_view tipoChiesto, const std::vector<std::string>& applicazioni,
                  const std::vector<std::string>& configurazioni) {
    const std::string tipo = Testo::minuscole(tipoChiesto);
    const std::map<std::string, std::string> installate = vociInstallate(applicazioni);

    std::vector<std::string> elenchi;
    for (const std::string& cartella : configurazioni)
        elenchi.push_back(cartella + "/mimeapps.list");
    for (const std::string& cartella : applicazioni) elenchi.push_back(cartella + "/mimeapps.list");
    // Filled from all the lists together, so their order has no effect: an id removed in one list
    // is excluded even if another associates it.
    std::set<std::string> tolte, associate;
    for (const std::string& file : elenchi) {
        std::optional<std::string> testo = File::testo(file, tettoFile);
        if (!testo) continue;
        auto trovati =
            gruppi(*testo, {"Default Applications", "Added Associations", "Removed Associations"});
        for (const auto& [gruppo, voci] : trovati) {
            auto voce = voci.find(tipo);
            if (voce == voci.end()) continue;
            for (std::string& id : elenco(voce->second))
                (gruppo == "Removed Associations" ? tolte : associate).insert(std::move(id));
        }
    }
    // An association counts without a matching MimeType, but its id must belong to an installed,
    // visible application; ids left behind by removed programs are ignored.
    for (const std::string& id : associate)
        if (!tolte.contains(id) && installate.contains(id) && applicazione(installate.at(id)))
            return true;
    // The slower pass, opening installed entries one by one until a declared type matches.
    for (const auto& [id, percorso] : installate) {
        if (tolte.contains(id)) continue;
        std::optional<Chiavi> voce = applicazione(percorso);
        if (!voce) continue;
        auto tipi = voce->find("MimeType");
        if (tipi == voce->end()) continue;
        for (const std::string& dichiarato : elenco(tipi->second))
            if (Testo::minuscole(dichiarato) == tipo) return true;
    }
    return false;
}

std::vector<std::string> cartelleConfigurazione() {
    std::vector<std::string> cartelle = {cartellaXdg("XDG_CONFIG_HOME", ".config")};
    const char* sistema = getenv("XDG_CONFIG_DIRS");
    std::string_view elencoSistema = sistema != nullptr && *sistema ? sistema : "/etc/xdg";
    std::size_t da = 0;
    while (da <= elencoSistema.size()) {
        std::size_t a = elencoSistema.find(':', da);
        if (a == std::string_view::npos) a = elencoSistema.size();
        std::string_view cartella = elencoSistema.substr(da, a - da);
        // Empty and relative parts are skipped: "/etc/xdg:conf:/opt/x" adds /etc/xdg and /opt/x.
        // The default applies only when the variable is unset or empty, not when its parts are all
        // skipped.
        if (cartella.starts_with('/')) cartelle.emplace_back(cartella);
        da = a + 1;
    }
    return cartelle;
}

}  // namespace VoceDesktop
