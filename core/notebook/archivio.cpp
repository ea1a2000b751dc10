#include "core/notebook/archivio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "core/base/errore.hpp"
#include "core/base/espressione.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/tenuta.hpp"

namespace Archivio {

namespace {

constexpr std::chrono::seconds giorno{86400};

// The lines of one group, trimmed, each ending with a line feed.
void accodaGruppo(std::string& testo, std::string_view titolo, std::string_view giorno,
                  const std::vector<std::string>& righe) {
    if (righe.empty()) return;
    testo += "\n## ";
    testo += titolo;
    testo += " (spostate da Brevano il ";
    testo += giorno;
    testo += ")\n";
    for (const std::string& riga : righe) {
        testo += Testo::rifila(riga);
        testo += '\n';
    }
}

// The end of the archive: its size and its last bytes.
struct Coda {
    off_t dimensione = 0;
    std::string byte;
};

// Reads the size and the last `quanti` bytes (all of them when fewer) of the
// regular file open as `fd`; returns the system's error number, 0 on success.
int leggiCoda(int fd, std::size_t quanti, Coda& coda) {
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    coda.dimensione = info.st_size;
    const off_t da = std::max<off_t>(0, info.st_size - static_cast<off_t>(quanti));
    coda.byte.assign(static_cast<std::size_t>(info.st_size - da), '\0');
    if (!coda.byte.empty() &&
        pread(fd, coda.byte.data(), coda.byte.size(), da) != static_cast<ssize_t>(coda.byte.size()))
        return errno != 0 ? errno : EIO;
    return 0;
}

// The end of the archive, `quanti` bytes of it. Throws std::system_error
// when it cannot be read or is not a regular file.
Coda coda(const std::string& archivio, std::size_t quanti) {
    int fd = open(archivio.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw ErroreFile(ErroreFile::Cosa::apertura, archivio, errno);
    Coda letta;
    const int errore = leggiCoda(fd, quanti, letta);
    close(fd);
    if (errore != 0) throw ErroreFile(ErroreFile::Cosa::lettura, archivio, errore);
    return letta;
}

// Takes back `aggiunta`, appended to an archive of `prima` bytes, while the
// archive still ends with it at that size. A failure leaves it: the next
// move of the same lines finds it there.
void ritira(const std::string& archivio, off_t prima, std::string_view aggiunta) {
    if (aggiunta.empty()) return;
    int fd = open(archivio.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    Coda ora;
    if (leggiCoda(fd, aggiunta.size(), ora) == 0 &&
        ora.dimensione == prima + static_cast<off_t>(aggiunta.size()) && ora.byte == aggiunta &&
        ftruncate(fd, prima) == 0)
        fsync(fd);
    close(fd);
}

// The notebook's text as it is now; unreadable counts as empty.
std::string testoAttuale(const std::string& quaderno) {
    return File::testo(quaderno).value_or(std::string());
}

// The text without its «Direttive» sections, as lunghezzaResto() counts it.
std::string resto(std::string_view testo) {
    Quaderno::Divisione divisione = Quaderno::dividi(testo);
    std::vector<std::string> righe = std::move(divisione.testa);
    righe.insert(righe.end(), divisione.resto.begin(), divisione.resto.end());
    return Testo::unisci(righe);
}

// Whether lunghezzaResto() is over the threshold, counting no further.
bool oltreSoglia(std::string_view testo) {
    const std::string senza = resto(testo);
    return Testo::byteDeiPrimi(senza, soglia) < senza.size();
}

}  // namespace

std::string percorso(std::string_view quaderno) {
    return Percorsi::unisci(Percorsi::cartellaDi(quaderno), nomeFile);
}

std::size_t lunghezzaResto(std::string_view testo) {
    return Testo::caratteri(resto(testo));
}

std::vector<std::pair<std::size_t, std::string>> lineeSezione(
    std::string_view titolo, const std::vector<std::string>& righe) {
    const std::string cercato = Testo::piega(titolo);
    std::vector<std::pair<std::size_t, std::string>> risultato;
    Quaderno::LettoreRighe lettore;
    bool inSezione = false;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        std::string_view letto;
        switch (lettore.leggi(righe[i], letto)) {
            case Quaderno::LettoreRighe::Tipo::titolo:
                inSezione = Testo::piega(letto) == cercato;
                break;
            case Quaderno::LettoreRighe::Tipo::voce:
                if (inSezione) risultato.emplace_back(i, righe[i]);
                break;
            default:
                break;
        }
    }
    return risultato;
}

namespace {

// The latest date of the line; `senzaAnno` becomes true when a date written
// without a year was read (it took the year of `oggi`).
std::optional<Date::Istante> piuRecente(std::string_view riga, Date::Istante oggi,
                                        bool& senzaAnno) {
    static const Espressione anniMesiGiorni(R"(\b(\d{4})-(\d{2})-(\d{2})\b)");
    static const Espressione giorniMesi(R"((?<![\d/])(\d{1,2})/(\d{1,2})(?:/(\d{4}))?(?![\d/]))");
    // Either form needs a "/" or a "-" between digits: most lines have neither.
    auto cifra = [](char c) { return c >= '0' && c <= '9'; };
    bool forse = riga.find('/') != std::string_view::npos;
    for (std::size_t i = 1; !forse && i + 1 < riga.size(); ++i)
        forse = riga[i] == '-' && cifra(riga[i - 1]) && cifra(riga[i + 1]);
    if (!forse) return std::nullopt;
    std::optional<Date::Istante> ultima;
    auto conta = [&ultima](std::optional<int> anno, std::optional<int> mese,
                           std::optional<int> gg) {
        if (!anno || !mese || !gg) return;
        std::optional<Date::Istante> data = Date::localeDa(*anno, *mese, *gg);
        if (data && (!ultima || *data > *ultima)) ultima = data;
    };
    for (const auto& t : anniMesiGiorni.tutte(riga))
        conta(Testo::numero(t.testo(riga, 1)), Testo::numero(t.testo(riga, 2)),
              Testo::numero(t.testo(riga, 3)));
    const int annoCorrente = Date::locale(oggi).tm_year + 1900;
    for (const auto& t : giorniMesi.tutte(riga)) {
        if (!t.gruppo(3)) senzaAnno = true;
        std::optional<int> anno = t.gruppo(3) ? Testo::numero(t.testo(riga, 3)) : annoCorrente;
        conta(anno, Testo::numero(t.testo(riga, 2)), Testo::numero(t.testo(riga, 1)));
    }
    return ultima;
}

}  // namespace

std::optional<Date::Istante> dataPiuRecente(std::string_view riga, Date::Istante oggi) {
    bool senzaAnno = false;
    return piuRecente(riga, oggi, senzaAnno);
}

bool chiusa(std::string_view riga) {
    std::string_view testo = Testo::rifila(riga);
    if (testo.starts_with("- ")) testo = Testo::rifila(testo.substr(2));
    for (std::string_view segno : {"[x]", "[X]", "\u2713", "\u2714", "\u2705"})
        if (Testo::iniziaCon(testo, segno)) return true;
    return Testo::iniziaCon(testo, "~~") && Testo::finisceCon(testo, "~~") &&
           Testo::caratteri(testo) > 4;
}

std::optional<Proposta> proposta(std::string_view testo, Date::Istante oggi,
                                 std::optional<Date::Istante>* scadenza) {
    std::optional<Date::Istante> fine;
    bool senzaAnno = false;
    // Reads a dated line's date and notes when it comes of age; true when it
    // is of age already.
    auto vecchia = [&](const std::string& riga, std::chrono::seconds eta) {
        std::optional<Date::Istante> data = piuRecente(riga, oggi, senzaAnno);
        if (!data) return false;
        if (*data + eta < oggi) return true;
        if (!fine || *data + eta < *fine) fine = *data + eta;
        return false;
    };
    if (scadenza != nullptr) *scadenza = std::nullopt;
    if (!oltreSoglia(testo)) return std::nullopt;
    const std::vector<std::string> righe = Testo::righe(testo);
    Proposta p;
    auto sposta = [&p](std::vector<std::string>& gruppo,
                       std::pair<std::size_t, std::string> linea) {
        p.indici.push_back(linea.first);
        gruppo.push_back(std::move(linea.second));
    };

    auto decisioni = lineeSezione("Decisioni", righe);
    for (std::size_t i = 0; i + decisioniDaTenere < decisioni.size(); ++i)
        sposta(p.decisioni, std::move(decisioni[i]));

    for (auto& linea : lineeSezione("Stato", righe))
        if (vecchia(linea.second, giorniStato * giorno)) sposta(p.stato, std::move(linea));

    for (auto& linea : lineeSezione("Da fare", righe))
        if (chiusa(linea.second) || vecchia(linea.second, giorniDaFare * giorno))
            sposta(p.dafare, std::move(linea));

    if (senzaAnno) {
        // Dates without a year belong to the year of `oggi` until it ends.
        if (std::optional<Date::Istante> capodanno =
                Date::localeDa(Date::locale(oggi).tm_year + 1900 + 1, 1, 1)) {
            const Date::Istante ultimo = *capodanno - Date::Istante::duration(1);
            if (!fine || ultimo < *fine) fine = ultimo;
        }
    }
    if (scadenza != nullptr) *scadenza = fine;

    if (p.numero() == 0) return std::nullopt;
    std::sort(p.indici.begin(), p.indici.end());
    p.base = std::string(testo);
    return p;
}

std::string blocco(const Proposta& proposta, Date::Istante oggi) {
    const std::string giorno = Date::giorno(oggi);
    std::string testo;
    accodaGruppo(testo, "Decisioni", giorno, proposta.decisioni);
    accodaGruppo(testo, "Stato", giorno, proposta.stato);
    accodaGruppo(testo, "Da fare", giorno, proposta.dafare);
    return testo;
}

std::string modello(std::string_view progetto) {
    std::string testo = "# Archivio del quaderno — ";
    testo += progetto;
    testo +=
        "\n\n"
        "Righe vecchie spostate qui da BREVANO.md da Brevano, per tenere corto il quaderno.\n"
        "Le AI non lo ricevono a ogni sessione: lo aprono solo se serve una cosa che nel "
        "quaderno non c'è.\n";
    return testo;
}

std::string sposta(const Proposta& proposta, const std::string& quaderno, Date::Istante oggi) {
    if (testoAttuale(quaderno) != proposta.base) throw Errore{};

    const std::string archivio = percorso(quaderno);
    if (!File::esiste(archivio)) {
        // Created whole or not at all, and never over a file that appeared meanwhile.
        try {
            File::creaSenzaSostituire(archivio,
                                      modello(Percorsi::nome(Percorsi::cartellaDi(quaderno))),
                                      File::Sincronia::si);
        } catch (const std::system_error&) {
            throw Errore{};
        }
    }

    // The lines go to the archive first, so that they are never in neither
    // file; they are taken back when the notebook cannot be rewritten. A
    // block already at the end (its notebook write undone afterwards) stays
    // as the one.
    const std::string nuovoBlocco = blocco(proposta, oggi);
    const Coda fine = coda(archivio, nuovoBlocco.size());
    std::string aggiunta;
    if (fine.byte != nuovoBlocco) {
        aggiunta = nuovoBlocco;
        if (!fine.byte.empty() && fine.byte.back() != '\n') aggiunta.insert(0, "\n");
        File::accoda(archivio, aggiunta);  // throws on a short write: the notebook stays as it is
    }

    std::vector<std::string> righe = Testo::righe(proposta.base);
    for (auto i = proposta.indici.rbegin(); i != proposta.indici.rend(); ++i)
        if (*i < righe.size()) righe.erase(righe.begin() + static_cast<std::ptrdiff_t>(*i));
    std::string nuovo = Testo::unisci(righe);

    // Agents may have written the notebook while the archive was appended to
    // or the new text was written and synced: compared right before the rename.
    bool scritto = false;
    try {
        scritto = Tenuta::scriviSe(
            quaderno, nuovo, [&] { return testoAttuale(quaderno) == proposta.base; },
            File::Sincronia::si);
    } catch (const std::system_error&) {
        ritira(archivio, fine.dimensione, aggiunta);
        throw;
    }
    if (!scritto) {
        ritira(archivio, fine.dimensione, aggiunta);
        throw Errore{};
    }
    return nuovo;
}

}  // namespace Archivio
