// Test support for the desktop glue: the test program's one application
// (offscreen, as CTest runs every Qt test) and a network that answers when
// the test says so.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/aggiornamenti.hpp"

namespace ProvaPiattaforma {

// Never destroyed: Qt's own statics (input devices, thread storage) would
// otherwise outlive it at exit.
inline QApplication& applicazione() {
    static int argc = 1;
    static char nome[] = "prova_piattaforma";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A network that keeps every request until the test answers it.
class PrelievoFinto : public Prelievo {
  public:
    void preleva(const std::string& indirizzo, std::function<void(Esito)> fatto) override {
        indirizzi.push_back(indirizzo);
        attese.push_back(std::move(fatto));
    }
    // Answers the oldest request with a document, or with a failure.
    void rispondi(std::optional<std::string> corpo, std::string errore = "rete assente") {
        ASSERT_FALSE(attese.empty());
        auto fatto = std::move(attese.front());
        attese.pop_front();
        fatto({std::move(corpo), std::move(errore)});
    }

    std::vector<std::string> indirizzi;
    std::deque<std::function<void(Esito)>> attese;
};

}  // namespace ProvaPiattaforma
