/*
 * Checks the text that testoErrore builds for a file error, for a plain system error and for an
 * error that arrives already worded, the first two in both interface languages. The language is a
 * global setting, so the test switches it for each row and sets it again at the end.
 */
#include "app/model/testo_errore.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "core/base/errore.hpp"
#include "core/notebook/lingua.hpp"

namespace {

TEST(TestoErrore, FileFailuresInTheInterfaceLanguageThenTheSystemsText) {
    // Taken from the library rather than spelled out, since the wording of system messages differs
    // between platforms.
    const std::string enoent = std::generic_category().message(ENOENT);
    const ErroreFile provvisorio(ErroreFile::Cosa::provvisorio, "/p/BREVANO.md", ENOENT);
    const std::system_error altro(EACCES, std::generic_category(), "cannot do it");
    struct Caso {
        bool italiano;
        // A reference keeps the dynamic type that testoErrore casts on; a std::exception held by
        // value would be sliced.
        const std::exception& errore;
        std::string testo;
    };
    const Caso casi[] = {
        {true, provvisorio,
         "Non riesco a creare un file provvisorio per /p/BREVANO.md: " + enoent},
        {false, provvisorio, "Cannot create a temporary file for /p/BREVANO.md: " + enoent},
        {true, altro, "Non ci sono riuscito: " + std::generic_category().message(EACCES)},
        {false, altro, "It didn't work: " + std::generic_category().message(EACCES)},
    };
    for (const Caso& caso : casi) {
        Lingua::imposta(caso.italiano);
        EXPECT_EQ(testoErrore(caso.errore), caso.testo);
    }
    // What() stays English, for the logs and the command line.
    EXPECT_EQ(std::string(provvisorio.what()),
              "cannot create a temporary file for /p/BREVANO.md: " + enoent);
    // An error already worded is shown as it is.
    EXPECT_EQ(testoErrore(ErroreBrevano(1, "Non riesco a creare il quaderno in /p")),
              "Non riesco a creare il quaderno in /p");
    // The table's last row left the language at English, which later tests in the same process
    // would inherit.
    Lingua::imposta(true);
}

}  // namespace
