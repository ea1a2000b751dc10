#include "core/links/maschera.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/notebook/lingua.hpp"

namespace {

constexpr std::string_view M = "[nascosto]";

struct Caso {
    std::string testo;
    std::string atteso;
};

TEST(Maschera, CopreOgniFormaDiSegreto) {
    const std::string chiaveRsa =
        "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA1x/y+z\nabc\n"
        "-----END RSA PRIVATE KEY-----";
    const Caso casi[] = {
        // Assignments: the whole match, key word included, with ":" or "=".
        {"password : hunter2 resto", "[nascosto] resto"},
        {"PWD=abc", "[nascosto]"},
        {"api key: 12345", "[nascosto]"},
        {"api-key=12345", "[nascosto]"},
        {"il segreto: rosa", "il [nascosto]"},
        {"credentials: admin/admin", "[nascosto]"},
        // A key word at the end of an identifier keeps the identifier.
        {"DB_PASSWORD=hunter22", "DB_PASSWORD=[nascosto]"},
        {"GITHUB_TOKEN=abcdef123", "GITHUB_TOKEN=[nascosto]"},
        {"OPENAI_API_KEY=abcdef123", "OPENAI_API_KEY=[nascosto]"},
        {"DB_PASSWORD: abc", "[nascosto]"},
        {"x: OPENAI_API_KEY = 'a b'", "x: [nascosto]"},
        {"monkey = banana12", "monkey = [nascosto]"},
        {"token=\"abcdefgh\" dopo", "token=[nascosto] dopo"},
        // An identifier in camel case ending with a key word.
        {"dbPassword: hunter2", "[nascosto]"},
        {"{ clientSecret: \"a b\" }", "{ [nascosto] }"},
        {"authToken=abc", "[nascosto]"},
        // Quoted values holding blanks, the other quote or an escaped quote.
        {"password: \"correct horse\" ok", "[nascosto] ok"},
        {"secret = 'due parole'", "secret = [nascosto]"},
        {"SECRET_KEY=\"a b c d e f\"", "SECRET_KEY=[nascosto]"},
        {R"(token="abcdef\"xyz" dopo)", "token=[nascosto] dopo"},
        {R"(pwd: "a\"b c" dopo)", "[nascosto] dopo"},
        {"SECRET_KEY='abcdefgh", "SECRET_KEY=[nascosto]"},
        // The credential after an authorization scheme.
        {"token: Bearer abcdefghijklmnop", "[nascosto]"},
        // Quoted pairs: only the value goes, the quotes stay.
        {R"({"apiKey": "a b c", "nome": "x"})", R"({"apiKey": "[nascosto]", "nome": "x"})"},
        {R"('db_credential' => 'x')", R"('db_credential' => '[nascosto]')"},
        {R"({"password": "it's secret"})", R"({"password": "[nascosto]"})"},
        {R"({"segreto": "rosa"})", R"({"segreto": "[nascosto]"})"},
        {R"({"token": "a\"b c", "n": 1})", R"({"token": "[nascosto]", "n": 1})"},
        // Service key shapes.
        {"chiave sk-abcdefghijklmnop1234 qui", "chiave [nascosto] qui"},
        {"sk-ant-api03-abcdefghijklmnopqrstuvwxyz", "[nascosto]"},
        {"sk_live_abcdefghijklmnop1234", "[nascosto]"},
        {"rk_test_abcdefghijklmnop", "[nascosto]"},
        {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", "[nascosto]"},
        {"gho_abcdefghijklmnop", "[nascosto]"},
        {"github_pat_11ABCDEFG0123456789_abcdefghijkl", "[nascosto]"},
        {"xoxb-1234567890-abcdefghij", "[nascosto]"},
        {"xoxp_abcdefghijklmnop", "[nascosto]"},
        {"id AKIAIOSFODNN7EXAMPLE.", "id [nascosto]."},
        // Private-key blocks, with and without their end line.
        {"prima\n" + chiaveRsa + "\ndopo", "prima\n[nascosto]\ndopo"},
        {"-----BEGIN OPENSSH PRIVATE KEY----- b3BlbnNzaC1r -----END OPENSSH PRIVATE KEY----- x",
         "[nascosto] x"},
        {"a -----BEGIN PRIVATE KEY-----\nMIIEv/QIBADANBg\nkqhkiG9w0B", "a [nascosto]"},
        // Long base64-like runs.
        {"dati QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlq== fine", "dati [nascosto] fine"},
        // Every secret of a line.
        {"pwd: a, sk-abcdefghijklmnopqrst e AKIAABCDEFGHIJKLMNOP",
         "[nascosto] [nascosto] e [nascosto]"},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(Maschera::copri(caso.testo, M), caso.atteso) << caso.testo;
}

TEST(Maschera, LasciaCioCheNonESegreto) {
    const std::string testi[] = {
        "tokens: 5",
        "max_tokens: 4096",
        "Il token scade dopo un'ora e la password va cambiata.",
        "passwordless: sì",
        "mypassword: abc",
        "maxTokens: 5",
        "password_hash",
        "sort(key=\"name\")",
        "key=abc",
        "Usare la chiave API del servizio di prova",
        "task-abcdefghijklmnopqrstu",
        "risk-management-frameworks-2025",
        "AKIAIOSFODNN7EXAMPL",
        "AKIAIOSFODNN7EXAMPLE1",
        "/percorso/molto/lungo/verso/un/file/che/ha/tante/cartelle/dentro.md",
        "- 2025-03-05 · Decisione: si usa PostgreSQL al posto di SQLite",
        "",
    };
    for (const std::string& testo : testi) EXPECT_EQ(Maschera::copri(testo, M), testo) << testo;
}

TEST(Maschera, NonCopreDueVolteUnMarcatore) {
    const std::string m(Maschera::marcatoreAltriTool);
    const std::string una = Maschera::copri("DB_PASSWORD=hunter22 password: \"a b\"", m);
    EXPECT_EQ(una, "DB_PASSWORD=" + m + " " + m);
    EXPECT_EQ(Maschera::copri(una, m), una);
    EXPECT_EQ(Maschera::copri(una, M), una);
    EXPECT_EQ(Maschera::copri("token=\"[hidden]\"", M), "token=\"[hidden]\"");
}

TEST(Maschera, UTF8NonValidoNonLasciaPassareSegreti) {
    EXPECT_EQ(Maschera::copri("\xff password: abc", M), "\xEF\xBF\xBD [nascosto]");
}

TEST(Maschera, MarcatoreDellaChatWebSegueLaLingua) {
    Lingua::imposta(false);
    EXPECT_EQ(Maschera::marcatoreChatWeb(), "[hidden]");
    Lingua::imposta(true);
    EXPECT_EQ(Maschera::marcatoreChatWeb(), "[nascosto]");
}

TEST(Maschera, UnaVirgolettaApertaNonFermaLaMaschera) {
    // A quote opening a long run of key words, never closed, must not keep
    // the pattern from the quoted pair on the next line.
    std::string testo = "\"";
    for (int i = 0; i < 20000; ++i) testo += "key ";
    testo += "\n\"token\": \"abc\"";
    EXPECT_TRUE(Maschera::copri(testo, M).ends_with("\n\"token\": \"[nascosto]\""));
}

}  // namespace
