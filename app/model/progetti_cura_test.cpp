#include "app/model/progetti.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "core/base/json.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// A notebook with `n` dated status lines and, when asked, stale work lines.
std::string quaderno(int n, const Strings& lavoro = {}) {
    std::string testo = "# P\n\n## Direttive\n- in italiano\n\n## Stato\n";
    for (int i = 1; i <= n; ++i) testo += "- 2026-11-30 · punto " + std::to_string(i) + "\n";
    testo += "\n## Chi ci lavora adesso\n";
    for (const std::string& riga : lavoro) testo += "- " + riga + "\n";
    return testo;
}

// Work lines left behind more than a day before the fake clock's now.
const Strings vecchie = {"2026-11-28 10:00 · claude · uno", "2026-11-28 11:00 · codex · due",
                         "2026-11-28 12:00 · cursor · tre", "2026-11-29 9:30 · claude · quattro",
                         "2026-11-29 · gemini · cinque"};

// A clock that lets an agent write at one precise moment: the model reads the
// clock between reading a notebook and writing it back.
class OrologioConAgente : public Orologio {
  public:
    explicit OrologioConAgente(const Orologio& base) : base_(base) {}
    Date::Istante adesso() const override {
        if (chiamate_ > 0 && --chiamate_ == 0) agente_();
        return base_.adesso();
    }
    // Runs `agente` at the `chiamata`-th reading of the clock from now.
    void arma(int chiamata, std::function<void()> agente) {
        chiamate_ = chiamata;
        agente_ = std::move(agente);
    }

  private:
    const Orologio& base_;
    mutable int chiamate_ = 0;
    std::function<void()> agente_;
};

class CuraTest : public CasaModello {
  protected:
    // Registers the folders and builds the model.
    Progetti& con(const Strings& cartelle) {
        finti.preferenze.imposta("progetti", cartelle);
        return avviato();
    }
    // An agent writes the notebook a moment later.
    void agente(const std::string& cartella, const std::string& testo) {
        finti.orologio.avanza(2);
        scrivi(cartella + "/BREVANO.md", testo);
    }
    // Two refreshes: one sees a change, the next confirms a loss it showed.
    void dueGiri() {
        progetti->aggiorna();
        progetti->aggiorna();
    }
};

TEST_F(CuraTest, UnAgenteSvuotaIlQuadernoEIlRipristinoLoRiporta) {
    const std::string prima = quaderno(4);
    const std::string a = progetto("a", prima);
    Progetti& p = con({a});
    EXPECT_TRUE(p.avvisi().empty());

    agente(a, "");
    dueGiri();
    ASSERT_EQ(p.avvisi().count(a), 1u);
    const Progetti::AvvisoPerdita avviso = p.avvisi().at(a);
    EXPECT_EQ(avviso.perdita, Copie::Perdita::svuotato(5));
    EXPECT_EQ(avviso.copia.testo(), prima);
    EXPECT_EQ(Copie::elenco(a + "/BREVANO.md").front().testo(), "");  // the new text is kept too

    p.impostaErrore("un errore di prima");
    p.ripristina(avviso.copia, di(a));
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), prima);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_FALSE(p.errore());
    EXPECT_EQ(di(a).testo, prima);  // the restore refreshed, and took no notice of its own write
    p.aggiorna();
    EXPECT_TRUE(p.avvisi().empty());
}

TEST_F(CuraTest, UnAvvisoCambiaSoloConUnaNuovaPerditaOSeLeRigheTornano) {
    const std::string a = progetto("a", quaderno(9));
    Progetti& p = con({a});

    agente(a, quaderno(3));
    dueGiri();
    EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::righePerse(6, 10));

    agente(a, quaderno(1));  // lost two more lines, below the threshold: the notice stays
    dueGiri();
    EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::righePerse(6, 10));

    agente(a, "");  // a new loss replaces the notice
    dueGiri();
    EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::svuotato(2));

    agente(a, quaderno(9));  // pasted back by hand
    p.aggiorna();
    EXPECT_EQ(p.avvisi().count(a), 0u);

    agente(a, "");
    dueGiri();
    p.ignoraAvviso(di(a));
    EXPECT_TRUE(p.avvisi().empty());
}

// Agents go on adding entries after a loss: the count comes back long before
// the lost lines do, and only they withdraw the notice.
TEST_F(CuraTest, UnAvvisoVaViaSoloQuandoTornanoLeRighePerse) {
    // Status lines 1 to n, "punto 3" a second time when asked, and new lines.
    auto testo = [](int n, bool ripetuta, const Strings& nuove = {}) {
        std::string t = "# P\n\n## Direttive\n- in italiano\n\n## Stato\n";
        for (int i = 1; i <= n; ++i) t += "- 2026-11-30 · punto " + std::to_string(i) + "\n";
        if (ripetuta) t += "- 2026-11-30 · punto 3\n";
        for (const std::string& riga : nuove) t += "- 2026-12-01 · " + riga + "\n";
        return t;
    };
    const Strings nuove = {"nuova", "altra", "terza"};
    const std::string a = progetto("a", testo(14, true));
    Progetti& p = con({a});
    agente(a, testo(8, false));
    dueGiri();
    ASSERT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::righePerse(7, 16));

    struct Passo {
        std::string testo;
        bool avviso;
    };
    const std::vector<Passo> passi = {
        {testo(8, false, nuove), true},   // 12 of 16 entries, the seven still missing
        {testo(14, false, nuove), true},  // all but the repeat of "punto 3"
        {testo(14, true, nuove), false},  // all seven back
    };
    for (const Passo& passo : passi) {
        SCOPED_TRACE(passo.testo);
        agente(a, passo.testo);
        dueGiri();
        EXPECT_EQ(p.avvisi().count(a), passo.avviso ? 1u : 0u);
    }
}

TEST_F(CuraTest, LeRigheDiLavoroVecchieVannoViaEFinisconoNelRegistro) {
    const std::string a = progetto("a", quaderno(4, vecchie), finti.orologio.adesso() - 1min);
    Progetti& p = con({a});

    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), quaderno(4));
    ASSERT_EQ(p.tolte().numero, 5u);
    EXPECT_EQ(p.tolte().progetti, Strings{"a"});
    EXPECT_EQ(p.tolte().ultime.front(),
              (Progetti::RigaTolta{"a", vecchie[0], finti.orologio.adesso()}));
    EXPECT_EQ(p.tolte().ultime.back().riga, vecchie[4]);
    // The model's own write raises no notice, though five of nine lines went.
    p.aggiorna();
    EXPECT_TRUE(p.avvisi().empty());

    const Progetti::Tolte tolte = p.tolte();
    EXPECT_EQ(modello().tolte(), tolte);  // stored

    progetti->dimenticaTolte();
    EXPECT_TRUE(progetti->tolte().empty());
    EXPECT_TRUE(modello().tolte().empty());
    EXPECT_FALSE(finti.preferenze.valore("righeTolte"));  // a log, never a value
}

// The stored log is the whole log after every change, however it came: lines
// removed by later refreshes, a cleared log, records another process added,
// a log another process replaced. It is a file of its own, never a value.
TEST_F(CuraTest, IlRegistroDelleRigheTolteSiSalvaInteroAOgniCambio) {
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    // Written a while ago: the first refresh's care passes take them.
    const Date::Istante prima = finti.orologio.adesso() - 10s;
    const std::string a = progetto("a", quaderno(4, {vecchie[0], vecchie[1]}), prima);
    const std::string b = progetto("b", quaderno(2), prima);
    preferenze.imposta("progetti", Strings{a, b});
    dipendenze.preferenze = &preferenze;
    Progetti& p = avviato();
    // The stored records, as another process reads them: "project: line"
    // (the fields after the date, tab-separated).
    auto salvate = [&] {
        PreferenzeFile altro(preferenze.percorso());
        EXPECT_FALSE(altro.valore("righeTolte"));
        Strings righe;
        Registro::Segno segno;
        altro.leggiRegistro("righeTolte", segno, [&](std::string_view voce) {
            std::string campi(voce.substr(voce.find('\t') + 1));
            righe.push_back(campi.replace(campi.find('\t'), 1, ": "));
        });
        return righe;
    };
    // An agent leaves stale lines in a notebook, seen by the next refresh.
    auto lascia = [&](const std::string& cartella, const Strings& righe) {
        agente(cartella, quaderno(2, righe));
        finti.orologio.avanza(5);
        p.aggiorna();
    };
    EXPECT_EQ(salvate(), (Strings{"a: " + vecchie[0], "a: " + vecchie[1]}));

    lascia(b, {vecchie[2], vecchie[3]});
    EXPECT_EQ(salvate(), (Strings{"a: " + vecchie[0], "a: " + vecchie[1], "b: " + vecchie[2],
                                  "b: " + vecchie[3]}));

    p.dimenticaTolte();
    EXPECT_EQ(salvate(), Strings{});
    lascia(a, {vecchie[4]});
    EXPECT_EQ(salvate(), Strings{"a: " + vecchie[4]});

    PreferenzeFile(preferenze.percorso()).scriviRegistro("righeTolte", {"0\tc\t- x"}, false);
    lascia(b, {vecchie[0]});
    EXPECT_EQ(p.tolte().numero, 3u);
    EXPECT_EQ(p.tolte().progetti, (Strings{"a", "c", "b"}));
    EXPECT_EQ(salvate(), (Strings{"a: " + vecchie[4], "c: - x", "b: " + vecchie[0]}));

    PreferenzeFile(preferenze.percorso()).scriviRegistro("righeTolte", {"0\td\t- y"}, true);
    lascia(a, {vecchie[1]});
    EXPECT_EQ(p.tolte().progetti, (Strings{"d", "a"}));
    EXPECT_EQ(salvate(), (Strings{"d: - y", "a: " + vecchie[1]}));
}

// A record counts when its time is a number of at most 4e9 seconds either
// way, however it is written.
TEST_F(CuraTest, UnaVoceContaSeLaSuaDataEUnNumeroNeiLimiti) {
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    const Strings valide = {"0",
                            "818000000",
                            "818000000.25",
                            "-5",
                            "0007",
                            "1.",
                            ".5",
                            "1e3",
                            "-0",
                            "3999999999.9999",
                            "4e9",
                            "4000000000",
                            "-4000000000",
                            "999999999.000000000001"};
    const Strings guaste = {"",  "+5",  "4000000000.5", "4e10", "nan", "inf", "1,5",  ".",
                            "-", "12a", "0x10",         " 5",   "5 ",  "--5", "1.2.3"};
    Strings voci;
    for (const Strings* elenco : {&valide, &guaste})
        for (const std::string& secondi : *elenco) voci.push_back(secondi + "\tp\t- " + secondi);
    preferenze.scriviRegistro("righeTolte", voci, false);
    dipendenze.preferenze = &preferenze;
    EXPECT_EQ(modello().tolte().numero, valide.size());
    EXPECT_EQ(modello().tolte().ultime.back().riga, "- " + valide.back());
}

// A start takes the log's summary that the last read stored and reads only
// the records added since; a log replaced since is read whole.
TEST_F(CuraTest, UnAvvioLeggeSoloLeVociAggiunteDallUltimo) {
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    preferenze.scriviRegistro("righeTolte", {"0\ta\t- uno", "60\tb\t- due"}, false);
    dipendenze.preferenze = &preferenze;
    EXPECT_EQ(modello().tolte().numero, 2u);

    // The first record changed in place, where no read looks any more; one
    // record added.
    const std::string log = preferenze.percorsoRegistro("righeTolte");
    std::string testo = Prova::leggi(log);
    testo[testo.find("\ta\t") + 1] = 'z';
    {
        const int fd = open(log.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, testo.data(), testo.size(), 0), static_cast<ssize_t>(testo.size()));
        close(fd);
    }
    preferenze.scriviRegistro("righeTolte", {"120\tc\t- tre"}, false);
    Progetti& p = modello();
    EXPECT_EQ(p.tolte().numero, 3u);
    EXPECT_EQ(p.tolte().progetti, (Strings{"a", "b", "c"}));
    EXPECT_EQ(p.tolte().ultime.back().riga, "- tre");

    // A log made anew is read whole.
    preferenze.scriviRegistro("righeTolte", {"0\td\t- quattro"}, true);
    EXPECT_EQ(modello().tolte().progetti, Strings{"d"});
}

// Earlier versions stored the log as a value, copied by every store: its
// records move into the log once, before the log's own, and the value goes.
// A move cut short before the value went is not made twice.
TEST_F(CuraTest, IlRegistroSalvatoComeValoreVaNelSuoFileUnaVolta) {
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    const Dati vecchio{R"([{"data":0,"progetto":"a","riga":"- uno"},)"
                       R"({"data":60,"progetto":"b\tc","riga":"- due\\ e\nmezzo"}])"};
    preferenze.imposta("righeTolte", vecchio);
    preferenze.scriviRegistro("righeTolte", {"120\tc\t- tre"}, false);
    dipendenze.preferenze = &preferenze;
    const Date::Istante inizio2001 = *Date::daIso8601("2001-01-01T00:00:00Z");
    const Progetti::Tolte attese = [&] {
        Progetti::Tolte tolte;
        tolte.aggiungi({"a", "- uno", inizio2001});
        tolte.aggiungi({"b\tc", "- due\\ e\nmezzo", inizio2001 + 60s});
        tolte.aggiungi({"c", "- tre", inizio2001 + 120s});
        return tolte;
    }();
    EXPECT_EQ(modello().tolte(), attese);
    EXPECT_FALSE(PreferenzeFile(preferenze.percorso()).valore("righeTolte"));
    EXPECT_EQ(modello().tolte(), attese);

    preferenze.imposta("righeTolte", vecchio);  // as if the last start stopped there
    EXPECT_EQ(modello().tolte(), attese);
    EXPECT_FALSE(PreferenzeFile(preferenze.percorso()).valore("righeTolte"));
}

TEST_F(CuraTest, DopoUnaScritturaPropriaIlConfrontoParteDaQuelTesto) {
    Strings sei = vecchie;
    sei.push_back("2026-11-29 8:00 · codex · sei");
    const std::string a = progetto("a", quaderno(3, sei), finti.orologio.adesso() - 1min);
    Progetti& p = con({a});
    EXPECT_EQ(p.tolte().numero, 6u);

    // Before the next refresh an agent appends a line to what the model wrote.
    const std::string dellAgente = quaderno(3, {"2026-12-01 10:00 · claude · nuova"});
    agente(a, dellAgente);
    dueGiri();
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), dellAgente);
    EXPECT_EQ(Copie::elenco(a + "/BREVANO.md").front().testo(), dellAgente);
}

TEST_F(CuraTest, UnaPerditaSiAnnunciaSoloSeResta) {
    const std::string pieno = quaderno(6);
    const std::string a = progetto("a", pieno);
    Progetti& p = con({a});
    const std::string q = a + "/BREVANO.md";

    // An agent that truncates the notebook and then writes it, read half-way.
    agente(a, "");
    p.aggiorna();
    EXPECT_TRUE(p.avvisi().empty());
    agente(a, pieno + "- 2026-12-01 10:00 · claude · nuova\n");
    dueGiri();
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_EQ(Copie::elenco(q).at(1).testo(), "");  // the half-written version is kept too

    // Emptied for good, or removed: announced one refresh later.
    for (bool rimosso : {false, true}) {
        agente(a, pieno);
        p.aggiorna();
        if (rimosso)
            std::filesystem::remove(q);
        else
            agente(a, "");
        p.aggiorna();
        EXPECT_TRUE(p.avvisi().empty());
        const std::size_t copie = Copie::elenco(q).size();
        p.aggiorna();
        ASSERT_EQ(p.avvisi().count(a), 1u) << rimosso;
        EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::svuotato(7));
        EXPECT_EQ(p.avvisi().at(a).copia.testo(), pieno);
        EXPECT_EQ(Copie::elenco(q).size(), copie);  // copied when first seen
        p.ignoraAvviso(di(a));
    }
}

TEST_F(CuraTest, UnaPerditaInDubbioSiConfermaMentreGliAgentiScrivono) {
    // An agent drops 10 of 20 entries, then another adds one line before each
    // refresh; once, a read finds the file half-written (not UTF-8).
    for (bool illeggibile : {false, true}) {
        const std::string a = progetto(illeggibile ? "b" : "a", quaderno(20));
        const std::string q = a + "/BREVANO.md";
        Progetti& p = con({a});
        Strings visti;
        for (int n = 10; n <= 13; ++n) {
            agente(a, quaderno(n));
            visti.push_back(quaderno(n));
            p.aggiorna();
            if (n == 10) {
                EXPECT_TRUE(p.avvisi().empty());  // perhaps read half-way: not yet
                if (illeggibile) {
                    agente(a, quaderno(n) + "\xff");
                    p.aggiorna();
                }
            }
        }
        ASSERT_EQ(p.avvisi().count(a), 1u) << illeggibile;
        EXPECT_EQ(p.avvisi().at(a).perdita, Copie::Perdita::righePerse(9, 21));
        EXPECT_EQ(p.avvisi().at(a).copia.testo(), quaderno(20));
        Strings copiati;
        for (const Copie::Copia& copia : Copie::elenco(q)) copiati.push_back(copia.testo());
        for (const std::string& visto : visti)
            EXPECT_NE(std::find(copiati.begin(), copiati.end(), visto), copiati.end());
    }
}

// Decisions long enough to make the notebook worth archiving.
std::string lungo(int decisioni, const std::string& dafare) {
    std::string testo = "# P\n\n## Direttive\n- in italiano\n\n## Decisioni\n";
    for (int i = 1; i <= decisioni; ++i)
        testo += "- 2026-11-" + std::to_string(10 + i) + " · decisione " + std::to_string(i) + " " +
                 std::string(900, 'x') + "\n";
    return testo + "\n## Stato\n- 2026-11-30 · ok\n\n## Da fare\n" + dafare;
}

TEST_F(CuraTest, LArchivioAspettaDueMinutiDiQuiete) {
    const std::string testo =
        lungo(13, "- [x] fatto\n- 2026-10-01 · vecchio\n- 2026-11-30 · nuovo\n");
    const std::string generale = Quaderno::percorsoGenerale();
    scrivi(generale, testo);
    finti.preferenze.imposta("direttiveInCima", Strings{generale});
    Progetti& p = con({});

    // Call 0 saw a notebook written just now; call 30 sees it quiet for 119 s.
    finti.orologio.avanza(119);
    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(Prova::leggi(generale), testo);
    EXPECT_TRUE(p.spostate().empty());

    finti.orologio.avanza(1);
    while (p.giri() <= 60) p.aggiorna();
    EXPECT_EQ(
        p.spostate(),
        (std::vector<Progetti::Spostamento>{{"Tutte le chat", 3, 0, 2, finti.orologio.adesso()}}));
    EXPECT_EQ(Archivio::proposta(Prova::leggi(generale), finti.orologio.adesso()), std::nullopt);
    EXPECT_NE(Prova::leggi(Archivio::percorso(generale)).find("decisione 3 "), std::string::npos);
    // The copy before the move, then the one of the text the move wrote.
    const std::vector<Copie::Copia> copie = Copie::elenco(generale);
    ASSERT_GE(copie.size(), 2u);
    EXPECT_EQ(copie[1].testo(), testo);
    EXPECT_EQ(copie[0].testo(), Prova::leggi(generale));
    p.aggiorna();
    EXPECT_TRUE(p.avvisi().empty());

    EXPECT_EQ(modello().spostate().size(), 1u);  // stored
    progetti->dimenticaSpostate();
    EXPECT_TRUE(progetti->spostate().empty());
    EXPECT_FALSE(finti.preferenze.valore("righeSpostate"));
}

TEST_F(CuraTest, UnQuadernoCheNonCambiaSiRiguardaQuandoLeSueRigheInvecchiano) {
    const Date::Istante quieto = finti.orologio.adesso() - 1h;
    const std::string a = progetto("a", quaderno(2, {"2026-12-01 10:00 · claude · uno"}), quieto);
    const std::string b = progetto(
        "b", lungo(10, "- 2026-11-30 · aperta " + std::string(1000, 'y') + "\n"), quieto);
    Progetti& p = con({a, b});
    while (p.giri() <= 60) p.aggiorna();
    EXPECT_TRUE(p.tolte().empty());
    EXPECT_TRUE(p.spostate().empty());

    // Neither file changes: time alone makes the work line stale, then the
    // to-do line old.
    finti.orologio.avanza(25 * 3600);
    while (p.giri() <= 90) p.aggiorna();
    EXPECT_EQ(p.tolte().numero, 1u);
    EXPECT_TRUE(p.spostate().empty());
    finti.orologio.avanza(30 * 86400);
    while (p.giri() <= 120) p.aggiorna();
    EXPECT_EQ(p.spostate().size(), 1u);
}

TEST_F(CuraTest, LeDirettiveVannoInCimaUnaVoltaSola) {
    const Date::Istante quieto = finti.orologio.adesso() - 1h;
    const std::string sotto = "# P\n\n## Stato\n- 2026-11-30 · ok\n\n## Direttive\n- una\n";
    const std::string a = progetto("a", sotto, quieto);
    const std::string gia = lungo(13, "");
    const std::string b = progetto("b", gia, quieto);
    Progetti& p = con({a, b});

    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), Quaderno::direttiveInCima(sotto));
    EXPECT_EQ(Copie::elenco(a + "/BREVANO.md").at(1).testo(), sotto);
    // Already at the top: nothing written, and archiving waits for a later call.
    EXPECT_EQ(Prova::leggi(b + "/BREVANO.md"), gia);
    EXPECT_EQ(finti.preferenze.lista("direttiveInCima"),
              (Strings{a + "/BREVANO.md", b + "/BREVANO.md"}));
    EXPECT_TRUE(p.spostate().empty());
    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(p.spostate().size(), 1u);
}

// Every store of a value rewrites the whole preference file: the first
// refresh marks each notebook done and stores the list once.
TEST_F(CuraTest, LeDirettiveFatteSiSalvanoUnaVoltaPerGiro) {
    struct PreferenzeContate : PreferenzeMemoria {
        void imposta(std::string_view chiave, Valore valore) override {
            ++salvate[std::string(chiave)];
            PreferenzeMemoria::imposta(chiave, std::move(valore));
        }
        std::map<std::string, int> salvate;
    } preferenze;
    Strings cartelle, quaderni;
    for (const char* nome : {"a", "b", "c"}) {
        cartelle.push_back(progetto(nome, quaderno(2), finti.orologio.adesso() - 1h));
        quaderni.push_back(cartelle.back() + "/BREVANO.md");
    }
    preferenze.PreferenzeMemoria::imposta("progetti", cartelle);
    dipendenze.preferenze = &preferenze;
    Progetti& p = avviato();
    EXPECT_EQ(preferenze.lista("direttiveInCima"), quaderni);
    EXPECT_EQ(preferenze.salvate["direttiveInCima"], 1);
    while (p.giri() <= 30) p.aggiorna();
    EXPECT_EQ(preferenze.salvate["direttiveInCima"], 1);
}

TEST_F(CuraTest, UnQuadernoIlleggibileNonSiToccaENonSiDichiaraPerso) {
    const std::string a = progetto("a", quaderno(6));
    Progetti& p = con({a});
    const std::size_t copie = Copie::elenco(a + "/BREVANO.md").size();

    // Not UTF-8, with a stale work line and its directives at the bottom.
    const std::string latino =
        "# P \xe8\n\n## Chi ci lavora adesso\n- " + vecchie[0] + "\n\n## Direttive\n- una\n";
    agente(a, latino);
    finti.orologio.avanza(600);
    while (p.giri() <= 30) p.aggiorna();
    EXPECT_TRUE(di(a).illeggibile);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_EQ(Copie::elenco(a + "/BREVANO.md").size(), copie);
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), latino);

    // Restoring over it would lose it: refused.
    p.ripristina(Copie::elenco(a + "/BREVANO.md").front(), di(a));
    EXPECT_TRUE(p.errore());
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), latino);

    // A FIFO named like the notebook hangs nothing.
    std::filesystem::remove(a + "/BREVANO.md");
    ASSERT_EQ(mkfifo((a + "/BREVANO.md").c_str(), 0600), 0);
    p.aggiorna();
    EXPECT_TRUE(di(a).illeggibile);
    EXPECT_TRUE(p.avvisi().empty());
    p.ripristina(Copie::elenco(a + "/BREVANO.md").front(), di(a));
    EXPECT_EQ(std::filesystem::status(a + "/BREVANO.md").type(), std::filesystem::file_type::fifo);
}

TEST_F(CuraTest, UnaCopiaIlleggibileNonSiRipristina) {
    const std::string a = progetto("a", quaderno(4));
    Progetti& p = con({a});
    agente(a, "");
    dueGiri();
    const Copie::Copia copia = p.avvisi().at(a).copia;
    Prova::scrivi(copia.percorso, "\xff\xfe rovinata");

    p.ripristina(copia, di(a));
    EXPECT_TRUE(p.errore());
    EXPECT_EQ(Prova::leggi(a + "/BREVANO.md"), "");
    EXPECT_EQ(p.avvisi().count(a), 1u);
}

TEST_F(CuraTest, UnRipristinoCheNonRiesceLasciaLAvviso) {
    const std::string a = progetto("a", quaderno(4));
    Progetti& p = con({a});
    agente(a, "");
    dueGiri();
    CartellaBloccata blocco(a);
    if (!blocco.bloccata()) GTEST_SKIP() << "the folder cannot be made read-only here";

    p.ripristina(p.avvisi().at(a).copia, di(a));
    ASSERT_TRUE(p.errore());
    EXPECT_TRUE(p.errore()->starts_with("Non riesco a ripristinare la copia: ")) << *p.errore();
    EXPECT_EQ(p.avvisi().count(a), 1u);
}

TEST_F(CuraTest, UnaScritturaFallitaNonPrendeIlTestoDellAgentePerProprio) {
    const std::string a = progetto("a", quaderno(4, vecchie));
    {
        CartellaBloccata blocco(a);
        if (!blocco.bloccata()) GTEST_SKIP() << "the folder cannot be made read-only here";
        con({a});
        EXPECT_TRUE(progetti->tolte().empty());
    }
    // The agent removes the same five lines itself: that change is the agent's
    // and is reported.
    agente(a, quaderno(4));
    dueGiri();
    EXPECT_EQ(progetti->avvisi().at(a).perdita, Copie::Perdita::righePerse(5, 10));
}

TEST_F(CuraTest, LeRigheVecchieNonCopronoUnaScritturaDellAgente) {
    const std::string generale = Quaderno::percorsoGenerale();
    OrologioConAgente orologio(finti.orologio);
    dipendenze.orologio = &orologio;
    Progetti& p = con({});

    scrivi(generale, quaderno(2, {vecchie[0]}), finti.orologio.adesso() - 1min);
    const std::string dellAgente = quaderno(2, {vecchie[0], "2026-12-01 10:00 · codex · sei"});
    // The clock's third reading in this call comes after the notebook was
    // read for the stale lines, before it is written back.
    orologio.arma(3, [&] { scrivi(generale, dellAgente, finti.orologio.adesso() - 1min + 1s); });
    p.aggiorna();
    EXPECT_EQ(Prova::leggi(generale), dellAgente);
    EXPECT_TRUE(p.tolte().empty());

    p.aggiorna();
    EXPECT_EQ(Prova::leggi(generale), quaderno(2, {"2026-12-01 10:00 · codex · sei"}));
    EXPECT_EQ(p.tolte().numero, 1u);
    progetti.reset();  // it reads the clock as it quits
}

TEST_F(CuraTest, LeDirettiveInCimaNonCopronoUnaScritturaDellAgente) {
    const std::string generale = Quaderno::percorsoGenerale();
    const std::string sotto = "# G\n\n## Stato\n- 2026-11-30 · ok\n\n## Direttive\n- una\n";
    scrivi(generale, sotto);
    OrologioConAgente orologio(finti.orologio);
    dipendenze.orologio = &orologio;
    Progetti& p = con({});
    // Call 30 finds no stale lines in it, and it quiet for 119 s only.
    finti.orologio.avanza(119);
    while (p.giri() <= 30) p.aggiorna();
    finti.orologio.avanza(1);
    while (p.giri() < 60) p.aggiorna();

    const std::string dellAgente = sotto + "- due\n";
    // Call 60 finds the stale lines' pass done on this very file, then reads
    // the clock for the pass and for the copy taken once the notebook has
    // been read.
    orologio.arma(2, [&] { scrivi(generale, dellAgente, finti.orologio.adesso() - 1h + 1s); });
    p.aggiorna();
    EXPECT_EQ(Prova::leggi(generale), dellAgente);
    EXPECT_FALSE(finti.preferenze.lista("direttiveInCima"));

    while (p.giri() <= 90) p.aggiorna();
    EXPECT_EQ(Prova::leggi(generale), Quaderno::direttiveInCima(dellAgente));
    progetti.reset();  // it reads the clock as it quits
}

// Writes the whole text through a descriptor, as an agent's write() does.
void scriviFd(int fd, const std::string& testo) {
    ASSERT_EQ(write(fd, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
}

// An agent between two of its writes when a refresh would remove a stale
// line: one that truncated the notebook and writes it anew in several calls,
// one that appends through a descriptor it keeps. While it holds the
// notebook open for writing the care passes leave it alone; once it lets go
// they remove the line and keep everything it wrote.
TEST_F(CuraTest, UnaScritturaInCorsoDuranteUnGiroNonPerdeLaFine) {
    const std::string nuova = "2026-12-01 10:05 · claude · nuova";
    const Strings fine = {"2026-12-01 10:06 · claude · a", "2026-12-01 10:07 · claude · b",
                          "2026-12-01 10:08 · claude · c"};
    for (bool inPosto : {true, false}) {
        SCOPED_TRACE(inPosto ? "in place" : "held append descriptor");
        finti.preferenze.scriviRegistro("righeTolte", {}, true);
        Prova::Cartella cartella;
        const std::string a = cartella / "a";
        scrivi(a + "/BREVANO.md", quaderno(2), finti.orologio.adesso() - 1h);
        const std::string q = a + "/BREVANO.md";
        Progetti& p = con({a});
        int fd = open(q.c_str(), O_WRONLY | (inPosto ? O_TRUNC : O_APPEND));
        std::string resto;
        if (inPosto) {
            scriviFd(fd, quaderno(2, {vecchie[0], nuova}));
            for (const std::string& riga : fine) resto += "- " + riga + "\n";
        } else {
            scriviFd(fd, "- " + vecchie[0] + "\n- " + nuova + "\n");
            resto = "- " + fine[0] + "\n";
        }
        p.aggiorna();
        EXPECT_EQ(p.tolte().numero, 0u);
        scriviFd(fd, resto);
        close(fd);

        p.aggiorna();
        EXPECT_EQ(p.tolte().numero, 1u);
        const std::string testo = Prova::leggi(q);
        for (const std::string& riga : Strings{nuova, fine[0], fine[1], fine[2]}) {
            if (!inPosto && riga != nuova && riga != fine[0]) continue;
            EXPECT_NE(testo.find(riga), std::string::npos) << riga;
        }
        EXPECT_EQ(testo.find(vecchie[0]), std::string::npos);
        EXPECT_TRUE(p.avvisi().empty());
        p.aggiorna();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(a),
                                std::filesystem::directory_iterator()),
                  1);  // nothing of ours left beside it
    }
}

// A notebook that links out of the project is shown but never written: no
// care pass, no editor save, and never the target of a dangling link.
TEST_F(CuraTest, UnQuadernoCollegatoFuoriDalProgettoNonSiScrive) {
    const std::string fuori = casa / ".config/qualcosa";
    scrivi(fuori, quaderno(2, vecchie), finti.orologio.adesso() - 1h);
    const std::string a = casa / "clonato";
    std::filesystem::create_directories(a);
    symlink("../.config/qualcosa", (a + "/BREVANO.md").c_str());
    const std::string b = casa / "pendente";
    std::filesystem::create_directories(b);
    symlink("../.config/nuovo", (b + "/BREVANO.md").c_str());
    Progetti& p = con({a, b});
    while (p.giri() <= 30) p.aggiorna();

    EXPECT_EQ(Prova::leggi(fuori), quaderno(2, vecchie));
    EXPECT_TRUE(p.tolte().empty());
    EXPECT_EQ(di(a).testo, quaderno(2, vecchie));  // shown
    EXPECT_FALSE(p.scrivi("# mio\n", di(a), quaderno(2, vecchie)));
    EXPECT_EQ(p.errore(), Quaderno::nonScrivibile(a + "/BREVANO.md"));
    EXPECT_TRUE(p.errore());
    EXPECT_EQ(Prova::leggi(fuori), quaderno(2, vecchie));

    EXPECT_FALSE(p.scrivi("# mio\n", di(b), ""));
    EXPECT_FALSE(std::filesystem::exists(casa / ".config/nuovo"));
}

TEST_F(CuraTest, OperazioniDellaFinestraDelleCopie) {
    const std::string a = progetto("a", quaderno(1));
    Progetti& p = con({a});
    EXPECT_EQ(p.versioni(di(a)), Copie::elenco(a + "/BREVANO.md"));
    EXPECT_EQ(p.versioni(di(a)).size(), 1u);

    Progetto lunghe = di(a);
    lunghe.impostaTesto("## Direttive\n" + std::string(6000 - 13, 'd'));
    EXPECT_EQ(Quaderno::testoDirettive(lunghe.testo).size(), 6000u);
    EXPECT_EQ(p.direttiveLunghe(lunghe), std::nullopt);
    lunghe.impostaTesto(lunghe.testo + "é");
    EXPECT_EQ(p.direttiveLunghe(lunghe), 6001u);

    // Outside the showcase staging changes nothing.
    p.impostaPerVetrina(Progetti::AvvisoPerdita{Copie::Perdita::svuotato(3), {}}, {},
                        {{"a", "- x", finti.orologio.adesso()}}, a);
    EXPECT_TRUE(p.avvisi().empty());
    EXPECT_TRUE(p.tolte().empty());

    Progetti::Vetrina vetrina;
    vetrina.progetti = {a};
    Progetti& mostra = modello(vetrina);
    mostra.impostaPerVetrina(Progetti::AvvisoPerdita{Copie::Perdita::svuotato(3), {}}, {},
                             {{"a", "- x", finti.orologio.adesso()}}, a);
    EXPECT_EQ(mostra.avvisi().at(a).perdita, Copie::Perdita::svuotato(3));
    EXPECT_EQ(mostra.tolte().numero, 1u);
    EXPECT_FALSE(finti.preferenze.valore("righeTolte"));
}

}  // namespace
