/*
 * Drives a real model built on fakes and turns the event loop by hand with processEvents(), so
 * each test decides when a queued signal may arrive. The tests cover gathering several notices, a
 * change made from inside a slot, and destruction with a signal still queued.
 */
#include "app/platform/segnale_progetti.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "app/model/finti.hpp"

namespace {

QCoreApplication& applicazione() {
    static int argc = 1;
    static char nome[] = "segnale_progetti_test";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class SegnaleProgettiTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the model exists before the application does on
    // the first test.
    SegnaleProgettiTest() { applicazione(); }

    Finti finti;
    // Outlives the SegnaleProgetti local to a test body, whose destructor still calls the model.
    Progetti progetti{finti.dipendenze()};
};

TEST_F(SegnaleProgettiTest, GathersTheNoticesOfOneTurnIntoOneQueuedSignal) {
    QCoreApplication::processEvents();  // nothing left over from the model's construction
    SegnaleProgetti segnale(progetti);
    std::vector<quint32> ricevuti;
    QObject::connect(&segnale, &SegnaleProgetti::cambiato,
                     [&](const Progetti::Cambio& cambio) { ricevuti.push_back(cambio.campi); });

    // The first notice queues the signal; the next two are merged into the same record.
    progetti.impostaErrore("primo");
    progetti.impostaCopiato("/progetto", 12);
    progetti.impostaErrore("secondo");
    EXPECT_TRUE(ricevuti.empty()) << "the signal never comes inside the caller";

    QCoreApplication::processEvents();
    ASSERT_EQ(ricevuti.size(), 1u);
    EXPECT_TRUE(ricevuti[0] & Progetti::campoErrore);
    EXPECT_TRUE(ricevuti[0] & Progetti::campoCopiato);
    EXPECT_TRUE(ricevuti[0] & Progetti::campoLunghezzaCopiata);
    EXPECT_FALSE(ricevuti[0] & Progetti::campoElenco);

    QCoreApplication::processEvents();
    EXPECT_EQ(ricevuti.size(), 1u) << "nothing new, no signal";

    progetti.impostaErrore(std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_EQ(ricevuti.size(), 2u);
    // Equality, not a bit test: the copy fields of the first signal must not be carried into the
    // second.
    EXPECT_EQ(ricevuti[1], quint32{Progetti::campoErrore});
}

TEST_F(SegnaleProgettiTest, AChangeMadeWhileHandlingTheSignalComesInTheNextTurn) {
    SegnaleProgetti segnale(progetti);
    int volte = 0;
    QObject::connect(&segnale, &SegnaleProgetti::cambiato, [&](const Progetti::Cambio&) {
        // Changes the model on the first signal alone; doing so on each would keep the signals
        // coming forever.
        if (++volte == 1) progetti.impostaErrore("dal gestore");
    });
    progetti.impostaErrore("primo");
    QCoreApplication::processEvents();
    EXPECT_EQ(volte, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(volte, 2);
}

TEST_F(SegnaleProgettiTest, StopsObservingWhenDestroyed) {
    {
        SegnaleProgetti segnale(progetti);
        progetti.impostaErrore("in attesa");  // queued, then the object goes away
    }
    progetti.impostaErrore("dopo");
    // Qt drops calls queued for a destroyed receiver, and the destructor has removed the observer
    // that "dopo" would have reached.
    QCoreApplication::processEvents();  // must not touch the destroyed object
    SUCCEED();
}

}  // namespace
