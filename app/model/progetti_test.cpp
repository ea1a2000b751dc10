#include "app/model/progetti.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/model/casa_modello.hpp"
#include "app/model/senza_descrittori.hpp"
#include "core/base/prova.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/righe_vecchie.hpp"

namespace {

using Strings = std::vector<std::string>;

// Keeps the order and the duplicates of the list, so comparing its result checks both.
Strings cartelle(const std::vector<Progetto>& elenco) {
    Strings risultato;
    for (const Progetto& progetto : elenco) risultato.push_back(progetto.cartella);
    return risultato;
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class ProgettiTest : public CasaModello {};

// The same expected list is checked three ways: the scan alone, the model's list after starting,
// and what the start saved.
TEST_F(ProgettiTest, AlPrimoAvvioCercaIProgettiNellaCasa) {
    progetto("Projects/a");
    progetto("Projects/.b");
    // Made without progetto(), so it is a bare folder with no notebook, and the scan must leave it
    // out.
    std::filesystem::create_directories(casa / "Projects/d");
    progetto("Developer/c");
    progetto("Sviluppo/z");
    progetto("Sviluppo/e");
    progetto("Progetti/p/dentro");  // only direct sub-folders count
    Prova::scrivi(casa / "Projects/f", "un file, non una cartella");

    // The order is part of the result: the parent folders come in a fixed sequence, and inside one
    // the names are sorted, so "e" precedes "z" although "z" was created first. The hidden folder
    // ".b" is absent.
    const Strings attese = {casa / "Projects/a", casa / "Developer/c", casa / "Sviluppo/e",
                            casa / "Sviluppo/z"};
    EXPECT_EQ(Progetti::cercaIniziale(casa.percorso()), attese);
    EXPECT_EQ(cartelle(modello().elenco()), attese);
    EXPECT_EQ(finti.preferenze.lista("progetti"), attese);
}

// Finding nothing also counts as having scanned: a project that appears later is not picked up by
// itself at the next start.
TEST_F(ProgettiTest, UnaScansioneVuotaFermaLeScansioniSuccessive) {
    EXPECT_TRUE(modello().elenco().empty());
    EXPECT_EQ(finti.preferenze.lista("progetti"), Strings{});
    progetto("Projects/nuovo");
    EXPECT_TRUE(modello().elenco().empty());
}

TEST_F(ProgettiTest, UnElencoDiUnProgettoSiRileggeComeElenco) {
    progetto("Projects/solo");
    // A real file is needed here, since the point is how a list with a single element survives
    // being written and parsed again.
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    dipendenze.preferenze = &preferenze;
    modello();
    // A second object on the same path sees only what reached the disk, not the first one's
    // memory.
    EXPECT_EQ(PreferenzeFile(preferenze.percorso()).lista("progetti"),
              Strings{casa / "Projects/solo"});
}

// The first-run scan stores the folder's name byte for byte, so a restart
// finds the same folder.
TEST_F(ProgettiTest, UnaCartellaConUnNomeNonUtf8ELaStessaDopoIlRiavvio) {
    // The byte 0xff never occurs in valid UTF-8, so replacing or dropping it on the way to the
    // file would yield the path of a folder that does not exist.
    const std::string cattiva = progetto("Projects/bad\xff");
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    dipendenze.preferenze = &preferenze;
    modello();
    PreferenzeFile alRiavvio(preferenze.percorso());
    dipendenze.preferenze = &alRiavvio;
    Progetti& p = modello();
    ASSERT_EQ(cartelle(p.elenco()), Strings{cattiva});
    // Equal strings are not enough: the restored path must still open the folder and its notebook.
    EXPECT_TRUE(p.elenco()[0].esiste());
    EXPECT_NE(p.elenco()[0].testo, "");
}

// The command-line link mode writes the preference file while the tray
// application runs: the model takes those values at its next refresh, and
// its own later changes keep them.
TEST_F(ProgettiTest, IlModelloPrendeLePreferenzeScritteDaUnAltroProcesso) {
    const std::string a = progetto("a");
    const std::string b = progetto("b", "# B\n");
    PreferenzeFile preferenze(casa / ".config/Brevano/preferenze.json");
    preferenze.imposta("progetti", Strings{a});
    dipendenze.preferenze = &preferenze;
    Progetti& p = modello();
    std::vector<Progetti::Campi> ricevuti;
    p.osserva([&](Progetti::Campi campi) { ricevuti.push_back(campi); });

    const Date::Istante dieci = Prova::alle(2026, 12, 1, 10);
    // A separate object on the same file plays the other process; the model's own object is not
    // told of these writes.
    PreferenzeFile altro(preferenze.percorso());
    Progetti::segnaCollegato(altro, "claude", dieci);
    altro.imposta("configurazioneCompletata", true);
    altro.imposta("progetti", Strings{a, b});
    altro.imposta("righeTolte", Dati{R"([{"progetto":"b","riga":"- x","data":0}])"});
    p.aggiorna();
    // The refresh may tell its observers in one call or in several, so the bits are joined before
    // the check, and bits outside the three of interest are masked away.
    Progetti::Campi tutti = 0;
    for (Progetti::Campi campi : ricevuti) tutti |= campi;
    EXPECT_EQ(tutti & (Progetti::campoElenco | Progetti::campoTolte | Progetti::campoAltro),
              Progetti::campoElenco | Progetti::campoTolte | Progetti::campoAltro);
    ASSERT_EQ(cartelle(p.elenco()), (Strings{a, b}));
    EXPECT_EQ(di(b).testo, "# B\n");
    EXPECT_TRUE(p.configurazioneCompletata());
    EXPECT_EQ(p.tolte().numero, 1u);

    // Removing a project makes the model write the list itself. That write must start from the
    // other process's values: the list becomes just b, and the connection time saved by the other
    // side is still there.
    p.togli(di(a));
    const PreferenzeFile dopo(preferenze.percorso());
    EXPECT_EQ(dopo.lista("progetti"), Strings{b});
    EXPECT_EQ(dopo.data("collegatoIl.claude"), dieci);

    // The model's own writes are not taken for another process's.
    ricevuti.clear();
    p.aggiorna();
    for (Progetti::Campi campi : ricevuti) EXPECT_EQ(campi & Progetti::campoAltro, 0u);
}

// The saved list is taken literally: neither a repeated folder nor a missing one is dropped, and
// the order stays.
TEST_F(ProgettiTest, LElencoSalvatoRestaComEAncheConDoppioni) {
    const std::string a = progetto("a");
    finti.preferenze.imposta("progetti", Strings{a, casa / "sparita", a});
    Progetti& p = modello();
    ASSERT_EQ(cartelle(p.elenco()), (Strings{a, casa / "sparita", a}));
    // Progetto compares all its members, so both entries for the folder must hold the same text
    // and state, not only the same path.
    EXPECT_EQ(p.elenco()[0], p.elenco()[2]);
    EXPECT_FALSE(p.elenco()[1].esiste());
    EXPECT_EQ(p.elenco()[1].testo, "");
    EXPECT_FALSE(p.elenco()[1].modificato);
}

// The list handed in through the Vetrina replaces the saved one in memory only; the different
// saved list is there to show that it is neither read nor overwritten.
TEST_F(ProgettiTest, LaVetrinaNonLeggeNeScriveLElenco) {
    const std::string a = progetto("Projects/a");
    finti.preferenze.imposta("progetti", Strings{casa / "altro"});
    Progetti::Vetrina vetrina;
    vetrina.progetti = {a};
    Progetti& p = modello(vetrina);
    EXPECT_TRUE(p.inVetrina());
    EXPECT_EQ(cartelle(p.elenco()), Strings{a});
    EXPECT_EQ(finti.preferenze.lista("progetti"), Strings{casa / "altro"});
}

// No general notebook is written by the test, so the file and its template text must come from the
// model's start.
TEST_F(ProgettiTest, IlQuadernoGeneraleNasceAllAvvio) {
    Progetti& p = modello();
    EXPECT_TRUE(p.generale().generale);
    EXPECT_EQ(p.generale().quaderno(), Quaderno::percorsoGenerale());
    EXPECT_TRUE(p.generale().esiste());
    EXPECT_EQ(p.generale().testo, Quaderno::modelloGenerale());
}

TEST_F(ProgettiTest, IRegistriSalvatiSiLeggonoSoloInteri) {
    struct Caso {
        std::string json;
        std::vector<Progetti::RigaTolta> attese;
    };
    // The saved times are seconds counted from this instant, fractions allowed: 0 is the instant
    // itself and 1.5 is 1500 milliseconds later.
    const Date::Istante inizio2001 = *Date::daIso8601("2001-01-01T00:00:00Z");
    // One bad entry voids the whole record. In the fourth case the first entry is good, but the
    // second has no "riga", so nothing is kept.
    const std::vector<Caso> casi = {
        {R"([{"progetto":"a","riga":"- x","data":0}])", {{"a", "- x", inizio2001}}},
        {R"([{"progetto":"a","riga":"- x","data":1.5}])",
         {{"a", "- x", inizio2001 + std::chrono::milliseconds(1500)}}},
        {R"([{"progetto":"a","riga":"- x","data":"oggi"}])", {}},
        {R"([{"progetto":"a","riga":"- x","data":0},{"progetto":"b","data":0}])", {}},
        {R"({"progetto":"a"})", {}},
        {"non json", {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.json);
        finti.preferenze.scriviRegistro("righeTolte", {}, true);
        finti.preferenze.imposta("righeTolte", Dati{caso.json});
        EXPECT_EQ(modello().tolte().ultime, caso.attese);
        // The start removes this old key in every case, including those whose content was
        // rejected.
        EXPECT_FALSE(finti.preferenze.valore("righeTolte"));
    }
    // The three counts are read by key, and 60 becomes one minute past the start of 2001.
    finti.preferenze.imposta(
        "righeSpostate",
        Dati{R"([{"progetto":"Tutte le chat","decisioni":3,"stato":0,"dafare":2,"data":60}])"});
    EXPECT_EQ(modello().spostate(),
              (std::vector<Progetti::Spostamento>{
                  {"Tutte le chat", 3, 0, 2, inizio2001 + std::chrono::seconds(60)}}));
    // A count must be a whole number: 3.5 is not rounded, it voids the record.
    finti.preferenze.imposta(
        "righeSpostate",
        Dati{R"([{"progetto":"x","decisioni":3.5,"stato":0,"dafare":2,"data":60}])"});
    EXPECT_TRUE(modello().spostate().empty());
}

// ricarica() returns whether the project changed, not whether the read succeeded, so a first
// failure gives true and the same state again gives false.
TEST_F(ProgettiTest, RicaricaLeggeSoloUnFileCambiato) {
    const std::string cartella = casa / "p";
    Progetto progetto{.cartella = cartella,
                      .generale = false,
                      .testo = "",
                      .modificato = {},
                      .illeggibile = false,
                      .impronta = {},
                      .derivati = {}};

    // Missing with its folder: told once, then nothing to do.
    EXPECT_TRUE(Progetti::ricarica(progetto));
    EXPECT_TRUE(progetto.cartellaSparita);
    EXPECT_FALSE(Progetti::ricarica(progetto));

    // Explicit modification times keep the steps apart without waiting for the clock to move on.
    const Date::Istante prima = finti.orologio.adesso() - std::chrono::hours(1);
    scrivi(cartella + "/BREVANO.md", "# uno\n", prima);
    EXPECT_TRUE(Progetti::ricarica(progetto));
    EXPECT_EQ(progetto.testo, "# uno\n");
    EXPECT_FALSE(progetto.cartellaSparita);
    EXPECT_EQ(progetto.modificato, prima);

    // An unchanged file is not read again: the text in memory stays.
    progetto.testo = "in memoria";
    EXPECT_FALSE(Progetti::ricarica(progetto));
    // A new read would have put "# uno" back.
    EXPECT_EQ(progetto.testo, "in memoria");

    // Both texts are six bytes long, so the size cannot reveal the change; the time, one second
    // later, does.
    scrivi(cartella + "/BREVANO.md", "# due\n", prima + std::chrono::seconds(1));
    EXPECT_TRUE(Progetti::ricarica(progetto));
    EXPECT_EQ(progetto.testo, "# due\n");

    // A deleted notebook clears the text and the time, and counts as missing, not as unreadable.
    std::filesystem::remove(cartella + "/BREVANO.md");
    EXPECT_TRUE(Progetti::ricarica(progetto));
    EXPECT_EQ(progetto.testo, "");
    EXPECT_FALSE(progetto.modificato);
    EXPECT_FALSE(progetto.illeggibile);
}

TEST_F(ProgettiTest, UnQuadernoIlleggibileNonEVuoto) {
    const std::string cartella = casa / "p";
    Progetto progetto;
    progetto.cartella = cartella;

    // The byte 0xe8 opens a three-byte sequence in UTF-8, and the newline after it cannot continue
    // one, so the text is invalid.
    scrivi(cartella + "/BREVANO.md", "# latin-1 \xe8\n");
    EXPECT_TRUE(Progetti::ricarica(progetto));
    EXPECT_TRUE(progetto.illeggibile);
    EXPECT_EQ(progetto.testo, "");
    // The modification time is recorded although the content was refused.
    EXPECT_EQ(progetto.modificato, finti.orologio.adesso());

    // Still unreadable, the file untouched: read again, and nothing changed.
    EXPECT_FALSE(Progetti::ricarica(progetto));
    EXPECT_TRUE(progetto.illeggibile);

    std::filesystem::remove(cartella + "/BREVANO.md");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a plain open would hang the test.
    ASSERT_EQ(mkfifo((cartella + "/BREVANO.md").c_str(), 0600), 0);
    EXPECT_TRUE(Progetti::ricarica(progetto));  // returns at once
    EXPECT_TRUE(progetto.illeggibile);
    EXPECT_TRUE(progetto.esiste());
}

TEST_F(ProgettiTest, UnaLetturaFallitaUnaVoltaSiRiprova) {
    const std::string cartella = casa / "p";
    scrivi(cartella + "/BREVANO.md", "# uno\n");
    Progetto progetto;
    progetto.cartella = cartella;
    {
        // The read inside this block has to fail; leaving the block ends the condition, with the
        // file itself never touched.
        SenzaDescrittori nessuno;
        EXPECT_TRUE(Progetti::ricarica(progetto));
    }
    EXPECT_TRUE(progetto.illeggibile);

    // The same file, readable now.
    EXPECT_TRUE(Progetti::ricarica(progetto));
    // The failed read must not make the untouched file count as already read, or the project would
    // stay unreadable until someone edited it.
    EXPECT_FALSE(progetto.illeggibile);
    EXPECT_EQ(progetto.testo, "# uno\n");
    EXPECT_FALSE(Progetti::ricarica(progetto));
}

TEST_F(ProgettiTest, ValoriDerivatiDelProgetto) {
    Progetto app;
    app.cartella = "/casa/work/app";
    EXPECT_EQ(app.nome(), "app");
    EXPECT_EQ(app.quaderno(), "/casa/work/app/BREVANO.md");
    Progetto altro = app;
    altro.testo = "# diverso";
    // Identity is the folder alone, while equality also covers the text.
    EXPECT_EQ(altro.id(), app.id());
    EXPECT_NE(altro, app);

    Progetto generale;
    generale.generale = true;
    EXPECT_EQ(generale.nome(), "Tutte le chat");
    // The language is global state: it is switched to English for one check and set back so that
    // later tests find Italian.
    Lingua::imposta(false);
    EXPECT_EQ(generale.nome(), "All chats");
    Lingua::imposta(true);

    // Assigning the text directly is enough here, because righe() parses it at each call and does
    // not use `derivati`.
    altro.testo = "## Direttive\n- una\n\n## Stato\n- due\n- tre\n";
    EXPECT_EQ(altro.righe()["stato"], (Strings{"due", "tre"}));
}

// What the views show of a text is worked out when the text is set, and
// only then.
TEST_F(ProgettiTest, IValoriPerLeVisteSeguonoIlTesto) {
    Progetto progetto;
    EXPECT_EQ(progetto.derivati, Progetto::Derivati{});
    progetto.impostaTesto(
        "## Direttive\n- 2026-01-02 · Rispondi IN italiano\n- usa i tab\n\n"
        "## Chi ci lavora adesso\n- claude · menu\n- codex · test\n\n## Stato\n- pronto\n- poi\n");
    // A reference into the project, so it would show the new values after the next impostaTesto();
    // the checks through it come before that.
    const Progetto::Derivati& d = progetto.derivati;
    EXPECT_EQ(d.chat, 2u);
    EXPECT_EQ(d.primoStato, "pronto");
    EXPECT_EQ(d.caratteriDirettive, Testo::caratteri(Quaderno::testoDirettive(progetto.testo)));
    ASSERT_EQ(d.candidate.size(), 1u);
    // The candidate keeps the line as written, marker and date included, while its folded form
    // drops both and lowers "IN", so directives can be matched whatever their date.
    EXPECT_EQ(d.candidate[0].direttiva.righe, Strings{"- 2026-01-02 · Rispondi IN italiano"});
    EXPECT_EQ(d.candidate[0].piegata, "rispondi in italiano");
    // Both directives are here, although only one of them looks general.
    EXPECT_EQ(d.direttivePiegate, (std::set<std::string>{"rispondi in italiano", "usa i tab"}));

    // The derived values are replaced, not added to: nothing of the previous text may linger.
    progetto.impostaTesto("# vuoto\n");
    EXPECT_EQ(progetto.derivati, Progetto::Derivati{});

    // The care pass takes the stale lines' deadline from them.
    for (const char* testo :
         {"## Chi ci lavora adesso\n- 2026-01-02 10:00 · claude\n- 2026-01-01 · codex\n- x\n",
          "## Chi ci lavora adesso\n-   2026-01-02 10:00 · rientrata\n  - 2026-01-03 · gemini\n",
          "## Stato\n- 2020-01-01 · altrove\n<!--\n## Chi ci lavora adesso\n- 2020-01-01\n-->\n"})
        EXPECT_EQ(Progetto::Derivati::di(testo).scadenzaRighe, RigheVecchie::scadenza(testo))
            << testo;
}

TEST_F(ProgettiTest, GliOsservatoriRicevonoICampiCambiati) {
    Progetti& p = modello();
    std::vector<Progetti::Campi> ricevuti;
    int numero = p.osserva([&](Progetti::Campi campi) { ricevuti.push_back(campi); });

    p.impostaErrore("guasto");
    p.impostaErrore("guasto");  // an equal value tells the observers all the same
    // Two fields set by one call arrive as one notification with both bits.
    p.impostaCopiato(casa / "a", 12);
    p.impostaRigaDaMostrare(casa / "a", std::nullopt);
    EXPECT_EQ(ricevuti, (std::vector<Progetti::Campi>{
                            Progetti::campoErrore, Progetti::campoErrore,
                            Progetti::campoCopiato | Progetti::campoLunghezzaCopiata,
                            Progetti::campoRigaDaMostrare}));
    EXPECT_EQ(p.errore(), "guasto");
    EXPECT_EQ(p.copiato(), casa / "a");
    EXPECT_EQ(p.lunghezzaCopiata(), 12);

    // The number returned by osserva() is the handle for leaving; the change that follows must not
    // be recorded, so the count stays at four.
    p.smettiDiOsservare(numero);
    p.impostaErrore(std::nullopt);
    EXPECT_EQ(ricevuti.size(), 4u);
}

TEST_F(ProgettiTest, UnOsservatorePuoTogliersiMentreVieneAvvisato) {
    Progetti& p = modello();
    // `numero` is captured by reference because osserva() returns it only after the lambda exists;
    // the observer reads it later, when it is called.
    int volte = 0, numero = 0;
    numero = p.osserva([&](Progetti::Campi) {
        ++volte;
        p.smettiDiOsservare(numero);
    });
    // The observer leaves during this notification, so the model must cope with its observers
    // changing while it is telling them; the second error then reaches nobody.
    p.impostaErrore("a");
    p.impostaErrore("b");
    EXPECT_EQ(volte, 1);
}

}  // namespace
