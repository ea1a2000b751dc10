/*
 * Checks the update feed parser, the version comparison and the updater built on them, without a
 * real network, clock or screen. The updater tests make an object with nuovo(), start it, move the
 * fake scheduler forward and hand the fake fetcher a reply, then look at dialogs, requested
 * addresses, log lines and published versions. Objects made in one test share the fixture's fakes,
 * so a second object behaves like a later launch with the same preferences. A request has to be
 * pending before rispondi() is called, so the clock moves, or the user asks, first.
 */
#include "app/platform/aggiornamenti.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/model/finti.hpp"
#include "app/platform/prova_piattaforma.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using FeedAggiornamenti::Offerta;

using ProvaPiattaforma::PrelievoFinto;

constexpr char feed[] = "https://tessaro.example/brevano/feed.json";

// The version is pasted in without JSON escaping, so it must hold no quote or backslash. The page
// is a valid https one, which leaves the version as the part that decides.
std::string offerta(const std::string& versione) {
    return R"({"versione": ")" + versione + R"(", "pagina": "https://tessaro.example/brevano/"})";
}

class AggiornamentiTest : public testing::Test {
  protected:
    // The tests that set this variable change the whole process. Clearing it as each fixture is
    // built keeps the outcome independent of test order.
    AggiornamentiTest() { unsetenv("TESSARO_PROVA_AGGIORNAMENTO"); }

    // The installed version is 0.9.19 and the interval 24 hours; the expected offers and times in
    // the tests follow from these two values.
    std::unique_ptr<Aggiornamenti> nuovo(std::string indirizzo = feed) {
        auto aggiornamenti = std::make_unique<Aggiornamenti>(
            Aggiornamenti::Impostazioni{std::move(indirizzo), std::chrono::hours(24), "0.9.19"},
            finti.dipendenze(), rete,
            [this](const std::string& riga) { registro.push_back(riga); });
        // Captures the raw pointer, which stays valid when the unique_ptr is moved out to the
        // caller. Each notification adds one entry, with "-" standing for an offer that was
        // withdrawn.
        aggiornamenti->osserva([this, a = aggiornamenti.get()] {
            pubblicate.push_back(a->versioneDisponibile().value_or("-"));
        });
        return aggiornamenti;
    }

    // The fakes belong to the fixture and the updaters are locals of the test bodies, so the fakes
    // outlive them, even when a reply comes late.
    Finti finti;
    PrelievoFinto rete;
    std::vector<std::string> registro;
    std::vector<std::string> pubblicate;
};

TEST(FeedAggiornamenti, LeggeSoloFeedValidi) {
    const Offerta buona{"0.9.20", "https://tessaro.example/brevano/"};
    struct Caso {
        std::string testo;
        std::optional<Offerta> atteso;
    };
    // An unknown key such as "note" is ignored and an upper-case scheme is accepted, with the page
    // kept as written. Anything else out of order refuses the whole offer: a version that is not a
    // string, a suffix or prefix, an empty part, a ten-digit part, or a page that is not https,
    // lacks a host, names a user or holds a space.
    const std::vector<Caso> casi = {
        {offerta("0.9.20"), buona},
        {R"({"versione": "2", "pagina": "HTTPS://tessaro.example", "note": 1})",
         Offerta{"2", "HTTPS://tessaro.example"}},
        {"non json", std::nullopt},
        {R"(["0.9.20"])", std::nullopt},
        {R"({"pagina": "https://tessaro.example/"})", std::nullopt},
        {R"({"versione": 1.2, "pagina": "https://tessaro.example/"})", std::nullopt},
        {offerta("0.9.20-beta"), std::nullopt},
        {offerta("v1"), std::nullopt},
        {offerta("1..2"), std::nullopt},
        {offerta("1234567890"), std::nullopt},
        {R"({"versione": "1.0"})", std::nullopt},
        {R"({"versione": "1.0", "pagina": "http://tessaro.example/"})", std::nullopt},
        {R"({"versione": "1.0", "pagina": "javascript:alert"})", std::nullopt},
        {R"({"versione": "1.0", "pagina": "https://"})", std::nullopt},
        {R"({"versione": "1.0", "pagina": "https://utente@tessaro.example/"})", std::nullopt},
        {R"({"versione": "1.0", "pagina": "https://tessaro.example/a b"})", std::nullopt},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.testo);
        EXPECT_EQ(FeedAggiornamenti::leggi(caso.testo), caso.atteso);
    }
}

TEST(FeedAggiornamenti, ConfrontaNumeroPerNumero) {
    EXPECT_EQ(FeedAggiornamenti::confronta("0.9.19", "0.9.20"), -1);
    // The second parts decide, 10 against 9; compared as text, "10" would sort before "9".
    EXPECT_EQ(FeedAggiornamenti::confronta("0.10", "0.9.99"), 1);
    EXPECT_EQ(FeedAggiornamenti::confronta("1.2", "1.2.0"), 0);
    EXPECT_EQ(FeedAggiornamenti::confronta("1.2.0.1", "1.2"), 1);
    EXPECT_EQ(FeedAggiornamenti::confronta("01.2", "1.2"), 0);
    // No value means the two cannot be compared, which a caller must keep apart from 0, meaning
    // equal.
    EXPECT_EQ(FeedAggiornamenti::confronta("1.2a", "1.2"), std::nullopt);
    EXPECT_EQ(FeedAggiornamenti::confronta("1.2", ""), std::nullopt);
}

TEST_F(AggiornamentiTest, LaDomandaUnaVoltaSola) {
    // Setup not complete: no question at this launch.
    auto primo = nuovo();
    primo->avvia(false);
    finti.pianificatore.avanza(10);
    EXPECT_TRUE(finti.dialoghi.avvisi.empty());

    auto secondo = nuovo();
    secondo->avvia(true);
    // The two steps bracket the question, due two seconds after the start: nothing at 1.9, the
    // dialog by 2.1.
    finti.pianificatore.avanza(1.9);
    EXPECT_TRUE(finti.dialoghi.avvisi.empty());
    // The answer is an index into the dialog's buttons and must be queued first, because the
    // dialog opens while avanza() runs.
    finti.dialoghi.pulsanti.push_back(1);  // "No, grazie"
    finti.pianificatore.avanza(0.2);
    ASSERT_EQ(finti.dialoghi.avvisi.size(), 1u);
    EXPECT_EQ(finti.dialoghi.avvisi[0].titolo, "Vuoi che Brevano controlli gli aggiornamenti?");
    EXPECT_EQ(finti.dialoghi.avvisi[0].testo,
              "Una volta al giorno Brevano guarda su tessaro.example se c'è una versione nuova e, "
              "se c'è, te la propone: decidi tu se installarla. Non invia dati personali né "
              "statistiche. Puoi cambiare idea quando vuoi da Impostazioni › Aggiornamenti.");
    EXPECT_EQ(finti.dialoghi.avvisi[0].pulsanti,
              (std::vector<std::string>{"Sì, controlla", "No, grazie"}));
    // Having asked is stored apart from the answer, so a "no" is not mistaken for a question still
    // to be put.
    EXPECT_TRUE(secondo->domandaFatta());
    EXPECT_FALSE(secondo->controlloAutomatico());
    EXPECT_EQ(registro, std::vector<std::string>{"aggiornamenti automatici: spenti"});

    auto terzo = nuovo();
    terzo->avvia(true);
    // The earlier two updaters are still alive on the same scheduler, so this hour covers all
    // three: no second question and no request from any of them.
    finti.pianificatore.avanza(3600);
    EXPECT_EQ(finti.dialoghi.avvisi.size(), 1u);
    EXPECT_TRUE(rete.indirizzi.empty()) << "automatic checks are off";
}

TEST_F(AggiornamentiTest, ISiAccendonoIControlliAutomatici) {
    auto aggiornamenti = nuovo();
    aggiornamenti->avvia(true);
    finti.dialoghi.pulsanti.push_back(0);  // "Sì, controlla"
    finti.pianificatore.avanza(2);
    EXPECT_TRUE(aggiornamenti->controlloAutomatico());
    EXPECT_EQ(registro, std::vector<std::string>{"aggiornamenti automatici: accesi"});

    // The first check soon after, the next one a day after it.
    finti.pianificatore.avanza(30);
    ASSERT_EQ(rete.indirizzi, std::vector<std::string>{feed});
    rete.rispondi(offerta("0.9.19"));
    // The question came at 2 s and the first check by 32 s, so the next is due at 86432 s. One
    // second earlier the count must still be 1.
    finti.pianificatore.avanza(86399);
    EXPECT_EQ(rete.indirizzi.size(), 1u);
    finti.pianificatore.avanza(1);
    EXPECT_EQ(rete.indirizzi.size(), 2u);
    // Closes the pending request with a failed fetch. Left open, it could itself hold back a
    // further check, and the count below would prove nothing about the switch.
    rete.rispondi(std::nullopt);

    // Switched off, the scheduled check does nothing.
    aggiornamenti->impostaControlloAutomatico(false);
    finti.pianificatore.avanza(2 * 86400);
    EXPECT_EQ(rete.indirizzi.size(), 2u);
    EXPECT_EQ(finti.dialoghi.avvisi.size(), 1u) << "background checks show no dialog";
}

TEST_F(AggiornamentiTest, IlControlloInSottofondoPubblicaSoloUnaVersioneNuova) {
    // Both preferences are set before the updater exists: with the question already answered, any
    // dialog at the end of the test would come from a check.
    finti.preferenze.imposta("aggiornamentiAutomatici", true);
    finti.preferenze.imposta("aggiornamentiDomandaFatta", true);
    auto aggiornamenti = nuovo();
    aggiornamenti->avvia(true);

    // Each call lets one whole interval pass, so a check is waiting for the reply, and returns
    // what is on offer afterwards.
    auto controlla = [&](std::optional<std::string> corpo) {
        finti.pianificatore.avanza(86400);
        rete.rispondi(std::move(corpo));
        return aggiornamenti->versioneDisponibile();
    };
    EXPECT_EQ(controlla(offerta("0.9.18")), std::nullopt);
    EXPECT_EQ(controlla(offerta("0.10.0")), "0.10.0");
    // A broken feed, a failure or an offer of a plain-http page change nothing.
    EXPECT_EQ(controlla("{\"versione\": "), "0.10.0");
    EXPECT_EQ(controlla(std::nullopt), "0.10.0");
    // The version alone would be newer, but the bad page voids the whole offer, so the earlier
    // 0.10.0 stays.
    EXPECT_EQ(controlla(R"({"versione": "9.0", "pagina": "http://tessaro.example/"})"), "0.10.0");
    // A valid feed with nothing newer than the installed version withdraws the offer, unlike the
    // failures above.
    EXPECT_EQ(controlla(offerta("0.9.19")), std::nullopt);
    // Six replies give two notifications, because observers hear of changes: 0.10.0 appearing,
    // then going.
    EXPECT_EQ(pubblicate, (std::vector<std::string>{"0.10.0", "-"}));
    EXPECT_TRUE(finti.dialoghi.avvisi.empty());
}

TEST_F(AggiornamentiTest, IlControlloDellUtenteRispondeNeiSuoiDialoghi) {
    finti.preferenze.imposta("aggiornamentiAutomatici", true);
    auto aggiornamenti = nuovo();
    // Unfinished setup holds back the question, not the checks: with the preference on, the first
    // one still runs within 30 seconds.
    aggiornamenti->avvia(false);
    finti.pianificatore.avanza(30);
    rete.rispondi(offerta("1.0"));
    ASSERT_EQ(aggiornamenti->versioneDisponibile(), "1.0");

    // "Installa…": the same check, seen by the user.
    aggiornamenti->controllaOra();
    aggiornamenti->controllaOra();  // while one waits, no second one
    ASSERT_EQ(rete.attese.size(), 1u);
    // Button 0 of the offer opens the feed's page in the browser, after which the version is no
    // longer on offer.
    finti.dialoghi.pulsanti.push_back(0);
    rete.rispondi(offerta("1.0"));
    ASSERT_EQ(finti.dialoghi.avvisi.size(), 1u);
    EXPECT_EQ(finti.dialoghi.avvisi[0].titolo, "È disponibile Brevano 1.0");
    EXPECT_EQ(finti.desktop.argomenti("apriIndirizzo"),
              std::vector<std::string>{"https://tessaro.example/brevano/"});
    EXPECT_EQ(aggiornamenti->versioneDisponibile(), std::nullopt);

    aggiornamenti->controllaOra();
    rete.rispondi(offerta("0.9.19"));
    // Dialogs pile up in order, so each check's answer is read at the next index; at() throws if
    // it is missing.
    EXPECT_EQ(finti.dialoghi.avvisi.at(1).titolo, "Brevano è aggiornato");

    aggiornamenti->controllaOra();
    rete.rispondi(R"({"versione": "2.0", "pagina": "http://tessaro.example/"})");
    // A reply that a background check passes over in silence is reported when the user asked, and
    // its page is not opened.
    EXPECT_EQ(finti.dialoghi.avvisi.at(2).titolo,
              "Non sono riuscito a controllare gli aggiornamenti");
    EXPECT_EQ(finti.dialoghi.avvisi.at(2).testo,
              "La risposta di tessaro.example non è un elenco di versioni valido.");
    EXPECT_EQ(finti.desktop.argomenti("apriIndirizzo").size(), 1u);
}

TEST_F(AggiornamentiTest, SenzaFeedNienteControlli) {
    for (const std::string indirizzo : {"", "http://tessaro.example/feed.json"}) {
        SCOPED_TRACE(indirizzo);
        // Both rounds share the fakes, and the first one's dialog would spoil the count of one
        // below.
        finti.dialoghi.avvisi.clear();
        // The preference and the test variable would each bring a check; without a usable https
        // address neither does.
        finti.preferenze.imposta("aggiornamentiAutomatici", true);
        setenv("TESSARO_PROVA_AGGIORNAMENTO", "1", 1);
        auto aggiornamenti = nuovo(indirizzo);
        EXPECT_FALSE(aggiornamenti->attivi());
        aggiornamenti->avvia(true);
        EXPECT_FALSE(aggiornamenti->controlloAutomatico());
        aggiornamenti->impostaControlloAutomatico(true);
        EXPECT_FALSE(aggiornamenti->controlloAutomatico());
        finti.pianificatore.avanza(86400 * 2);

        aggiornamenti->controllaOra();
        EXPECT_TRUE(rete.indirizzi.empty());
        ASSERT_EQ(finti.dialoghi.avvisi.size(), 1u) << "no question, only the answer to the check";
        EXPECT_EQ(finti.dialoghi.avvisi[0].titolo,
                  "Questa copia di Brevano non controlla gli aggiornamenti");
        EXPECT_EQ(finti.dialoghi.avvisi[0].testo,
                  "Aggiornala come l'hai installata, per esempio con il gestore dei pacchetti.");
    }
}

// The texts name the interval the build sets, in both languages; the
// question begins with it.
TEST_F(AggiornamentiTest, ITestiSeguonoLIntervallo) {
    using namespace std::chrono;
    // In these rows an interval is counted in the largest unit that fits it evenly: 90 minutes is
    // not a whole number of hours, so it stays in minutes.
    const struct {
        seconds intervallo;
        const char* italiano;
        const char* inglese;
    } casi[] = {
        {days(1), "una volta al giorno", "once a day"},
        {hours(12), "ogni 12 ore", "every 12 hours"},
        {weeks(1), "una volta alla settimana", "once a week"},
        {days(3), "ogni 3 giorni", "every 3 days"},
        {minutes(90), "ogni 90 minuti", "every 90 minutes"},
        {minutes(1), "una volta all'ora", "once an hour"},  // at least an hour
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.italiano);
        // Built once and read in both languages, so the texts must be made at each call and not
        // kept from construction.
        const Aggiornamenti aggiornamenti({feed, caso.intervallo, "0.9.19"}, finti.dipendenze(),
                                          rete);
        EXPECT_EQ(aggiornamenti.frequenza(), caso.italiano);
        EXPECT_EQ(aggiornamenti.testoCasella(),
                  std::string("Controlla gli aggiornamenti ") + caso.italiano);
        Lingua::imposta(false);
        EXPECT_EQ(aggiornamenti.frequenza(), caso.inglese);
        EXPECT_EQ(aggiornamenti.testoCasella(), std::string("Check for updates ") + caso.inglese);
        // The language is global: the next round and the dialog below expect Italian again.
        Lingua::imposta(true);
    }

    // Built by hand because nuovo() fixes the interval at 24 hours.
    Aggiornamenti ogniDodici({feed, std::chrono::hours(12), "0.9.19"}, finti.dipendenze(), rete);
    ogniDodici.avvia(true);
    finti.dialoghi.pulsanti.push_back(1);
    finti.pianificatore.avanza(2);
    ASSERT_EQ(finti.dialoghi.avvisi.size(), 1u);
    EXPECT_TRUE(finti.dialoghi.avvisi[0].testo.starts_with(
        "Ogni 12 ore Brevano guarda su tessaro.example se c'è una versione nuova"))
        << finti.dialoghi.avvisi[0].testo;
}

TEST_F(AggiornamentiTest, IlControlloDiProva) {
    struct Caso {
        const char* valore;
        // Seconds from the start to the check, or empty when the value is refused and no check is
        // scheduled.
        std::optional<double> dopo;
    };
    for (const Caso& caso : {Caso{"5", 5.0}, Caso{"0.5", 0.5}, Caso{"0", {}}, Caso{"-3", {}},
                             Caso{"cinque", {}}, Caso{"", {}}, Caso{"5s", {}}}) {
        SCOPED_TRACE(caso.valore);
        rete.indirizzi.clear();
        setenv("TESSARO_PROVA_AGGIORNAMENTO", caso.valore, 1);
        auto aggiornamenti = nuovo();
        aggiornamenti->avvia(false);
        if (caso.dopo) {
            // For "5" there is no request at 4.9 s and one at 5.0 s. It comes although setup is
            // unfinished and automatic checks were not turned on.
            finti.pianificatore.avanza(*caso.dopo - 0.1);
            EXPECT_TRUE(rete.indirizzi.empty());
            finti.pianificatore.avanza(0.1);
            EXPECT_EQ(rete.indirizzi.size(), 1u);
            rete.rispondi(offerta("3.0"));
            EXPECT_EQ(aggiornamenti->versioneDisponibile(), "3.0");
        } else {
            finti.pianificatore.avanza(3600);
            EXPECT_TRUE(rete.indirizzi.empty());
        }
    }
}

TEST_F(AggiornamentiTest, UnaRispostaDopoLaFineNonToccaNiente) {
    auto aggiornamenti = nuovo();
    aggiornamenti->controllaOra();
    // The fetcher still holds the reply's callback after the updater is destroyed; running it must
    // neither use the dead object nor open a dialog.
    aggiornamenti.reset();
    rete.rispondi(offerta("5.0"));
    EXPECT_TRUE(finti.dialoghi.avvisi.empty());
}

}  // namespace
