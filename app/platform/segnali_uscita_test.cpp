#include "app/platform/segnali_uscita.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

#include "app/platform/prova_piattaforma.hpp"

namespace {

// Each signal asks to quit through the event loop; the process lives on.
TEST(SegnaliUscita, OgniSegnaleChiedeDiUscire) {
    ProvaPiattaforma::applicazione();
    SegnaliUscita segnali;
    QSignalSpy richiesta(&segnali, &SegnaliUscita::richiesta);
    for (int segnale : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(segnale);
        ASSERT_EQ(raise(segnale), 0);
        EXPECT_TRUE(richiesta.wait(5000));
    }
}

}  // namespace
