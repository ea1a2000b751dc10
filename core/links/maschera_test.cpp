#include "core/links/maschera.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/links/altri_tool.hpp"
#include "core/links/chat_web.hpp"
#include "core/notebook/lingua.hpp"

namespace {

constexpr std::string_view M = "[nascosto]";

// A text and what the masking makes of it, written with the marker
// "[nascosto]"; an empty `atteso` means the text stays as it is.
struct Caso {
    std::string testo;
    std::string atteso = "";
};

// `testo` with every "[nascosto]" replaced by `marcatore`.
std::string conMarcatore(std::string testo, std::string_view marcatore) {
    for (std::size_t pos = 0; (pos = testo.find(M, pos)) != std::string::npos;
         pos += marcatore.size())
        testo.replace(pos, M.size(), marcatore);
    return testo;
}

// Secrets and texts that only look like them, as both uses mask them: the
// web-chat digest and the companion messages.
TEST(Maschera, SegretiENonSegretiInEntrambiGliUsi) {
    const std::string chiaveRsa =
        "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA1x/y+z\nabc\n"
        "-----END RSA PRIVATE KEY-----";
    const std::string jwt =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9l"
        "IiwiaWF0IjoxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
    const Caso casi[] = {
        // Assignments: the whole match, key word included, with ":" or "=".
        {"pwd : hunter2 resto", "[nascosto] resto"},
        {"PWD=abc", "[nascosto]"},
        {"api key: 12345", "[nascosto]"},
        {"api-key=12345", "[nascosto]"},
        {"il segreto: rosa", "il [nascosto]"},
        {"credentials: admin/admin", "[nascosto]"},
        // A key word at the end of an identifier keeps the identifier.
        {"DB_PASSWORD=hunter22", "DB_PASSWORD=[nascosto]"},
        {"GITHUB_TOKEN=abcdef123", "GITHUB_TOKEN=[nascosto]"},
        {"OPENAI_API_KEY=abcdef123", "OPENAI_API_KEY=[nascosto]"},
        {"PGPASSWORD=S3cr3tP4ss psql -h db", "PGPASSWORD=[nascosto] psql -h db"},
        {"GPG_PASSPHRASE=trovatore-42", "GPG_PASSPHRASE=[nascosto]"},
        {"DB_PASSWORD: abc", "[nascosto]"},
        {"x: OPENAI_API_KEY = 'a b'", "x: [nascosto]"},
        {"monkey = banana12", "monkey = [nascosto]"},
        {"token=\"abcdefgh\" dopo", "token=[nascosto] dopo"},
        // The colon form of the same keys, an environment variable's name
        // included.
        {"aws_secret_access_key: wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "[nascosto]"},
        {"AWS_SECRET_ACCESS_KEY: wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "[nascosto]"},
        {"  secret_key: 9f8e7d6c5b4a", "  [nascosto]"},
        {"PGPASSWORD: S3cr3tP4ss", "[nascosto]"},
        // After "password:" or "passphrase:" a value of several words goes
        // whole, up to a field separator.
        {"passphrase: correct horse battery staple", "[nascosto]"},
        {"- La password: cavallo batteria graffetta · Marco", "- La [nascosto] · Marco"},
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
        {"Authorization: Bearer " + jwt, "Authorization: Bearer [nascosto]"},
        {"curl -H \"Authorization: Basic YWRtaW46aHVudGVyMg==\" https://api.example.com",
         "curl -H \"Authorization: Basic [nascosto]\" https://api.example.com"},
        // Quoted pairs: only the value goes, the quotes stay; a password
        // may be a bare number.
        {R"({"apiKey": "a b c", "nome": "x"})", R"({"apiKey": "[nascosto]", "nome": "x"})"},
        {R"('db_credential' => 'x')", R"('db_credential' => '[nascosto]')"},
        {R"({"password": "it's secret"})", R"({"password": "[nascosto]"})"},
        {R"({"segreto": "rosa"})", R"({"segreto": "[nascosto]"})"},
        {R"({"token": "a\"b c", "n": 1})", R"({"token": "[nascosto]", "n": 1})"},
        {R"({"Authorization": "Bearer abc.def"})", R"({"Authorization": "[nascosto]"})"},
        {R"({"password": 483920, "utente": "marco"})",
         R"({"password": [nascosto], "utente": "marco"})"},
        // Credentials inside URLs and command lines.
        {"postgres://admin:S3cr3tP4ss@db", "postgres://admin:[nascosto]@db"},
        {"DATABASE_URL=postgresql://app:Xk9#m@Q2v@db.example.com:5432/prod",
         "DATABASE_URL=postgresql://app:[nascosto]@db.example.com:5432/prod"},
        {"mongodb+srv://user:pa55w0rd@cluster0.mongodb.net/db",
         "mongodb+srv://user:[nascosto]@cluster0.mongodb.net/db"},
        {"redis://:p4ss@cache:6379", "redis://:[nascosto]@cache:6379"},
        {"git clone https://oauth2:glpat-AbCdEf0123456789xYz1@gitlab.com/g/r.git",
         "git clone https://oauth2:[nascosto]@gitlab.com/g/r.git"},
        {"git clone https://glpat-AbCdEf0123456789xYz1@gitlab.com/g/r.git",
         "git clone https://[nascosto]@gitlab.com/g/r.git"},
        {"curl -u admin:hunter2xyz https://api.example.com",
         "curl -u admin:[nascosto] https://api.example.com"},
        {"curl --user 'deploy:s3cr3t!' https://x", "curl --user 'deploy:[nascosto]' https://x"},
        {"mysql -u root -pS3cretPass42 app", "mysql -u root -p[nascosto] app"},
        // Service key shapes.
        {"chiave sk-abcdefghijklmnop1234 qui", "chiave [nascosto] qui"},
        {"sk-ant-api03-abcdefghijklmnopqrstuvwxyz", "[nascosto]"},
        {"sk_live_abcdefghijklmnop1234", "[nascosto]"},
        {"rk_test_abcdefghijklmnop", "[nascosto]"},
        {"whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw", "[nascosto]"},
        {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", "[nascosto]"},
        {"gho_abcdefghijklmnop", "[nascosto]"},
        {"github_pat_11ABCDEFG0123456789_abcdefghijkl", "[nascosto]"},
        {"GITLAB glpat-AbCdEf0123456789xYz1.", "GITLAB [nascosto]."},
        {"xoxb-1234567890-abcdefghij", "[nascosto]"},
        {"xoxp_abcdefghijklmnop", "[nascosto]"},
        {"hook https://hooks.slack.com/services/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 ok",
         "hook [nascosto] ok"},
        {"id AKIAIOSFODNN7EXAMPLE.", "id [nascosto]."},
        {"id ASIAIOSFODNN7EXAMPLE", "id [nascosto]"},
        {"key AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q", "key [nascosto]"},
        {"hf_AbCdEfGhIjKlMnOpQrStUvWxYz01234567", "[nascosto]"},
        {"npm_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789", "[nascosto]"},
        {"123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1", "[nascosto]"},
        {"https://api.telegram.org/bot123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1/getMe",
         "https://api.telegram.org/[nascosto]/getMe"},
        {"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", "[nascosto]"},
        {"MTA4NjQ2NzQ0NjE0MjM0NjI0Mg.GxYz12.AbCdEfGhIjKlMnOpQrStUvWxYz0123456", "[nascosto]"},
        {"jwt " + jwt + " fine", "jwt [nascosto] fine"},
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
        // A key word ending a line takes nothing from the next one.
        {"- Per la VPN serve sempre la password:\n- Marco la conosce"},
        {"## Direttive\n- il token:\n  chiedilo a Marco\n- secret =\nvalore"},
        {"{\"password\":\n\"valore\"}"},
        // Prose, counts, identifiers and addresses stay.
        {"tokens: 5"},
        {"max_tokens: 4096"},
        {"input_tokens=1234"},
        {R"({"max_tokens": 4096, "input_tokens": 1234})"},
        {"Il token scade dopo un'ora e la password va cambiata."},
        {"passwordless: sì"},
        {"mypassword: abc"},
        {"maxTokens: 5"},
        {"password_hash"},
        {"Primary key: user_id"},
        {"sort(key=\"name\")"},
        {"key=abc"},
        {"Usare la chiave API del servizio di prova"},
        {"Authorization: serve il ruolo admin"},
        {"task-abcdefghijklmnopqrstu"},
        {"risk-management-frameworks-2025"},
        {"AKIAIOSFODNN7EXAMPL"},
        {"AKIAIOSFODNN7EXAMPLE1"},
        {"id 550e8400-e29b-41d4-a716-446655440000"},
        {"https://example.com/docs/api?page=2#intro"},
        {"https://marco@example.com/repo.git e http://localhost:8080/api/v1"},
        {"git@github.com:org/repo.git"},
        {"docker run -u 1000:1000 immagine && git push -u origin main"},
        {"mkdir -p src/app && mysql -p app"},
        {"riunione alle 10:30, 12345678:fine"},
        {"/percorso/molto/lungo/verso/un/file/che/ha/tante/cartelle/dentro.md"},
        {"- 2025-03-05 · Decisione: si usa PostgreSQL al posto di SQLite"},
        {""},
    };
    const std::string altri(AltriTool::nascosto);
    for (const Caso& caso : casi) {
        const std::string atteso = caso.atteso.empty() ? caso.testo : caso.atteso;
        EXPECT_EQ(ChatWeb::nascondi(caso.testo), atteso) << caso.testo;
        EXPECT_EQ(AltriTool::copri(caso.testo), conMarcatore(atteso, altri)) << caso.testo;
    }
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

TEST(Maschera, LungheRigheQuasiSegreteNonFermanoLaMaschera) {
    // Long runs of near-matches of every pattern, each ending with a secret
    // that must still be masked: no pattern gives up half way.
    const std::string quasi[] = {"a_",        "eyJa-", "mysql ",   "-u a:", "x://a:",
                                 "\"pwd\": ", "SG.",   "password", "bot1",  "Authorization: "};
    for (const std::string& pezzo : quasi) {
        std::string testo;
        while (testo.size() < 200000) testo += pezzo;
        testo += "\nDB_PASSWORD=hunter22";
        EXPECT_TRUE(Maschera::copri(testo, M).ends_with("\nDB_PASSWORD=[nascosto]")) << pezzo;
    }
}

}  // namespace
