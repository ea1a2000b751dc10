#include "core/base/date.hpp"

#include <gtest/gtest.h>

#include "core/base/prova.hpp"

namespace {

TEST(Date, LocalDayFollowsTheTimeZone) {
    Date::Istante mezzanotteUtc = *Date::daIso8601("2025-03-05T23:30:00Z");
    EXPECT_EQ(Date::giorno(mezzanotteUtc), "2025-03-06");  // Rome is ahead of UTC
    {
        Prova::FusoOrario ny("America/New_York");
        EXPECT_EQ(Date::giorno(mezzanotteUtc), "2025-03-05");
    }
    EXPECT_EQ(Date::formatta(Prova::alle(2025, 3, 5, 7, 8, 9), "%Y-%m-%d_%H-%M-%S"),
              "2025-03-05_07-08-09");
}

TEST(Date, Iso8601RoundTripsAndReadsOffsets) {
    Date::Istante t = Prova::alle(2026, 12, 17, 5, 7, 40);
    EXPECT_EQ(Date::iso8601(t), "2026-12-17T04:07:40Z");
    EXPECT_EQ(Date::daIso8601(Date::iso8601(t)), t);
    EXPECT_EQ(Date::daIso8601("2026-12-17T05:07:40+01:00"), t);
    EXPECT_EQ(Date::daIso8601("2026-12-17T04:07:40.250Z"), t + std::chrono::milliseconds(250));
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

}  // namespace
