#include "core/notebook/letture.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/base/blocco.hpp"
#include "core/base/file.hpp"
#include "core/base/json.hpp"
#include "core/base/percorsi.hpp"

namespace Letture {

namespace {

// How many times a reader takes the log and its journal again when the log
// was rewritten meanwhile.
constexpr int tentativi = 8;

std::string giornaleDi(const std::string& file) {
    return file + ".giornale";
}

// A date as the log writes it, in whole seconds; nothing for any other form.
std::optional<Date::Istante> dataScritta(const std::string& testo) {
    if (testo.size() > 19 && testo[19] == '.') return std::nullopt;
    return Date::daIso8601(testo);
}

// The log's read objects, or nothing when the value is not one.
std::optional<Lettura> decodifica(const Json::Valore& valore) {
    if (!valore.is_object()) return std::nullopt;
    auto agente = valore.find("agente");
    auto quaderno = valore.find("quaderno");
    auto data = valore.find("data");
    if (agente == valore.end() || quaderno == valore.end() || data == valore.end() ||
        !agente->is_string() || !quaderno->is_string() || !data->is_string())
        return std::nullopt;
    // Dates are written in whole seconds; any other form makes the log invalid.
    std::optional<Date::Istante> istante = dataScritta(data->get_ref<const std::string&>());
    if (!istante) return std::nullopt;
    return Lettura{agente->get<std::string>(), quaderno->get<std::string>(), *istante};
}

// Decodes one member of the log, a map of read objects, into `mappa`.
bool decodificaMappa(const Json::Valore& radice, const char* nome,
                     std::map<std::string, Lettura>& mappa) {
    auto membro = radice.find(nome);
    if (membro == radice.end() || !membro->is_object()) return false;
    for (auto voce = membro->begin(); voce != membro->end(); ++voce) {
        std::optional<Lettura> lettura = decodifica(voce.value());
        if (!lettura) return false;
        mappa.emplace(voce.key(), std::move(*lettura));
    }
    return true;
}

// The log in the file at `file`, empty when it cannot be decoded whole.
ArchivioLetture leggiDa(const std::string& file) {
    std::optional<std::string> testo = File::testo(file);
    if (!testo) return {};
    std::optional<Json::Valore> radice = Json::leggi(*testo);
    if (!radice || !radice->is_object()) return {};
    ArchivioLetture archivio;
    if (!decodificaMappa(*radice, "perAgente", archivio.perAgente) ||
        !decodificaMappa(*radice, "perQuaderno", archivio.perQuaderno))
        return {};
    return archivio;
}

// Records one chat start's read in the log, as registra defines it.
void applica(ArchivioLetture& archivio, const std::string& agente,
             const std::vector<std::string>& quaderni, Date::Istante data) {
    for (const std::string& quaderno : quaderni)
        archivio.perQuaderno[quaderno] = Lettura{agente, quaderno, data};
    archivio.perAgente[agente] = Lettura{agente, quaderni.front(), data};
}

// The journal line of one chat start's read: ASCII only, so that a line cut
// short by a failed write leaves the rest of the journal valid text.
std::string rigaGiornale(const std::string& agente, const std::vector<std::string>& quaderni,
                         Date::Istante data) {
    const Json::Valore riga{
        {"agente", agente}, {"data", Date::iso8601(data)}, {"quaderni", quaderni}};
    return Json::scrivi(riga, {.accapoFinale = true, .ascii = true});
}

// Applies the journal's reads in order. Only whole lines count: a last line
// without its line feed is still being written, and a line that is not a
// read (cut short by a failed write) is passed over.
void applicaGiornale(ArchivioLetture& archivio, std::string_view giornale) {
    for (std::size_t fine; (fine = giornale.find('\n')) != std::string_view::npos;
         giornale.remove_prefix(fine + 1)) {
        std::optional<Json::Valore> riga = Json::leggi(giornale.substr(0, fine));
        if (!riga || !riga->is_object()) continue;
        std::optional<std::string> agente = Json::testo(*riga, "agente");
        std::optional<std::string> data = Json::testo(*riga, "data");
        std::optional<Date::Istante> istante = data ? dataScritta(*data) : std::nullopt;
        auto quaderni = riga->find("quaderni");
        if (!agente || !istante || quaderni == riga->end() || !quaderni->is_array() ||
            quaderni->empty() ||
            !std::all_of(quaderni->begin(), quaderni->end(),
                         [](const Json::Valore& q) { return q.is_string(); }))
            continue;
        applica(archivio, *agente, quaderni->get<std::vector<std::string>>(), *istante);
    }
}

// What tells whether a file was replaced or written since it was looked at.
struct StatoFile {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t dimensione = -1;
    timespec modificato{}, cambiato{};

    static StatoFile di(const std::string& file) {
        struct stat info;
        if (stat(file.c_str(), &info) != 0) return {};
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }
    bool operator==(const StatoFile& altro) const {
        auto uguali = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return dispositivo == altro.dispositivo && inode == altro.inode &&
               dimensione == altro.dimensione && uguali(modificato, altro.modificato) &&
               uguali(cambiato, altro.cambiato);
    }
};

// Appends a line to the journal, creating it; the journal's size after it,
// or nothing when the line could not be written whole. A journal that does
// not end with a line feed (a write cut short) gets one first, so the cut
// line does not swallow this one.
std::optional<off_t> accodaAlGiornale(const std::string& giornale, std::string riga) {
    const int fd =
        open(giornale.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return std::nullopt;
    struct stat info;
    char ultimo = '\n';
    bool fatto = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 (info.st_size == 0 || pread(fd, &ultimo, 1, info.st_size - 1) == 1);
    if (fatto && ultimo != '\n') riga.insert(riga.begin(), '\n');
    std::string_view resto = riga;
    while (fatto && !resto.empty()) {
        const ssize_t scritti = write(fd, resto.data(), resto.size());
        if (scritti < 0 && errno == EINTR) continue;
        fatto = scritti > 0;
        if (fatto) resto.remove_prefix(static_cast<std::size_t>(scritti));
    }
    fatto = fatto && fstat(fd, &info) == 0;
    close(fd);
    if (!fatto) return std::nullopt;
    return info.st_size;
}

// The read object of one read.
Json::Valore codifica(const Lettura& lettura) {
    return Json::Valore{{"agente", lettura.agente},
                        {"data", Date::iso8601(lettura.data)},
                        {"quaderno", lettura.quaderno}};
}

// The log's file text: pretty-printed, sorted keys, slashes escaped.
std::string codifica(const ArchivioLetture& archivio) {
    Json::Valore radice{{"perAgente", Json::Valore::object()},
                        {"perQuaderno", Json::Valore::object()}};
    for (const auto& [agente, lettura] : archivio.perAgente)
        radice["perAgente"][agente] = codifica(lettura);
    for (const auto& [quaderno, lettura] : archivio.perQuaderno)
        radice["perQuaderno"][quaderno] = codifica(lettura);
    return Json::scrivi(radice, {.bello = true, .barreEscape = true});
}

// Folds the journal, then the line `ancora`, into the log, rewrites the log
// and removes the journal; the caller holds the lock, so no read is
// appended meanwhile. A log that cannot be written leaves the journal as it
// is; a journal that cannot be read is left in place and not folded.
void riscrivi(const std::string& file, std::string_view ancora) {
    const std::string giornale = giornaleDi(file);
    const File::Contenuto righe = File::leggi(giornale);
    ArchivioLetture archivio = leggiDa(file);
    if (righe.letto()) applicaGiornale(archivio, righe.testo);
    applicaGiornale(archivio, ancora);
    try {
        File::scrivi(file, codifica(archivio));
    } catch (const std::system_error&) {
        return;  // the old log and the journal stay as they were
    }
    if (righe.letto()) unlink(giornale.c_str());
}

}  // namespace

std::string& percorso() {
    static std::string valore = Percorsi::unisci(Percorsi::cartellaDati(), "letture.json");
    return valore;
}

std::string giornale() {
    return giornaleDi(percorso());
}

ArchivioLetture leggi() {
    const std::string file = percorso();
    // A compaction writes the new log before it removes the journal: when
    // the log is the same after the journal was read as before, the two
    // belong together.
    ArchivioLetture archivio;
    for (int volta = 0; volta < tentativi; ++volta) {
        const StatoFile prima = StatoFile::di(file);
        archivio = leggiDa(file);
        if (std::optional<std::string> righe = File::testo(giornaleDi(file)))
            applicaGiornale(archivio, *righe);
        if (StatoFile::di(file) == prima) break;
    }
    return archivio;
}

bool registra(const std::string& agente, const std::vector<std::string>& quaderni,
              Date::Istante data) {
    if (quaderni.empty()) return false;
    const std::string file = percorso();
    try {
        File::creaCartella(Percorsi::cartellaDi(file), 0700);
    } catch (const std::system_error&) {
        // The write below then fails too, and only this read is lost.
    }
    const std::string riga = rigaGiornale(agente, quaderni, data);
    Blocco blocco(file);
    const std::optional<off_t> giornale = accodaAlGiornale(giornaleDi(file), riga);
    if (!giornale) {
        riscrivi(file, riga);
        return false;
    }
    return *giornale >= std::max<off_t>(StatoFile::di(file).dimensione, 0);
}

void compatta() {
    const std::string file = percorso();
    const std::string giornale = giornaleDi(file);
    // The long part runs without the lock, so that chat starts go on
    // appending: the log with the journal's whole lines as they are now.
    const StatoFile log = StatoFile::di(file);
    const File::Contenuto letto = File::leggi(giornale);
    if (!letto.letto()) return;
    // (None when no line is whole yet: rfind's npos plus one.)
    const std::string_view piegate(letto.testo.data(), letto.testo.rfind('\n') + 1);
    ArchivioLetture archivio = leggiDa(file);
    applicaGiornale(archivio, piegate);
    std::string testo = codifica(archivio);
    // Under the lock, the reads appended meanwhile join them; then the log
    // is written and the journal removed. A log that changed meanwhile was
    // folded by another process, and a journal that no longer begins with
    // the lines folded was replaced: both wait for a later fold.
    Blocco blocco(file);
    if (!(StatoFile::di(file) == log)) return;
    const File::Contenuto ora = File::leggi(giornale);
    if (!ora.letto() || !ora.testo.starts_with(piegate)) return;
    if (ora.testo.size() > piegate.size()) {
        applicaGiornale(archivio, std::string_view(ora.testo).substr(piegate.size()));
        testo = codifica(archivio);
    }
    try {
        File::scrivi(file, testo);
    } catch (const std::system_error&) {
        return;  // the old log and the journal stay as they were
    }
    unlink(giornale.c_str());
}

}  // namespace Letture
