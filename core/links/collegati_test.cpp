/*
 * Checks how links between a derived folder and its reference are stored, and how news and
 * decisions are read from and written to notebooks. Tests create folders in a temporary tree, link
 * them with Collegati::imposta, then look at the link file, at the lists returned by queries such
 * as pendenti and derivati, or at the notebook text itself. The path of the link file is a setting
 * of the whole process that the fixture redirects. A link needs a notebook for both folders, so
 * notebooks are written first. Refused or impossible writes are checked by comparing files before
 * and after, byte for byte.
 */
#include "core/links/collegati.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/errore.hpp"
#include "core/base/prova.hpp"
#include "core/links/collegati_prova.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"

namespace {

// Gives each test an empty link store and helpers for making folders. The tests on outcomes and
// decision lines need neither and use plain TEST instead.
class CollegatiTest : public testing::Test {
  protected:
    CollegatiTest() {
        Collegati::casa() = radice.percorso();
        // The link file does not exist at this point; the first call to imposta creates it, along
        // with the folders above it.
        Collegati::percorso() = radice / "dati/Brevano/collegati.json";
    }

    // Creates a project folder with a notebook and returns its path.
    std::string progetto(const std::string& nome,
                         const std::string& testo = quadernoCollegato({})) {
        Prova::scrivi(radice / (nome + "/BREVANO.md"), testo);
        // The path is returned as built, not resolved, because the link file must keep exactly the
        // text it was given. Tests that expect a resolved path call canonical themselves.
        return radice / nome;
    }

    // Creates a folder without a notebook of its own and returns its path.
    std::string cartella(const std::string& nome) {
        std::filesystem::create_directories(radice / nome);
        return radice / nome;
    }

    // Raw text of the link file, used to pin its format and to show that a refused change left it
    // untouched.
    std::string fileLink() const { return Prova::leggi(Collegati::percorso()); }

    Prova::Cartella radice;
};

// Runs `azione` and returns the code of the ErroreBrevano it throws (0: none).
template <typename F>
int codiceDi(F azione) {
    // Only ErroreBrevano is caught. An exception of another type passes through and fails the test
    // instead of being taken for a code.
    try {
        azione();
    } catch (const ErroreBrevano& e) {
        return e.codice();
    }
    return 0;
}

TEST_F(CollegatiTest, NormalizzaRisolveCollegamentiEPuntiEBarre) {
    std::string vera = cartella("vera/sotto");
    ASSERT_EQ(symlink(vera.c_str(), (radice / "scorciatoia").c_str()), 0);
    std::string attesa = std::filesystem::canonical(vera).string();
    // The link and its target must give one result, since links are stored as typed but folders
    // are compared after resolving.
    EXPECT_EQ(Collegati::normalizza(radice / "scorciatoia"), attesa);
    EXPECT_EQ(Collegati::normalizza(radice / "scorciatoia/"), attesa);
    // The folder altro does not exist, yet \"altro/..\" cancels out and the path still resolves.
    EXPECT_EQ(Collegati::normalizza(radice / "vera/./altro/../sotto"), attesa);
    // The missing last part is kept: what exists is resolved through the link and \"nuova\" is
    // added behind it.
    EXPECT_EQ(Collegati::normalizza(radice / "scorciatoia/nuova"), attesa + "/nuova");
}

TEST_F(CollegatiTest, DentroRelativoENome) {
    struct Caso {
        std::string percorso, cartella;
        bool dentro;
        std::string relativo;
    };
    // The root is resolved beforehand, so a temporary folder that is itself reached through a link
    // cannot change the expected values.
    std::string r = std::filesystem::canonical(radice.percorso()).string();
    // The comparison goes by whole path components: /a/b is inside /a, but /ab is not, although it
    // begins with the same characters. A folder is inside itself, a trailing slash does not
    // matter, and everything is inside the root.
    const Caso casi[] = {
        {r + "/a/b", r + "/a", true, "b"},
        {r + "/a/b/c", r + "/a/", true, "b/c"},
        {r + "/a", r + "/a", true, ""},
        {r + "/ab", r + "/a", false, ""},
        {r + "/a", r + "/a/b", false, ""},
        {r + "/x", "/", true, r.substr(1) + "/x"},
        {"/", "/", true, ""},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(Collegati::dentro(c.percorso, c.cartella), c.dentro) << c.percorso;
        EXPECT_EQ(Collegati::relativo(c.percorso, c.cartella), c.relativo) << c.percorso;
    }
    // Inside the given folder the name is the relative path, b/c. For the folder itself, for one
    // outside it and when no folder is given, it is the last component.
    EXPECT_EQ(Collegati::nome(r + "/a/b/c", r + "/a"), "b/c");
    EXPECT_EQ(Collegati::nome(r + "/a", r + "/a"), "a");
    EXPECT_EQ(Collegati::nome(r + "/altro/c", r + "/a"), "c");
    EXPECT_EQ(Collegati::nome(r + "/a/b/"), "b");
}

TEST(EsitoTest, ValoriTitoliEParole) {
    using Collegati::Esito;
    // Pins the order of the outcomes as well as their number.
    EXPECT_EQ(Collegati::casiEsito,
              (std::array{Esito::applicata, Esito::rifiutata, Esito::rimandata}));
    // valore and esitoDaValore are the strict pair: only the exact Italian word is accepted, with
    // no change of case and no English form.
    EXPECT_EQ(Collegati::valore(Esito::rifiutata), "rifiutata");
    EXPECT_EQ(Collegati::esitoDaValore("rimandata"), Esito::rimandata);
    EXPECT_EQ(Collegati::esitoDaValore("Rimandata"), std::nullopt);
    EXPECT_EQ(Collegati::esitoDaValore("postponed"), std::nullopt);

    // Words typed in a notebook are read more freely: blanks around them and case are ignored, and
    // English forms count, with two for a refusal. The whole field must still be the word, so
    // \"rimandata oggi\" gives no outcome.
    const std::pair<const char*, std::optional<Esito>> parole[] = {
        {"applicata", Esito::applicata},
        {" Applied\t", Esito::applicata},
        {"RIFIUTATA", Esito::rifiutata},
        {"declined", Esito::rifiutata},
        {"rejected", Esito::rifiutata},
        {"Rimandata", Esito::rimandata},
        {"postponed", Esito::rimandata},
        {"applicato", std::nullopt},
        {"", std::nullopt},
        {"rimandata oggi", std::nullopt},
    };
    for (const auto& [parola, esito] : parole) EXPECT_EQ(Collegati::esitoDaParola(parola), esito);

    EXPECT_EQ(Collegati::titolo(Esito::applicata), "Applicata");
    // The language is one setting for the whole process. It is switched to read the English titles
    // and has to be put back below, or later tests would run in English.
    Lingua::imposta(false);
    EXPECT_EQ(Collegati::titolo(Esito::rifiutata), "Declined");
    EXPECT_EQ(Collegati::titolo(Esito::rimandata), "Postponed");
    Lingua::imposta(true);
}

TEST_F(CollegatiTest, ImpostaScriveIPercorsiComeDatiEToglie) {
    std::string rif = progetto("nucleo");
    std::string der = progetto("app");
    // The trailing slash is deliberate: it must reach the file unchanged, while the lookup for the
    // folder without the slash still finds the link.
    Collegati::imposta(der + "/", rif);
    EXPECT_EQ(fileLink(), "{\n  \"" + der + "/\": \"" + rif + "\"\n}");
    EXPECT_EQ(Collegati::tutti(), (Collegati::Mappa{{der + "/", rif}}));
    EXPECT_EQ(Collegati::riferimento(der), rif);

    // The same folder through a symbolic link replaces the former key.
    ASSERT_EQ(symlink(der.c_str(), (radice / "app-link").c_str()), 0);
    std::string altro = progetto("nucleo2");
    Collegati::imposta(radice / "app-link", altro);
    // A single entry is left. The new key is spelled differently, but it resolves to the same
    // folder, so it takes the place of the old one instead of standing beside it.
    EXPECT_EQ(Collegati::tutti(), (Collegati::Mappa{{radice / "app-link", altro}}));

    // No reference means removing the link. The stored key is app-link, and giving the real folder
    // still removes it.
    Collegati::imposta(der, std::nullopt);
    EXPECT_EQ(fileLink(), "{}");
}

TEST_F(CollegatiTest, TogliereSenzaLinkCreaIlFile) {
    // Removing a link that was never there is not an error, and neither the link file nor a
    // notebook for the folder has to exist.
    Collegati::imposta(cartella("nessuno"), std::nullopt);
    EXPECT_EQ(fileLink(), "{}");
}

TEST_F(CollegatiTest, ImpostaSenzaQuadernoDaErrore4) {
    std::string rif = progetto("nucleo");
    std::string der = progetto("app");
    std::string spoglia = cartella("spoglia");
    // A valid link is stored first so that there is content that a refused call could damage.
    Collegati::imposta(der, rif);
    std::string prima = fileLink();
    // A notebook is required on both sides, for the derived folder here and for the reference on
    // the next line. Code 4 stands for either being missing.
    EXPECT_EQ(codiceDi([&] { Collegati::imposta(spoglia, rif); }), 4);
    EXPECT_EQ(codiceDi([&] { Collegati::imposta(der, spoglia); }), 4);
    EXPECT_EQ(fileLink(), prima);
}

// A chain of k links: c0 → c1 → … → ck−1; linking ck−1 back to c0 (k = 1:
// c0 to itself) is refused up to 50 folders and stored beyond.
TEST_F(CollegatiTest, CatenaCheTornaIndietroDaErrore3FinoA50) {
    // Lengths around the limit are tried on both sides: a loop of 50 folders is still found, one
    // of 51 is not.
    for (int k : {1, 2, 3, 10, 49, 50, 51}) {
        std::vector<std::string> c;
        for (int i = 0; i < k; ++i)
            c.push_back(cartella("k" + std::to_string(k) + "/c" + std::to_string(i)));
        // One notebook above all the folders of a round serves each of them. Without it imposta
        // would stop with code 4 before looking for a loop.
        Prova::scrivi(radice / ("k" + std::to_string(k) + "/BREVANO.md"), quadernoCollegato({}));
        // Each round starts without a link file, so the text compared below belongs to this chain
        // alone. On the first round there is nothing to remove, which is not an error.
        std::filesystem::remove(Collegati::percorso());
        // Makes k − 1 links, none for k = 1. With k = 3 these are c0 → c1 and c1 → c2, and the
        // call below tries to close the loop with c2 → c0.
        for (int i = 0; i + 1 < k; ++i) Collegati::imposta(c[i], c[i + 1]);
        std::string prima = fileLink();
        int codice = codiceDi([&] { Collegati::imposta(c[k - 1], c[0]); });
        if (k <= 50) {
            EXPECT_EQ(codice, 3) << k;
            // The check for a loop comes before writing, so a refusal leaves the file as it was.
            EXPECT_EQ(fileLink(), prima) << k;
        } else {
            EXPECT_EQ(codice, 0) << k;
            EXPECT_EQ(Collegati::riferimento(c[k - 1]), c[0]);
        }
    }
}

TEST_F(CollegatiTest, SeStessoAttraversoUnCollegamentoSimbolico) {
    std::string der = progetto("app");
    ASSERT_EQ(symlink(der.c_str(), (radice / "alias").c_str()), 0);
    // The two paths differ as text, by name and by trailing slash, yet both resolve to app. This
    // is the shortest loop and gives the same code 3.
    EXPECT_EQ(codiceDi([&] { Collegati::imposta(der, radice / "alias/"); }), 3);
}

TEST_F(CollegatiTest, FileGuastoMessoDaParteComeBad) {
    std::string rif = progetto("nucleo");
    std::string der = progetto("app");
    // Ways for the file to be unusable: a value that is not a string, a null beside a good entry,
    // an array at the top, text that is not JSON and a byte that is not valid UTF-8. One bad entry
    // spoils the whole file, so the good pair /a → /b is not used either.
    const std::string guasti[] = {
        R"({"/a": 3})", R"({"/a": "/b", "/c": null})", "[\"/a\"]",
        "non è JSON",   "{\"/a\": \"\xff\"}",
    };
    for (const std::string& guasto : guasti) {
        Prova::scrivi(Collegati::percorso(), guasto);
        // Reading an unusable file gives no links and does not throw, so queries go on as if
        // nothing were linked.
        EXPECT_TRUE(Collegati::tutti().empty()) << guasto;
        EXPECT_TRUE(Collegati::riferimento("/a") == std::nullopt);
        Collegati::imposta(der, rif);
        EXPECT_EQ(Collegati::tutti(), (Collegati::Mappa{{der, rif}})) << guasto;
        // Writing starts from an empty store, and the old bytes must be kept beside the new file
        // in case someone wants to recover links from them.
        EXPECT_EQ(Prova::leggi(Collegati::percorso() + ".bad"), guasto);
        // Removed so that the next round uses the plain .bad name again; an existing one would
        // push the new file to another name, as shown further down.
        std::filesystem::remove(Collegati::percorso() + ".bad");
    }
    // A good file is never set aside.
    Collegati::imposta(der, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(Collegati::percorso() + ".bad"));

    // An earlier bad file is kept: the next one goes beside it.
    Prova::scrivi(Collegati::percorso() + ".bad", "primo guasto");
    Prova::scrivi(Collegati::percorso(), "secondo guasto");
    Collegati::imposta(der, rif);
    EXPECT_EQ(Prova::leggi(Collegati::percorso() + ".bad"), "primo guasto");
    EXPECT_EQ(Prova::leggi(Collegati::percorso() + ".bad-2"), "secondo guasto");
    EXPECT_EQ(Collegati::tutti(), (Collegati::Mappa{{der, rif}}));
}

TEST_F(CollegatiTest, DerivatiERiferimentiPerQuaderno) {
    std::string nucleo = progetto("nucleo");
    std::string rifA = cartella("nucleo/a");
    std::string app = progetto("app");
    std::string moduli = cartella("app/moduli");
    std::string altra = progetto("altra");
    Collegati::imposta(app, nucleo);
    Collegati::imposta(moduli, rifA);
    // The reference is given with a trailing slash, so the store now holds two spellings of
    // nucleo.
    Collegati::imposta(altra, nucleo + "/");

    // Both spellings lead to the same folder, so altra is listed too. The order follows the path,
    // not the order of linking, which was app first.
    EXPECT_EQ(Collegati::derivati(nucleo), (std::vector<std::string>{altra, app}));
    EXPECT_EQ(Collegati::derivati(rifA), (std::vector<std::string>{moduli}));
    // Covers the derived folders that share the notebook of app. moduli has no notebook of its
    // own, so asking for it on the next line gives an empty list, although it is linked.
    EXPECT_EQ(Collegati::derivatiNelQuaderno(app), (std::vector<std::string>{app, moduli}));
    EXPECT_EQ(Collegati::derivatiNelQuaderno(moduli), (std::vector<std::string>{}));
    // References are listed as stored, so nucleo appears once for each spelling.
    EXPECT_EQ(Collegati::riferimentiNelQuaderno(nucleo),
              (std::vector<std::string>{nucleo, nucleo + "/", rifA}));
    // The folder holding the notebook comes back resolved, unlike the stored links, hence
    // canonical on the expected side.
    EXPECT_EQ(Collegati::cartellaQuaderno(moduli), std::filesystem::canonical(app).string());
    // No folder above \"fuori\" has a notebook within the tree of the test, so there is no answer.
    EXPECT_EQ(Collegati::cartellaQuaderno(cartella("fuori")), std::nullopt);
}

TEST_F(CollegatiTest, NovitaCondiviseDaTuttoIlQuaderno) {
    std::string nucleo =
        progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova", "2026-03-02 · x"}));
    std::vector<std::string> attese = {"2026-03-01 · API nuova", "2026-03-02 · x"};
    EXPECT_EQ(Collegati::novita(nucleo), attese);
    // The folder a/b has no notebook, so the one in nucleo is used and its news counts for the
    // folders below it.
    EXPECT_EQ(Collegati::novita(cartella("nucleo/a/b")), attese);
    // A missing notebook and an empty news section both give an empty list instead of an error.
    EXPECT_TRUE(Collegati::novita(cartella("senza")).empty());
    EXPECT_TRUE(Collegati::novita(progetto("vuoto")).empty());
}

TEST(EsitiTest, RigheDiDecisioneNelleTreForme) {
    using Collegati::Annotazione;
    using Collegati::Esito;
    // Lines may read date · outcome · news or date · folder · outcome · news. The news holds the
    // separator itself, so everything after the outcome belongs to it. Lines with an unknown
    // outcome or without news are dropped.
    std::string testo =
        quadernoCollegato({}, {
                                  "2026-03-05 · applicata · 2026-03-01 · API nuova",
                                  "2026-03-05 · web · Rejected · 2026-03-01 · API nuova",
                                  "2026-03-06 ·  applied  · 2026-03-02 · altro",
                                  "2026-03-07 · forse · 2026-03-02",
                                  "2026-03-07 · web · forse · 2026-03-02 · x",
                                  "2026-03-07 · rimandata",
                                  "2026-03-08 · rimandata · 2026-03-02 · altro",
                              });
    // When one news has several decisions, the later line wins: \"altro\" was applied on
    // 2026-03-06 and postponed on 2026-03-08, and only the second remains. Decisions for web are
    // kept apart from those of the project folder.
    Collegati::Esiti attesi = {
        {"",
         {{"2026-03-01 · API nuova", Annotazione{Esito::applicata, "2026-03-05"}},
          {"2026-03-02 · altro", Annotazione{Esito::rimandata, "2026-03-08"}}}},
        {"web", {{"2026-03-01 · API nuova", Annotazione{Esito::rifiutata, "2026-03-05"}}}},
    };
    EXPECT_EQ(Collegati::esiti(testo), attesi);
    EXPECT_TRUE(Collegati::esiti("# niente\n").empty());
}

TEST(EsitiTest, FiltraRimandateOggiIeriEDomani) {
    using Collegati::Annotazione;
    using Collegati::Esito;
    // Late in the evening on purpose: the same instant falls on another date further east, as the
    // second half of the test needs.
    Date::Istante oggi = Prova::alle(2026, 3, 10, 23, 30);
    std::vector<std::string> novita = {"a", "b", "c", "d", "e", "f"};
    // Applied and declined news are hidden whatever their date. Postponed news is hidden only when
    // its date is exactly today, so c is held back while d, from yesterday, and e, dated tomorrow,
    // are shown. Nothing was decided on f.
    Collegati::EsitiParte esiti = {
        {"a", {Esito::applicata, "2020-01-01"}}, {"b", {Esito::rifiutata, "2026-03-10"}},
        {"c", {Esito::rimandata, "2026-03-10"}}, {"d", {Esito::rimandata, "2026-03-09"}},
        {"e", {Esito::rimandata, "2026-03-11"}},
    };
    EXPECT_EQ(Collegati::filtra(novita, esiti, oggi), (std::vector<std::string>{"d", "e", "f"}));
    // "Today" is the local day: 23:30 in Rome is already the next day in Tokyo.
    Prova::FusoOrario tokyo("Asia/Tokyo");
    // In Rome 23:30 on 10 March is 22:30 UTC, which is 07:30 on 11 March in Tokyo. Today is now
    // the date of e, so e is hidden and c comes back.
    EXPECT_EQ(Collegati::filtra(novita, esiti, oggi), (std::vector<std::string>{"c", "d", "f"}));
}

TEST(EsitiTest, RigaEsito) {
    using Collegati::Esito;
    // The result has no date and no leading dash. In the notebook the line appears with both in
    // front, as SegnaScriveNelQuadernoDelDerivato shows.
    EXPECT_EQ(Collegati::rigaEsito(Esito::rimandata, "2026-03-01 · n"),
              "rimandata · 2026-03-01 · n");
    EXPECT_EQ(Collegati::rigaEsito(Esito::applicata, "2026-03-01 · n", "web/ui"),
              "web/ui · applicata · 2026-03-01 · n");
}

TEST_F(CollegatiTest, PendentiPerParteEPerQuaderno) {
    std::string nucleo =
        progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova",
                                              "2026-03-02 ·  spazi  · qui", "2026-03-03 · c"}));
    // One notebook holds the decisions of both folders. The line with \"web\" counts only for
    // app/web, the other two only for app.
    std::string app = progetto(
        "app", quadernoCollegato({}, {
                                         "2026-03-05 · applied · 2026-03-01 · API nuova",
                                         "2026-03-05 · web · rifiutata · 2026-03-03 · c",
                                         "2026-03-05 · rifiutata · 2026-03-02 · spazi · qui",
                                     }));
    std::string web = cartella("app/web");
    Collegati::imposta(app, nucleo);
    Collegati::imposta(web, nucleo);
    Date::Istante oggi = Prova::alle(2026, 3, 10);
    // The news with extra blanks never matches a decision, whose fields are trimmed.
    EXPECT_EQ(Collegati::pendenti(app, oggi),
              (std::vector<std::string>{"2026-03-02 ·  spazi  · qui", "2026-03-03 · c"}));
    // The decision that app took on \"API nuova\" does not settle it for web, although web is
    // inside app.
    EXPECT_EQ(Collegati::pendenti(web, oggi),
              (std::vector<std::string>{"2026-03-01 · API nuova", "2026-03-02 ·  spazi  · qui"}));
    // nucleo has news but derives from nothing, so nothing is pending there.
    EXPECT_TRUE(Collegati::pendenti(nucleo, oggi).empty());
}

TEST_F(CollegatiTest, NovitaEDecisioniInFormeUnicodeDiverse) {
    // The reference writes "è" composed in one news line and decomposed in
    // the other; the decisions use the other form, also in the folder name.
    std::string nucleo =
        progetto("nucleo", quadernoCollegato({"2026-03-01 · la cache \u00E8 nuova",
                                              "2026-03-02 · API cambiata: pi\u0300 veloce"}));
    std::string app = progetto(
        "app",
        quadernoCollegato({}, {
                                  "2026-03-05 · applicata · 2026-03-01 · la cache e\u0300 nuova",
                                  "2026-03-05 · citta\u0300 · rifiutata · 2026-03-02 · "
                                  "API cambiata: p\u00EC veloce",
                              }));
    // The folder is created with the composed letter while the decision above names it with a
    // decomposed one. The two must match, or the refusal would not be found for this folder.
    std::string citta = cartella("app/citt\u00E0");
    Collegati::imposta(app, nucleo);
    Collegati::imposta(citta, nucleo);
    Date::Istante oggi = Prova::alle(2026, 3, 10);
    // Forms are made equal only for comparing. The news comes back in the spelling of the
    // reference, here still decomposed.
    EXPECT_EQ(Collegati::pendenti(app, oggi),
              (std::vector<std::string>{"2026-03-02 · API cambiata: pi\u0300 veloce"}));
    EXPECT_EQ(Collegati::pendenti(citta, oggi),
              (std::vector<std::string>{"2026-03-01 · la cache \u00E8 nuova"}));
}

TEST_F(CollegatiTest, SegnaScriveNelQuadernoDelDerivato) {
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova"}));
    // This notebook has no section for decisions, so recording one has to work without it being
    // prepared beforehand.
    std::string app = progetto("app", "# Brevano — app\n\n## Stato\n- 2026-01-01 · ok\n");
    std::string web = cartella("app/web");
    Collegati::imposta(app, nucleo);
    Collegati::imposta(web, nucleo);
    Date::Istante oggi = Prova::alle(2026, 3, 10);

    // web has no notebook, so the line goes into the one of app with the folder name \"web\" in
    // it. The call after it records a different outcome for the same news and must leave this line
    // in place.
    Collegati::segna(Collegati::Esito::rimandata, "2026-03-01 · API nuova", web, oggi);
    Collegati::segna(Collegati::Esito::applicata, "2026-03-01 · API nuova", app, oggi);
    std::string testo = Prova::leggi(app + "/BREVANO.md");
    EXPECT_NE(testo.find("- 2026-03-10 · web · rimandata · 2026-03-01 · API nuova\n"),
              std::string::npos)
        << testo;
    EXPECT_NE(testo.find("- 2026-03-10 · applicata · 2026-03-01 · API nuova"), std::string::npos)
        << testo;
    // The entry that was there before must survive both rewrites of the notebook.
    EXPECT_NE(testo.find("- 2026-01-01 · ok\n"), std::string::npos);
    EXPECT_TRUE(Collegati::pendenti(app, oggi).empty());
    EXPECT_TRUE(Collegati::pendenti(web, oggi).empty());
    // Only the postponed decision wears off. It was recorded on 2026-03-10, so web is asked again
    // the day after.
    EXPECT_EQ(Collegati::pendenti(web, Prova::alle(2026, 3, 11)),
              (std::vector<std::string>{"2026-03-01 · API nuova"}));
}

TEST_F(CollegatiTest, SegnaSenzaQuadernoLeggibileNonScrive) {
    std::string fuori = cartella("fuori");
    // Without a notebook there is nowhere to record the decision. The call does nothing, and it
    // must not create a notebook to have one.
    EXPECT_NO_THROW(
        Collegati::segna(Collegati::Esito::applicata, "n", fuori, Prova::alle(2026, 3, 10)));
    std::string guasto = progetto("guasto", "# \xff\xfe\n");
    Collegati::segna(Collegati::Esito::applicata, "n", guasto, Prova::alle(2026, 3, 10));
    // The notebook is not valid UTF-8. It must keep its exact bytes, since writing it back after
    // decoding could alter what the user has there.
    EXPECT_EQ(Prova::leggi(guasto + "/BREVANO.md"), "# \xff\xfe\n");
    // An iterator equal to the end iterator means that the folder is still empty.
    EXPECT_EQ(std::filesystem::directory_iterator(fuori), std::filesystem::directory_iterator());
}

TEST_F(CollegatiTest, PreparaSezioniAggiungeSoloLeMancanti) {
    std::string base = "# Brevano — x\n\n## Stato\n- 2026-01-01 · ok\n";
    std::string nucleo = progetto("nucleo", base);
    std::string app = progetto("app", base);
    std::string guasto = progetto("guasto", "# \xff\n");
    // The derived folder comes first, the reference second. web has no notebook, so its section
    // has to go into the one of app.
    Collegati::preparaSezioni(cartella("app/web"), nucleo);

    std::string rif = Prova::leggi(nucleo + "/BREVANO.md");
    std::string der = Prova::leggi(app + "/BREVANO.md");
    // Each side gets only the section for its role: the reference the one for news, the derived
    // project the one for decisions. The explaining comment follows straight after the title.
    EXPECT_NE(
        rif.find("## Novità per i progetti collegati\n" + std::string(Collegati::commentoNovita)),
        std::string::npos)
        << rif;
    EXPECT_EQ(rif.find("## Novità dal riferimento"), std::string::npos);
    EXPECT_NE(der.find("## Novità dal riferimento\n" + std::string(Collegati::commentoEsiti)),
              std::string::npos)
        << der;
    EXPECT_EQ(der.find("## Novità per i progetti collegati"), std::string::npos);

    // Present sections leave the files alone; unreadable notebooks are skipped.
    Collegati::preparaSezioni(app, nucleo);
    // Compares the full text, so a section added twice or a mere change of blanks would show.
    EXPECT_EQ(Prova::leggi(nucleo + "/BREVANO.md"), rif);
    EXPECT_EQ(Prova::leggi(app + "/BREVANO.md"), der);
    // The same unreadable notebook is given for both roles, so neither of the two writes may touch
    // it.
    Collegati::preparaSezioni(guasto, guasto);
    EXPECT_EQ(Prova::leggi(guasto + "/BREVANO.md"), "# \xff\n");
}

// A derived project whose notebook links out of it (a cloned project may ship
// one pointing at any file): neither the sections nor a decision are written
// through the link; recording a decision says why.
TEST_F(CollegatiTest, UnQuadernoCollegatoFuoriNonSiRiscrive) {
    const std::string vittima = "questo file non e' un quaderno di nessuno\n";
    Prova::scrivi(radice / "fuori/vittima.txt", vittima);
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova"}));
    std::string app = cartella("app");
    // The target is relative and is resolved from the folder of the link: from app, ../fuori leads
    // to the folder beside it and so out of the project.
    std::filesystem::create_symlink("../fuori/vittima.txt", app + "/BREVANO.md");
    // The link is accepted here, so a notebook that is a symbolic link is enough for imposta. The
    // protection is applied when writing.
    Collegati::imposta(app, nucleo);

    // Preparing the sections is optional and skips such a notebook silently. Recording a decision
    // below throws instead, because the user would otherwise believe that it had been saved.
    EXPECT_NO_THROW(Collegati::preparaSezioni(app, nucleo));
    EXPECT_THROW(Collegati::segna(Collegati::Esito::applicata, "2026-03-01 · API nuova", app,
                                 Prova::alle(2026, 3, 10)),
                 Quaderno::NonScrivibile);
    EXPECT_EQ(Prova::leggi(radice / "fuori/vittima.txt"), vittima);
}

}  // namespace
