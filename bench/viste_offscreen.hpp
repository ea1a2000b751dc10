// What the benches of the views share: the program's one application,
// offscreen as the views' tests run it (the tests' own support carries a
// test main, which a bench cannot link), a temporary home, the event loop
// run until it is idle, and the processor time of the process.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QStyleFactory>
#include <filesystem>
#include <string>

#include "app/windows/stile.hpp"
#include "core/notebook/quaderno.hpp"

namespace VisteOffscreen {

// Processor time of the whole process, in seconds.
inline double cpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The application, created on first use: offscreen, Fusion, the light palette.
inline QApplication& applicazione() {
    static int argc = 1;
    static char nome[] = "brevano-bench";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* nuova = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(Stile::palette(false));
        return nuova;
    }();
    return *app;
}

// A new temporary folder named after `nome`, made the home of the process:
// its data, configuration and companion tools' folders, and the general
// notebook, lie inside it.
inline std::string casaTemporanea(const std::string& nome) {
    std::string modello = (std::filesystem::temp_directory_path() / (nome + "-XXXXXX")).string();
    const std::string casa = mkdtemp(modello.data());
    setenv("HOME", casa.c_str(), 1);
    setenv("XDG_DATA_HOME", (casa + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (casa + "/.config").c_str(), 1);
    setenv("TESSARO_COLLEGAMENTI", (casa + "/tessaro").c_str(), 1);
    setenv("TESSARO_APPLICAZIONI", (casa + "/applicazioni").c_str(), 1);
    Quaderno::percorsoGenerale() = casa + "/.local/share/Brevano/Generale/BREVANO.md";
    return casa;
}

// Runs the event loop until the queued notices and rebuilds are done.
inline void gira() {
    for (int giro = 0; giro < 10; ++giro) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace VisteOffscreen
