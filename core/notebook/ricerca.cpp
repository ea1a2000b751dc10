#include "core/notebook/ricerca.hpp"

#include <string.h>
#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "core/base/espressione.hpp"
#include "core/base/file.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace Ricerca {

namespace {

const utf8proc_uint8_t* byte(std::string_view testo) {
    return reinterpret_cast<const utf8proc_uint8_t*>(testo.data());
}

bool ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// The end of the character (extended grapheme cluster) that starts at `pos`.
// An ASCII byte followed by another is a character of its own (CR LF aside),
// which keeps plain text on a fast path.
std::size_t fineCarattere(std::string_view testo, std::size_t pos) {
    const std::size_t n = testo.size();
    if (ascii(testo[pos]) && (pos + 1 == n || ascii(testo[pos + 1])))
        return pos + ((testo[pos] == '\r' && pos + 1 < n && testo[pos + 1] == '\n') ? 2 : 1);
    char32_t precedente = Testo::leggiCodice(testo, pos);
    utf8proc_int32_t stato = 0;
    while (pos < n) {
        std::size_t dopo = pos;
        char32_t prossimo = Testo::leggiCodice(testo, dopo);
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(precedente),
                                             static_cast<utf8proc_int32_t>(prossimo), &stato))
            break;
        precedente = prossimo;
        pos = dopo;
    }
    return pos;
}

// Walks the characters of a text forward, counting them, to tell whether a
// byte offset falls between two characters and how many come before it.
// The offsets asked of one walker never decrease, so a whole walk over the
// text costs one pass however many offsets are asked.
class Confini {
  public:
    explicit Confini(std::string_view testo) : testo_(testo) {}

    // Whether the byte offset falls between two characters (or at an end).
    bool tra(std::size_t pos) {
        if (pos == 0 || pos >= testo_.size()) return true;
        const auto prima = static_cast<unsigned char>(testo_[pos - 1]);
        const auto dopo = static_cast<unsigned char>(testo_[pos]);
        if ((dopo & 0xC0) == 0x80) return false;
        if (prima < 0x80 && dopo < 0x80) return !(prima == '\r' && dopo == '\n');
        avanza(pos);
        return pos_ == pos;
    }

    // The number of characters before the byte offset, which falls between
    // two characters.
    std::size_t prima(std::size_t pos) {
        avanza(pos);
        return contati_;
    }

  private:
    // Moves to the first character start at or after `pos`.
    void avanza(std::size_t pos) {
        while (pos_ < pos && pos_ < testo_.size()) {
            pos_ = fineCarattere(testo_, pos_);
            ++contati_;
        }
    }

    std::string_view testo_;
    std::size_t pos_ = 0;      // a character start (or the end)
    std::size_t contati_ = 0;  // the characters before pos_
};

char minuscola(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends the folded form of one character: without case and marks when that
// leaves exactly one character, else the character unchanged.
void piegaCarattere(std::string_view carattere, std::string& piegato) {
    if (carattere.size() == 1) {
        piegato += minuscola(carattere[0]);
        return;
    }
    constexpr auto opzioni =
        static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
    // utf8proc_reencode needs one free entry after the code points.
    utf8proc_int32_t corti[32];
    std::vector<utf8proc_int32_t> lunghi;
    utf8proc_int32_t* codici = corti;
    const auto lunghezza = static_cast<utf8proc_ssize_t>(carattere.size());
    utf8proc_ssize_t n = utf8proc_decompose(byte(carattere), lunghezza, codici, 31, opzioni);
    if (n > 31) {
        lunghi.resize(static_cast<std::size_t>(n) + 1);
        codici = lunghi.data();
        n = utf8proc_decompose(byte(carattere), lunghezza, codici, n, opzioni);
    }
    if (n > 0) n = utf8proc_reencode(codici, n, opzioni);
    if (n > 0) {
        std::string_view risultato(reinterpret_cast<const char*>(codici),
                                   static_cast<std::size_t>(n));
        if (Testo::caratteri(risultato) == 1) {
            piegato += risultato;
            return;
        }
    }
    piegato += carattere;
}

// The folded forms of the two-byte code points (U+0080 to U+07FF: Latin,
// Greek, Cyrillic and more), worked out once; empty for the marks that join
// the character after them.
const std::vector<std::string>& pieghePiccole() {
    static const std::vector<std::string> tabella = [] {
        std::vector<std::string> pieghe(0x800);
        for (char32_t c = 0x80; c < 0x800; ++c) {
            auto codice = static_cast<utf8proc_int32_t>(c);
            if (utf8proc_get_property(codice)->boundclass == UTF8PROC_BOUNDCLASS_PREPEND) continue;
            std::string carattere;
            Testo::accodaCodice(carattere, c);
            piegaCarattere(carattere, pieghe[c]);
        }
        return pieghe;
    }();
    return tabella;
}

// Appends the folded text to `piegato`.
void accodaPiegato(std::string_view testo, std::string& piegato) {
    const std::vector<std::string>& piccole = pieghePiccole();
    const std::size_t n = testo.size();
    std::size_t pos = 0;
    while (pos < n) {
        // A run of ASCII folds byte by byte (CR LF folds to itself), but for
        // its last byte when the next character joins it (a combining accent).
        std::size_t fine = pos;
        while (fine < n && ascii(testo[fine])) ++fine;
        std::size_t dopo = fine;
        char32_t c = fine < n ? Testo::leggiCodice(testo, dopo) : 0;
        if (fine < n && fine > pos &&
            !utf8proc_grapheme_break(testo[fine - 1], static_cast<utf8proc_int32_t>(c))) {
            dopo = --fine;
            c = Testo::leggiCodice(testo, dopo);
        }
        const std::size_t prima = piegato.size();
        piegato.append(testo, pos, fine - pos);
        for (std::size_t i = prima; i < piegato.size(); ++i) piegato[i] = minuscola(piegato[i]);
        if (fine == n) break;
        // A two-byte code point followed by ASCII is a character of its own.
        if (dopo == fine + 2 && (dopo == n || ascii(testo[dopo])) && !piccole[c].empty()) {
            piegato += piccole[c];
            pos = dopo;
            continue;
        }
        pos = fineCarattere(testo, fine);
        piegaCarattere(testo.substr(fine, pos - fine), piegato);
    }
}

// The byte offset of the first occurrence of `parte` at or after `da` that
// starts and ends between characters, or npos. `inizi` and `fini` walk the
// same text; successive calls for one part ask them in increasing order.
std::size_t trova(std::string_view testo, std::string_view parte, std::size_t da, Confini& inizi,
                  Confini& fini) {
    while (true) {
        std::size_t pos = testo.find(parte, da);
        if (pos == std::string_view::npos) return pos;
        if (inizi.tra(pos) && fini.tra(pos + parte.size())) return pos;
        da = pos + 1;
    }
}

// Whether the folded text contains every part.
bool contieneTutte(std::string_view piegato, const std::vector<std::string>& parti) {
    if (parti.empty()) return false;
    for (const std::string& parte : parti) {
        Confini inizi(piegato), fini(piegato);
        if (trova(piegato, parte, 0, inizi, fini) == std::string_view::npos) return false;
    }
    return true;
}

// White space as Unicode defines it: the separators and the controls from
// tab to carriage return, and the next-line control.
bool bianco(char32_t c) {
    if (c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85) return true;
    if (c < 0x80) return false;
    auto categoria = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return categoria == UTF8PROC_CATEGORY_ZS || categoria == UTF8PROC_CATEGORY_ZL ||
           categoria == UTF8PROC_CATEGORY_ZP;
}

// Adds each white-space separated word of free query text, folded.
void aggiungiParole(std::string_view testo, std::vector<std::string>& parti) {
    std::size_t pos = 0, inizio = 0;
    auto chiudi = [&](std::size_t fine) {
        if (fine > inizio) parti.push_back(normalizza(testo.substr(inizio, fine - inizio)));
    };
    while (pos < testo.size()) {
        std::size_t qui = pos;
        if (bianco(Testo::leggiCodice(testo, pos))) {
            chiudi(qui);
            inizio = pos;
        }
    }
    chiudi(testo.size());
}

// The text with typographic quotes and guillemets made plain double quotes.
std::string virgolettePiane(std::string_view testo) {
    std::string risultato;
    risultato.reserve(testo.size());
    std::size_t pos = 0;
    while (pos < testo.size()) {
        std::size_t inizio = pos;
        char32_t c = Testo::leggiCodice(testo, pos);
        if (c == U'\u201C' || c == U'\u201D' || c == U'\u00AB' || c == U'\u00BB')
            risultato += '"';
        else
            risultato.append(testo.substr(inizio, pos - inizio));
    }
    return risultato;
}


constexpr std::string_view archivio = "archivio";

// The hash of the byte string of one to four bytes at `p`.
std::uint64_t hashPezzo(const char* p, std::size_t n) {
    std::uint64_t chiave = n;
    for (std::size_t i = 0; i < n; ++i)
        chiave = (chiave << 8) | static_cast<unsigned char>(p[i]);
    return chiave * 0x9E3779B97F4A7C15u;
}

// The first occurrence of `parte` in `testo` at or after `da`, or npos:
// memmem, much faster than a search by first byte when that byte is common.
std::size_t cercaDa(std::string_view testo, std::string_view parte, std::size_t da) {
    if (da > testo.size()) return std::string_view::npos;
    const void* trovata = memmem(testo.data() + da, testo.size() - da, parte.data(), parte.size());
    if (trovata == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(trovata) - testo.data());
}

}  // namespace

std::string Risultato::id() const {
    return quaderno + "|" + sezione + "|" + std::to_string(posizione) + "|" + riga;
}

std::optional<std::string> Risultato::data() const {
    static const Espressione iniziale(R"(^\d{4}-\d{2}-\d{2})");
    auto trovata = iniziale.cerca(riga);
    if (!trovata) return std::nullopt;
    return std::string(trovata->testo(riga));
}

std::string normalizza(std::string_view testo) {
    std::string piegato;
    piegato.reserve(testo.size());
    accodaPiegato(testo, piegato);
    return piegato;
}

std::vector<std::string> parti(std::string_view domanda) {
    const std::string piana = virgolettePiane(domanda);
    std::vector<std::string> risultato;
    std::size_t inizio = 0;
    for (bool frase = false;; frase = !frase) {
        std::size_t fine = std::min(piana.find('"', inizio), piana.size());
        std::string_view pezzo = std::string_view(piana).substr(inizio, fine - inizio);
        if (!frase) {
            aggiungiParole(pezzo, risultato);
        } else if (std::string_view rifilata = Testo::rifila(pezzo); !rifilata.empty()) {
            risultato.push_back(normalizza(rifilata));
        }
        if (fine == piana.size()) break;
        inizio = fine + 1;
    }
    return risultato;
}

bool corrisponde(std::string_view riga, const std::vector<std::string>& parti) {
    if (parti.empty()) return false;
    return contieneTutte(normalizza(riga), parti);
}

std::vector<Evidenza> evidenze(std::string_view riga, const std::vector<std::string>& parti) {
    // Positions map back only when the folded text matches the entry
    // character for character.
    const std::string piegato = normalizza(riga);
    if (Confini(piegato).prima(piegato.size()) != Confini(riga).prima(riga.size())) return {};

    std::vector<Evidenza> risultato;
    for (const std::string& parte : parti) {
        if (parte.empty()) continue;
        Confini inizi(piegato), fini(piegato);
        for (std::size_t pos = trova(piegato, parte, 0, inizi, fini); pos != std::string::npos;
             pos = trova(piegato, parte, pos + parte.size(), inizi, fini))
            risultato.push_back({inizi.prima(pos), fini.prima(pos + parte.size())});
    }
    return risultato;
}

std::vector<std::string> righeArchivio(std::string_view testo) {
    std::vector<std::string> voci;
    Quaderno::LettoreRighe lettore;
    for (const std::string& riga : Testo::righe(testo)) {
        std::string_view letto;
        if (lettore.leggi(riga, letto) == Quaderno::LettoreRighe::Tipo::voce)
            voci.emplace_back(letto);
    }
    return voci;
}

std::size_t Preparato::byte() const {
    return sizeof(Preparato) + piegato.capacity() + tratti.capacity() * sizeof(Tratto);
}

Preparato prepara(std::string_view testo, std::optional<std::string_view> testoArchivio) {
    Preparato preparato;
    // Each entry is shorter than its line, which has "- " and a line feed.
    preparato.piegato.reserve(testo.size() + (testoArchivio ? testoArchivio->size() : 0));
    auto aggiungi = [&](std::string_view sezione, const std::vector<std::string>& righe) {
        if (righe.empty()) return;
        for (const std::string& riga : righe) {
            accodaPiegato(riga, preparato.piegato);
            preparato.piegato += '\n';
        }
        preparato.tratti.push_back({sezione, righe.size()});
    };
    const Quaderno::Voci voci = Quaderno::righe(testo);
    for (const Quaderno::Sezione& sezione : Quaderno::sezioni())
        if (auto trovate = voci.find(sezione.id); trovate != voci.end())
            aggiungi(sezione.id, trovate->second);
    if (testoArchivio) aggiungi(archivio, righeArchivio(*testoArchivio));
    preparato.piegato.shrink_to_fit();
    return preparato;
}

void cercaIn(const Preparato& preparato, const std::vector<std::string>& parti,
             std::vector<Posto>& posti, std::size_t limite, std::size_t guida) {
    if (parti.empty() || posti.size() >= limite) return;
    // Every hit holds the guiding part: only the entries where it occurs are
    // compared.
    if (guida >= parti.size())
        guida = static_cast<std::size_t>(
            std::max_element(parti.begin(), parti.end(),
                             [](const auto& a, const auto& b) { return a.size() < b.size(); }) -
            parti.begin());
    const std::string_view cercata = parti[guida];
    const std::string_view piegato = preparato.piegato;
    // The entries are counted only up to each hit: the entry starting at
    // `contate` is the one at `posizione` in `tratto`.
    auto tratto = preparato.tratti.begin();
    std::size_t posizione = 0;
    std::size_t contate = 0;
    for (std::size_t trovata = cercaDa(piegato, cercata, 0); trovata != std::string_view::npos;) {
        const std::size_t prima =
            trovata == 0 ? std::string_view::npos : piegato.rfind('\n', trovata - 1);
        const std::size_t inizio = prima == std::string_view::npos ? 0 : prima + 1;
        const std::size_t fine = piegato.find('\n', trovata);
        if (fine == std::string_view::npos) return;
        if (contieneTutte(piegato.substr(inizio, fine - inizio), parti)) {
            auto voci = static_cast<std::size_t>(
                std::count(piegato.begin() + static_cast<std::ptrdiff_t>(contate),
                           piegato.begin() + static_cast<std::ptrdiff_t>(inizio), '\n'));
            for (; posizione + voci >= tratto->voci; ++tratto) {
                voci -= tratto->voci - posizione;
                posizione = 0;
            }
            posizione += voci;
            contate = inizio;
            posti.push_back({tratto->sezione, posizione});
            if (posti.size() >= limite) return;
        }
        trovata = cercaDa(piegato, cercata, fine + 1);
    }
}

Setaccio::Setaccio(std::size_t righe, std::size_t colonne)
    : righe_(std::bit_ceil(std::max<std::size_t>(righe, 64))),
      colonne_(colonne),
      parole_((colonne + 63) / 64),
      spostamento_(64 - std::countr_zero(righe_)),
      bit_(righe_ * parole_, 0) {}

std::size_t Setaccio::riga(const char* p, std::size_t n) const {
    return static_cast<std::size_t>(hashPezzo(p, n) >> spostamento_);
}

void Setaccio::segna(std::size_t colonna, std::string_view piegato) {
    // The rows are gathered first in a bitmap small enough to stay in the
    // cache, then set in the table once each.
    std::vector<std::uint64_t> segnate(righe_ / 64, 0);
    for (std::size_t inizio = 0; inizio < piegato.size();) {
        const std::size_t fine = std::min(piegato.find('\n', inizio), piegato.size());
        for (std::size_t i = inizio; i < fine; ++i)
            for (std::size_t n = 1; n <= 4 && i + n <= fine; ++n) {
                const std::size_t r = riga(&piegato[i], n);
                segnate[r / 64] |= std::uint64_t{1} << (r % 64);
            }
        inizio = fine + 1;
    }
    const std::uint64_t bit = std::uint64_t{1} << (colonna % 64);
    for (std::size_t parola = 0; parola < segnate.size(); ++parola)
        for (std::uint64_t resto = segnate[parola]; resto != 0; resto &= resto - 1) {
            const std::size_t r = parola * 64 + static_cast<std::size_t>(std::countr_zero(resto));
            bit_[r * parole_ + colonna / 64] |= bit;
        }
}

void Setaccio::svuota(std::size_t colonna) {
    const std::uint64_t bit = std::uint64_t{1} << (colonna % 64);
    for (std::size_t r = 0; r < righe_; ++r) bit_[r * parole_ + colonna / 64] &= ~bit;
}

void Setaccio::copia(const Setaccio& altro, std::size_t da, std::size_t a) {
    const std::uint64_t bit = std::uint64_t{1} << (a % 64);
    for (std::size_t r = 0; r < righe_; ++r) {
        const bool segnata = (altro.bit_[r * altro.parole_ + da / 64] >> (da % 64) & 1) != 0;
        std::uint64_t& parola = bit_[r * parole_ + a / 64];
        parola = segnata ? (parola | bit) : (parola & ~bit);
    }
}

std::vector<std::uint64_t> Setaccio::candidati(const std::vector<std::string>& parti) const {
    std::vector<std::uint64_t> insieme(parole_, parti.empty() ? 0 : ~std::uint64_t{0});
    if (colonne_ % 64 != 0 && !insieme.empty()) insieme.back() >>= 64 - colonne_ % 64;
    if (righe_ == 0) return insieme;
    // A part passes where each of its byte strings of four bytes (or the
    // whole part, when shorter) does.
    for (const std::string& parte : parti) {
        const std::size_t n = std::min<std::size_t>(parte.size(), 4);
        for (std::size_t i = 0; n > 0 && i + n <= parte.size(); ++i) {
            const std::uint64_t* fila = &bit_[riga(&parte[i], n) * parole_];
            for (std::size_t parola = 0; parola < parole_; ++parola)
                insieme[parola] &= fila[parola];
        }
    }
    return insieme;
}

std::size_t Setaccio::piuRara(const std::vector<std::string>& parti) const {
    std::size_t rara = 0, colonneRara = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < parti.size(); ++i) {
        std::size_t colonne = 0;
        for (std::uint64_t parola : candidati({parti[i]}))
            colonne += static_cast<std::size_t>(std::popcount(parola));
        if (colonne < colonneRara ||
            (colonne == colonneRara && parti[i].size() > parti[rara].size())) {
            rara = i;
            colonneRara = colonne;
        }
    }
    return rara;
}

std::size_t Setaccio::byte() const {
    return bit_.capacity() * sizeof(std::uint64_t);
}

void accodaRisultati(const std::string& quaderno, std::string_view testo,
                     std::optional<std::string_view> testoArchivio,
                     const std::vector<Posto>& posti, std::vector<Risultato>& risultati) {
    std::optional<Quaderno::Voci> voci;
    std::optional<std::vector<std::string>> archiviate;
    const std::string percorsoArchivio = Archivio::percorso(quaderno);
    for (const Posto& posto : posti) {
        if (posto.sezione == archivio) {
            if (!archiviate) archiviate = righeArchivio(testoArchivio.value_or(""));
            risultati.push_back({percorsoArchivio, quaderno, std::string(archivio),
                                 (*archiviate)[posto.posizione], posto.posizione});
        } else {
            if (!voci) voci = Quaderno::righe(testo);
            risultati.push_back({quaderno, quaderno, std::string(posto.sezione),
                                 voci->at(std::string(posto.sezione))[posto.posizione],
                                 posto.posizione});
        }
    }
}

std::vector<Risultato> cerca(std::string_view domanda, const std::vector<std::string>& quaderni) {
    std::vector<Risultato> risultati;
    const std::vector<std::string> cercate = parti(domanda);
    if (cercate.empty()) return risultati;
    for (const std::string& quaderno : quaderni) {
        std::optional<std::string> testo = File::testo(quaderno);
        if (!testo) continue;
        std::optional<std::string> testoArchivio = File::testo(Archivio::percorso(quaderno));
        const std::optional<std::string_view> vistaArchivio =
            testoArchivio ? std::optional<std::string_view>(*testoArchivio) : std::nullopt;
        std::vector<Posto> posti;
        cercaIn(prepara(*testo, vistaArchivio), cercate, posti);
        accodaRisultati(quaderno, *testo, vistaArchivio, posti, risultati);
    }
    return risultati;
}

std::string titoloSezione(std::string_view sezione) {
    if (sezione == "archivio") return L("Archivio", "Archive");
    if (const Quaderno::Sezione* s = Quaderno::sezione(sezione)) return s->titolo;
    return std::string(sezione);
}

}  // namespace Ricerca
