/*
 * Runs the tray search on a private bus, where the test's own watcher appears, gains a host and
 * answers only when told to. The watcher is set up before CercaVassoio connects to the same bus,
 * so the state met at construction is known. Results are read from presente() and from a spy on
 * trovato.
 */
#include "app/platform/cerca_vassoio.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/platform/prova_bus.hpp"
#include "app/platform/prova_piattaforma.hpp"

namespace {

TEST(CercaVassoio, UnPannelloCheArrivaDopoConIlSuoHost) {
    ProvaPiattaforma::applicazione();
    ProvaBus::BusPrivato bus;
    ProvaBus::Osservatore pannello(bus);
    CercaVassoio cerca(bus.connessione(QStringLiteral("programma")));
    QSignalSpy trovato(&cerca, &CercaVassoio::trovato);
    EXPECT_FALSE(cerca.presente()) << "no watcher on the bus";
    cerca.cerca();

    // A watcher without a host is no tray yet.
    pannello.appare(false);
    EXPECT_FALSE(cerca.presente());
    EXPECT_EQ(trovato.count(), 0);

    pannello.registraHost();
    ASSERT_TRUE(trovato.wait());
    EXPECT_TRUE(cerca.presente());
    // Said once: the search is over.
    pannello.registraHost();
    // Lets a second signal, if the repeated registration caused one, arrive before the count is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(trovato.count(), 1);
}

TEST(CercaVassoio, UnPannelloGiaPronto) {
    ProvaPiattaforma::applicazione();
    ProvaBus::BusPrivato bus;
    ProvaBus::Osservatore pannello(bus);
    pannello.appare(true);
    CercaVassoio cerca(bus.connessione(QStringLiteral("programma")));
    EXPECT_TRUE(cerca.presente());
}

// A watcher slow to answer never holds the program up: the question goes
// out, the answer is taken when it comes, and one question is enough.
TEST(CercaVassoio, UnOsservatoreLentoNonFermaIlProgramma) {
    ProvaPiattaforma::applicazione();
    ProvaBus::BusPrivato bus;
    ProvaBus::Osservatore pannello(bus);
    pannello.trattieniRisposte();
    pannello.appare(true);
    CercaVassoio cerca(bus.connessione(QStringLiteral("programma")));
    QSignalSpy trovato(&cerca, &CercaVassoio::trovato);
    cerca.cerca();
    // Each turn runs the event loop for 10 ms, so the question has about five seconds to reach the
    // watcher; the loop ends at the first one.
    for (int volta = 0; volta < 500 && pannello.domande() == 0; ++volta) QTest::qWait(10);
    ASSERT_EQ(pannello.domande(), 1);
    EXPECT_EQ(trovato.count(), 0);

    pannello.rispondi();
    ASSERT_TRUE(trovato.wait());
    EXPECT_EQ(pannello.domande(), 1) << "the answer to the first question was taken";
}

TEST(CercaVassoio, SenzaBus) {
    ProvaPiattaforma::applicazione();
    CercaVassoio cerca(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nessun/bus"),
                                                     QStringLiteral("assente")));
    // With no connection the answer is false at once, and cerca() has only to return.
    EXPECT_FALSE(cerca.presente());
    cerca.cerca();
    // Qt keeps a named connection until it is removed by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("assente"));
}

}  // namespace
