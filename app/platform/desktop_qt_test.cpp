#include "app/platform/desktop_qt.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QTest>

#include "app/platform/prova_piattaforma.hpp"
#include "core/base/file.hpp"
#include "core/base/prova.hpp"

namespace {

TEST(DesktopQt, CestinoDiUnFile) {
    ProvaPiattaforma::applicazione();
    DesktopQt desktop;
    const std::string file = Prova::casa() + "/progetto/vecchio.txt";
    Prova::scrivi(file, "x");
    EXPECT_EQ(desktop.cestina(file), std::nullopt);
    EXPECT_FALSE(File::esiste(file));

    std::optional<std::string> errore = desktop.cestina(Prova::casa() + "/non-esiste");
    ASSERT_TRUE(errore);
    EXPECT_FALSE(errore->empty());
}

// A companion tool starts from its desktop entry: the Exec line is split
// into arguments and run without a shell.
TEST(DesktopQt, AvviaUnApplicazioneDallaSuaVoce) {
    ProvaPiattaforma::applicazione();
    DesktopQt desktop;
    const Prova::Cartella cartella;
    const std::string programma = cartella / "il mio tool";
    const std::string uscita = cartella / "argomenti";
    Prova::scrivi(programma, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + uscita + "\"\n");
    chmod(programma.c_str(), 0755);
    const std::string voce = cartella / "example.tessaro.pannoro.desktop";
    Prova::scrivi(voce, "[Desktop Entry]\nType=Application\nName=Pannoro\nExec=\"" +
                            cartella.percorso() + "/il mio tool\" --da \"$HOME\" `id` %U\n");

    desktop.avviaApplicazione(voce);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return File::esiste(uscita) && !Prova::leggi(uscita).empty(); }, 5000));
    EXPECT_EQ(Prova::leggi(uscita), "--da|$HOME|`id`|");
}

TEST(DesktopQt, SchemaGestito) {
    ProvaPiattaforma::applicazione();
    DesktopQt desktop;
    const Prova::Cartella applicazioni;
    setenv("TESSARO_APPLICAZIONI", applicazioni.percorso().c_str(), 1);
    EXPECT_FALSE(desktop.gestisceSchema("pannoro"));
    Prova::scrivi(
        applicazioni / "example.tessaro.pannoro.desktop",
        "[Desktop Entry]\nType=Application\nExec=pannoro %u\nMimeType=x-scheme-handler/pannoro;\n");
    EXPECT_TRUE(desktop.gestisceSchema("pannoro"));
    unsetenv("TESSARO_APPLICAZIONI");
}

}  // namespace
