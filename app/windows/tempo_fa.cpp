/*
 * Words the distance between two instants in the interface language. Under a day, elapsed seconds
 * are divided by fixed lengths; from a day on, both instants become local calendar times and the
 * largest whole unit that fits is taken, from years down to days.
 */
#include "app/windows/tempo_fa.hpp"

#include <chrono>
#include <cmath>
#include <ctime>

#include "core/notebook/lingua.hpp"

namespace {

struct Unita {
    const char* singolare;
    const char* plurale;
    const char* singular;
    const char* plural;
};

constexpr Unita minuti{"minuto", "minuti", "minute", "minutes"};
constexpr Unita ore{"ora", "ore", "hour", "hours"};
constexpr Unita giorni{"giorno", "giorni", "day", "days"};
constexpr Unita settimane{"settimana", "settimane", "week", "weeks"};
constexpr Unita mesi{"mese", "mesi", "month", "months"};
constexpr Unita anni{"anno", "anni", "year", "years"};

std::string fa(long long quanti, const Unita& unita) {
    const bool uno = quanti == 1;
    const std::string numero = std::to_string(quanti) + " ";
    return L(numero + (uno ? unita.singolare : unita.plurale) + " fa",
             numero + (uno ? unita.singular : unita.plural) + " ago");
}

// Seconds from midnight, to compare two local times of day.
long long secondiDelGiorno(const std::tm& t) { return t.tm_hour * 3600LL + t.tm_min * 60 + t.tm_sec; }

}  // namespace

std::string tempoTrascorso(Date::Istante data, Date::Istante adesso) {
    using namespace std::chrono;
    const long long secondi = duration_cast<seconds>(adesso - data).count();
    // A date after adesso gives a negative count and ends here too.
    if (secondi < 60) return L("adesso", "just now");
    if (secondi < 3600) return fa(secondi / 60, minuti);
    if (secondi < 86400) return fa(secondi / 3600, ore);

    // From a day on, whole calendar units in local time.
    const std::tm da = Date::locale(data);
    const std::tm a = Date::locale(adesso);
    long long mesiInteri = (a.tm_year - da.tm_year) * 12LL + (a.tm_mon - da.tm_mon);
    // The last month counts only once its day and time are reached: 31 January to 1 March is one
    // month, not two.
    if (a.tm_mday < da.tm_mday ||
        (a.tm_mday == da.tm_mday && secondiDelGiorno(a) < secondiDelGiorno(da))) {
        --mesiInteri;
    }
    if (mesiInteri >= 12) return fa(mesiInteri / 12, anni);
    if (mesiInteri >= 1) return fa(mesiInteri, mesi);

    // Noon to noon across a clock change is 23 or 25 hours, which still rounds to one day. mktime
    // may alter its argument, so it gets copies.
    std::tm giornoDa = da;
    std::tm giornoA = a;
    giornoDa.tm_hour = giornoA.tm_hour = 12;
    giornoDa.tm_min = giornoA.tm_min = giornoDa.tm_sec = giornoA.tm_sec = 0;
    giornoDa.tm_isdst = giornoA.tm_isdst = -1;
    long long giorniInteri =
        std::llround(std::difftime(std::mktime(&giornoA), std::mktime(&giornoDa)) / 86400.0);
    if (secondiDelGiorno(a) < secondiDelGiorno(da)) --giorniInteri;
    // When clocks go back, 12:00 to 11:00 the next day is 24 hours but no whole day, so hours are
    // given.
    if (giorniInteri < 1) return fa(secondi / 3600, ore);
    if (giorniInteri >= 7) return fa(giorniInteri / 7, settimane);
    return fa(giorniInteri, giorni);
}

std::string tempoFa(const std::optional<Date::Istante>& data, Date::Istante adesso) {
    if (!data) return L("quaderno non trovato", "notebook not found");
    const std::string trascorso = tempoTrascorso(*data, adesso);
    return L("aggiornato ", "updated ") + trascorso;
}
