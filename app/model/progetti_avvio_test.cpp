#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/archivio.hpp"

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// Delayed work run one piece at a time, when the test says.
class PianificatoreAPassi : public Pianificatore {
  public:
    void dopo(std::chrono::milliseconds, std::function<void()> azione,
              std::weak_ptr<const void> proprietario) override {
        lavori_.push_back({std::move(azione), std::move(proprietario)});
    }
    // Runs the first piece waiting; false when none was.
    bool passo() {
        if (lavori_.empty()) return false;
        Lavoro lavoro = std::move(lavori_.front());
        lavori_.pop_front();
        if (!lavoro.proprietario.expired()) lavoro.azione();
        return true;
    }

  private:
    struct Lavoro {
        std::function<void()> azione;
        std::weak_ptr<const void> proprietario;
    };
    std::deque<Lavoro> lavori_;
};

// A notebook long enough to be archived, its to-do lines dated `giorno`,
// and a work line of `lavoro`.
std::string lungo(const std::string& giorno, const std::string& lavoro) {
    std::string testo = "# P\n\n## Direttive\n- in italiano\n\n## Chi ci lavora adesso\n- " +
                        lavoro + " · claude · menu\n\n## Da fare\n";
    for (int i = 0; testo.size() < 12000; ++i)
        testo += "- " + giorno + " · cosa " + std::to_string(i) + " da controllare\n";
    return testo;
}

class AvvioTest : public CasaModello {
  protected:
    // Registers the folders, their directives pass done.
    void registra(const Strings& cartelle) {
        Strings quaderni{Quaderno::percorsoGenerale()};
        for (const std::string& cartella : cartelle) quaderni.push_back(cartella + "/BREVANO.md");
        std::sort(quaderni.begin(), quaderni.end());
        finti.preferenze.imposta("direttiveInCima", quaderni);
        finti.preferenze.imposta("progetti", cartelle);
    }
    // A new start on the same files, its care done.
    Progetti& riavvia() {
        Progetti& p = modello();
        finti.pianificatore.avanza(0);
        return p;
    }
    const Date::Istante ora = finti.orologio.adesso();
    const Date::Istante quieto = ora - 1h;
};

TEST_F(AvvioTest, LaCostruzioneCaricaSoltantoELaCuraVieneDopoUnQuadernoAPasso) {
    const std::string vecchio = lungo("2026-10-01", "2026-11-28 10:00");
    const Strings cartelle{progetto("a", vecchio, quieto), progetto("b", vecchio, quieto),
                           progetto("c", vecchio, quieto)};
    registra(cartelle);
    PianificatoreAPassi passi;
    dipendenze.pianificatore = &passi;
    dipendenze.turnoAvvio = 0us;  // a turn of the loop to each step

    Progetti& p = modello();
    // Loaded, nothing cared for: no analysis, no copy, no file written.
    EXPECT_EQ(p.elenco().at(1).testo, vecchio);
    EXPECT_EQ(p.analisi().righe, 0);
    EXPECT_EQ(p.analisi().archivio, 0);
    for (const std::string& cartella : cartelle) {
        EXPECT_EQ(Prova::leggi(cartella + "/BREVANO.md"), vecchio);
        EXPECT_TRUE(Copie::elenco(cartella + "/BREVANO.md").empty());
    }

    // Each step analyses one notebook at most.
    int numero = 0;
    for (Progetti::Analisi prima = p.analisi(); passi.passo(); prima = p.analisi()) {
        ++numero;
        EXPECT_LE(p.analisi().righe - prima.righe, 1);
        EXPECT_LE(p.analisi().archivio - prima.archivio, 1);
    }
    EXPECT_GE(numero, 8);  // a loss check and a pass for each of the four notebooks
    EXPECT_EQ(p.tolte().numero, 3u);
    EXPECT_EQ(p.spostate().size(), 3u);
    for (const std::string& cartella : cartelle) {
        EXPECT_NE(Prova::leggi(cartella + "/BREVANO.md"), vecchio);
        EXPECT_FALSE(Copie::elenco(cartella + "/BREVANO.md").empty());
    }
}

TEST_F(AvvioTest, UnTurnoDelLoopFaQuantiPassiNeStannoNelSuoTempo) {
    const std::string vecchio = lungo("2026-10-01", "2026-11-28 10:00");
    const Strings cartelle{progetto("a", vecchio, quieto), progetto("b", vecchio, quieto)};
    registra(cartelle);
    PianificatoreAPassi passi;
    dipendenze.pianificatore = &passi;
    dipendenze.turnoAvvio = 1h;  // never used up here

    Progetti& p = modello();
    EXPECT_EQ(p.analisi().righe, 0);
    EXPECT_TRUE(passi.passo());
    EXPECT_FALSE(passi.passo());  // nothing left for another turn
    EXPECT_EQ(p.tolte().numero, 2u);
    EXPECT_EQ(p.spostate().size(), 2u);
}

TEST_F(AvvioTest, UnaRefreshFinisceLaCuraDellAvvioPrimaDiTutto) {
    const std::string vecchio = lungo("2026-10-01", "2026-11-28 10:00");
    const std::string a = progetto("a", vecchio, quieto);
    registra({a});
    Progetti& p = modello();
    EXPECT_EQ(p.tolte().numero, 0u);
    p.aggiorna();
    EXPECT_EQ(p.giri(), 2);
    EXPECT_EQ(p.tolte().numero, 1u);
    EXPECT_EQ(p.spostate().size(), 1u);
}

TEST_F(AvvioTest, UnRiavvioConIFileUgualiNonAnalizzaDiNuovo) {
    // Nothing to move or remove: recent to-do lines, a recent work line.
    const std::string fermo = lungo("2026-11-30", "2026-12-01 09:00");
    const std::string a = progetto("a", fermo, quieto);
    const std::string b = progetto("b", fermo, quieto);
    registra({a, b});
    Progetti& primo = riavvia();
    EXPECT_EQ(primo.analisi().archivio, 2);  // the general notebook is too young
    EXPECT_EQ(primo.analisi().righe, 3);

    Progetti& secondo = riavvia();
    EXPECT_EQ(secondo.analisi().archivio, 0);
    EXPECT_EQ(secondo.analisi().righe, 0);

    // A file that changed is analysed again, even with the same text and
    // time; the others are not.
    Prova::scrivi(b + "/BREVANO.md", fermo);
    datata(b + "/BREVANO.md", quieto);
    Progetti& terzo = riavvia();
    EXPECT_EQ(terzo.analisi().archivio, 1);
    EXPECT_EQ(terzo.analisi().righe, 1);

    // Once the dates come of age, the same files are analysed again.
    finti.orologio.avanza(31 * 86400);
    Progetti& quarto = riavvia();
    EXPECT_EQ(quarto.analisi().archivio, 3);  // the general notebook is old enough now
    EXPECT_EQ(quarto.spostate().size(), 2u);
}

TEST_F(AvvioTest, IRisultatiIllegibiliSiIgnoranoESiRifanno) {
    const std::string a = progetto("a", lungo("2026-11-30", "2026-12-01 09:00"), quieto);
    registra({a});
    riavvia();
    const std::string file = casa / ".local/share/Brevano/quiete-cura.txt";
    const std::string scritto = Prova::leggi(file);
    ASSERT_NE(scritto.find(a), std::string::npos);
    for (const std::string& guasto :
         {std::string("\x01\x02 non un elenco\n"), scritto.substr(0, scritto.size() / 2),
          std::string("a\t1\t2\t3\t4\tx\t\t") + a + "/BREVANO.md\n"}) {
        Prova::scrivi(file, guasto);
        EXPECT_GE(riavvia().analisi().archivio, 1) << guasto;
        EXPECT_EQ(riavvia().analisi().archivio, 0) << guasto;  // kept again, whole
    }
}

TEST_F(AvvioTest, UnAvvioApreOgniQuadernoUnaVoltaENessunaCopia) {
    // What the start reads: each notebook once, its first copy written from
    // that text; a restart finds the copies as its notes left them.
    const std::string fermo = lungo("2026-11-30", "2026-12-01 09:00");
    const Strings cartelle{progetto("a", fermo, quieto), progetto("b", fermo, quieto),
                           progetto("c", fermo, quieto)};
    registra(cartelle);
    for (const bool primo : {true, false}) {
        std::map<std::string, int> quaderni;
        int copieLette = 0;
        Prova::primaDiAprire() = [&](const char* percorso) {
            const std::string aperto = percorso;
            if (aperto.ends_with("/BREVANO.md")) ++quaderni[aperto];
            if (aperto.starts_with(Copie::cartella() + "/") && aperto.ends_with(".md"))
                ++copieLette;
        };
        Progetti& p = riavvia();
        Prova::primaDiAprire() = nullptr;
        for (const std::string& cartella : cartelle) {
            EXPECT_EQ(quaderni[cartella + "/BREVANO.md"], 1) << cartella << (primo ? " first" : "");
            EXPECT_EQ(Copie::elenco(cartella + "/BREVANO.md").size(), 1u) << cartella;
        }
        EXPECT_EQ(copieLette, 0) << (primo ? "first start" : "restart");
        EXPECT_EQ(p.analisi().archivio, primo ? 3 : 0);
    }
}

}  // namespace
