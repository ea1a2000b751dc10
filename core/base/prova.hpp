// Test support shared by every test program. The test main pins the
// environment before any test runs: HOME and XDG_DATA_HOME point into a fresh
// temporary folder, TZ is "Europe/Rome", the language is Italian
// (BREVANO_LINGUA=it) and the C locale is POSIX.
#pragma once

#include <string>
#include <string_view>

#include "core/base/date.hpp"

namespace Prova {

// A temporary folder removed with everything in it at the end of its scope.
class Cartella {
public:
    Cartella();
    ~Cartella();
    Cartella(const Cartella&) = delete;
    Cartella& operator=(const Cartella&) = delete;

    const std::string& percorso() const { return percorso_; }
    // The path of a name inside the folder.
    std::string operator/(std::string_view nome) const;

private:
    std::string percorso_;
};

// The pinned home folder of this test program (empty at start).
const std::string& casa();

// Writes a whole file, creating its folders.
void scrivi(const std::string& percorso, std::string_view testo);

// Reads a whole file ("" when missing).
std::string leggi(const std::string& percorso);

// Sets a file's access and modification times.
void modificato(const std::string& percorso, Date::Istante quando);

// A fixed local instant: the calendar date and time in TZ "Europe/Rome".
Date::Istante alle(int anno, int mese, int giorno, int ora = 12, int minuto = 0, int secondo = 0);

// Sets TZ for the scope and restores it after.
class FusoOrario {
public:
    explicit FusoOrario(const char* tz);
    ~FusoOrario();

private:
    std::string prima_;
};

}  // namespace Prova
