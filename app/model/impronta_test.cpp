#include "app/model/impronta.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/prova.hpp"

namespace {

// A file dated after 2262, which a file system accepts, fingerprints at the
// last instant a time point holds: the conversion to nanoseconds never
// overflows into a date centuries before.
TEST(Impronta, UnFileDatato2300NonTraboccaNelPassato) {
    Prova::Cartella cartella;
    const std::string file = cartella / "BREVANO.md";
    Prova::scrivi(file, "- x\n");
    const struct timespec tempi[2] = {{10413792000, 999999999}, {10413792000, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), tempi, 0), 0);  // 2300-01-01

    const std::optional<Impronta> impronta = Impronta::di(file);
    ASSERT_TRUE(impronta);
    EXPECT_EQ(impronta->modificato, Date::Istante::max());
    EXPECT_EQ(impronta->versione().modificato, Date::Istante::max().time_since_epoch().count());

    // The last second a time point holds keeps its nanoseconds only as far
    // as they fit; a second before it, all of them.
    const std::int64_t ultimo = Date::secondi(Date::Istante::max());
    for (const std::int64_t secondo : {ultimo, ultimo - 1}) {
        const struct timespec quasi[2] = {{secondo, 999999999}, {secondo, 999999999}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), quasi, 0), 0);
        const Date::Istante atteso =
            secondo == ultimo ? Date::Istante::max()
                              : Date::daSecondi(secondo) + std::chrono::nanoseconds(999999999);
        EXPECT_EQ(Impronta::di(file)->modificato, atteso) << secondo;
    }
}

}  // namespace
