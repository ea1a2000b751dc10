#include "core/notebook/copie.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"

namespace {

namespace fs = std::filesystem;

// Points the copies into a fresh folder for one test and back afterwards;
// the notebook lives in the folder "Progetto".
class CopieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prima_ = Copie::cartella();
        Copie::cartella() = radice();
        fs::create_directories(cartella_ / "Progetto");
    }
    void TearDown() override { Copie::cartella() = prima_; }

    std::string radice() const { return cartella_ / "dati/copie-quaderni"; }
    std::string quaderno() const { return cartella_ / "Progetto/BREVANO.md"; }

    Prova::Cartella cartella_;
    std::string prima_;
};

// The file names of a listing, in its order.
std::vector<std::string> nomi(const std::vector<Copie::Copia>& copie) {
    std::vector<std::string> risultato;
    for (const Copie::Copia& copia : copie) risultato.push_back(Percorsi::nome(copia.percorso));
    return risultato;
}

mode_t modo(const std::string& percorso) {
    struct stat info;
    return stat(percorso.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

const Date::Istante marzo = Prova::alle(2026, 3, 10, 14, 5, 9);

TEST(CopieCodice, FnvUnoA64Bit) {
    EXPECT_EQ(Copie::codice(""), "cbf29ce484222325");
    EXPECT_EQ(Copie::codice("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(Copie::codice("foobar"), "85944171f73967e8");
}

TEST(CopieCartella, PredefinitaNeiDati) {
    EXPECT_EQ(Copie::cartella(), Percorsi::cartellaDati() + "/copie-quaderni");
}

TEST_F(CopieTest, NomeDellaCartellaDalNomeDelProgetto) {
    const struct {
        std::string cartella, nome;
    } casi[] = {
        {"Mio progetto (nuovo)", "Mio_progetto__nuovo_"},
        {"Città-東京_1", "Città-東京_1"},
        {"Cafe\u0301", "Cafe\u0301"},  // a combining mark stays
        {"a😀b.c", "a_b_c"},
        {"x\xff", "x_"},  // a byte that is not UTF-8
    };
    for (const auto& caso : casi) {
        std::string progetto = cartella_ / caso.cartella;
        fs::create_directories(progetto);
        std::string risolto = Percorsi::risolvi(progetto) + "/BREVANO.md";
        EXPECT_EQ(Copie::cartellaDi(progetto + "/BREVANO.md"),
                  radice() + "/" + caso.nome + "-" + Copie::codice(risolto))
            << caso.cartella;
    }
}

TEST_F(CopieTest, NomeLungoTagliatoFraCaratteriInteri) {
    std::string lungo;
    for (int i = 0; i < 80; ++i) lungo += "e\u0301";  // 240 bytes, 3 per character
    std::string progetto = cartella_ / lungo;
    fs::create_directories(progetto);
    std::string quaderno = progetto + "/BREVANO.md";

    std::string tagliato;
    for (int i = 0; i < 33; ++i) tagliato += "e\u0301";
    EXPECT_EQ(Percorsi::nome(Copie::cartellaDi(quaderno)),
              tagliato + "-" + Copie::codice(Percorsi::risolvi(quaderno)));
    Copie::salva("- uno", quaderno, marzo);
    EXPECT_EQ(Copie::elenco(quaderno).size(), 1u);
}

TEST_F(CopieTest, CollegamentiAllaStessaCartellaLaCondividono) {
    fs::create_directory_symlink(cartella_ / "Progetto", cartella_ / "primo");
    fs::create_directory_symlink(cartella_ / "Progetto", cartella_ / "secondo");
    std::string diretta = Copie::cartellaDi(quaderno());
    EXPECT_EQ(Copie::cartellaDi(cartella_ / "primo/BREVANO.md"), diretta);
    EXPECT_EQ(Copie::cartellaDi(cartella_ / "secondo/BREVANO.md"), diretta);
    EXPECT_EQ(Percorsi::nome(diretta).rfind("Progetto-", 0), 0u);
}

TEST_F(CopieTest, SalvaNelloStessoSecondoNumeraLeCopie) {
    EXPECT_EQ(Copie::salva("- uno", quaderno(), marzo), std::nullopt);
    EXPECT_EQ(Copie::salva("- due", quaderno(), marzo), "- uno");

    std::vector<Copie::Copia> copie = Copie::elenco(quaderno());
    EXPECT_EQ(nomi(copie),
              (std::vector<std::string>{"2026-03-10_14-05-09-2.md", "2026-03-10_14-05-09.md"}));
    ASSERT_EQ(copie.size(), 2u);
    EXPECT_EQ(copie[0].testo(), "- due");
    EXPECT_EQ(copie[0].numero, 2);
    EXPECT_EQ(copie[0].data, marzo);
    EXPECT_EQ(copie[1].testo(), "- uno");
    EXPECT_EQ(copie[1].numero, 1);
}

TEST_F(CopieTest, SalvaSoloUnTestoDiversoDallUltimaCopia) {
    Copie::salva("- uno", quaderno(), marzo);
    EXPECT_EQ(Copie::salva("- uno", quaderno(), marzo + std::chrono::seconds(1)), "- uno");
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);

    Copie::salva("- due", quaderno(), marzo + std::chrono::seconds(2));
    // The text of an older copy is new again.
    EXPECT_EQ(Copie::salva("- uno", quaderno(), marzo + std::chrono::seconds(3)), "- due");
    std::vector<Copie::Copia> copie = Copie::elenco(quaderno());
    ASSERT_EQ(copie.size(), 3u);
    EXPECT_EQ(copie[0].testo(), "- uno");
    EXPECT_EQ(copie[0].data, marzo + std::chrono::seconds(3));
}

TEST_F(CopieTest, IlPercorsoSiScriveSoloSeManca) {
    Copie::salva("- uno", quaderno(), marzo);
    const std::string percorso = Copie::cartellaDi(quaderno()) + "/percorso.txt";
    const auto identita = [&] {
        struct stat info{};
        stat(percorso.c_str(), &info);
        return std::pair{info.st_ino, info.st_mtim.tv_nsec};
    };
    const auto prima = identita();
    Copie::salva("- due", quaderno(), marzo);
    EXPECT_EQ(identita(), prima);  // left as it was

    Prova::scrivi(percorso, "altro\n");
    Copie::salva("- tre", quaderno(), marzo);
    EXPECT_EQ(Prova::leggi(percorso), Percorsi::risolvi(quaderno()) + "\n");
}

// The newest copy is taken from what this process last listed or wrote only
// while the folder stays as it was then.
TEST_F(CopieTest, LUltimaCopiaSegueICambiDellaCartella) {
    EXPECT_EQ(Copie::salva("- uno", quaderno(), marzo), std::nullopt);
    const std::string cartella = Copie::cartellaDi(quaderno());
    // Another hand changes the folder, later: its time moves on.
    auto cambia = [&](const std::function<void()>& cambio) {
        const fs::file_time_type prima = fs::last_write_time(cartella);
        cambio();
        fs::last_write_time(cartella, prima + std::chrono::seconds(1));
    };
    cambia([&] { Prova::scrivi(cartella + "/2026-03-10_15-00-00.md", "- due"); });
    EXPECT_EQ(Copie::salva("- due", quaderno(), marzo + std::chrono::seconds(9)), "- due");
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);

    // A copy written for an earlier time is not the newest.
    EXPECT_EQ(Copie::salva("- zero", quaderno(), marzo - std::chrono::seconds(9)), "- due");
    EXPECT_EQ(Copie::salva("- due", quaderno(), marzo), "- due");

    cambia([&] { fs::remove(cartella + "/2026-03-10_15-00-00.md"); });
    EXPECT_EQ(Copie::salva("- uno", quaderno(), marzo + std::chrono::seconds(9)), "- uno");
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);
}

TEST_F(CopieTest, LUltimaCopiaSiRicordaDaUnAvvioAllAltro) {
    Copie::salva("- uno", quaderno(), marzo);
    Copie::salva("- due", quaderno(), marzo + std::chrono::seconds(1));
    Copie::ricordaUltime();
    const std::string cartella = Copie::cartellaDi(quaderno());
    // The folder's time is kept as the file system library counts it, as
    // earlier versions kept it.
    EXPECT_TRUE(
        Prova::leggi(radice() + "/ultime.txt")
            .starts_with(std::to_string(fs::last_write_time(cartella).time_since_epoch().count()) +
                         "\t"));
    // A later start reads the notes again from the root's file.
    auto nuovoAvvio = [&] {
        Copie::cartella() = radice() + "-altrove";
        Copie::ricordaUltime();
        Copie::cartella() = radice();
    };
    nuovoAvvio();
    // A copy slipped in while the folder kept its time is not seen: the
    // folder is not listed again.
    const fs::file_time_type tempo = fs::last_write_time(cartella);
    Prova::scrivi(cartella + "/2026-03-10_16-00-00.md", "- nascosta");
    fs::last_write_time(cartella, tempo);
    EXPECT_EQ(Copie::salva("- due", quaderno(), marzo + std::chrono::seconds(9)), "- due");
    // Notes that do not read are ignored, and the folder listed.
    for (const char* rotte : {"rotto\tx\n\x01", "12\tnome/altro\t\n", "x\ty\tz\n"}) {
        Prova::scrivi(radice() + "/ultime.txt", rotte);
        nuovoAvvio();
        EXPECT_EQ(Copie::salva("- nascosta", quaderno(), marzo + std::chrono::seconds(9)),
                  "- nascosta");
    }
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 3u);
}

TEST_F(CopieTest, CartellePrivateEPercorsoRisolto) {
    // The notebook is a link: "percorso.txt" names the file it leads to.
    Prova::scrivi(cartella_ / "Progetto/vero.md", "- uno");
    fs::create_symlink("vero.md", quaderno());
    Copie::salva("- uno", quaderno(), marzo);

    std::string cartella = Copie::cartellaDi(quaderno());
    EXPECT_EQ(Prova::leggi(cartella + "/percorso.txt"),
              Percorsi::risolvi(cartella_ / "Progetto/vero.md") + "\n");
    EXPECT_EQ(modo(radice()), 0700u);
    EXPECT_EQ(modo(cartella), 0700u);
    EXPECT_EQ(modo(Copie::elenco(quaderno()).at(0).percorso), 0600u);
}

TEST_F(CopieTest, UnNomeGiaPresoNonVieneSostituito) {
    // Something else holds the name of this second: a link to a file outside.
    std::string fuori = cartella_ / "fuori.md";
    Prova::scrivi(fuori, "non toccare");
    std::string cartella = Copie::cartellaDi(quaderno());
    fs::create_directories(cartella);
    fs::create_symlink(fuori, cartella + "/2026-03-10_14-05-09.md");

    Copie::salva("- uno", quaderno(), marzo);
    EXPECT_EQ(Prova::leggi(fuori), "non toccare");
    EXPECT_EQ(Prova::leggi(cartella + "/2026-03-10_14-05-09-2.md"), "- uno");
}

TEST_F(CopieTest, ElencoSoloDelleCopieInOrdine) {
    std::string cartella = Copie::cartellaDi(quaderno());
    for (const char* nome :
         {"2026-03-10_14-05-09-9.md", "2026-03-10_14-05-09-2.md", "2026-03-10_14-05-09-10.md",
          "2026-03-10_14-05-09-x.md", "2026-03-11_08-00-00.md", "2026-03-09_23-59-59.md", "note.md",
          "2026-03-10.md", "2026-13-10_14-05-09.md", "2026-03-10_14-05-09.txt", "percorso.txt"})
        Prova::scrivi(cartella + "/" + nome, nome);

    std::vector<Copie::Copia> copie = Copie::elenco(quaderno());
    EXPECT_EQ(nomi(copie),
              (std::vector<std::string>{"2026-03-11_08-00-00.md", "2026-03-10_14-05-09-10.md",
                                        "2026-03-10_14-05-09-9.md", "2026-03-10_14-05-09-2.md",
                                        "2026-03-10_14-05-09-x.md", "2026-03-09_23-59-59.md"}));
    EXPECT_EQ(copie[4].numero, 1);
    EXPECT_EQ(copie[0].data, Prova::alle(2026, 3, 11, 8, 0, 0));
}

TEST_F(CopieTest, SenzaCartellaNessunaCopia) {
    EXPECT_TRUE(Copie::elenco(quaderno()).empty());
    Copie::Copia sparita{cartella_ / "sparita.md", marzo, 1};
    EXPECT_EQ(sparita.testo(), "");
}

TEST(CopiePerdita, Regola) {
    // A text of `n` entry lines, with a heading so it is never blank.
    auto voci = [](int n) {
        std::string testo = "## Stato\n";
        for (int i = 0; i < n; ++i) testo += "- voce " + std::to_string(i) + "\n";
        return testo;
    };
    using P = Copie::Perdita;
    const struct {
        std::string prima, dopo;
        std::optional<P> attesa;
    } casi[] = {
        {voci(3), voci(0), P::svuotato(3)},
        {voci(2), voci(0), std::nullopt},
        {"## Stato\ntesto\n", " \n\t\n", P::svuotato(0)},
        {voci(2), "\n\n", P::svuotato(2)},
        {"", "", std::nullopt},
        {"\n", voci(0), std::nullopt},
        {voci(15), voci(10), P::righePerse(5, 15)},
        {voci(16), voci(11), std::nullopt},
        {voci(12), voci(8), std::nullopt},
        {voci(6), voci(1), P::righePerse(5, 6)},
        {voci(4), voci(40), std::nullopt},
        {voci(10),
         "## Stato\n- altre\n- voci\n- riscritte\n- tutte\n- e\n- di\n- più\n- ancora\n"
         "- e basta\n",
         std::nullopt},
    };
    for (const auto& caso : casi)
        EXPECT_EQ(Copie::perdita(caso.prima, caso.dopo), caso.attesa)
            << caso.prima << "→" << caso.dopo;
}

TEST(CopiePerdita, NumeroRighe) {
    const struct {
        const char* testo;
        int righe;
    } casi[] = {
        {"", 0},
        {"- a", 1},
        {"- a\n  - b\n\t- c\n", 3},
        {"-a\n- \n-\n * x\n<!-- - commento -->\n", 0},  // "- " alone trims to "-"
        {"## Stato\n- a\r\n- b", 2},
    };
    for (const auto& caso : casi)
        EXPECT_EQ(Copie::numeroRighe(caso.testo), caso.righe) << caso.testo;
}

TEST_F(CopieTest, RegistraLaPrimaVoltaSoloCopia) {
    EXPECT_EQ(Copie::registra("x\n", quaderno(), std::nullopt, marzo), std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);
}

TEST_F(CopieTest, RegistraSegnalaLaCopiaCheHaLeRighe) {
    Copie::registra("- a\n- b\n- c\n", quaderno(), std::nullopt, marzo);
    Copie::Copia precedente = Copie::elenco(quaderno()).at(0);

    auto avviso =
        Copie::registra("## Stato\n", quaderno(), std::nullopt, marzo + std::chrono::seconds(5));
    ASSERT_TRUE(avviso);
    EXPECT_EQ(*avviso, (Copie::Avviso{Copie::Perdita::svuotato(3), precedente}));
    EXPECT_EQ(Copie::elenco(quaderno()).at(0).testo(), "## Stato\n");
}

TEST_F(CopieTest, RegistraNonSegnalaLeScrittureProprie) {
    Copie::registra("- a\n- b\n- c\n", quaderno(), std::nullopt, marzo);
    EXPECT_EQ(Copie::registra("vuoto", quaderno(), "vuoto", marzo + std::chrono::seconds(5)),
              std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);
    // A different own-write text does not cover this change.
    Copie::registra("- a\n- b\n- c\n", quaderno(), std::nullopt, marzo + std::chrono::seconds(6));
    EXPECT_TRUE(Copie::registra("vuoto", quaderno(), "altro", marzo + std::chrono::seconds(7)));
}

// A notebook file found holding the newest copy's text is not read against
// it again, also after a restart, while neither it nor the copies change.
TEST_F(CopieTest, RegistraNonConfrontaDiNuovoLoStessoFile) {
    const File::Versione versione{1, 2, 3, 4, 5}, altra{1, 2, 3, 4, 6};
    auto registra = [&](int secondi, const File::Versione& v) {
        return Copie::registra("- a\n- b\n- c\n- d\n- e\n", quaderno(), std::nullopt,
                               marzo + std::chrono::seconds(secondi), v);
    };
    registra(0, versione);
    registra(1, versione);  // compared: the same text
    Copie::ricordaUltime();
    Copie::cartella() = radice() + "-altrove";  // a later start reads the notes again
    Copie::ricordaUltime();
    Copie::cartella() = radice();
    // The copy emptied in place, which leaves the folder's time as it was:
    // the same file is not compared with it.
    const std::string copia = Copie::elenco(quaderno()).at(0).percorso;
    { std::ofstream(copia, std::ios::trunc) << "## Stato\n"; }
    EXPECT_EQ(registra(2, versione), std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);
    // Another version of the file is, and copied.
    EXPECT_EQ(registra(3, altra), std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);
    EXPECT_EQ(registra(4, altra), std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);
    // A copy of another text ends the note: the file is compared again, and
    // its lines are missing from that copy.
    Copie::salva("## Stato\n", quaderno(), marzo + std::chrono::seconds(5));
    EXPECT_EQ(registra(6, altra), std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 4u);
}

TEST_F(CopieTest, RegistraUnQuadernoSparito) {
    Copie::registra("- a\n", quaderno(), std::nullopt, marzo);
    auto avviso =
        Copie::registra(std::nullopt, quaderno(), std::nullopt, marzo + std::chrono::seconds(5));
    ASSERT_TRUE(avviso);
    EXPECT_EQ(avviso->perdita, Copie::Perdita::svuotato(1));
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);  // nothing to copy
}

TEST_F(CopieTest, UnaCopiaIlleggibileNonPerdeNiente) {
    std::string cartella = Copie::cartellaDi(quaderno());
    Prova::scrivi(cartella + "/2026-03-01_10-00-00.md", "- a\n- b\n- c\n\xff");
    EXPECT_EQ(Copie::registra("", quaderno(), std::nullopt, marzo), std::nullopt);
    // An empty text equals the unreadable copy's "" and is not copied again.
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);
    EXPECT_EQ(Copie::registra("## Stato", quaderno(), std::nullopt, marzo), std::nullopt);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);
}

TEST_F(CopieTest, PulisciTieneLaPiuNuovaESaltaICollegamenti) {
    const Date::Istante adesso = Prova::alle(2026, 5, 1, 12, 0, 0);  // limit: 2026-04-01 12:00:00
    std::string fuori = cartella_ / "fuori";
    auto crea = [&](const std::string& cartella, std::initializer_list<const char*> nomi) {
        for (const char* nome : nomi) Prova::scrivi(radice() + "/" + cartella + "/" + nome, nome);
    };
    // All old: only the newest stays, and a link named as a newer copy is no copy.
    crea("vecchie-1", {"2026-03-01_10-00-00.md", "2026-03-02_10-00-00.md", "note.md",
                       "percorso.txt", "2026-03-01.md"});
    Prova::scrivi(fuori + "/esterno.md", "esterno");
    fs::create_symlink(fuori + "/esterno.md", radice() + "/vecchie-1/2026-03-05_10-00-00.md");
    // The border: exactly 30 days old stays, one second more goes.
    crea("confine-2",
         {"2026-04-01_12-00-00.md", "2026-04-01_11-59-59.md", "2026-04-20_10-00-00.md"});
    // One second: the highest counter is the newest, whatever the name's length.
    crea("contatore-3", {"2026-03-01_10-00-00.md", "2026-03-01_10-00-00-2.md",
                         "2026-03-01_10-00-00-10.md", "2026-03-01_10-00-00-xyz.md"});
    // Neither a link in the root nor a plain file there is entered.
    Prova::scrivi(fuori + "/2026-01-01_10-00-00.md", "esterna");
    Prova::scrivi(fuori + "/2026-01-02_10-00-00.md", "esterna");
    fs::create_directory_symlink(fuori, radice() + "/collegata-4");
    Prova::scrivi(radice() + "/2026-01-01_10-00-00.md", "file");

    EXPECT_EQ(Copie::pulisci(adesso), 5);

    auto resta = [&](const std::string& cartella) {
        std::set<std::string> nomi;
        for (const auto& voce : fs::directory_iterator(radice() + "/" + cartella))
            nomi.insert(voce.path().filename().string());
        return nomi;
    };
    EXPECT_EQ(resta("vecchie-1"),
              (std::set<std::string>{"2026-03-02_10-00-00.md", "2026-03-05_10-00-00.md", "note.md",
                                     "percorso.txt", "2026-03-01.md"}));
    EXPECT_EQ(resta("confine-2"),
              (std::set<std::string>{"2026-04-01_12-00-00.md", "2026-04-20_10-00-00.md"}));
    EXPECT_EQ(resta("contatore-3"), (std::set<std::string>{"2026-03-01_10-00-00-10.md"}));
    EXPECT_EQ(resta("collegata-4").size(), 3u);
    EXPECT_TRUE(File::esiste(fuori + "/esterno.md"));
    EXPECT_TRUE(File::esiste(radice() + "/2026-01-01_10-00-00.md"));

    // Folders stay even with one copy left; a second run deletes nothing.
    EXPECT_EQ(Copie::pulisci(adesso), 0);
}

// Copies are written without temporary names: what a killed write of
// "percorso.txt" left goes with the pruning.
TEST_F(CopieTest, PulisciTogliIProvvisoriRimasti) {
    Copie::salva("- uno", quaderno(), marzo);
    const std::string rimasto =
        Copie::cartellaDi(quaderno()) + "/.percorso.txt.brevano-provvisorio-Ab3xY9Ab3xY9";
    Prova::scrivi(rimasto, "mezzo");

    Copie::pulisci(Date::daSecondi(std::time(nullptr) + 30));  // too recent
    EXPECT_TRUE(File::esiste(rimasto));
    Copie::pulisci(Date::daSecondi(std::time(nullptr) + 120));
    EXPECT_FALSE(File::esiste(rimasto));
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);
}

// A folder whose note is current and whose oldest copy is young is not
// listed, also at a later start: a copy slipped in while the folder kept its
// time is not seen until the folder changes.
TEST_F(CopieTest, PulisciNonElencaUnaCartellaSenzaCopieVecchie) {
    const Date::Istante adesso = marzo + std::chrono::hours(24);
    Copie::salva("- uno", quaderno(), marzo);
    const std::string cartella = Copie::cartellaDi(quaderno());
    auto infila = [&](const std::string& nome) {
        const fs::file_time_type tempo = fs::last_write_time(cartella);
        Prova::scrivi(cartella + "/" + nome, "- vecchia");
        fs::last_write_time(cartella, tempo);
    };
    EXPECT_EQ(Copie::pulisci(adesso), 0);
    infila("2026-01-01_10-00-00.md");
    EXPECT_EQ(Copie::pulisci(adesso), 0);
    Copie::ricordaUltime();
    Copie::cartella() = radice() + "-altrove";  // a later start reads the notes again
    Copie::ricordaUltime();
    Copie::cartella() = radice();
    EXPECT_EQ(Copie::pulisci(adesso), 0);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 2u);

    // Once the folder changes, it is listed and the old copy goes.
    fs::last_write_time(cartella, fs::last_write_time(cartella) + std::chrono::seconds(1));
    EXPECT_EQ(Copie::pulisci(adesso), 1);
    // Once the oldest copy comes of age, it is listed too.
    infila("2026-01-02_10-00-00.md");
    EXPECT_EQ(Copie::pulisci(adesso), 0);
    EXPECT_EQ(Copie::pulisci(marzo + std::chrono::hours(24 * 40)), 1);
    EXPECT_EQ(Copie::elenco(quaderno()).size(), 1u);
}

TEST_F(CopieTest, PulisciSenzaCartella) {
    EXPECT_EQ(Copie::pulisci(marzo), 0);
}

}  // namespace
