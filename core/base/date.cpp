#include "core/base/date.hpp"

#include <time.h>

#include <cstdio>

#include "core/base/testo.hpp"

namespace Date {

namespace {

// Reads `quante` ASCII digits at `da` into `valore`.
bool cifre(std::string_view testo, std::size_t da, std::size_t quante, int& valore) {
    if (da + quante > testo.size()) return false;
    std::optional<int> letto = Testo::numero(testo.substr(da, quante));
    if (letto) valore = *letto;
    return letto.has_value();
}

// The broken-down form of a calendar date and time.
std::tm calendario(int anno, int mese, int giorno, int ora, int minuto, int secondo) {
    std::tm tempo{};
    tempo.tm_year = anno - 1900;
    tempo.tm_mon = mese - 1;
    tempo.tm_mday = giorno;
    tempo.tm_hour = ora;
    tempo.tm_min = minuto;
    tempo.tm_sec = secondo;
    return tempo;
}

// The local offset from UTC at the instant `secondi`, in seconds.
long scarto(std::int64_t secondi) {
    const time_t t = static_cast<time_t>(secondi);
    std::tm tempo{};
    localtime_r(&t, &tempo);
    return tempo.tm_gmtoff;
}

}  // namespace

bool esiste(int anno, int mese, int giorno) {
    static const int giorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mese < 1 || mese > 12 || giorno < 1) return false;
    if (giorno <= 28) return true;  // every month has them
    bool bisestile = (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
    int massimo = giorni[mese - 1] + (mese == 2 && bisestile ? 1 : 0);
    return giorno <= massimo;
}

Istante daSecondi(std::int64_t secondi) {
    // An instant counts nanoseconds, about 292 years either side of 1970: a
    // time beyond (year 0000, 9999) is the nearest instant there is.
    constexpr std::int64_t limite =
        std::chrono::duration_cast<std::chrono::seconds>(Istante::duration::max()).count();
    if (secondi > limite) return Istante::max();
    if (secondi < -limite) return Istante::min();
    return Istante(std::chrono::seconds(secondi));
}

std::int64_t secondi(Istante istante) {
    return std::chrono::floor<std::chrono::seconds>(istante.time_since_epoch()).count();
}

std::tm locale(Istante istante) {
    time_t t = static_cast<time_t>(secondi(istante));
    std::tm risultato{};
    localtime_r(&t, &risultato);
    return risultato;
}

std::string formatta(Istante istante, const char* formato) {
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::tm tempo = locale(istante);
    char buffer[128];
    std::size_t n = strftime_l(buffer, sizeof buffer, formato, &tempo, posix);
    return std::string(buffer, n);
}

std::string giorno(Istante istante) {
    return formatta(istante, "%Y-%m-%d");
}

std::string iso8601(Istante istante) {
    time_t t = static_cast<time_t>(secondi(istante));
    std::tm tempo{};
    gmtime_r(&t, &tempo);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tempo.tm_year + 1900,
                  tempo.tm_mon + 1, tempo.tm_mday, tempo.tm_hour, tempo.tm_min, tempo.tm_sec);
    return buffer;
}

std::optional<Istante> daIso8601(std::string_view testo) {
    int anno, mese, gg, ora, minuto, secondo;
    if (testo.size() < 20 || !cifre(testo, 0, 4, anno) || testo[4] != '-' ||
        !cifre(testo, 5, 2, mese) || testo[7] != '-' || !cifre(testo, 8, 2, gg) ||
        (testo[10] != 'T' && testo[10] != 't') || !cifre(testo, 11, 2, ora) || testo[13] != ':' ||
        !cifre(testo, 14, 2, minuto) || testo[16] != ':' || !cifre(testo, 17, 2, secondo))
        return std::nullopt;
    if (!esiste(anno, mese, gg) || ora > 23 || minuto > 59 || secondo > 60) return std::nullopt;
    std::size_t pos = 19;
    std::chrono::nanoseconds frazione{0};
    if (pos < testo.size() && testo[pos] == '.') {
        ++pos;
        std::int64_t valore = 0, scala = 1000000000;
        std::size_t inizio = pos;
        while (pos < testo.size() && testo[pos] >= '0' && testo[pos] <= '9') {
            if (scala > 1) {
                scala /= 10;
                valore += (testo[pos] - '0') * scala;
            }
            ++pos;
        }
        if (pos == inizio) return std::nullopt;
        frazione = std::chrono::nanoseconds(valore);
    }
    int scarto = 0;
    if (pos < testo.size() && (testo[pos] == 'Z' || testo[pos] == 'z')) {
        ++pos;
    } else if (pos < testo.size() && (testo[pos] == '+' || testo[pos] == '-')) {
        int ore, minuti;
        bool conDuePunti = pos + 3 < testo.size() && testo[pos + 3] == ':';
        if (!cifre(testo, pos + 1, 2, ore) || !cifre(testo, pos + (conDuePunti ? 4 : 3), 2, minuti))
            return std::nullopt;
        scarto = (ore * 60 + minuti) * 60 * (testo[pos] == '-' ? -1 : 1);
        pos += conDuePunti ? 6 : 5;
    } else {
        return std::nullopt;
    }
    if (pos != testo.size()) return std::nullopt;
    std::tm tempo = calendario(anno, mese, gg, ora, minuto, secondo);
    time_t t = timegm(&tempo) - scarto;
    return daSecondi(t) + std::chrono::duration_cast<Istante::duration>(frazione);
}

std::optional<Istante> localeDa(int anno, int mese, int giorno, int ora, int minuto, int secondo) {
    if (!esiste(anno, mese, giorno) || ora < 0 || ora > 23 || minuto < 0 || minuto > 59 ||
        secondo < 0 || secondo > 59)
        return std::nullopt;
    // Not mktime: without TZ it looks at the zone file again at every call.
    // The clock time read as UTC, less the offset in force at that instant:
    // the offset a day before and the one a day after are the candidates,
    // since no offset reaches a day.
    using namespace std::chrono;
    const std::int64_t comeUtc =
        sys_days(year(anno) / mese / giorno).time_since_epoch().count() * 86400 + ora * 3600 +
        minuto * 60 + secondo;
    const long prima = scarto(comeUtc - 86400);
    const long dopo = scarto(comeUtc + 86400);
    // A time that comes twice (the clocks went back) is its first one.
    for (long candidato : {prima, dopo})
        if (scarto(comeUtc - candidato) == candidato) return daSecondi(comeUtc - candidato);
    // A time the clocks skipped moves forward by the skip, as with mktime.
    return daSecondi(comeUtc - prima);
}

std::pair<Istante, Istante> giornata(Istante istante) {
    using namespace std::chrono;
    const std::tm ora = locale(istante);
    const year_month_day oggi{year(ora.tm_year + 1900),
                              month(static_cast<unsigned>(ora.tm_mon + 1)),
                              day(static_cast<unsigned>(ora.tm_mday))};
    auto inizio = [](year_month_day giorno) {
        return *localeDa(static_cast<int>(giorno.year()),
                         static_cast<int>(unsigned(giorno.month())),
                         static_cast<int>(unsigned(giorno.day())));
    };
    return {inizio(oggi), inizio(year_month_day(sys_days(oggi) + days(1)))};
}

std::optional<Istante> daGiorno(std::string_view testo) {
    int anno, mese, gg;
    if (testo.size() != 10 || !cifre(testo, 0, 4, anno) || testo[4] != '-' ||
        !cifre(testo, 5, 2, mese) || testo[7] != '-' || !cifre(testo, 8, 2, gg))
        return std::nullopt;
    return localeDa(anno, mese, gg);
}

}  // namespace Date
