#include "core/notebook/archivio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <utf8proc.h>

#include "core/base/errore.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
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
    Quaderno::Parti parti = Quaderno::parti(testo);
    std::vector<std::string_view> righe = std::move(parti.testa);
    righe.insert(righe.end(), parti.resto.begin(), parti.resto.end());
    return Testo::unisci(righe);
}

// Whether lunghezzaResto() is over the threshold, counting no further.
bool oltreSoglia(std::string_view testo) {
    if (testo.size() <= soglia) return false;  // never more characters than bytes
    // An ASCII character between two others of its line is a character by
    // itself (CR LF spans two lines here): enough of them settle it without
    // making the text without its directives, whose lines hold at most their
    // bytes of them. Counted eight bytes at a time: eight ASCII bytes with
    // no line feed among them hold six, and two more when the eight before
    // them were such bytes too.
    const std::size_t tetto = soglia + Quaderno::byteDirettive(testo);
    constexpr std::uint64_t uni = 0x0101010101010101ull, alti = 0x8080808080808080ull;
    std::size_t soli = 0;
    bool dopoAscii = false;
    for (std::size_t i = 0; i + 8 <= testo.size(); i += 8) {
        std::uint64_t parola;
        std::memcpy(&parola, testo.data() + i, 8);
        const std::uint64_t accapi = parola ^ (uni * '\n');  // a zero byte per line feed
        const bool ascii = ((parola | ((accapi - uni) & ~accapi)) & alti) == 0;
        if (ascii && (soli += 6 + 2 * std::size_t{dopoAscii}) > tetto) return true;
        dopoAscii = ascii;
    }
    const std::string senza = resto(testo);
    return Testo::byteDeiPrimi(senza, soglia) < senza.size();
}

}  // namespace

std::string percorso(std::string_view quaderno) {
    // A notebook that is a symbolic link keeps its archive beside its real
    // file, which is what the link shares.
    struct stat info;
    const std::string letto(quaderno);
    if (lstat(letto.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return Percorsi::unisci(Percorsi::cartellaDi(Percorsi::risolvi(letto)), nomeFile);
    return Percorsi::unisci(Percorsi::cartellaDi(quaderno), nomeFile);
}

std::size_t lunghezzaResto(std::string_view testo) {
    return Testo::caratteri(resto(testo));
}

std::vector<std::pair<std::size_t, std::string_view>> lineeSezione(std::string_view titolo,
                                                                   std::string_view testo) {
    const std::string cercato = Testo::piega(titolo);
    std::vector<std::pair<std::size_t, std::string_view>> risultato;
    Quaderno::LettoreRighe lettore;
    bool inSezione = false;
    std::size_t i = 0;
    Testo::perRiga(testo, [&](std::string_view riga) {
        std::string_view letto;
        switch (lettore.leggi(riga, letto)) {
            case Quaderno::LettoreRighe::Tipo::titolo:
                inSezione = Testo::piega(letto) == cercato;
                break;
            case Quaderno::LettoreRighe::Tipo::voce:
                if (inSezione) risultato.emplace_back(i, riga);
                break;
            default:
                break;
        }
        ++i;
    });
    return risultato;
}

namespace {

// A calendar date as a line writes it, kept as the number yyyyMMdd: dates
// compare in calendar order, as their local starts of day do.
struct Giorno {
    int numero = 0;

    static Giorno di(int anno, int mese, int giorno) {
        return {(anno * 100 + mese) * 100 + giorno};
    }
    int anno() const { return numero / 10000; }
    int mese() const { return numero / 100 % 100; }
    int giorno() const { return numero % 100; }
    auto operator<=>(const Giorno&) const = default;
};

// What the date forms ask of a character: a decimal digit of any script
// (ASCII or not), a word character (letters, numbers, "_"), "/".
struct Segno {
    char32_t codice = 0;
    bool cifra = false;
    bool parola = false;
};

Segno segno(char32_t c) {
    if (c < 0x80) {
        const bool cifra = c >= '0' && c <= '9';
        return {c, cifra,
                cifra || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')};
    }
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_ND:
            return {c, true, true};
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return {c, false, true};
        default:
            return {c, false, false};
    }
}

// The character at byte `pos` (nothing at the end); `pos` moves past it.
Segno dopo(std::string_view riga, std::size_t& pos) {
    if (pos >= riga.size()) return {};
    if (static_cast<unsigned char>(riga[pos]) < 0x80) return segno(char32_t(riga[pos++]));
    return segno(Testo::leggiCodice(riga, pos));
}

// The character before byte `pos` (nothing at the start).
Segno prima(std::string_view riga, std::size_t pos) {
    if (pos == 0) return {};
    std::size_t inizio = pos - 1;
    while (inizio > 0 && (static_cast<unsigned char>(riga[inizio]) & 0xC0) == 0x80) --inizio;
    return dopo(riga, inizio);
}

// Whether the character before byte `pos`, or the one at it, is a word
// character; an ASCII byte is its own character and is read as it is.
bool parolaPrima(std::string_view riga, std::size_t pos) {
    if (pos == 0) return false;
    const auto c = static_cast<unsigned char>(riga[pos - 1]);
    if (c < 0x80) return segno(c).parola;
    return prima(riga, pos).parola;
}

bool parolaDopo(std::string_view riga, std::size_t pos) {
    if (pos >= riga.size()) return false;
    const auto c = static_cast<unsigned char>(riga[pos]);
    if (c < 0x80) return segno(c).parola;
    return dopo(riga, pos).parola;
}

bool cifraAscii(char c) {
    return c >= '0' && c <= '9';
}

// A run of decimal digits from byte `pos`: how many characters, whether all
// are ASCII, its value when they are; `pos` moves past it.
struct Cifre {
    std::size_t quante = 0;
    bool ascii = true;
    int valore = 0;
};

Cifre cifre(std::string_view riga, std::size_t& pos) {
    Cifre letto;
    for (std::size_t qui = pos;; pos = qui) {
        Segno s = dopo(riga, qui);
        if (!s.cifra) return letto;
        ++letto.quante;
        if (s.codice >= 0x80) letto.ascii = false;
        if (letto.ascii && letto.quante <= 4) letto.valore = letto.valore * 10 + int(s.codice - '0');
    }
}

// Where the run of decimal digits that ends at byte `fine` begins (`fine`
// itself when none ends there).
std::size_t inizioCifre(std::string_view riga, std::size_t fine) {
    std::size_t inizio = fine;
    while (inizio > 0) {
        const auto c = static_cast<unsigned char>(riga[inizio - 1]);
        if (c < 0x80 ? !cifraAscii(static_cast<char>(c)) : !prima(riga, inizio).cifra) break;
        --inizio;
        while (inizio > 0 && (static_cast<unsigned char>(riga[inizio]) & 0xC0) == 0x80) --inizio;
    }
    return inizio;
}

// The dates of a line, read as the two written forms of dataPiuRecente():
// "yyyy-MM-dd" between word boundaries, and "d/M" or "d/M/yyyy" with neither
// a digit nor "/" on either side, where a digit is any decimal digit and a
// word character any letter, number or "_". A form written with digits other
// than ASCII ones is read but names no date; a date the calendar lacks is
// not counted. `senzaAnno` becomes true when a "d/M" form without a year is
// read (it takes `annoCorrente`). `primaBarra` is where the line's first
// "/" stands (npos: it has none). `utf8` tells that the line is known to be
// UTF-8; otherwise it is checked.
std::optional<Giorno> giornoPiuRecente(std::string_view riga, std::size_t primaBarra,
                                       int annoCorrente, bool& senzaAnno, bool utf8) {
    // Either form needs a "/" or a "-" between digits: most lines have neither.
    // The first "-" from byte `da` on that stands after four digits, where a
    // year-month-day may begin four bytes before it and end six bytes after.
    auto trattinoDopo = [riga](std::size_t da) {
        for (; da + 6 <= riga.size(); ++da) {
            const void* trovato = std::memchr(riga.data() + da, '-', riga.size() - 5 - da);
            if (trovato == nullptr) break;
            da = static_cast<std::size_t>(static_cast<const char*>(trovato) - riga.data());
            if (cifraAscii(riga[da - 1]) && cifraAscii(riga[da - 4])) return da;
        }
        return std::string_view::npos;
    };
    const std::size_t primoTrattino = trattinoDopo(4);
    if (primaBarra == std::string_view::npos && primoTrattino == std::string_view::npos)
        return std::nullopt;
    // A line that is not UTF-8 holds no date.
    if (!utf8 && !Testo::utf8Valido(riga)) return std::nullopt;

    std::optional<Giorno> ultimo;
    auto conta = [&ultimo](int anno, int mese, int giorno) {
        if (!Date::esiste(anno, mese, giorno)) return;
        const Giorno g = Giorno::di(anno, mese, giorno);
        if (!ultimo || g > *ultimo) ultimo = g;
    };
    // Year-month-day: ten ASCII characters; digits of other scripts never
    // name a date, and a match of them overlaps no other.
    auto due = [riga](std::size_t i) { return (riga[i] - '0') * 10 + (riga[i + 1] - '0'); };
    // Every match has its first "-" four bytes in; one found is passed whole.
    for (std::size_t t = primoTrattino; t != std::string_view::npos; t = trattinoDopo(t + 1)) {
        const std::size_t p = t - 4;
        const char* d = riga.data() + p;
        if (!cifraAscii(d[1]) || !cifraAscii(d[2]) || !cifraAscii(d[5]) || !cifraAscii(d[6]) ||
            d[7] != '-' || !cifraAscii(d[8]) || !cifraAscii(d[9]))
            continue;
        if (parolaPrima(riga, p) || parolaDopo(riga, p + 10)) continue;
        conta(due(p) * 100 + due(p + 2), due(p + 5), due(p + 8));
        t = p + 13;
    }
    // Day/month with an optional year, found from its first "/": runs of
    // digits, each whole. A run that follows a "/" begins no match, so each
    // "/" is judged by itself.
    for (std::size_t barra = primaBarra; barra != std::string_view::npos;
         barra = riga.find('/', barra + 1)) {
        std::size_t pos = inizioCifre(riga, barra);
        if (pos == barra || prima(riga, pos).codice == '/') continue;
        const Cifre giorno = cifre(riga, pos);
        if (giorno.quante > 2) continue;
        ++pos;
        const Cifre mese = cifre(riga, pos);
        if (mese.quante == 0 || mese.quante > 2) continue;
        std::optional<Cifre> anno;
        if (pos < riga.size() && riga[pos] == '/') {
            ++pos;
            const Cifre letto = cifre(riga, pos);
            if (letto.quante != 4 || (pos < riga.size() && riga[pos] == '/')) continue;
            anno = letto;
        }
        if (!anno) senzaAnno = true;
        if (giorno.ascii && mese.ascii && (!anno || anno->ascii))
            conta(anno ? anno->valore : annoCorrente, mese.valore, giorno.valore);
    }
    return ultimo;
}

Date::Istante inizio(const Giorno& g) {
    return *Date::localeDa(g.anno(), g.mese(), g.giorno());
}

// The calendar date of an instant in local time.
Giorno giornoDi(Date::Istante istante) {
    const std::tm tempo = Date::locale(istante);
    return Giorno::di(tempo.tm_year + 1900, tempo.tm_mon + 1, tempo.tm_mday);
}

// Whether a to-do line's text after "- ", trimmed, is marked done.
bool segnata(std::string_view testo) {
    // Every mark begins with "[", "~" or the first byte of U+2705, U+2713, U+2714.
    if (testo.empty() || (testo[0] != '[' && testo[0] != '~' && testo[0] != '\xE2')) return false;
    for (std::string_view segno : {"[x]", "[X]", "\u2713", "\u2714", "\u2705"})
        if (Testo::iniziaCon(testo, segno)) return true;
    return Testo::iniziaCon(testo, "~~") && Testo::finisceCon(testo, "~~") &&
           Testo::caratteri(testo) > 4;
}

}  // namespace

std::optional<Date::Istante> dataPiuRecente(std::string_view riga, Date::Istante oggi) {
    bool senzaAnno = false;
    std::optional<Giorno> g =
        giornoPiuRecente(riga, riga.find('/'), giornoDi(oggi).anno(), senzaAnno, false);
    if (!g) return std::nullopt;
    return inizio(*g);
}

bool chiusa(std::string_view riga) {
    std::string_view testo = Testo::rifila(riga);
    if (testo.starts_with("- ")) testo = Testo::rifila(testo.substr(2));
    return segnata(testo);
}

namespace {

// The age limit `eta` before `oggi`, as a calendar date: a line dated before
// `giorno` is older, one dated after it is not, and one dated on it is when
// that day starts before the limit. No date needs converting but this one.
struct Limite {
    Giorno giorno;
    bool suoGiornoVecchio = false;

    Limite(Date::Istante oggi, std::chrono::seconds eta) {
        const Date::Istante limite = oggi - eta;
        giorno = giornoDi(limite);
        suoGiornoVecchio = inizio(giorno) < limite;
    }
    bool superato(const Giorno& g) const {
        return g < giorno || (g == giorno && suoGiornoVecchio);
    }
};

// The sections the archive reads.
enum class Dove { altrove, decisioni, stato, dafare };

// The section a heading's text opens.
Dove sezioneDi(std::string_view titolo) {
    static const std::string titoli[] = {Testo::piega("Decisioni"), Testo::piega("Stato"),
                                         Testo::piega("Da fare")};
    const std::string piegato = Testo::piega(titolo);
    return piegato == titoli[0]   ? Dove::decisioni
           : piegato == titoli[1] ? Dove::stato
           : piegato == titoli[2] ? Dove::dafare
                                  : Dove::altrove;
}

}  // namespace

std::optional<Proposta> proposta(std::string_view testo, Date::Istante oggi,
                                 std::optional<Date::Istante>* scadenza, bool utf8) {
    if (scadenza != nullptr) *scadenza = std::nullopt;
    if (!oltreSoglia(testo)) return std::nullopt;
    const int annoCorrente = giornoDi(oggi).anno();
    bool senzaAnno = false;
    // Every line of a UTF-8 text is UTF-8: checked once for all of them.
    utf8 = utf8 || Testo::utf8Valido(testo);
    // The earliest of the dates not yet of age, by age limit: the same text
    // has more to move once the first of them comes of age.
    struct Gruppo {
        std::chrono::seconds eta;
        Limite limite;
        std::optional<Giorno> primoGiovane;
    };
    Gruppo stato{giorniStato * giorno, Limite(oggi, giorniStato * giorno), std::nullopt};
    Gruppo dafare{giorniDaFare * giorno, Limite(oggi, giorniDaFare * giorno), std::nullopt};
    // The text's next "/" from the line being read on, looked for once for
    // all the lines before it.
    std::size_t barra = testo.find('/');
    // Whether a dated line is of age; notes its date when it is not yet.
    auto vecchia = [&](std::string_view riga, Gruppo& gruppo) {
        const auto da = static_cast<std::size_t>(riga.data() - testo.data());
        if (barra < da) barra = testo.find('/', da);
        const std::size_t primaBarra =
            barra < da + riga.size() ? barra - da : std::string_view::npos;
        std::optional<Giorno> data =
            giornoPiuRecente(riga, primaBarra, annoCorrente, senzaAnno, utf8);
        if (!data) return false;
        if (gruppo.limite.superato(*data)) return true;
        if (!gruppo.primoGiovane || *data < *gruppo.primoGiovane) gruppo.primoGiovane = data;
        return false;
    };

    Proposta p;
    auto sposta = [&p](std::vector<std::string>& gruppo, std::size_t indice,
                       std::string_view riga) {
        p.indici.push_back(indice);
        gruppo.emplace_back(riga);
    };
    // The entry lines of the three sections, in one walk: status and to-do
    // lines are judged as they come, decisions once all are known.
    std::vector<std::pair<std::size_t, std::string_view>> decisioni;
    Dove dove = Dove::altrove;
    Quaderno::LettoreRighe lettore;
    std::size_t i = 0;
    Testo::perRiga(testo, [&](std::string_view riga) {
        std::string_view letto;
        switch (lettore.leggi(riga, letto)) {
            case Quaderno::LettoreRighe::Tipo::titolo:
                dove = sezioneDi(letto);
                break;
            case Quaderno::LettoreRighe::Tipo::voce:
                if (dove == Dove::decisioni)
                    decisioni.emplace_back(i, riga);
                else if (dove == Dove::stato && vecchia(riga, stato))
                    sposta(p.stato, i, riga);
                else if (dove == Dove::dafare &&
                         (segnata(Testo::rifila(letto)) || vecchia(riga, dafare)))
                    sposta(p.dafare, i, riga);
                break;
            default:
                break;
        }
        ++i;
    });
    for (std::size_t d = 0; d + decisioniDaTenere < decisioni.size(); ++d)
        sposta(p.decisioni, decisioni[d].first, decisioni[d].second);

    if (scadenza != nullptr) {
        std::optional<Date::Istante> fine;
        for (const Gruppo* gruppo : {&stato, &dafare}) {
            if (!gruppo->primoGiovane) continue;
            const Date::Istante quando = inizio(*gruppo->primoGiovane) + gruppo->eta;
            if (!fine || quando < *fine) fine = quando;
        }
        // Dates without a year belong to the year of `oggi` until it ends.
        if (senzaAnno) {
            if (std::optional<Date::Istante> capodanno = Date::localeDa(annoCorrente + 1, 1, 1)) {
                const Date::Istante ultimo = *capodanno - Date::Istante::duration(1);
                if (!fine || ultimo < *fine) fine = ultimo;
            }
        }
        *scadenza = fine;
    }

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

    // Nothing is read from or written to an archive that links out of the
    // project (a cloned project may ship one pointing at any file).
    const std::string archivio = percorso(quaderno);
    if (std::optional<std::string> motivo = Quaderno::nonScrivibile(archivio))
        throw Quaderno::NonScrivibile(*motivo);
    if (!File::esiste(archivio)) {
        // Created whole or not at all, and never over a file that appeared meanwhile.
        try {
            File::creaSenzaSostituire(archivio,
                                      modello(Percorsi::nome(Percorsi::cartellaDi(archivio))),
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
    } catch (...) {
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
