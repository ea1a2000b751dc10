#include "app/platform/istanza_unica.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QSignalSpy>

#include "app/platform/prova_piattaforma.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"

namespace {

TEST(IstanzaUnica, LaSecondaPassaLaManoAllaPrima) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    const QString dove = QString::fromStdString(cartella.percorso());

    IstanzaUnica prima(dove, dove);
    ASSERT_TRUE(prima.prima());
    QSignalSpy mostra(&prima, &IstanzaUnica::mostraRichiesto);

    IstanzaUnica seconda(dove, dove);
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
        IstanzaUnica prima(dove, dove);
        ASSERT_TRUE(prima.prima());
    }
    IstanzaUnica dopo(dove, dove);
    EXPECT_TRUE(dopo.prima());
    QSignalSpy mostra(&dopo, &IstanzaUnica::mostraRichiesto);
    IstanzaUnica altra(dove, dove);
    EXPECT_FALSE(altra.prima());
    EXPECT_TRUE(altra.chiediDiMostrare());
    EXPECT_TRUE(mostra.wait(5000));
}

// Launches from different environments (another XDG_DATA_HOME or HOME, a
// runtime folder, then another one not ours or none: a su from another
// session, a cron job, a desktop session that sets its own data folder)
// share one lock: a later one hands over to the first. The account's home
// is given here as the password database would give it.
TEST(IstanzaUnica, DaAmbientiDiversiUnaSolaCopia) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella account;
    const Prova::Cartella runtime;
    const Prova::Cartella condivisa;
    const Prova::Cartella dati;
    chmod(condivisa.percorso().c_str(), 0755);
    const std::string casa = getenv("HOME");
    const std::string datiPrima = getenv("XDG_DATA_HOME");
    setenv("XDG_RUNTIME_DIR", runtime.percorso().c_str(), 1);
    setenv("XDG_DATA_HOME", (dati / "uno").c_str(), 1);
    IstanzaUnica prima(IstanzaUnica::cartellaBlocco(account.percorso()));
    ASSERT_TRUE(prima.prima());
    EXPECT_EQ(prima.presa().toStdString(), runtime / "brevano.sock");
    QSignalSpy mostra(&prima, &IstanzaUnica::mostraRichiesto);

    const std::string altraCasa = dati / "casa";
    for (const char* altro : {condivisa.percorso().c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(altro ? altro : "unset");
        if (altro)
            setenv("XDG_RUNTIME_DIR", altro, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        setenv("XDG_DATA_HOME", (dati / "due").c_str(), 1);
        setenv("HOME", altraCasa.c_str(), 1);
        IstanzaUnica seconda(IstanzaUnica::cartellaBlocco(account.percorso()));
        EXPECT_FALSE(seconda.prima()) << "a second copy never runs its own refresh loop";
        EXPECT_TRUE(seconda.chiediDiMostrare());
        EXPECT_TRUE(mostra.wait(5000));
    }
    setenv("HOME", casa.c_str(), 1);
    setenv("XDG_DATA_HOME", datiPrima.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    ASSERT_EQ(stat((account / ".local/share/Brevano").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(IstanzaUnica, NessunoInAscoltoNonBlocca) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    IstanzaUnica sola(QString::fromStdString(cartella.percorso()), {});
    EXPECT_FALSE(sola.chiediDiMostrare(std::chrono::milliseconds(300)));
}

// A folder whose socket path does not fit a local socket's address: the
// socket goes to a private folder of its own, named in the lock file, and
// that folder goes with the copy.
TEST(IstanzaUnica, UnaCartellaLungaTieneLaPresaAltrove) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    const std::string lunga = cartella / std::string(120, 'l');
    ASSERT_TRUE(std::filesystem::create_directory(lunga));
    chmod(lunga.c_str(), 0700);
    const QString dove = QString::fromStdString(lunga);
    std::string presa;
    {
        IstanzaUnica prima(dove, dove);
        ASSERT_TRUE(prima.prima());
        presa = prima.presa().toStdString();
        ASSERT_FALSE(presa.empty());
        EXPECT_LT(presa.size(), 108u);
        EXPECT_TRUE(IstanzaUnica::cartellaNostra(Percorsi::cartellaDi(presa)));
        EXPECT_EQ(Prova::leggi(lunga + "/brevano.lock"), presa + "\n");
        QSignalSpy mostra(&prima, &IstanzaUnica::mostraRichiesto);

        IstanzaUnica seconda(dove, dove);
        EXPECT_FALSE(seconda.prima());
        EXPECT_TRUE(seconda.chiediDiMostrare());
        EXPECT_TRUE(mostra.wait(5000));
    }
    EXPECT_FALSE(File::esiste(Percorsi::cartellaDi(presa)));
}

// The lock is never taken through a link, nor on a file that is not ours:
// such a lock counts as this copy's, which runs, and the link's target stays
// as it was.
TEST(IstanzaUnica, IlBloccoNonSegueICollegamenti) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    const Prova::Cartella altrove;
    Prova::scrivi(altrove / "bersaglio", "");
    std::filesystem::create_symlink(altrove / "bersaglio", cartella / "brevano.lock");
    const int fd = open((altrove / "bersaglio").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    IstanzaUnica istanza(QString::fromStdString(cartella.percorso()), {});
    EXPECT_TRUE(istanza.prima());
    EXPECT_EQ(Prova::leggi(altrove / "bersaglio"), "");
    close(fd);
}

// The runtime folder serves the socket only when it is ours.
TEST(IstanzaUnica, CartellePredefinite) {
    const Prova::Cartella nostra;
    const Prova::Cartella aperta;
    chmod(aperta.percorso().c_str(), 0777);
    const Prova::Cartella condivisa;
    chmod(condivisa.percorso().c_str(), 0755);
    const struct {
        const char* runtime;  // null: unset
        std::string attesa;
    } casi[] = {
        {nostra.percorso().c_str(), nostra.percorso()},
        {aperta.percorso().c_str(), ""},
        {condivisa.percorso().c_str(), ""},
        {"/proc", ""},
        {"relativa", ""},
        {nullptr, ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.runtime ? caso.runtime : "unset");
        if (caso.runtime)
            setenv("XDG_RUNTIME_DIR", caso.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(IstanzaUnica::cartellaRuntime().toStdString(), caso.attesa);
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// The lock's folder follows the password database, never the environment:
// launches with another XDG_DATA_HOME or HOME find the same lock.
TEST(IstanzaUnica, IlBloccoNonSegueLAmbiente) {
    const std::string casa = getenv("HOME");
    const std::string datiPrima = getenv("XDG_DATA_HOME");
    const std::string atteso = Percorsi::casaDellAccount() + "/.local/share/Brevano";
    const Prova::Cartella altra;
    for (const char* dati : {"/tmp/uno", "/tmp/due", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(dati ? dati : "unset");
        if (dati)
            setenv("XDG_DATA_HOME", dati, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", (dati ? casa : altra.percorso()).c_str(), 1);
        EXPECT_EQ(IstanzaUnica::cartellaBlocco().toStdString(), atteso);
    }
    setenv("HOME", casa.c_str(), 1);
    setenv("XDG_DATA_HOME", datiPrima.c_str(), 1);
}

}  // namespace
