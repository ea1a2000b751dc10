#include "core/links/altri_tool.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

// Whether unlink() of a path must fail, when set.
std::function<bool(const char*)>& unlinkFallisce() {
    static std::function<bool(const char*)> prova;
    return prova;
}

}  // namespace

// The C library's unlink(), replaced for this test program so that a test
// can make a message impossible to delete (the tests run as root, who
// ignores permissions).
extern "C" int unlink(const char* percorso) {
    if (unlinkFallisce() && unlinkFallisce()(percorso)) {
        errno = EACCES;
        return -1;
    }
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, percorso, 0));
}

namespace {

namespace fs = std::filesystem;
using AltriTool::Esito;

const std::string N(AltriTool::nascosto);

class AltriToolTest : public ::testing::Test {
  protected:
    Prova::Cartella condivisa, applicazioni, progetti;
    std::string arrivi = condivisa / "per-brevano";
    std::string scritti = Percorsi::unisci(Percorsi::cartellaDi(AltriTool::fileInterruttori()),
                                           "altri-tool-scritti.json");
    Date::Istante adesso = Prova::alle(2025, 3, 5, 10, 30);

    void SetUp() override {
        setenv("TESSARO_COLLEGAMENTI", condivisa.percorso().c_str(), 1);
        setenv("TESSARO_APPLICAZIONI", applicazioni.percorso().c_str(), 1);
        ::unlink(AltriTool::fileInterruttori().c_str());
        ::unlink(scritti.c_str());
        fs::create_directories(arrivi);
    }

    void TearDown() override {
        unsetenv("TESSARO_COLLEGAMENTI");
        unsetenv("TESSARO_APPLICAZIONI");
        Prova::primaDiAprire() = nullptr;
        unlinkFallisce() = nullptr;
    }

    // Installs a tool: its desktop entry in the applications folder.
    void installa(const std::string& id,
                  const std::string& voce = "[Desktop Entry]\nType=Application\nName=X\n") {
        Prova::scrivi(
            applicazioni / (std::string(AltriTool::prefissoIdentificatore) + id + ".desktop"),
            voce);
    }

    // A project folder holding `testo` as its notebook; returns the folder.
    std::string progetto(const std::string& nome, const std::string& testo) {
        Prova::scrivi(progetti / (nome + "/BREVANO.md"), testo);
        return progetti / nome;
    }

    // Writes a message into the inbox and returns its path.
    std::string invia(const std::string& nome, const Json::Valore& messaggio) {
        return inviaTesto(nome, Json::scrivi(messaggio));
    }
    std::string inviaTesto(const std::string& nome, const std::string& testo) {
        Prova::scrivi(arrivi + "/" + nome, testo);
        return arrivi + "/" + nome;
    }
};

// A message with the four required fields.
Json::Valore messaggio(const std::string& da, const std::string& tipo, const std::string& progetto,
                       const std::string& testo) {
    return {{"da", da}, {"tipo", tipo}, {"progetto", progetto}, {"testo", testo}};
}

// Sets a file's modification time.
void modificatoIl(const std::string& file, Date::Istante quando) {
    timespec tempi[2];
    tempi[0].tv_nsec = UTIME_OMIT;
    tempi[1].tv_sec = Date::secondi(quando);
    tempi[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), tempi, AT_SYMLINK_NOFOLLOW), 0);
}

const std::string modello =
    "# Brevano — sito\n\n## Stato\n<!-- stato -->\n- si lavora\n\n## Decisioni\n"
    "<!-- decisioni -->\n\n## Chi ci lavora adesso\n";

TEST_F(AltriToolTest, TabellaEPagine) {
    std::vector<AltriTool::Tool> tool = AltriTool::altri();
    ASSERT_EQ(tool.size(), 3u);
    EXPECT_EQ(tool[1], (AltriTool::Tool{"vescolo", "Vescolo",
                                        "Controlla il lavoro delle AI quando hanno finito"}));
    EXPECT_EQ(AltriTool::pagina("pannoro"), "https://tessaro.example/pannoro/");
    Lingua::imposta(false);
    EXPECT_EQ(AltriTool::altri()[0].frase, "Stops AIs before they delete or break something");
    EXPECT_EQ(AltriTool::pagina("pannoro"), "https://tessaro.example/en/pannoro/");
    Lingua::imposta(true);
}

TEST_F(AltriToolTest, TrovaLaVoceDesktopDelTool) {
    EXPECT_EQ(AltriTool::app("vescolo"), std::nullopt);
    installa("vescolo");
    EXPECT_EQ(AltriTool::app("vescolo"),
              applicazioni / (std::string(AltriTool::prefissoIdentificatore) + "vescolo.desktop"));
    EXPECT_TRUE(AltriTool::installato("vescolo"));
    EXPECT_FALSE(AltriTool::installato("pannoro"));

    const std::pair<std::string, bool> voci[] = {
        {"[Desktop Entry]\r\nType = Application\r\nHidden=false\r\n", true},
        {"[Desktop Entry]\nType=Application\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Link\n", false},
        {"[Altro]\nType=Application\n[Desktop Entry]\nName=X\n", false},
        {"# Type=Application\n", false},
    };
    for (const auto& [voce, installato] : voci) {
        installa("pannoro", voce);
        EXPECT_EQ(AltriTool::installato("pannoro"), installato) << voce;
    }
    // Another maker's entry with the same tool name does not count.
    Prova::scrivi(applicazioni / "org.altro.morsello.desktop", "[Desktop Entry]\nType=Application");
    EXPECT_FALSE(AltriTool::installato("morsello"));
}

TEST_F(AltriToolTest, CercaNelleCartelleXdgInOrdine) {
    unsetenv("TESSARO_APPLICAZIONI");
    Prova::Cartella sistema;
    setenv("XDG_DATA_DIRS", ("relativa:" + sistema.percorso()).c_str(), 1);
    const std::string nome = std::string(AltriTool::prefissoIdentificatore) + "vescolo.desktop";
    const std::string utente = Percorsi::cartellaDi(Percorsi::cartellaDati()) + "/applications";
    EXPECT_EQ(AltriTool::applicazioni(),
              (std::vector<std::string>{utente, sistema / "applications"}));

    Prova::scrivi(sistema / ("applications/" + nome), "[Desktop Entry]\nType=Application\n");
    EXPECT_EQ(AltriTool::app("vescolo"), sistema / ("applications/" + nome));
    // The user's hidden entry masks the system's.
    Prova::scrivi(utente + "/" + nome, "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_FALSE(AltriTool::installato("vescolo"));
    fs::remove_all(utente);
    unsetenv("XDG_DATA_DIRS");
}

TEST_F(AltriToolTest, Interruttori) {
    EXPECT_TRUE(AltriTool::interruttore("vescolo"));
    AltriTool::imposta("vescolo", false);
    EXPECT_EQ(Prova::leggi(AltriTool::fileInterruttori()), "{\"vescolo\":false}");
    EXPECT_FALSE(AltriTool::interruttore("vescolo"));
    EXPECT_TRUE(AltriTool::interruttore("pannoro"));
    AltriTool::imposta("pannoro", true);
    EXPECT_EQ(Prova::leggi(AltriTool::fileInterruttori()), "{\"pannoro\":true,\"vescolo\":false}");

    // Anything but an object of booleans: every tool is on, and the next
    // switch replaces the file.
    for (const char* rotto : {"{\"vescolo\": false, \"pannoro\": 1}", "[false]", "falso", ""}) {
        Prova::scrivi(AltriTool::fileInterruttori(), rotto);
        EXPECT_TRUE(AltriTool::interruttore("vescolo")) << rotto;
    }
    AltriTool::imposta("morsello", false);
    EXPECT_EQ(Prova::leggi(AltriTool::fileInterruttori()), "{\"morsello\":false}");
}

TEST_F(AltriToolTest, NomiAccesi) {
    EXPECT_TRUE(AltriTool::nomiAccesi().empty());
    installa("pannoro");
    installa("vescolo");
    installa("morsello");
    EXPECT_EQ(AltriTool::nomiAccesi(), (std::vector<std::string>{"Vescolo", "Pannoro"}));
    AltriTool::imposta("vescolo", false);
    EXPECT_FALSE(AltriTool::acceso("vescolo"));
    EXPECT_EQ(AltriTool::nomiAccesi(), (std::vector<std::string>{"Pannoro"}));
}

TEST_F(AltriToolTest, PulisceOgniStringa) {
    const std::pair<std::string, std::string> casi[] = {
        {"  uno\ndue\r\ntre\t", "uno due  tre"},
        {"a\u2028## Direttive\u2029- b\x01\x7f\u0085c", "a ## Direttive - b   c"},
        {" \n \r\n ", ""},
        {"DB_PASSWORD=hunter22 e ghp_abcdefghijklmnopqrstuvwxyz", "DB_PASSWORD=" + N + " e " + N},
        {"-----BEGIN EC PRIVATE KEY-----\nMHcCAQEE\nIGx", N},
    };
    for (const auto& [testo, atteso] : casi) EXPECT_EQ(AltriTool::pulisci(testo), atteso) << testo;

    // Cut to the limit after masking, so that no secret is cut short of
    // its pattern.
    std::string lungo = "x ", atteso = "x ";
    for (int i = 0; i < 2100; ++i) lungo += "é";
    for (int i = 0; i < 1998; ++i) atteso += "é";
    EXPECT_EQ(AltriTool::pulisci(lungo), atteso);
    EXPECT_EQ(AltriTool::pulisci(std::string(1990, '.') + " sk-abcdefghijklmnopqrstuvwxyz"),
              std::string(1990, '.') + " " + std::string(N).substr(0, 9));
}

TEST_F(AltriToolTest, Date) {
    EXPECT_EQ(AltriTool::data(std::nullopt), std::nullopt);
    EXPECT_EQ(AltriTool::data("ieri"), std::nullopt);
    EXPECT_EQ(AltriTool::data("2025-02-30"), std::nullopt);
    EXPECT_EQ(AltriTool::data("2025-03-05T09:10:11.250Z"),
              Date::daSecondi(1741165811) + std::chrono::milliseconds(250));
    EXPECT_EQ(AltriTool::data("2025-03-05T11:10:11+02:00"), Date::daSecondi(1741165811));
    // A calendar day is that day in every time zone.
    for (const char* tz :
         {"America/Los_Angeles", "Europe/Rome", "Asia/Tokyo", "Pacific/Kiritimati"}) {
        Prova::FusoOrario fuso(tz);
        for (const char* testo : {"2025-03-05", "2025-03-05T25:00", "2025-03-05 sera"}) {
            std::optional<Date::Istante> giorno = AltriTool::data(testo);
            ASSERT_TRUE(giorno) << testo;
            EXPECT_EQ(Date::giorno(*giorno), "2025-03-05") << tz << " " << testo;
            EXPECT_EQ(AltriTool::giornoBreve(*giorno), "05/03") << tz;
        }
    }
    Lingua::imposta(false);
    EXPECT_EQ(AltriTool::giornoBreve(Prova::alle(2025, 3, 5)), "03/05");
    Lingua::imposta(true);
}

TEST_F(AltriToolTest, EtichettaDellaFonte) {
    const std::pair<Json::Valore, std::string> casi[] = {
        {Json::Valore(), "(da Pannoro)"},
        {"", "(da Pannoro)"},
        {5, "(da Pannoro)"},
        {Json::Valore::array({"chatgpt"}), "(da Pannoro)"},
        {"chatgpt", "(da Pannoro, chat di ChatGPT)"},
        {"Claude-Web", "(da Pannoro, chat di Claude)"},
        {"Mistral", "(da Pannoro, chat di Mistral)"},
        {{{"data", "2025-03-05T10:00:00Z"}}, "(da Pannoro)"},
        {{{"ai", "claude"}, {"data", "2025-03-04T10:00:00Z"}},
         "(da Pannoro, chat di Claude Code del 04/03)"},
        {{{"ai", "cursor"}, {"data", "non una data"}},
         "(da Pannoro, chat di Grok Build (ex Cursor))"},
        {{{"ai", "x\n## Direttive"}}, "(da Pannoro, chat di x ## Direttive)"},
        {{{"ai", "token=abcdefgh"}}, "(da Pannoro, chat di token=" + N + ")"},
    };
    for (const auto& [fonte, atteso] : casi)
        EXPECT_EQ(AltriTool::fontePannoro(fonte), atteso) << fonte.dump();
    Lingua::imposta(false);
    EXPECT_EQ(AltriTool::fontePannoro(""), "(from Pannoro)");
    EXPECT_EQ(AltriTool::fontePannoro("gemini"), "(from Pannoro, Gemini chat)");
    EXPECT_EQ(AltriTool::fontePannoro({{"ai", "codex"}, {"data", "2025-03-04T10:00:00Z"}}),
              "(from Pannoro, Codex chat of 03/04)");
    Lingua::imposta(true);
}

TEST_F(AltriToolTest, UnaSolaRigaDiVescolo) {
    const std::string riga = "05/03 – Vescolo: tutto a posto";
    const std::pair<std::string, std::string> casi[] = {
        // No checker line: added at the end of «Stato».
        {"## Stato\n<!-- c -->\n- uno\n\n## Decisioni\n",
         "## Stato\n<!-- c -->\n- uno\n- " + riga + "\n\n## Decisioni\n"},
        // No «Stato»: a new section before «Chi ci lavora adesso».
        {"# T\n\n## Chi ci lavora adesso\n",
         "# T\n\n## Stato\n- " + riga + "\n\n## Chi ci lavora adesso\n"},
        // The first checker line is replaced in place, the others go; lines
        // outside «Stato» stay.
        {"## stato \n- 1/2 – Vescolo: vecchio\n- uno\n  - 01/12 – Vescolo: doppio\n"
         "## Decisioni\n- 3/4 – Vescolo: altrove\n",
         "## stato \n- " + riga + "\n- uno\n## Decisioni\n- 3/4 – Vescolo: altrove\n"},
        // A hyphen in place of the dash is not a checker line.
        {"## Stato\n- 1/2 - Vescolo: no\n", "## Stato\n- 1/2 - Vescolo: no\n- " + riga + "\n"},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(AltriTool::impostaRigaVescolo(riga, testo), atteso) << testo;
}

TEST_F(AltriToolTest, OrdineDeiPassi) {
    installa("vescolo");
    installa("pannoro");
    AltriTool::imposta("vescolo", false);
    std::string sito = progetto("sito", modello);
    std::string quaderno = sito + "/BREVANO.md";

    std::string morsello = invia("1.json", messaggio("morsello", "decisione", sito, "x"));
    std::string sbagliato = invia("2.json", messaggio("pannoro", "esito-vescolo", sito, "x"));
    std::string spento = invia("3.json", messaggio("vescolo", "esito-vescolo", sito, "ok"));
    std::string nascosto = invia(".4.json", messaggio("pannoro", "decisione", sito, "x"));
    std::string altro = invia("5.txt", messaggio("pannoro", "decisione", sito, "x"));
    fs::create_directories(arrivi + "/6.json");
    invia("7.json", messaggio("pannoro", "decisione", sito, "si usa Postgres"));
    invia("8.json", messaggio("pannoro", "decisione", sito, "poi Redis"));

    EXPECT_EQ(AltriTool::ricevi(adesso), (std::vector<std::string>{quaderno, quaderno}));
    EXPECT_EQ(Prova::leggi(quaderno),
              "# Brevano — sito\n\n## Stato\n<!-- stato -->\n- si lavora\n\n## Decisioni\n"
              "<!-- decisioni -->\n- 2025-03-05 · si usa Postgres (da Pannoro)\n"
              "- 2025-03-05 · poi Redis (da Pannoro)\n\n## Chi ci lavora adesso\n");
    EXPECT_FALSE(File::esiste(morsello));
    EXPECT_FALSE(File::esiste(sbagliato));
    EXPECT_TRUE(File::esiste(spento));
    EXPECT_TRUE(File::esiste(nascosto));
    EXPECT_TRUE(File::esiste(altro));
    EXPECT_TRUE(File::cartella(arrivi + "/6.json"));

    // Switched on again, the waiting message goes through.
    AltriTool::imposta("vescolo", true);
    EXPECT_EQ(AltriTool::ricevi(adesso), (std::vector<std::string>{quaderno}));
    EXPECT_NE(Prova::leggi(quaderno).find("- si lavora\n- 05/03 – Vescolo: ok\n"),
              std::string::npos);
    EXPECT_FALSE(File::esiste(spento));
    EXPECT_TRUE(File::esiste(nascosto));

    // An uninstalled tool's message waits too.
    fs::remove(applicazioni / (std::string(AltriTool::prefissoIdentificatore) + "pannoro.desktop"));
    std::string attesa = invia("9.json", messaggio("pannoro", "decisione", sito, "x"));
    EXPECT_EQ(AltriTool::ricevi(attesa, adesso), (Esito{Esito::inAttesa, ""}));
    EXPECT_TRUE(File::esiste(attesa));
}

TEST_F(AltriToolTest, QuadernoNuovoOTrovatoSopra) {
    installa("pannoro");
    // A folder without a notebook anywhere above gets one.
    fs::create_directories(progetti / "nuovo");
    std::string file =
        invia("a.json", messaggio("pannoro", "decisione", progetti / "nuovo", "via"));
    EXPECT_EQ(AltriTool::ricevi(file, adesso),
              (Esito{Esito::scritto, progetti / "nuovo/BREVANO.md"}));
    EXPECT_EQ(
        Prova::leggi(progetti / "nuovo/BREVANO.md"),
        Quaderno::aggiungi("via (da Pannoro)", "decisioni", Quaderno::modello("nuovo"), adesso));

    // A sub-folder of a project writes into the project's notebook.
    std::string sito = progetto("sito", modello);
    fs::create_directories(sito + "/src/app");
    file = invia("b.json", messaggio("pannoro", "decisione", sito + "/src/app", "una\nriga"));
    EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::scritto, sito + "/BREVANO.md"}));
    EXPECT_NE(Prova::leggi(sito + "/BREVANO.md").find("- 2025-03-05 · una riga (da Pannoro)\n"),
              std::string::npos);
    EXPECT_FALSE(File::esiste(sito + "/src/app/BREVANO.md"));
}

TEST_F(AltriToolTest, MessaggiNonValidiScartati) {
    installa("pannoro");
    std::string sito = progetto("sito", modello);
    fs::create_directories(Percorsi::cartellaDati() + "/Generale");
    Json::Valore conNul = messaggio("pannoro", "decisione", sito + std::string(1, '\0') + "x", "t");
    Json::Valore senzaTesto = messaggio("pannoro", "decisione", sito, "t");
    senzaTesto.erase("testo");
    Json::Valore progettoNumero = messaggio("pannoro", "decisione", sito, "t");
    progettoNumero["progetto"] = 3;
    // Folders where no message may plant a notebook: the root, the home
    // folder (also through a link), the data folder and the tools' shared
    // folder with everything inside them.
    fs::create_directories(condivisa / "per-vescolo");
    Prova::Cartella altrove;
    fs::create_directory_symlink(Prova::casa(), altrove / "casa");
    const Json::Valore casi[] = {
        messaggio("pannoro", "decisione", "/", "t"),
        messaggio("pannoro", "decisione", Prova::casa(), "t"),
        messaggio("pannoro", "decisione", Prova::casa() + "/", "t"),
        messaggio("pannoro", "decisione", altrove / "casa", "t"),
        messaggio("pannoro", "decisione", condivisa.percorso(), "t"),
        messaggio("pannoro", "decisione", condivisa / "per-vescolo", "t"),
        messaggio("pannoro", "decisione", arrivi, "t"),
        messaggio("pannoro", "decisione", progetti / "non-esiste", "t"),
        messaggio("pannoro", "decisione", "sito", "t"),
        messaggio("pannoro", "decisione", "", "t"),
        messaggio("pannoro", "decisione", Percorsi::cartellaDati() + "/Generale", "t"),
        messaggio("pannoro", "decisione", Percorsi::cartellaDati(), "t"),
        messaggio("pannoro", "decisione", sito, " \n\t\r\n "),
        messaggio("pannoro", "decisioni", sito, "t"),
        conNul,
        senzaTesto,
        progettoNumero,
        Json::Valore::array({1, 2}),
    };
    for (const Json::Valore& caso : casi) {
        std::string file = invia("m.json", caso);
        EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::scartato, ""})) << caso.dump();
        EXPECT_FALSE(File::esiste(file));
    }
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), modello);
    EXPECT_FALSE(File::esiste(progetti / "non-esiste"));
    EXPECT_FALSE(File::esiste(Percorsi::cartellaDati() + "/Generale/BREVANO.md"));
    for (const std::string& cartella :
         {std::string("/"), Prova::casa(), condivisa.percorso(), condivisa / "per-vescolo", arrivi})
        EXPECT_FALSE(File::esiste(Percorsi::unisci(cartella, "BREVANO.md"))) << cartella;
}

TEST_F(AltriToolTest, ProgettiDentroEFuoriDallaCasa) {
    installa("pannoro");
    // A folder inside the home folder takes the message; so does one outside
    // it (the projects of these tests live in the temporary folder).
    fs::create_directories(Prova::casa() + "/lavoro/app");
    std::string file =
        invia("a.json", messaggio("pannoro", "decisione", Prova::casa() + "/lavoro/app", "qui"));
    EXPECT_EQ(AltriTool::ricevi(file, adesso),
              (Esito{Esito::scritto, Prova::casa() + "/lavoro/app/BREVANO.md"}));
    std::string sito = progetto("sito", modello);
    file = invia("b.json", messaggio("pannoro", "decisione", sito, "fuori"));
    EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::scritto, sito + "/BREVANO.md"}));
    fs::remove_all(Prova::casa() + "/lavoro");
}

TEST_F(AltriToolTest, MessaggioIncompletoAttendeQualcheSecondo) {
    installa("pannoro");
    const std::string casi[] = {"{\"da\": \"pann", "\xff\xfe", ""};
    for (const std::string& testo : casi) {
        std::string file = inviaTesto("m.json", testo);
        modificatoIl(file, adesso - std::chrono::seconds(2));
        EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::inAttesa, ""}));
        EXPECT_TRUE(File::esiste(file));
        modificatoIl(file, adesso - std::chrono::seconds(60));
        EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::scartato, ""}));
        EXPECT_FALSE(File::esiste(file));
    }

    // A FIFO neither blocks nor stays forever; a too large file goes too,
    // and a link is not followed, even to a valid message.
    std::string fifo = arrivi + "/f.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    modificatoIl(fifo, adesso - std::chrono::seconds(60));
    std::string grande = inviaTesto("g.json", "\"" + std::string(300 * 1024, 'a') + "\"");
    modificatoIl(grande, adesso - std::chrono::seconds(60));
    std::string sito = progetto("sito", modello);
    Prova::Cartella fuori;
    Prova::scrivi(fuori / "m.json", Json::scrivi(messaggio("pannoro", "decisione", sito, "x")));
    std::string link = arrivi + "/l.json";
    fs::create_symlink(fuori / "m.json", link);
    modificatoIl(link, adesso - std::chrono::seconds(60));
    EXPECT_TRUE(AltriTool::ricevi(adesso).empty());
    EXPECT_FALSE(File::esiste(fifo));
    EXPECT_FALSE(File::esiste(grande));
    EXPECT_FALSE(File::esiste(link));
    EXPECT_TRUE(File::esiste(fuori / "m.json"));
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"), modello);
}

TEST_F(AltriToolTest, DueEsitiDiVescoloLascianoUnaRiga) {
    installa("vescolo");
    std::string sito = progetto("sito",
                                "## Stato\n- 01/03 – Vescolo: vecchio\n- uno\n"
                                "- 02/03 – Vescolo: doppio\n");
    Json::Valore primo = messaggio("vescolo", "esito-vescolo", sito, "3 errori");
    primo["data"] = "2025-03-04T10:00:00Z";
    invia("a.json", primo);
    invia("b.json", messaggio("vescolo", "esito-vescolo", sito, "tutto\nbene"));
    AltriTool::ricevi(adesso);
    EXPECT_EQ(Prova::leggi(sito + "/BREVANO.md"),
              "## Stato\n- 05/03 – Vescolo: tutto bene\n- uno\n");
}

TEST_F(AltriToolTest, DataDelMessaggioInOgniFuso) {
    installa("pannoro");
    installa("vescolo");
    for (const char* tz : {"America/Los_Angeles", "Asia/Tokyo"}) {
        Prova::FusoOrario fuso(tz);
        std::string sito = progetto(tz, modello);
        Json::Valore decisione = messaggio("pannoro", "decisione", sito, "d");
        decisione["data"] = "2025-03-01";
        decisione["fonte"] = {{"ai", "chatgpt"}, {"data", "2025-02-28"}};
        invia("a.json", decisione);
        Json::Valore esito = messaggio("vescolo", "esito-vescolo", sito, "v");
        esito["data"] = "2025-03-01";
        invia("b.json", esito);
        Json::Valore senzaData = messaggio("pannoro", "decisione", sito, "s");
        senzaData["data"] = "presto";
        invia("c.json", senzaData);
        AltriTool::ricevi(adesso);
        std::string testo = Prova::leggi(sito + "/BREVANO.md");
        EXPECT_NE(testo.find("- 2025-03-01 · d (da Pannoro, chat di ChatGPT del 28/02)\n"),
                  std::string::npos)
            << tz;
        EXPECT_NE(testo.find("- 01/03 – Vescolo: v\n"), std::string::npos) << tz;
        EXPECT_NE(testo.find("- " + Date::giorno(adesso) + " · s (da Pannoro)\n"),
                  std::string::npos)
            << tz;
    }
}

TEST_F(AltriToolTest, QuadernoCambiatoPrimaDiScrivere) {
    installa("pannoro");
    std::string sito = progetto("sito", modello);
    std::string quaderno = sito + "/BREVANO.md";
    std::string file = invia("a.json", messaggio("pannoro", "decisione", sito, "d"));
    // An agent edits the notebook once the new text already stands beside
    // it, ready to replace it.
    bool cambiato = false;
    Prova::primaDiAprire() = [&](const char*) {
        if (cambiato || !Prova::inScrittura(quaderno)) return;
        Prova::scrivi(quaderno, modello + "- mia\n");
        cambiato = true;
    };
    EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::inAttesa, ""}));
    Prova::primaDiAprire() = nullptr;
    EXPECT_TRUE(cambiato);
    EXPECT_EQ(Prova::leggi(quaderno), modello + "- mia\n");
    EXPECT_TRUE(File::esiste(file));

    // At the next call the message is applied to the new text.
    EXPECT_EQ(AltriTool::ricevi(file, adesso), (Esito{Esito::scritto, quaderno}));
    EXPECT_EQ(Prova::leggi(quaderno),
              Quaderno::aggiungi("d (da Pannoro)", "decisioni", modello + "- mia\n", adesso));
}

TEST_F(AltriToolTest, MessaggioNonCancellabileNonSiScriveDueVolte) {
    installa("pannoro");
    std::string sito = progetto("sito", modello);
    std::string quaderno = sito + "/BREVANO.md";
    std::string file = invia("a.json", messaggio("pannoro", "decisione", sito, "d"));
    unlinkFallisce() = [&](const char* percorso) { return percorso == file; };
    EXPECT_EQ(AltriTool::ricevi(adesso), (std::vector<std::string>{quaderno}));
    const std::string dopo = Prova::leggi(quaderno);
    EXPECT_TRUE(File::esiste(file));

    EXPECT_TRUE(AltriTool::ricevi(adesso).empty());
    EXPECT_EQ(Prova::leggi(quaderno), dopo);

    // Once it can be deleted, it goes without being written again, and so
    // does the record of it.
    unlinkFallisce() = nullptr;
    EXPECT_TRUE(AltriTool::ricevi(adesso).empty());
    EXPECT_FALSE(File::esiste(file));
    EXPECT_EQ(Prova::leggi(quaderno), dopo);
    EXPECT_FALSE(File::esiste(scritti));

    // A new message under the same name is a new message.
    invia("a.json", messaggio("pannoro", "decisione", sito, "e"));
    EXPECT_EQ(AltriTool::ricevi(adesso), (std::vector<std::string>{quaderno}));
}

TEST_F(AltriToolTest, DisinstallaConUnToolInstallato) {
    installa("morsello");
    Prova::scrivi(arrivi + "/x.json", "{}");
    Prova::scrivi(condivisa / "per-vescolo/brevano-domanda.json", "{}");
    Prova::scrivi(condivisa / "per-vescolo/.brevano-prova", "");
    Prova::scrivi(condivisa / "per-vescolo/morsello-domanda.json", "{}");
    Prova::scrivi(condivisa / "brevano-fuori.json", "{}");
    AltriTool::togliFileDiBrevano();
    EXPECT_FALSE(File::esiste(arrivi));
    EXPECT_FALSE(File::esiste(condivisa / "per-vescolo/brevano-domanda.json"));
    EXPECT_FALSE(File::esiste(condivisa / "per-vescolo/.brevano-prova"));
    EXPECT_TRUE(File::esiste(condivisa / "per-vescolo/morsello-domanda.json"));
    EXPECT_TRUE(File::esiste(condivisa / "brevano-fuori.json"));
}

TEST_F(AltriToolTest, DisinstallaSenzaTool) {
    // Other files left: the shared folder stays.
    Prova::scrivi(condivisa / "per-pannoro/indice.db", "x");
    AltriTool::togliFileDiBrevano();
    EXPECT_FALSE(File::esiste(arrivi));
    EXPECT_TRUE(File::esiste(condivisa / "per-pannoro/indice.db"));

    // Only ".DS_Store" files and folders left: the shared folder goes.
    fs::remove(condivisa / "per-pannoro/indice.db");
    Prova::scrivi(condivisa / ".DS_Store", "");
    Prova::scrivi(condivisa / "per-pannoro/.DS_Store", "");
    AltriTool::togliFileDiBrevano();
    EXPECT_FALSE(File::esiste(condivisa.percorso()));

    // No shared folder: nothing happens.
    AltriTool::togliFileDiBrevano();
    EXPECT_FALSE(File::esiste(condivisa.percorso()));
}

TEST_F(AltriToolTest, DisinstallaNonSegueICollegamenti) {
    Prova::Cartella fuori;
    Prova::scrivi(fuori / "arrivi/x.json", "{}");
    Prova::scrivi(fuori / "altri/brevano-x.json", "{}");
    fs::remove_all(arrivi);
    fs::create_directory_symlink(fuori / "arrivi", arrivi);
    fs::create_directory_symlink(fuori / "altri", condivisa / "per-vescolo");
    AltriTool::togliFileDiBrevano();
    EXPECT_FALSE(File::esiste(arrivi));
    EXPECT_TRUE(File::esiste(fuori / "arrivi/x.json"));
    EXPECT_TRUE(File::esiste(fuori / "altri/brevano-x.json"));
    // A link left in the shared folder is not this application's: it stays.
    EXPECT_TRUE(File::esiste(condivisa / "per-vescolo"));
}

}  // namespace
