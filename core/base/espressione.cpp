/*
 * Wraps PCRE2's 8-bit interface: the constructor compiles a pattern once, and every search then
 * goes through cercaDa, which turns PCRE2's offsets into byte ranges. A single search lets PCRE2
 * check the text's UTF-8; tutte checks it once itself and switches that check off for its repeated
 * searches. The replacing methods are built on tutte, so they share its handling of empty matches
 * and invalid text.
 */
#include "core/base/espressione.hpp"

// Must come before the header: it makes the generic pcre2_ names stand for the functions on 8-bit
// units.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

#include "core/base/testo.hpp"

// Owns the compiled pattern. Freeing a null pointer does nothing, so a constructor that throws
// after a failed compilation cleans up correctly.
struct Espressione::Compilata {
    pcre2_code* codice = nullptr;
    ~Compilata() { pcre2_code_free(codice); }
};

namespace {

// Match data sized for the pattern, freed at the end of its scope.
struct DatiTrovata {
    // Keep it a local that is not copied: a copy would free the same data twice.
    pcre2_match_data* dati;
    explicit DatiTrovata(const pcre2_code* codice)
        : dati(pcre2_match_data_create_from_pattern(codice, nullptr)) {}
    ~DatiTrovata() { pcre2_match_data_free(dati); }
};

}  // namespace

Espressione::Espressione(std::string_view schema, unsigned opzioni)
    : compilata_(std::make_unique<Compilata>()) {
    uint32_t flag = PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK;
    if (opzioni & senzaMaiuscole) flag |= PCRE2_CASELESS;
    if (opzioni & righe) flag |= PCRE2_MULTILINE;
    if (opzioni & puntoTutto) flag |= PCRE2_DOTALL;
    int errore = 0;
    PCRE2_SIZE posizione = 0;
    // The mask takes PCRE2_NO_UTF_CHECK out again, so the pattern's own UTF-8 is checked and a bad
    // one ends in the exception below.
    compilata_->codice = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(schema.data()), schema.size(),
                                       flag & ~PCRE2_NO_UTF_CHECK, &errore, &posizione, nullptr);
    if (compilata_->codice == nullptr) {
        PCRE2_UCHAR messaggio[256];
        pcre2_get_error_message(errore, messaggio, sizeof messaggio);
        throw std::invalid_argument("invalid regular expression at " + std::to_string(posizione) +
                                    ": " + reinterpret_cast<const char*>(messaggio));
    }
    pcre2_jit_compile(compilata_->codice, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
}

// Defaulted here, where Compilata is complete, as the unique_ptr needs to delete it. An object
// moved from holds no pattern: it may be destroyed or assigned to, not searched with.
Espressione::~Espressione() = default;
Espressione::Espressione(Espressione&&) noexcept = default;
Espressione& Espressione::operator=(Espressione&&) noexcept = default;

std::optional<Espressione::Trovata> Espressione::cerca(std::string_view testo,
                                                       std::size_t da) const {
    return cercaDa(testo, da, true);
}

// Pass `verifica` as false only for text already known to be valid UTF-8 and a `da` at the start
// of a code point: PCRE2 then checks neither.
std::optional<Espressione::Trovata> Espressione::cercaDa(std::string_view testo, std::size_t da,
                                                         bool verifica) const {
    // `da` equal to the size is allowed, since an empty match can lie at the very end.
    if (da > testo.size()) return std::nullopt;
    DatiTrovata dati(compilata_->codice);
    // The whole text is passed with an offset, not cut at `da`, so that ^, \b and lookbehinds
    // still see what comes before.
    int esito = pcre2_match(compilata_->codice, reinterpret_cast<PCRE2_SPTR>(testo.data()),
                            testo.size(), da, verifica ? 0 : PCRE2_NO_UTF_CHECK, dati.dati,
                            nullptr);
    if (esito == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // PCRE2's errors are negative and the UTF-8 ones run downwards from ERR1 to ERR21, hence the
    // direction of the comparisons.
    if (esito < 0) {
        // Invalid UTF-8 never matches; any other failure (a resource limit)
        // must not pass for "no match": masking would silently stop.
        bool utf8 = (esito <= PCRE2_ERROR_UTF8_ERR1 && esito >= PCRE2_ERROR_UTF8_ERR21) ||
                    esito == PCRE2_ERROR_BADUTFOFFSET;
        if (utf8) return std::nullopt;
        PCRE2_UCHAR messaggio[256];
        pcre2_get_error_message(esito, messaggio, sizeof messaggio);
        throw std::runtime_error(std::string("regular expression failed: ") +
                                 reinterpret_cast<const char*>(messaggio));
    }
    uint32_t gruppi = pcre2_get_ovector_count(dati.dati);
    const PCRE2_SIZE* vettore = pcre2_get_ovector_pointer(dati.dati);
    Trovata trovata;
    trovata.inizi.resize(gruppi);
    trovata.fini.resize(gruppi);
    for (uint32_t i = 0; i < gruppi; ++i) {
        // `esito` is one more than the highest group that took part; a lower group may still be
        // unset. With (a)|(b) on "b" it is 3, and group 1 gets npos.
        bool presente = i < static_cast<uint32_t>(esito) && vettore[2 * i] != PCRE2_UNSET;
        trovata.inizi[i] = presente ? vettore[2 * i] : std::string_view::npos;
        trovata.fini[i] = presente ? vettore[2 * i + 1] : std::string_view::npos;
    }
    return trovata;
}

std::vector<Espressione::Trovata> Espressione::tutte(std::string_view testo) const {
    std::vector<Trovata> risultato;
    if (!Testo::utf8Valido(testo)) return risultato;  // checked once, not at every match
    std::size_t da = 0;
    while (da <= testo.size()) {
        auto trovata = cercaDa(testo, da, false);
        if (!trovata) break;
        std::size_t fine = trovata->fine();
        // Without the step the same empty match would be found forever. For x* on "aè" (3 bytes)
        // the matches lie at 0, 1 and 3; the next start, 4, ends the loop.
        if (fine == trovata->inizio()) {
            // An empty match: step over one whole code point.
            fine = trovata->inizio() + 1;
            while (fine < testo.size() && (static_cast<unsigned char>(testo[fine]) & 0xC0) == 0x80)
                ++fine;
        }
        risultato.push_back(std::move(*trovata));
        da = fine;
    }
    return risultato;
}

std::string Espressione::sostituisci(
    std::string_view testo, const std::function<std::string(const Trovata&)>& sostituto) const {
    std::string risultato;
    std::size_t copiato = 0;
    // All matches are found before the first replacement, so inserted text is never searched.
    // Invalid UTF-8 gives no matches and comes back unchanged.
    for (const Trovata& trovata : tutte(testo)) {
        risultato.append(testo.substr(copiato, trovata.inizio() - copiato));
        risultato += sostituto(trovata);
        copiato = trovata.fine();
    }
    risultato.append(testo.substr(copiato));
    return risultato;
}

// `con` is inserted literally: a "$1" in it is not a group reference.
std::string Espressione::sostituisci(std::string_view testo, std::string_view con) const {
    return sostituisci(testo, [con](const Trovata&) { return std::string(con); });
}
