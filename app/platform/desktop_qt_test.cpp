/*
 * Exercises DesktopQt on real files, processes and environment variables, with DialoghiFinti
 * collecting the alerts that would otherwise open windows. Application folders are pointed at
 * temporary ones, so what is installed on the machine does not decide the results. Variables and
 * interface language belong to the whole process, so the tests that set them put them back at
 * their end.
 */
#include "app/platform/desktop_qt.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QTest>

#include "app/model/finti.hpp"
#include "app/platform/prova_piattaforma.hpp"
#include "core/base/file.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace {

TEST(DesktopQt, CestinoDiUnFile) {
    ProvaPiattaforma::applicazione();
    DialoghiFinti dialoghi;
    DesktopQt desktop(dialoghi);
    const std::string file = Prova::casa() + "/progetto/vecchio.txt";
    Prova::scrivi(file, "x");
    EXPECT_EQ(desktop.cestina(file), std::nullopt);
    EXPECT_FALSE(File::esiste(file));

    // A path that does not exist must give a reason; its wording is left open because it can come
    // from Qt.
    std::optional<std::string> errore = desktop.cestina(Prova::casa() + "/non-esiste");
    ASSERT_TRUE(errore);
    EXPECT_FALSE(errore->empty());
}

// A companion tool starts from its desktop entry: the Exec line is split
// into arguments and run without a shell.
TEST(DesktopQt, AvviaUnApplicazioneDallaSuaVoce) {
    ProvaPiattaforma::applicazione();
    DialoghiFinti dialoghi;
    DesktopQt desktop(dialoghi);
    const Prova::Cartella cartella;
    const std::string programma = cartella / "il mio tool";
    const std::string uscita = cartella / "argomenti";
    // The script writes each argument followed by a bar, which makes the boundaries between
    // arguments visible in the output.
    Prova::scrivi(programma, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + uscita + "\"\n");
    chmod(programma.c_str(), 0755);
    const std::string voce = cartella / "example.tessaro.pannoro.desktop";
    // The quoted program path holds spaces and must stay one argument. A shell would expand $HOME
    // and run id, so finding both unchanged in the output shows that none took part; %U disappears
    // because no files are passed.
    Prova::scrivi(voce, "[Desktop Entry]\nType=Application\nName=Pannoro\nExec=\"" +
                            cartella.percorso() + "/il mio tool\" --da \"$HOME\" `id` %U\n");

    desktop.avviaApplicazione(voce);
    // The program is detached and gives no end signal, so its output is polled for. The
    // redirection creates the file before printf fills it, hence the check that it is not empty.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return File::esiste(uscita) && !Prova::leggi(uscita).empty(); }, 5000));
    EXPECT_EQ(Prova::leggi(uscita), "--da|$HOME|`id`|");
}

TEST(DesktopQt, SchemaGestito) {
    ProvaPiattaforma::applicazione();
    DialoghiFinti dialoghi;
    DesktopQt desktop(dialoghi);
    const Prova::Cartella applicazioni;
    setenv("TESSARO_APPLICAZIONI", applicazioni.percorso().c_str(), 1);
    // The folder is still empty here. The same object must find the entry written next, since
    // gestisceSchema() asks for the applications again at each call.
    EXPECT_FALSE(desktop.gestisceSchema("pannoro"));
    Prova::scrivi(
        applicazioni / "example.tessaro.pannoro.desktop",
        "[Desktop Entry]\nType=Application\nExec=pannoro %u\nMimeType=x-scheme-handler/pannoro;\n");
    EXPECT_TRUE(desktop.gestisceSchema("pannoro"));
    unsetenv("TESSARO_APPLICAZIONI");
}

// On a desktop with no program for folders or web pages (no file manager
// answering on the bus, no application declaring the type), showing a
// notebook in the file manager and opening the guide say so, with the path,
// in the interface language.
TEST(DesktopQt, SenzaProgrammaLoDiceConIlPercorso) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella applicazioni, configurazione;
    setenv("TESSARO_APPLICAZIONI", applicazioni.percorso().c_str(), 1);
    setenv("XDG_CONFIG_HOME", configurazione.percorso().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", configurazione.percorso().c_str(), 1);
    // Whether the bus is then missing or merely has no file manager, mostraNelFileManager() ends
    // in apriFile() on the folder, and the alert is the same.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string quaderno = Prova::casa() + "/progetto/BREVANO.md";
    const std::string guida = Prova::casa() + "/guida/index.html";
    Prova::scrivi(quaderno, "# x\n");
    Prova::scrivi(guida, "<html></html>\n");

    for (bool italiano : {true, false}) {
        SCOPED_TRACE(italiano ? "it" : "en");
        Lingua::imposta(italiano);
        DialoghiFinti dialoghi;
        DesktopQt desktop(dialoghi);
        desktop.mostraNelFileManager(quaderno);
        // The alert may come during the call or only after the D-Bus error; ten seconds cover that
        // call's limit of five.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialoghi.avvisi.empty(); }, 10000));
        ASSERT_EQ(dialoghi.avvisi.size(), 1u);
        EXPECT_EQ(dialoghi.avvisi[0].titolo,
                  italiano ? "Non c'è un programma per aprire la cartella " + Prova::casa() + "/progetto."
                           : "There's no program to open the folder " + Prova::casa() + "/progetto.");
        EXPECT_EQ(dialoghi.avvisi[0].testo, "");

        desktop.apriFile(guida);
        // apriFile() raises its alert before returning, so the second one needs no wait.
        ASSERT_EQ(dialoghi.avvisi.size(), 2u);
        EXPECT_EQ(dialoghi.avvisi[1].titolo, italiano ? "Non c'è un programma per aprire " + guida + "."
                                                      : "There's no program to open " + guida + ".");
    }
    Lingua::imposta(true);
    unsetenv("TESSARO_APPLICAZIONI");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
