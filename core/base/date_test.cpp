/*
 * Checks the conversions between instants and local calendar days, clock times and ISO 8601 text,
 * above all around the days the clocks change. Expected values are fixed UTC texts, instants built
 * by Prova::alle or, over a whole year, the C library's mktime. A Prova::FusoOrario governs the
 * zone for the checks in its scope; several checks outside such a scope expect Rome time, so they
 * depend on the zone the tests start with.
 */
#include "core/base/date.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "core/base/prova.hpp"

namespace {

TEST(Date, LocalDayFollowsTheTimeZone) {
    // 23:30 UTC is 00:30 of the 6th in Rome (+01:00) but 18:30 of the 5th in New York (-05:00).
    Date::Istante mezzanotteUtc = *Date::daIso8601("2025-03-05T23:30:00Z");
    EXPECT_EQ(Date::giorno(mezzanotteUtc), "2025-03-06");  // Rome is ahead of UTC
    {
        Prova::FusoOrario ny("America/New_York");
        EXPECT_EQ(Date::giorno(mezzanotteUtc), "2025-03-05");
    }
    EXPECT_EQ(Date::formatta(Prova::alle(2025, 3, 5, 7, 8, 9), "%Y-%m-%d_%H-%M-%S"),
              "2025-03-05_07-08-09");
}

// An instant is on the day of its giornata: also across midnight, the end
// of a month and the days the clocks change (23 and 25 hours long).
TEST(Date, TheLocalDayIsTheSpanOfItsDate) {
    for (const char* fuso : {"Europe/Rome", "America/New_York"}) {
        Prova::FusoOrario zona(fuso);
        // The instants are built after the zone is set, so they are local times of that zone: a
        // 23-hour day in one zone is an ordinary day in the other.
        for (Date::Istante t :
             {Prova::alle(2026, 3, 29, 12), Prova::alle(2026, 10, 25, 0),
              Prova::alle(2026, 12, 31, 23, 59, 59), Prova::alle(2026, 3, 8, 3)}) {
            const auto [inizio, fine] = Date::giornata(t);
            // The start may equal the instant, as at 00:00 on 25 October, but the end may not: it
            // already belongs to the next day.
            EXPECT_LE(inizio, t) << fuso;
            EXPECT_GT(fine, t) << fuso;
            EXPECT_EQ(Date::giorno(inizio), Date::giorno(t)) << fuso;
            EXPECT_NE(Date::giorno(inizio - std::chrono::seconds(1)), Date::giorno(t)) << fuso;
            EXPECT_NE(Date::giorno(fine), Date::giorno(t)) << fuso;
            EXPECT_EQ(Date::giorno(fine - std::chrono::seconds(1)), Date::giorno(t)) << fuso;
        }
    }
    // From 00:00 at +01:00 (23:00Z on the 28th) to 00:00 at +02:00 (22:00Z on the 29th).
    const auto [inizio, fine] = Date::giornata(Prova::alle(2026, 3, 29, 12));  // Rome, 23 hours
    EXPECT_EQ(fine - inizio, std::chrono::hours(23));
}

TEST(Date, Iso8601RoundTripsAndReadsOffsets) {
    Date::Istante t = Prova::alle(2026, 12, 17, 5, 7, 40);
    EXPECT_EQ(Date::iso8601(t), "2026-12-17T04:07:40Z");
    EXPECT_EQ(Date::daIso8601(Date::iso8601(t)), t);
    EXPECT_EQ(Date::daIso8601("2026-12-17T05:07:40+01:00"), t);
    EXPECT_EQ(Date::daIso8601("2026-12-17T04:07:40.250Z"), t + std::chrono::milliseconds(250));
    // In order: empty, no time, no zone, a day February lacks, and text left over after the "Z".
    for (const char* sbagliata : {"", "2026-12-17", "2026-12-17T04:07:40", "2026-02-30T00:00:00Z",
                                  "2026-12-17T04:07:40Zx"})
        EXPECT_FALSE(Date::daIso8601(sbagliata).has_value()) << sbagliata;
}

TEST(Date, ReadsStrictDays) {
    EXPECT_EQ(Date::daGiorno("2025-03-05"), Prova::alle(2025, 3, 5, 0, 0, 0));
    for (const char* sbagliato : {"2025-3-05", "2025-02-29", "2025-03-05 ", "abcd-ef-gh"})
        EXPECT_FALSE(Date::daGiorno(sbagliato).has_value()) << sbagliato;
    EXPECT_TRUE(Date::daGiorno("2024-02-29").has_value());
}

// Days a notebook may hold but an instant cannot: the nearest instant there
// is, never a wrapped-around one.
TEST(Date, DaysBeyondTheInstantsRangeAreItsEnds) {
    // A 64-bit count of nanoseconds reaches about 292 years either side of 1970, so both years lie
    // outside it.
    EXPECT_EQ(Date::daGiorno("0000-01-01"), Date::Istante::min());
    EXPECT_EQ(Date::daGiorno("9999-12-31"), Date::Istante::max());
    EXPECT_LT(*Date::daGiorno("0000-01-01"), *Date::daGiorno("2025-03-05"));
}

TEST(Date, LocalTimesAcrossChangesOfOffset) {
    struct Caso {
        const char* fuso;
        int anno, mese, giorno, ora, minuto;
        const char* atteso;
    };
    // Skipped times move forward by the skip; times shown twice are their
    // first instant.
    for (const Caso& c : {
             // A skipped time is read with the offset before the change: 02:30 in Rome at +01:00
             // is 01:30Z, which the clocks show as 03:30. A time shown twice takes the earlier
             // offset too: 02:30 at +02:00 is 00:30Z. Lord Howe moves by only half an hour, and
             // Santiago skips midnight itself.
             Caso{"Europe/Rome", 2026, 3, 29, 2, 30, "2026-03-29T01:30:00Z"},
             Caso{"Europe/Rome", 2026, 10, 25, 2, 30, "2026-10-25T00:30:00Z"},
             Caso{"America/New_York", 2026, 3, 8, 2, 30, "2026-03-08T07:30:00Z"},
             Caso{"America/New_York", 2026, 11, 1, 1, 30, "2026-11-01T05:30:00Z"},
             Caso{"Australia/Lord_Howe", 2026, 10, 4, 2, 15, "2026-10-03T15:45:00Z"},
             Caso{"America/Santiago", 2026, 9, 6, 0, 0, "2026-09-06T04:00:00Z"},
         }) {
        Prova::FusoOrario fuso(c.fuso);
        EXPECT_EQ(Date::iso8601(*Date::localeDa(c.anno, c.mese, c.giorno, c.ora, c.minuto)), c.atteso)
            << c.fuso << " " << c.mese << "-" << c.giorno << " " << c.ora << ":" << c.minuto;
    }

    // Every quarter of an hour of a year: the clock time shown again, and
    // mktime's instant wherever the time is neither skipped nor shown twice.
    for (const char* nome : {"Europe/Rome", "America/New_York", "Australia/Lord_Howe"}) {
        Prova::FusoOrario fuso(nome);
        for (int giorni = 0; giorni < 365; ++giorni) {
            // Steps of 24 hours from noon stay on the intended date: a change of offset moves the
            // clock to 11:30 or 13:00, never across midnight.
            const std::tm giorno = Date::locale(Prova::alle(2026, 1, 1, 12) + std::chrono::days(giorni));
            for (int minuti = 0; minuti < 24 * 60; minuti += 15) {
                std::tm chiesto = giorno;
                chiesto.tm_hour = minuti / 60;
                chiesto.tm_min = minuti % 60;
                chiesto.tm_sec = 0;
                // The copied flag is the one in force at noon, which can be wrong earlier on a day
                // of change; -1 leaves the choice to mktime.
                chiesto.tm_isdst = -1;
                char testo[32];
                // The text is taken before mktime, which rewrites its argument: a skipped 02:30
                // would come back as 03:30 and the comparison below would no longer notice the
                // skip.
                std::strftime(testo, sizeof testo, "%Y-%m-%d %H:%M", &chiesto);
                const Date::Istante nostro = *Date::localeDa(chiesto.tm_year + 1900, chiesto.tm_mon + 1,
                                                             chiesto.tm_mday, chiesto.tm_hour, chiesto.tm_min);
                const Date::Istante sistema = Date::daSecondi(std::mktime(&chiesto));
                if (Date::formatta(sistema, "%Y-%m-%d %H:%M") != testo) continue;  // skipped
                ASSERT_EQ(Date::formatta(nostro, "%Y-%m-%d %H:%M"), testo) << nome;
                // The answer should be the first showing, so a second one is looked for only
                // later: one hour on for Rome and New York, thirty minutes on for Lord Howe. With
                // the flag at -1 mktime may pick either showing, so the two instants are compared
                // only when there is one.
                const bool dueVolte =
                    Date::formatta(nostro + std::chrono::hours(1), "%Y-%m-%d %H:%M") == testo ||
                    Date::formatta(nostro + std::chrono::minutes(30), "%Y-%m-%d %H:%M") == testo;
                if (!dueVolte) {
                    ASSERT_EQ(nostro, sistema) << nome << " " << testo;
                }
            }
        }
    }
}

}  // namespace
