#include "core/notebook/copie.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

#include <utf8proc.h>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"

namespace Copie {

namespace {

namespace fs = std::filesystem;

// Longest folder-name part of a copy folder, in bytes: with "-" and the hash
// the name stays far below every file system's limit on a name.
constexpr std::size_t byteNomeCartella = 100;

// What a copy's file name tells: its time and same-second counter.
struct Nome {
    Date::Istante data;
    int numero = 1;
};

// Reads a copy's file name: "yyyy-MM-dd_HH-mm-ss" in local time, any suffix,
// ".md". A suffix "-N" is the counter N; any other suffix counts as 1.
std::optional<Nome> leggiNome(std::string_view nome) {
    constexpr std::size_t lunghezzaData = 19;
    if (nome.size() < lunghezzaData + 3 || !nome.ends_with(".md")) return std::nullopt;
    auto cifre = [nome](std::size_t da, std::size_t quante) {
        return Testo::numero(nome.substr(da, quante));
    };
    auto anno = cifre(0, 4), mese = cifre(5, 2), giorno = cifre(8, 2), ora = cifre(11, 2),
         minuto = cifre(14, 2), secondo = cifre(17, 2);
    if (!anno || !mese || !giorno || !ora || !minuto || !secondo || nome[4] != '-' ||
        nome[7] != '-' || nome[10] != '_' || nome[13] != '-' || nome[16] != '-')
        return std::nullopt;
    std::optional<Date::Istante> data =
        Date::localeDa(*anno, *mese, *giorno, *ora, *minuto, *secondo);
    if (!data) return std::nullopt;
    Nome risultato{*data};
    std::string_view suffisso = nome.substr(lunghezzaData, nome.size() - lunghezzaData - 3);
    if (suffisso.starts_with('-')) {
        std::string_view numero = suffisso.substr(1);
        int valore = 0;
        auto [fine, errore] = std::from_chars(numero.data(), numero.data() + numero.size(), valore);
        if (!numero.empty() && errore == std::errc() && fine == numero.data() + numero.size())
            risultato.numero = valore;
    }
    return risultato;
}

// Whether copy `a` comes before `b` newest first: later time, then higher
// counter; equal times and counters by path, so that every listing agrees on
// the newest.
bool piuNuova(const Copia& a, const Copia& b) {
    return std::tie(b.data, b.numero, a.percorso) < std::tie(a.data, a.numero, b.percorso);
}

void ordina(std::vector<Copia>& copie) {
    std::sort(copie.begin(), copie.end(), piuNuova);
}

// The notebook path with the symbolic links of its folder resolved.
std::string percorsoRisolto(std::string_view quaderno) {
    return Percorsi::unisci(Percorsi::risolvi(Percorsi::cartellaDi(quaderno)),
                            Percorsi::nome(quaderno));
}

// The notebook path with every symbolic link resolved, from percorsoRisolto():
// only its last name can still be a link.
std::string risoltoDelTutto(const std::string& risolto) {
    char primo;
    if (readlink(risolto.c_str(), &primo, 1) < 0 && (errno == EINVAL || errno == ENOENT))
        return risolto;
    return Percorsi::risolvi(risolto);
}

// Whether a code point is a letter, a mark or a number.
bool alfanumerico(char32_t c) {
    if (Testo::lettera(c)) return true;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

// A folder name made safe for a copy folder: every code point other than a
// letter, mark, number, "-" or "_" (invalid bytes included) becomes "_", and
// the result is cut at a character boundary to at most byteNomeCartella bytes.
std::string nomeSicuro(std::string_view nome) {
    std::string sicuro;
    for (std::size_t pos = 0; pos < nome.size();) {
        char32_t c = Testo::leggiCodice(nome, pos);
        if (c == U'-' || c == U'_' || alfanumerico(c))
            Testo::accodaCodice(sicuro, c);
        else
            sicuro += '_';
    }
    std::size_t fine = 0;
    while (fine < sicuro.size()) {
        std::size_t carattere = Testo::byteDeiPrimi(std::string_view(sicuro).substr(fine), 1);
        if (fine + carattere > byteNomeCartella) break;
        fine += carattere;
    }
    sicuro.resize(fine);
    return sicuro;
}

// Every regular file of a folder whose name reads as a copy's, unordered;
// symbolic links are skipped and an unreadable folder has none. `provvisori`,
// when given, becomes true if a name is one of our writes' temporary names.
std::vector<Copia> copieIn(const std::string& cartella, bool* provvisori = nullptr) {
    std::vector<Copia> copie;
    DIR* elenco = opendir(cartella.c_str());
    if (elenco == nullptr) return copie;
    while (const dirent* voce = readdir(elenco)) {
        const std::string_view nome = voce->d_name;
        std::optional<Nome> letto = leggiNome(nome);
        if (!letto) {
            if (provvisori != nullptr && File::nomeProvvisorio(nome)) *provvisori = true;
            continue;
        }
        std::string percorso = Percorsi::unisci(cartella, nome);
        // The type the listing gave: no call to the file system per copy,
        // unless the file system gives none.
        bool regolare = voce->d_type == DT_REG;
        if (voce->d_type == DT_UNKNOWN) {
            struct stat info;
            regolare = lstat(percorso.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (regolare) copie.push_back({std::move(percorso), letto->data, letto->numero});
    }
    closedir(elenco);
    return copie;
}

// The newest copy of every copy folder listed or written, kept while the
// folder's modification time stays the one it had then: a folder of
// thousands of copies is listed again only once something else added or
// removed a file in it. Copies are written by this process alone, so a
// change within the clock tick of one of its own writes is not missed. The
// notes live on across starts in a file of the copies' root (ricordaUltime),
// read at the first call under that root; a note that no longer fits its
// folder is only listed again.
// A note also tells which version of the notebook file registra() last found
// holding the newest copy's text, so that the same file is not compared
// with it again; and, once a whole listing (or this process's writes since
// one) showed the folder without a temporary name of ours, its oldest
// copy's time (the latest time without copies), so that pruning passes
// over a folder with no copy old enough to go.
struct Ultima {
    fs::file_time_type modificata;
    std::optional<Copia> copia;
    std::optional<File::Versione> uguale;
    std::optional<Date::Istante> piuVecchia;
};

// The oldest time of the copies (the latest time without copies); nothing
// when a temporary name of ours lay beside them.
std::optional<Date::Istante> piuVecchiaDi(const std::vector<Copia>& copie, bool provvisori) {
    if (provvisori) return std::nullopt;
    Date::Istante data = Date::Istante::max();
    for (const Copia& copia : copie) data = std::min(data, copia.data);
    return data;
}

std::mutex ultimeMutex;
std::map<std::string, Ultima> ultime;
std::string radiceUltime;      // the root whose file was read into `ultime`
bool ultimeCambiate = false;   // notes changed since that file was read or written

constexpr const char* fileUltime = "ultime.txt";

// The folder's modification time, as std::filesystem::last_write_time()
// gives it (nothing where that fails), without parsing the path into its
// components.
std::optional<fs::file_time_type> modificata(const std::string& cartella) {
    struct stat info;
    if (stat(cartella.c_str(), &info) != 0) return std::nullopt;
    const std::chrono::seconds secondi(info.st_mtim.tv_sec);
    using Sistema = std::chrono::system_clock;
    if (secondi >= std::chrono::floor<std::chrono::seconds>(Sistema::duration::max()))
        return std::nullopt;
    return std::chrono::file_clock::from_sys(
        Sistema::time_point(secondi + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// The five numbers of a notebook file's version, as a note writes them.
constexpr std::size_t numeriVersione = 5;

// Reads a version from `numeri` tab-separated integers; nothing when they do
// not read so.
std::optional<File::Versione> leggiVersione(std::string_view testo) {
    long long numeri[numeriVersione];
    for (std::size_t i = 0; i < numeriVersione; ++i) {
        const std::size_t tab = i + 1 < numeriVersione ? testo.find('\t') : testo.size();
        if (tab == std::string_view::npos) return std::nullopt;
        auto [fine, errore] = std::from_chars(testo.data(), testo.data() + tab, numeri[i]);
        if (errore != std::errc() || fine != testo.data() + tab) return std::nullopt;
        testo.remove_prefix(std::min(tab + 1, testo.size()));
    }
    return File::Versione{static_cast<dev_t>(numeri[0]), static_cast<ino_t>(numeri[1]),
                          static_cast<off_t>(numeri[2]), numeri[3], numeri[4]};
}

// Reads the notes kept under the current root, once per root. One line per
// folder: the folder's modification time in the clock's ticks, its name and
// its newest copy's name (empty without copies), separated by tabs, then,
// when known, the notebook file's version that holds that copy's text (its
// device, inode, size, modification and status-change times in
// nanoseconds), and the oldest copy's time in the clock's ticks after "p".
// A line that does not read so is skipped. Called with the lock held.
void caricaUltime() {
    const std::string& radice = cartella();
    if (radiceUltime == radice) return;
    radiceUltime = radice;
    ultime.clear();
    ultimeCambiate = false;
    std::optional<std::string> testo = File::testo(Percorsi::unisci(radice, fileUltime));
    if (!testo) return;
    Testo::perRiga(*testo, [&](std::string_view riga) {
        const std::size_t primo = riga.find('\t');
        const std::size_t secondo = riga.find('\t', primo + 1);
        if (primo == std::string_view::npos || secondo == std::string_view::npos) return;
        std::optional<Date::Istante> piuVecchia;
        if (const std::size_t ultimo = riga.rfind('\t');
            ultimo > secondo && ultimo + 1 < riga.size() && riga[ultimo + 1] == 'p') {
            const std::string_view campo = riga.substr(ultimo + 2);
            Date::Istante::rep ticks = 0;
            auto [fine, errore] = std::from_chars(campo.data(), campo.data() + campo.size(), ticks);
            if (errore != std::errc() || fine != campo.data() + campo.size()) return;
            piuVecchia = Date::Istante(Date::Istante::duration(ticks));
            riga = riga.substr(0, ultimo);
        }
        long long tempo = 0;
        const std::string_view numero = riga.substr(0, primo);
        auto [fine, errore] = std::from_chars(numero.data(), numero.data() + numero.size(), tempo);
        const std::string_view nome = riga.substr(primo + 1, secondo - primo - 1);
        std::string_view copia = riga.substr(secondo + 1);
        std::optional<File::Versione> uguale;
        if (const std::size_t terzo = copia.find('\t'); terzo != std::string_view::npos) {
            uguale = leggiVersione(copia.substr(terzo + 1));
            if (!uguale) return;
            copia = copia.substr(0, terzo);
        }
        if (errore != std::errc() || fine != numero.data() + numero.size() || nome.empty() ||
            nome.find('/') != std::string_view::npos || copia.find('/') != std::string_view::npos)
            return;
        const std::string percorso = Percorsi::unisci(radice, nome);
        Ultima nota{fs::file_time_type(fs::file_time_type::duration(tempo)), std::nullopt,
                    std::nullopt, piuVecchia};
        if (!copia.empty()) {
            std::optional<Nome> letto = leggiNome(copia);
            if (!letto) return;
            nota.copia = Copia{Percorsi::unisci(percorso, copia), letto->data, letto->numero};
            nota.uguale = uguale;
        }
        ultime.insert_or_assign(percorso, std::move(nota));
    });
}

// The newest copy in the folder, nothing when it has none. `prima` is the
// folder's modification time, taken before: a change made after it shows
// at the next call.
std::optional<Copia> ultimaIn(const std::string& cartella,
                              const std::optional<fs::file_time_type>& prima) {
    std::lock_guard<std::mutex> blocco(ultimeMutex);
    caricaUltime();
    if (!prima) {
        ultimeCambiate |= ultime.erase(cartella) > 0;
        return std::nullopt;
    }
    auto nota = ultime.find(cartella);
    if (nota != ultime.end() && nota->second.modificata == *prima) return nota->second.copia;
    bool provvisori = false;
    std::vector<Copia> copie = copieIn(cartella, &provvisori);
    std::optional<Copia> ultima;
    if (!copie.empty()) ultima = *std::min_element(copie.begin(), copie.end(), piuNuova);
    ultime.insert_or_assign(cartella,
                            Ultima{*prima, ultima, std::nullopt, piuVecchiaDi(copie, provvisori)});
    ultimeCambiate = true;
    return ultima;
}

// Whether the folder's note, still current at the folder's modification
// time `ora`, says that this version of the notebook file holds the newest
// copy's text.
bool notaUguale(const std::string& cartella, const std::optional<fs::file_time_type>& ora,
                const File::Versione& versione) {
    std::lock_guard<std::mutex> blocco(ultimeMutex);
    caricaUltime();
    auto nota = ultime.find(cartella);
    return ora && nota != ultime.end() && nota->second.modificata == *ora &&
           nota->second.uguale == versione;
}

// Notes that the notebook file's version holds the text of `copia`, while
// the folder's note still has it as the newest copy.
void segnaUguale(const std::string& cartella, const Copia& copia,
                 const std::optional<File::Versione>& versione) {
    std::optional<fs::file_time_type> ora = modificata(cartella);
    std::lock_guard<std::mutex> blocco(ultimeMutex);
    caricaUltime();
    auto nota = ultime.find(cartella);
    if (!ora || nota == ultime.end() || nota->second.modificata != *ora ||
        nota->second.copia != copia || nota->second.uguale == versione)
        return;
    nota->second.uguale = versione;
    ultimeCambiate = true;
}

// Takes a copy just written at `percorso` into the folder's note, when the
// note held the folder as it was right before (`prima`), or when the write
// made the folder (`cartellaNuova`): copies are written by this process
// alone, so that folder holds "percorso.txt" and this copy. `uguale` is the
// version of the notebook file that holds the copy's text, when known.
void annota(const std::string& cartella, const std::optional<fs::file_time_type>& prima,
            bool cartellaNuova, const std::string& percorso,
            const std::optional<File::Versione>& uguale) {
    std::optional<fs::file_time_type> dopo = modificata(cartella);
    std::lock_guard<std::mutex> blocco(ultimeMutex);
    caricaUltime();
    std::optional<Nome> nome = leggiNome(Percorsi::nome(percorso));
    auto nota = ultime.find(cartella);
    if (cartellaNuova) {
        if (dopo && nome)
            ultime.insert_or_assign(cartella, Ultima{*dopo, Copia{percorso, nome->data, nome->numero},
                                                     uguale, nome->data});
        else
            ultime.erase(cartella);
        ultimeCambiate = true;
        return;
    }
    if (nota == ultime.end()) return;
    ultimeCambiate = true;
    if (!prima || !dopo || !nome || nota->second.modificata != *prima) {
        ultime.erase(nota);
        return;
    }
    Copia nuova{percorso, nome->data, nome->numero};
    if (!nota->second.copia || piuNuova(nuova, *nota->second.copia)) {
        nota->second.copia = nuova;
        nota->second.uguale = uguale;
    }
    if (nota->second.piuVecchia)
        nota->second.piuVecchia = std::min(*nota->second.piuVecchia, nuova.data);
    nota->second.modificata = *dopo;
}

// Writes a new copy of the text under the first free name of its second,
// with "percorso.txt" beside it, into the copy folder of the notebook at
// `risolto` (percorsoRisolto()); the copy written, nothing when it failed
// (quietly). `sincronia` tells whether the copy must be on disk before the
// call returns; `uguale` is the version of the notebook file that holds the
// text, when known.
std::optional<Copia> scriviCopia(std::string_view testo, const std::string& cartella,
                                 const std::string& risolto, Date::Istante adesso,
                                 File::Sincronia sincronia,
                                 const std::optional<File::Versione>& uguale) {
    bool nuova = false;
    try {
        nuova = File::creaCartella(cartella, 0700);
    } catch (const std::exception&) {
    }
    // Written once: the folder's name holds the hash of that path. A folder
    // made just now has nothing in the way of a new file.
    const std::string percorso = Percorsi::unisci(cartella, "percorso.txt");
    const std::string intero = risoltoDelTutto(risolto) + "\n";
    try {
        if (!(nuova && File::creaSenzaSostituire(percorso, intero, File::Sincronia::no, 0600)) &&
            File::testo(percorso) != intero)
            File::scrivi(percorso, intero, File::Sincronia::no, 0600);
    } catch (const std::exception&) {
    }
    std::string istante = Date::formatta(adesso, "%Y-%m-%d_%H-%M-%S");
    try {
        // Create-without-replace: a name taken meanwhile moves on to the next counter.
        for (int numero = 1;; ++numero) {
            std::string nome = Percorsi::unisci(
                cartella, istante + (numero > 1 ? "-" + std::to_string(numero) : "") + ".md");
            std::optional<fs::file_time_type> prima;
            if (!nuova) prima = modificata(cartella);
            if (File::creaSenzaSostituire(nome, testo, sincronia, 0600)) {
                annota(cartella, prima, nuova, nome, uguale);
                std::optional<Nome> letto = leggiNome(Percorsi::nome(nome));
                if (!letto) return std::nullopt;
                return Copia{nome, letto->data, letto->numero};
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

std::string codice(std::string_view testo) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : testo) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char esadecimale[17];
    std::snprintf(esadecimale, sizeof esadecimale, "%llx", static_cast<unsigned long long>(h));
    return esadecimale;
}

std::string& cartella() {
    static std::string percorso = Percorsi::unisci(Percorsi::cartellaDati(), "copie-quaderni");
    return percorso;
}

std::string Copia::testo() const {
    return File::testo(percorso).value_or("");
}

namespace {

// The copy folder of the notebook at `risolto` (percorsoRisolto()).
std::string cartellaDelRisolto(const std::string& risolto) {
    std::string nome = nomeSicuro(Percorsi::nome(Percorsi::cartellaDi(risolto)));
    if (nome.empty()) nome = "quaderno";
    return Percorsi::unisci(cartella(), nome + "-" + codice(risolto));
}

}  // namespace

std::string cartellaDi(std::string_view quaderno) {
    return cartellaDelRisolto(percorsoRisolto(quaderno));
}

std::vector<Copia> elenco(std::string_view quaderno) {
    std::vector<Copia> copie = copieIn(cartellaDi(quaderno));
    ordina(copie);
    return copie;
}

std::optional<std::string> salva(std::string_view testo, std::string_view quaderno,
                                 Date::Istante adesso) {
    // The caller's rewrite must not reach the disk before the copy of what
    // it replaces.
    const std::string risolto = percorsoRisolto(quaderno);
    const std::string cartella = cartellaDelRisolto(risolto);
    std::optional<Copia> copia = ultimaIn(cartella, modificata(cartella));
    std::optional<std::string> testoUltima;
    if (copia) {
        testoUltima = copia->testo();
        if (*testoUltima == testo) {
            // registra() may have written it without waiting for the disk.
            File::sincronizza(copia->percorso);
            return testoUltima;
        }
    }
    scriviCopia(testo, cartella, risolto, adesso, File::Sincronia::si, std::nullopt);
    return testoUltima;
}

std::optional<Avviso> registra(std::optional<std::string_view> testo, std::string_view quaderno,
                               std::optional<std::string_view> atteso, Date::Istante adesso,
                               std::optional<File::Versione> versione) {
    const std::string risolto = percorsoRisolto(quaderno);
    const std::string cartella = cartellaDelRisolto(risolto);
    // The file found before holding the newest copy's text, unchanged since.
    const std::optional<fs::file_time_type> ora = modificata(cartella);
    if (testo && versione && notaUguale(cartella, ora, *versione)) return std::nullopt;
    std::optional<Copia> copia = ultimaIn(cartella, ora);
    std::string testoPrecedente = copia ? copia->testo() : "";
    // The text of the newest copy has lost nothing against it.
    const bool uguale = copia && testo && *testo == testoPrecedente;
    if (uguale) {
        segnaUguale(cartella, *copia, versione);
    } else if (testo) {
        // A copy of what the notebook file holds, which no write of ours
        // replaces right after: it reaches the disk with the system's own
        // writeback, unless a loss needs it sooner (below).
        scriviCopia(*testo, cartella, risolto, adesso, File::Sincronia::no, versione);
    }
    if (!copia || uguale || (testo && atteso && *testo == *atteso)) return std::nullopt;
    std::optional<Perdita> persa = perdita(testoPrecedente, testo.value_or(""));
    if (!persa) return std::nullopt;
    // The copy that holds the lost lines is on disk before the notice
    // points to it.
    File::sincronizza(copia->percorso);
    return Avviso{*persa, *copia};
}

std::optional<Perdita> perdita(std::string_view prima, std::string_view dopo) {
    int righePrima = numeroRighe(prima);
    int righeDopo = numeroRighe(dopo);
    if (Testo::rifilaTutto(dopo).empty() && !Testo::rifilaTutto(prima).empty())
        return Perdita::svuotato(righePrima);
    if (righeDopo == 0 && righePrima >= 3) return Perdita::svuotato(righePrima);
    int perse = righePrima - righeDopo;
    if (perse >= 5 && 3 * perse >= righePrima) return Perdita::righePerse(perse, righePrima);
    return std::nullopt;
}

int numeroRighe(std::string_view testo) {
    int numero = 0;
    std::size_t inizio = 0;
    while (inizio <= testo.size()) {
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string_view::npos) fine = testo.size();
        if (Testo::iniziaCon(Testo::rifila(testo.substr(inizio, fine - inizio)), "- ")) ++numero;
        inizio = fine + 1;
    }
    return numero;
}

std::vector<std::string> righeSoloIn(std::string_view prima, std::string_view dopo) {
    std::multiset<std::string> restano;
    for (const std::string& riga : Testo::righe(dopo))
        if (Testo::rifila(riga).starts_with("- ")) restano.emplace(Testo::rifila(riga));
    std::vector<std::string> sole;
    for (const std::string& intera : Testo::righe(prima)) {
        std::string riga(Testo::rifila(intera));
        if (!riga.starts_with("- ")) continue;
        if (auto trovata = restano.find(riga); trovata != restano.end())
            restano.erase(trovata);
        else
            sole.push_back(std::move(riga));
    }
    return sole;
}

std::vector<std::string> comeIn(const std::vector<std::string>& righe, std::string_view testo) {
    const std::set<std::string> cercate(righe.begin(), righe.end());
    std::vector<std::string> trovate;
    for (const std::string& intera : Testo::righe(testo)) {
        std::string riga(Testo::rifila(intera));
        if (cercate.contains(riga)) trovate.push_back(std::move(riga));
    }
    return trovate;
}

int pulisci(Date::Istante adesso) {
    const Date::Istante limite = adesso - std::chrono::seconds(giorni * 86400);
    int cancellate = 0;
    std::error_code errore;
    for (fs::directory_iterator it(cartella(), errore), fine; !errore && it != fine;
         it.increment(errore)) {
        std::error_code ignorato;
        if (it->symlink_status(ignorato).type() != fs::file_type::directory) continue;
        const std::string cartellaCopie = it->path().string();
        // A folder as its note knows it, whose oldest copy is young, has
        // nothing to go: it is not listed.
        const std::optional<fs::file_time_type> prima = modificata(cartellaCopie);
        std::optional<File::Versione> uguale;
        {
            std::lock_guard<std::mutex> blocco(ultimeMutex);
            caricaUltime();
            auto nota = ultime.find(cartellaCopie);
            const bool attuale = prima && nota != ultime.end() && nota->second.modificata == *prima;
            if (attuale && nota->second.piuVecchia && *nota->second.piuVecchia >= limite) continue;
            if (attuale) uguale = nota->second.uguale;
        }
        bool provvisori = false;
        std::vector<Copia> copie = copieIn(cartellaCopie, &provvisori);
        // Copies are written without temporary names; "percorso.txt" is not.
        if (provvisori) File::togliProvvisoriVecchi(cartellaCopie, Date::secondi(adesso));
        ordina(copie);
        // The newest copy, the first of the listing, stays whatever its age.
        std::vector<Copia> restano;
        for (std::size_t i = 0; i < copie.size(); ++i) {
            if (i > 0 && copie[i].data < limite && fs::remove(copie[i].percorso, ignorato))
                ++cancellate;
            else
                restano.push_back(copie[i]);
        }
        // The folder's note: its newest copy and its oldest, at the folder's
        // time once the removals are done.
        const bool cambiata = provvisori || restano.size() < copie.size();
        const std::optional<fs::file_time_type> dopo =
            cambiata ? modificata(cartellaCopie) : prima;
        std::lock_guard<std::mutex> blocco(ultimeMutex);
        caricaUltime();
        ultimeCambiate = true;
        if (!dopo) {
            ultime.erase(cartellaCopie);
            continue;
        }
        std::optional<Copia> ultima;
        if (!restano.empty()) ultima = restano.front();
        auto nota = ultime.find(cartellaCopie);
        // The version that holds the newest copy's text still does, unless
        // that copy is another.
        if (nota == ultime.end() || nota->second.copia != ultima) uguale.reset();
        ultime.insert_or_assign(cartellaCopie,
                                Ultima{*dopo, ultima, uguale, piuVecchiaDi(restano, provvisori)});
    }
    return cancellate;
}

void ricordaUltime() {
    std::string testo;
    std::string percorso;
    {
        std::lock_guard<std::mutex> blocco(ultimeMutex);
        caricaUltime();
        if (!ultimeCambiate) return;
        const std::string& radice = cartella();
        percorso = Percorsi::unisci(radice, fileUltime);
        for (const auto& [cartellaCopie, nota] : ultime) {
            if (Percorsi::cartellaDi(cartellaCopie) != radice) continue;
            testo += std::to_string(nota.modificata.time_since_epoch().count());
            testo += '\t';
            testo += Percorsi::nome(cartellaCopie);
            testo += '\t';
            if (nota.copia) testo += Percorsi::nome(nota.copia->percorso);
            if (nota.copia && nota.uguale) {
                const File::Versione& v = *nota.uguale;
                for (long long numero :
                     {static_cast<long long>(v.dispositivo), static_cast<long long>(v.nodo),
                      static_cast<long long>(v.misura), static_cast<long long>(v.modificato),
                      static_cast<long long>(v.cambiato)}) {
                    testo += '\t';
                    testo += std::to_string(numero);
                }
            }
            if (nota.piuVecchia) {
                testo += "\tp";
                testo += std::to_string(nota.piuVecchia->time_since_epoch().count());
            }
            testo += '\n';
        }
        ultimeCambiate = false;
    }
    try {
        File::creaCartella(cartella(), 0700);
        File::scrivi(percorso, testo, File::Sincronia::no, 0600);
    } catch (const std::exception&) {
        // The next start lists the folders again.
    }
}

}  // namespace Copie
