// The picture modes of the program, run as a process with a home folder of
// its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/preferenze.hpp"
#include "app/showcase/prova_vetrina.hpp"
#include "core/base/prova.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Programma, ThePictureModesDrawQuietlyAndLeaveTheHomeAlone) {
    // QCoreApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char nome[] = "brevano-prova";
    static char* argv[] = {nome, nullptr};
    QCoreApplication applicazione(argc, argv);

    Prova::Cartella casa;
    Prova::Cartella temporanea;
    Prova::Cartella immagini;
    // The user's own world: preferences naming a project and its notebook.
    Prova::scrivi(casa / "Progetti/vero/BREVANO.md", "# Brevano — vero\n\n## Stato\n- Riga vera.\n");
    PreferenzeFile(casa / ".config/Brevano/preferenze.json")
        .imposta("progetti", std::vector<std::string>{casa / "Progetti/vero"});
    fs::create_directories(casa / ".local/share/Brevano");

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The program has to draw without a display or a platform named for it, and the XDG folders,
    // when unset, fall back to places under HOME, here the test's own.
    for (const char* via : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        ambiente.remove(via);
    ambiente.insert("HOME", QString::fromStdString(casa.percorso()));
    // Kept apart from the home, so that temporary files do not show up when the home is compared.
    ambiente.insert("TMPDIR", QString::fromStdString(temporanea.percorso()));
    ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(temporanea.percorso()));
    // Qt warns on standard error when the runtime folder is open to others, and the program's
    // output must be empty.
    chmod(temporanea.percorso().c_str(), 0700);
    ambiente.insert("BREVANO_LINGUA", "en");

    // A failed ASSERT leaves this lambda but not the test. waitForFinished is also false when the
    // program cannot start or runs past two minutes.
    const auto esegui = [&](const char* modo, const std::string& cartella) {
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        processo.start(QStringLiteral(BREVANO_PROGRAMMA), {QString::fromLatin1(modo), QString::fromStdString(cartella)});
        ASSERT_TRUE(processo.waitForFinished(120000)) << modo;
        EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit) << modo;
        EXPECT_EQ(processo.exitCode(), 0) << modo;
        EXPECT_EQ(processo.readAllStandardOutput().toStdString(), "") << modo;
        EXPECT_EQ(processo.readAllStandardError().toStdString(), "") << modo;
    };

    const std::map<std::string, std::string> prima = ProvaVetrina::fotografia(casa.percorso());
    esegui("--vetrina", immagini / "vetrina");
    EXPECT_EQ(ProvaVetrina::nomi(immagini / "vetrina").size(), 24u);
    EXPECT_EQ(ProvaVetrina::fotografia(casa.percorso()), prima);

    esegui("--istantanea", immagini / "istantanea");
    // Eleven pictures in two appearances: the notebook of the project named in the preferences is
    // among them, else there would be 20.
    EXPECT_EQ(ProvaVetrina::nomi(immagini / "istantanea").size(), 22u);
}

}  // namespace
