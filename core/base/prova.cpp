/*
 * Provides throwaway folders, file and time helpers, and the main that runs the tests. main calls
 * casa() first, because the variables it sets point into that folder, and starts the tests only
 * once the environment, time zone and locale are in place. The folder is a function-local static,
 * so it outlasts the tests and is removed at normal exit.
 */
#include "core/base/prova.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Prova {

namespace {

std::string nuovaCartella() {
    std::string modello = (std::filesystem::temp_directory_path() / "brevano-prova-XXXXXX").string();
    // mkdtemp creates the folder and writes the unique name over the X's in place, so modello then
    // holds the real path.
    if (mkdtemp(modello.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return modello;
}

}  // namespace

Cartella::Cartella() : percorso_(nuovaCartella()) {}

Cartella::~Cartella() {
    // With an error code, remove_all reports a file system failure here instead of throwing out of
    // the destructor, which would end the program.
    std::error_code ignorato;
    std::filesystem::remove_all(percorso_, ignorato);
}

std::string Cartella::operator/(std::string_view nome) const {
    return percorso_ + "/" + std::string(nome);
}

const std::string& casa() {
    static const Cartella cartella;
    return cartella.percorso();
}

void scrivi(const std::string& percorso, std::string_view testo) {
    std::filesystem::create_directories(std::filesystem::path(percorso).parent_path());
    std::ofstream file(percorso, std::ios::binary | std::ios::trunc);
    file.write(testo.data(), static_cast<std::streamsize>(testo.size()));
    if (!file) throw std::runtime_error("cannot write " + percorso);
}

std::string leggi(const std::string& percorso) {
    std::ifstream file(percorso, std::ios::binary);
    std::ostringstream testo;
    // A missing file inserts no characters; that only marks the stream as failed, and str() still
    // returns "".
    testo << file.rdbuf();
    return testo.str();
}

void modificato(const std::string& percorso, Date::Istante quando) {
    const timespec tempi[2] = {{Date::secondi(quando), 0}, {Date::secondi(quando), 0}};
    if (utimensat(AT_FDCWD, percorso.c_str(), tempi, 0) != 0)
        throw std::runtime_error("cannot date " + percorso);
}

Date::Istante alle(int anno, int mese, int giorno, int ora, int minuto, int secondo) {
    // Must stay alive through the conversion below: its destructor puts the previous zone back
    // after the result is computed.
    FusoOrario roma("Europe/Rome");
    return *Date::localeDa(anno, mese, giorno, ora, minuto, secondo);
}

FusoOrario::FusoOrario(const char* tz) {
    const char* attuale = getenv("TZ");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    prima_ = attuale ? attuale : "";
    setenv("TZ", tz, 1);
    tzset();
}

FusoOrario::~FusoOrario() {
    setenv("TZ", prima_.c_str(), 1);
    tzset();
}

}  // namespace Prova

int main(int argc, char** argv) {
    const std::string& casa = Prova::casa();
    setenv("HOME", casa.c_str(), 1);
    setenv("XDG_DATA_HOME", (casa + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (casa + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Rome", 1);
    setenv("BREVANO_LINGUA", "it", 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("TESSARO_DOMANDA_DI");
    unsetenv("CURSOR_PROJECT_DIR");
    unsetenv("TESSARO_COLLEGAMENTI");
    unsetenv("TESSARO_APPLICAZIONI");
    tzset();
    std::setlocale(LC_ALL, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
