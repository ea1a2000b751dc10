#include "app/platform/istanza_unica.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSignalSpy>

#include "app/platform/prova_piattaforma.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"

namespace {

TEST(IstanzaUnica, LaSecondaPassaLaManoAllaPrima) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    const QString dove = QString::fromStdString(cartella.percorso());

    IstanzaUnica prima(dove);
    ASSERT_TRUE(prima.prima());
    QSignalSpy mostra(&prima, &IstanzaUnica::mostraRichiesto);

    IstanzaUnica seconda(dove);
    EXPECT_FALSE(seconda.prima()) << "a second copy never runs its own refresh loop";
    EXPECT_TRUE(seconda.chiediDiMostrare());
    EXPECT_TRUE(mostra.wait(5000));
    EXPECT_EQ(mostra.count(), 1);
}

// Once the first copy is gone, the next launch is the first again, its
// socket file left behind included.
TEST(IstanzaUnica, DopoLaPrimaLaProssimaEPrima) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    const QString dove = QString::fromStdString(cartella.percorso());
    {
        IstanzaUnica prima(dove);
        ASSERT_TRUE(prima.prima());
    }
    IstanzaUnica dopo(dove);
    EXPECT_TRUE(dopo.prima());
    QSignalSpy mostra(&dopo, &IstanzaUnica::mostraRichiesto);
    IstanzaUnica altra(dove);
    EXPECT_FALSE(altra.prima());
    EXPECT_TRUE(altra.chiediDiMostrare());
    EXPECT_TRUE(mostra.wait(5000));
}

TEST(IstanzaUnica, NessunoInAscoltoNonBlocca) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    IstanzaUnica sola(QString::fromStdString(cartella.percorso()));
    EXPECT_FALSE(sola.chiediDiMostrare(std::chrono::milliseconds(300)));
}

TEST(IstanzaUnica, CartellaPredefinita) {
    const Prova::Cartella runtime;
    setenv("XDG_RUNTIME_DIR", runtime.percorso().c_str(), 1);
    EXPECT_EQ(IstanzaUnica::cartellaPredefinita().toStdString(), runtime.percorso());
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(IstanzaUnica::cartellaPredefinita().toStdString(), Percorsi::cartellaDati());
}

}  // namespace
