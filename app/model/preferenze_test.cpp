#include "app/model/preferenze.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/model/cartella_bloccata.hpp"
#include "core/base/date.hpp"
#include "core/base/file.hpp"
#include "core/base/prova.hpp"

namespace {

using namespace std::string_literals;

TEST(Preferenze, OgniTipoTornaComEraDalFile) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "config/Brevano/preferenze.json";
    const Dati byte{"\xff\x00\x01 json \xc3"s};
    const Date::Istante data = Date::daSecondi(1796119200);
    {
        PreferenzeFile preferenze(percorso);
        preferenze.imposta("vuota", std::vector<std::string>{});
        preferenze.imposta("una", std::vector<std::string>{"/home/u/a"});
        preferenze.imposta("sì", true);
        preferenze.imposta("no", false);
        preferenze.imposta("numero", std::int64_t{-9007199254740993});
        preferenze.imposta("testo", "ciao"s);
        preferenze.imposta("dati", byte);
        preferenze.imposta("data", data);
        preferenze.imposta("tolta", "via"s);
        preferenze.togli("tolta");
    }
    PreferenzeFile letta(percorso);
    EXPECT_EQ(letta.lista("vuota"), std::vector<std::string>{});
    EXPECT_EQ(letta.lista("una"), std::vector<std::string>{"/home/u/a"});
    EXPECT_EQ(letta.booleano("sì"), true);
    EXPECT_EQ(letta.booleano("no"), false);
    EXPECT_EQ(letta.intero("numero"), -9007199254740993);
    EXPECT_EQ(letta.testo("testo"), "ciao");
    EXPECT_EQ(letta.dati("dati"), byte);
    EXPECT_EQ(letta.data("data"), data);
    EXPECT_FALSE(letta.valore("tolta"));
    // A typed read of another type finds nothing.
    EXPECT_FALSE(letta.lista("testo"));
    EXPECT_FALSE(letta.booleano("una"));

    struct stat info;
    ASSERT_EQ(stat(percorso.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((cartella / "config/Brevano").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Preferenze, LeDateSonoSecondiDal2001) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    Prova::scrivi(percorso, R"({"zero": {"data": 0}, "dopo": {"data": 86400.5}})");
    PreferenzeFile preferenze(percorso);
    EXPECT_EQ(preferenze.data("zero"), Date::daIso8601("2001-01-01T00:00:00Z"));
    EXPECT_EQ(preferenze.data("dopo"),
              *Date::daIso8601("2001-01-02T00:00:00Z") + std::chrono::milliseconds(500));
    EXPECT_EQ(Preferenze::secondiDal2001(*Date::daIso8601("2001-01-01T00:01:00Z")), 60.0);
}

TEST(Preferenze, UnFileCheNonSiLeggeVieneMessoDaParte) {
    const std::vector<std::string> guasti = {
        "non è json",
        "",
        R"(["una lista"])",
        R"({"progetti": ["senza tipo"]})",
        R"({"progetti": {"lista": [1]}})",
        R"({"dati": {"dati": "non base64!"}})",
        R"({"x": {"booleano": true, "intero": 1}})",
        "{\"x\": {\"testo\": \"\xff\"}}",
    };
    for (const std::string& testo : guasti) {
        SCOPED_TRACE(testo);
        Prova::Cartella cartella;
        const std::string percorso = cartella / "preferenze.json";
        Prova::scrivi(percorso, testo);
        PreferenzeFile preferenze(percorso);
        EXPECT_FALSE(preferenze.valore("progetti"));
        EXPECT_EQ(Prova::leggi(percorso + ".bad"), testo);
        preferenze.imposta("progetti", std::vector<std::string>{"/a"});
        EXPECT_EQ(PreferenzeFile(percorso).lista("progetti"), std::vector<std::string>{"/a"});
    }
}

TEST(Preferenze, UnSecondoFileGuastoNonCopreIlPrimo) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    Prova::scrivi(percorso, "primo guasto");
    PreferenzeFile{percorso}.imposta("a", true);
    Prova::scrivi(percorso, "secondo guasto");
    PreferenzeFile preferenze(percorso);
    EXPECT_EQ(Prova::leggi(percorso + ".bad"), "primo guasto");
    EXPECT_EQ(Prova::leggi(percorso + ".bad-2"), "secondo guasto");
}

TEST(Preferenze, UnFileCheNonSiPuoSpostareNonVieneMaiRiscritto) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    Prova::scrivi(percorso, "guasto");
    {
        CartellaBloccata blocco(cartella.percorso());
        if (!blocco.bloccata()) GTEST_SKIP() << "the folder cannot be made read-only here";
        PreferenzeFile preferenze(percorso);
        preferenze.imposta("a", true);
        EXPECT_EQ(preferenze.booleano("a"), true);  // in memory only
    }
    PreferenzeFile{percorso}.imposta("b", true);
    EXPECT_EQ(Prova::leggi(percorso + ".bad"), "guasto");
}

TEST(Preferenze, IlPercorsoPredefinitoSegueXdgConfigHome) {
    const char* prima = getenv("XDG_CONFIG_HOME");
    std::string salvato = prima ? prima : "";
    setenv("XDG_CONFIG_HOME", "/altrove/config", 1);
    EXPECT_EQ(PreferenzeFile::percorsoPredefinito(), "/altrove/config/Brevano/preferenze.json");
    setenv("XDG_CONFIG_HOME", "relativa", 1);
    EXPECT_EQ(PreferenzeFile::percorsoPredefinito(),
              Prova::casa() + "/.config/Brevano/preferenze.json");
    setenv("XDG_CONFIG_HOME", salvato.c_str(), 1);
}

TEST(Preferenze, InMemoriaUnValoreSostituisceQualunqueTipo) {
    PreferenzeMemoria preferenze;
    preferenze.imposta("k", std::vector<std::string>{"a"});
    preferenze.imposta("k", true);
    EXPECT_FALSE(preferenze.lista("k"));
    EXPECT_EQ(preferenze.booleano("k"), true);
    preferenze.togli("k");
    EXPECT_FALSE(preferenze.valore("k"));
}

}  // namespace
