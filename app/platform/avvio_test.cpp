/*
 * Checks the login entry through the real file below the test home, with preferences kept in
 * memory. The state under test is that file plus one preference: each test prepares them, calls
 * Avvio, and reads both back. The autostart folder is removed around each test, and the last one
 * has the desktop's own launcher start the entry.
 */
#include "app/platform/avvio.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/model/preferenze.hpp"
#include "app/platform/voce_desktop.hpp"
#include "core/base/file.hpp"
#include "core/base/prova.hpp"

namespace {

namespace fs = std::filesystem;

class AvvioTest : public testing::Test {
  protected:
    // Removes the whole folder, not just the entry, since one test puts a plain file in its place;
    // remove_all handles either and accepts a missing path.
    void SetUp() override { fs::remove_all(fs::path(Avvio::voce()).parent_path()); }
    void TearDown() override { fs::remove_all(fs::path(Avvio::voce()).parent_path()); }

    // The command line the entry starts.
    static std::vector<std::string> comando() {
        // Undoes the quoting of Exec, so tests compare arguments and not the written form. A line
        // that cannot be parsed gives an empty list, which fails the comparison.
        const auto chiavi = VoceDesktop::chiavi(Prova::leggi(Avvio::voce()));
        return VoceDesktop::argomenti(chiavi.at("Exec")).value_or(std::vector<std::string>{});
    }
};

TEST_F(AvvioTest, VoceNellaCartellaAutostart) {
    EXPECT_EQ(Avvio::voce(), Prova::casa() + "/.config/autostart/brevano.desktop");
}

// Preference × entry × installed: what a launch leaves behind.
TEST_F(AvvioTest, TabellaDelLancio) {
    enum class Voce { nessuna, accesa, nascosta, spentaGnome };
    // The old path makes a rewrite visible. Voce::nessuna has no text here because it means no
    // file, so at() must not be called with it.
    const std::map<Voce, std::string> testi = {
        {Voce::accesa, "[Desktop Entry]\nType=Application\nExec=/vecchio/brevano\n"},
        {Voce::nascosta, "[Desktop Entry]\nType=Application\nExec=/vecchio/brevano\nHidden=true\n"},
        {Voce::spentaGnome,
         "[Desktop "
         "Entry]\nType=Application\nExec=/vecchio/brevano\nX-GNOME-Autostart-enabled=false\n"},
    };
    struct Caso {
        std::optional<bool> preferenza;
        Voce voce;
        bool installato;
        bool scritta;  // the entry now starts /nuovo/brevano
    };
    // Three preference states, four entries and two install states make 24 cases.
    std::vector<Caso> casi;
    for (std::optional<bool> preferenza :
         {std::optional<bool>{}, std::optional<bool>{false}, std::optional<bool>{true}})
        for (Voce voce : {Voce::nessuna, Voce::accesa, Voce::nascosta, Voce::spentaGnome})
            for (bool installato : {false, true}) {
                // Missing and false both mean the first time, when even a hidden entry is
                // overwritten. With true, a hidden entry is left as the user set it.
                const bool primaVolta = !preferenza.value_or(false);
                casi.push_back({preferenza, voce, installato,
                                installato && (primaVolta || voce == Voce::accesa)});
            }

    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message()
                     << "preferenza " << (caso.preferenza ? int(*caso.preferenza) : -1) << " voce "
                     << int(caso.voce) << " installato " << caso.installato);
        fs::remove_all(fs::path(Avvio::voce()).parent_path());
        if (caso.voce != Voce::nessuna) Prova::scrivi(Avvio::voce(), testi.at(caso.voce));
        // Read before the launch, which may rewrite the file.
        const bool primaAttivo = Avvio::attivo();
        EXPECT_EQ(primaAttivo, caso.voce == Voce::accesa);
        PreferenzeMemoria preferenze;
        if (caso.preferenza) preferenze.imposta(Avvio::chiavePreferenza, *caso.preferenza);

        Avvio::controllaAllAvvio(preferenze, caso.installato, "/nuovo/brevano");

        if (caso.scritta) {
            EXPECT_TRUE(Avvio::attivo());
            EXPECT_EQ(comando(), std::vector<std::string>{"/nuovo/brevano"});
        } else {
            EXPECT_EQ(Avvio::attivo(), primaAttivo);
            // The text must be unchanged to the byte; a missing file reads as "".
            EXPECT_EQ(Prova::leggi(Avvio::voce()),
                      caso.voce == Voce::nessuna ? "" : testi.at(caso.voce));
        }
        EXPECT_EQ(preferenze.booleano(Avvio::chiavePreferenza),
                  caso.installato ? std::optional<bool>(true) : caso.preferenza);
    }
}

TEST_F(AvvioTest, AccendiESpegniDalleImpostazioni) {
    PreferenzeMemoria preferenze;
    Avvio::imposta(true, preferenze, "/opt/brevano/bin/brevano");
    EXPECT_TRUE(Avvio::attivo());
    EXPECT_EQ(preferenze.booleano(Avvio::chiavePreferenza), true);

    Avvio::imposta(false, preferenze, "/opt/brevano/bin/brevano");
    EXPECT_FALSE(Avvio::attivo());
    EXPECT_FALSE(File::esiste(Avvio::voce()));
    // The preference records that the entry has been set, not that it is on. With it true and the
    // entry gone, a later launch writes nothing.
    EXPECT_EQ(preferenze.booleano(Avvio::chiavePreferenza), true);

    // Switched off by the user: later launches leave it off.
    Avvio::controllaAllAvvio(preferenze, true, "/opt/brevano/bin/brevano");
    EXPECT_FALSE(Avvio::attivo());
}

TEST_F(AvvioTest, CartellaAutostartNonScrivibile) {
    // A file where the folder should be: no one, root included, can write.
    Prova::scrivi(fs::path(Avvio::voce()).parent_path().string(), "non una cartella");
    PreferenzeMemoria preferenze;
    EXPECT_THROW(Avvio::imposta(true, preferenze, "/opt/brevano"), std::system_error);
    // imposta() stores the preference after the write, so the exception leaves it missing.
    EXPECT_FALSE(preferenze.valore(Avvio::chiavePreferenza));
    EXPECT_FALSE(Avvio::attivo());

    // The launch ignores the failure and records the first time as done.
    Avvio::controllaAllAvvio(preferenze, true, "/opt/brevano");
    EXPECT_EQ(preferenze.booleano(Avvio::chiavePreferenza), true);
    // With a file as parent folder unlink() fails with ENOTDIR, not the tolerated ENOENT, so
    // togli() has a real error to swallow.
    EXPECT_NO_THROW(Avvio::togli());

    fs::remove(fs::path(Avvio::voce()).parent_path());
    // Root ignores permission bits, so the read-only folder proves something just for other users.
    if (geteuid() != 0) {
        fs::create_directories(fs::path(Avvio::voce()).parent_path());
        chmod(fs::path(Avvio::voce()).parent_path().c_str(), 0500);
        PreferenzeMemoria altre;
        EXPECT_THROW(Avvio::imposta(true, altre, "/opt/brevano"), std::system_error);
        EXPECT_FALSE(altre.valore(Avvio::chiavePreferenza));
        chmod(fs::path(Avvio::voce()).parent_path().c_str(), 0700);
    }
}

TEST_F(AvvioTest, TogliFunzionaAncheSenzaPreferenza) {
    Prova::scrivi(Avvio::voce(), "[Desktop Entry]\nType=Application\nExec=brevano\n");
    // Removal goes by path: neither the preference nor what Exec names matters.
    Avvio::togli();
    EXPECT_FALSE(File::esiste(Avvio::voce()));
}

// The entry as a desktop starts it: GLib's launcher runs the program at a
// path holding every character the format treats specially, "%" with "="
// (which a command would take for a variable assignment) included.
TEST_F(AvvioTest, IlProgrammaPartePerDavvero) {
    ASSERT_EQ(system("command -v gio >/dev/null 2>&1"), 0) << "gio (libglib2.0-bin) is missing";
    const Prova::Cartella cartella;
    // The first name has no "%" and goes straight into Exec; the others take the "sh -c" route,
    // with the path as "$0".
    for (const std::string nome :
         {"le mie app $HOME `x` \"q\" \\ ;", "cento%per cento", "50%=sconto", "a=b %c"}) {
        SCOPED_TRACE(nome);
        const std::string segno = cartella / "partito";
        const std::string programma = cartella / nome;
        Prova::scrivi(programma, "#!/bin/sh\ntouch '" + segno + "'\n");
        chmod(programma.c_str(), 0755);
        PreferenzeMemoria preferenze;
        Avvio::imposta(true, preferenze, programma);

        const std::string comando = "gio launch '" + Avvio::voce() + "' >/dev/null 2>&1";
        ASSERT_EQ(system(comando.c_str()), 0);
        // The launcher may return before the program has run, so this polls for up to 1000 × 10
        // ms, ten seconds.
        for (int i = 0; i < 1000 && !File::esiste(segno); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(File::esiste(segno));
        // Otherwise the next name would pass on this one's mark.
        fs::remove(segno);
    }
}

}  // namespace
