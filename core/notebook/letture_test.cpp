/*
 * Checks the read log against real files: what one read writes, which log texts are refused, and
 * that no read is lost when the journal is folded, damaged or used by several threads. The fixture
 * redirects Letture::percorso(), and the log, its journal and its lock follow that path. Most
 * tests record through the local registra, which folds when due, and compare what Letture::leggi()
 * returns, so they hold whether a read sits in the log or still in the journal. Tests about the
 * journal itself call Letture::registra and compatta separately.
 */
#include "core/notebook/letture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"

namespace {

// Points the log into a fresh folder for one test and back afterwards.
class LettureTest : public ::testing::Test {
  protected:
    // Assigns through the reference that percorso() returns, so the library uses the new path from
    // the next call. The "dati" folder is not created here: registra has to make it.
    void SetUp() override {
        prima_ = Letture::percorso();
        Letture::percorso() = cartella_ / "dati/letture.json";
    }
    // The path is one static for the whole process; left changed, it would point later tests at
    // this test's folder.
    void TearDown() override { Letture::percorso() = prima_; }

    // Returns the library's own string, not a copy, so it follows a later change of path. A test
    // that needs the old value must copy it.
    const std::string& file() { return Letture::percorso(); }

    Prova::Cartella cartella_;
    std::string prima_;
};

// Records a read as the hook program does: the journal is folded into the
// log when registra says it is due.
void registra(const std::string& agente, const std::vector<std::string>& quaderni,
              Date::Istante data) {
    // With no log on disk its size counts as 0, so the first read of a test is folded at once and
    // leaves a log without a journal.
    if (Letture::registra(agente, quaderni, data)) Letture::compatta();
}

// Local times: the expected texts below show this one as 09:05:00Z and aprile as 16:30:15Z, one
// and two hours behind. Both are whole seconds, the only form the log accepts.
const Date::Istante marzo = Prova::alle(2026, 3, 14, 10, 5);
const Date::Istante aprile = Prova::alle(2026, 4, 2, 18, 30, 15);

// Uses no fixture, because LettureTest replaces the path before a test body runs.
TEST(LetturePercorso, NellaCartellaDati) {
    EXPECT_EQ(Letture::percorso(), Percorsi::cartellaDati() + "/letture.json");
}

// An empty list returns before the folder is created and answers false, so compatta is not called
// either. The second half starts from an invalid log, which a rewrite would replace with valid
// JSON.
TEST_F(LettureTest, ElencoVuotoNonToccaIlFile) {
    registra("codex", {}, marzo);
    EXPECT_FALSE(File::esiste(Percorsi::cartellaDi(file())));

    Prova::scrivi(file(), "non è JSON");
    registra("codex", {}, marzo);
    EXPECT_EQ(Prova::leggi(file()), "non è JSON");
}

// The text can be checked right after one read because the missing log makes the fold due. The
// agent's entry names the first notebook given, while the notebook entries come in key order:
// "/p/BREVANO.md" precedes "/p/sito/BREVANO.md", as "B" sorts before "s".
TEST_F(LettureTest, RegistraCreaLaCartellaEScriveIlFormato) {
    registra("codex", {"/p/sito/BREVANO.md", "/p/BREVANO.md"}, marzo);

    struct stat info;
    ASSERT_EQ(stat(Percorsi::cartellaDi(file()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(Prova::leggi(file()),
              "{\n"
              "  \"perAgente\": {\n"
              "    \"codex\": {\n"
              "      \"agente\": \"codex\",\n"
              "      \"data\": \"2026-03-14T09:05:00Z\",\n"
              "      \"quaderno\": \"\\/p\\/sito\\/BREVANO.md\"\n"
              "    }\n"
              "  },\n"
              "  \"perQuaderno\": {\n"
              "    \"\\/p\\/BREVANO.md\": {\n"
              "      \"agente\": \"codex\",\n"
              "      \"data\": \"2026-03-14T09:05:00Z\",\n"
              "      \"quaderno\": \"\\/p\\/BREVANO.md\"\n"
              "    },\n"
              "    \"\\/p\\/sito\\/BREVANO.md\": {\n"
              "      \"agente\": \"codex\",\n"
              "      \"data\": \"2026-03-14T09:05:00Z\",\n"
              "      \"quaderno\": \"\\/p\\/sito\\/BREVANO.md\"\n"
              "    }\n"
              "  }\n"
              "}");
}

// Both agents read "/p/BREVANO.md", so its notebook entry passes to claude. The entry of codex
// under perAgente stays, since that map is keyed by agent.
TEST_F(LettureTest, UnAltroAgenteSostituisceSoloLaSuaLettura) {
    registra("codex", {"/p/sito/BREVANO.md", "/p/BREVANO.md"}, marzo);
    registra("claude", {"/p/BREVANO.md"}, aprile);

    ArchivioLetture atteso;
    atteso.perAgente = {{"codex", {"codex", "/p/sito/BREVANO.md", marzo}},
                        {"claude", {"claude", "/p/BREVANO.md", aprile}}};
    atteso.perQuaderno = {{"/p/sito/BREVANO.md", {"codex", "/p/sito/BREVANO.md", marzo}},
                          {"/p/BREVANO.md", {"claude", "/p/BREVANO.md", aprile}}};
    EXPECT_EQ(Letture::leggi(), atteso);
}

// Decoding is all or nothing: one bad member or entry makes the whole log read as empty, even
// beside good entries. No journal exists in this test, so leggi returns the log's content alone.
TEST_F(LettureTest, DecodificaSevera) {
    const std::string lettura =
        R"({"agente":"codex","quaderno":"/p/BREVANO.md","data":"2026-03-14T09:05:00Z"})";
    const std::string buono = R"({"perAgente":{"codex":)" + lettura +
                              R"(},"perQuaderno":{"/p/BREVANO.md":)" + lettura + "}}";
    ArchivioLetture atteso;
    atteso.perAgente = {{"codex", {"codex", "/p/BREVANO.md", marzo}}};
    atteso.perQuaderno = {{"/p/BREVANO.md", {"codex", "/p/BREVANO.md", marzo}}};

    struct Caso {
        std::string testo;
        bool valido;
    };
    // In the row with ".250Z" the point is at index 19, right after the 19 characters of
    // "2026-03-14T09:05:00", which is where dataScritta refuses it.
    const Caso casi[] = {
        {buono, true},
        // Escaped slashes, unknown members and an empty log are fine.
        {R"({"perAgente":{"codex":{"agente":"codex","quaderno":"\/p\/BREVANO.md",)"
         R"("data":"2026-03-14T09:05:00Z","extra":1}},"perQuaderno":{"\/p\/BREVANO.md":)" +
             lettura + R"(},"versione":2})",
         true},
        {"non è JSON", false},
        {"", false},
        {"[]", false},
        {R"({"perAgente":{"codex":)" + lettura + "}}", false},
        {R"({"perAgente":{},"perQuaderno":[]})", false},
        {R"({"perAgente":{"codex":{"agente":"codex","quaderno":"/p"}},"perQuaderno":{}})", false},
        {R"({"perAgente":{"codex":{"agente":"codex","quaderno":"/p","data":1}},"perQuaderno":{}})",
         false},
        {R"({"perAgente":{"codex":{"agente":"codex","quaderno":"/p",)"
         R"("data":"2026-03-14T09:05:00.250Z"}},"perQuaderno":{}})",
         false},
        {R"({"perAgente":{"codex":{"agente":"codex","quaderno":"/p",)"
         R"("data":"2026-03-14"}},"perQuaderno":{}})",
         false},
        {R"({"perAgente":{"codex":{"agente":"codex","quaderno":"/p",)"
         R"("data":"2026-13-14T09:05:00Z"}},"perQuaderno":{}})",
         false},
        {R"({"perAgente":{"codex":{"agente":7,"quaderno":"/p","data":"2026-03-14T09:05:00Z"}},)"
         R"("perQuaderno":{}})",
         false},
        {buono + "x", false},
        {std::string(100000, '['), false},
    };
    for (const Caso& caso : casi) {
        Prova::scrivi(file(), caso.testo);
        // The message is cut to 200 characters because one row is 100000 brackets long.
        EXPECT_EQ(Letture::leggi(), caso.valido ? atteso : ArchivioLetture{})
            << caso.testo.substr(0, 200);
    }
    EXPECT_EQ(Letture::leggi(), ArchivioLetture{});

    // The byte 0xff cannot occur in UTF-8, so the key is not valid text; reading it must give an
    // empty log, not an exception.
    Prova::scrivi(file(), std::string("{\"perAgente\":{},\"perQuaderno\":{\"\xff\":1}}"));
    EXPECT_EQ(Letture::leggi(), ArchivioLetture{});
}

// The log lacks perQuaderno and so counts as empty. It is only 16 bytes long, less than one
// journal line, so the read is folded at once and a valid log takes its place.
TEST_F(LettureTest, UnFileGuastoVieneSostituitoDallaNuovaLettura) {
    Prova::scrivi(file(), R"({"perAgente":{}})");
    registra("gemini", {"/p/BREVANO.md"}, aprile);

    ArchivioLetture atteso;
    atteso.perAgente = {{"gemini", {"gemini", "/p/BREVANO.md", aprile}}};
    atteso.perQuaderno = {{"/p/BREVANO.md", {"gemini", "/p/BREVANO.md", aprile}}};
    EXPECT_EQ(Letture::leggi(), atteso);
}

TEST_F(LettureTest, IlNuovoPercorsoValeSubito) {
    registra("codex", {"/a/BREVANO.md"}, marzo);
    // Must be a copy: a reference would change with the assignment below, and the first path would
    // be lost.
    std::string primo = file();
    Letture::percorso() = cartella_ / "altrove/letture.json";
    EXPECT_EQ(Letture::leggi(), ArchivioLetture{});
    registra("claude", {"/b/BREVANO.md"}, marzo);
    EXPECT_EQ(Letture::leggi().perQuaderno.count("/a/BREVANO.md"), 0u);
    EXPECT_EQ(Letture::leggi().perQuaderno.count("/b/BREVANO.md"), 1u);
    // Going back to the first path shows that the read made elsewhere left the first log as it
    // was.
    Letture::percorso() = primo;
    EXPECT_EQ(Letture::leggi().perAgente.count("codex"), 1u);
}

// Each of the 200 calls names a different notebook, so a single lost read shows as a count below
// 200. The lock has to work between threads of one process for this to hold.
TEST_F(LettureTest, ChiamateConcorrentiNonPerdonoLetture) {
    constexpr int fili = 8;
    constexpr int perFilo = 25;
    std::vector<std::thread> lavori;
    for (int f = 0; f < fili; ++f) {
        // The thread number is captured by value, because the loop changes it while the threads
        // run.
        lavori.emplace_back([f] {
            for (int i = 0; i < perFilo; ++i)
                registra("agente" + std::to_string(f),
                         {"/p/" + std::to_string(f) + "/" + std::to_string(i)}, marzo);
        });
    }
    for (std::thread& lavoro : lavori) lavoro.join();

    ArchivioLetture archivio = Letture::leggi();
    EXPECT_EQ(archivio.perQuaderno.size(), static_cast<std::size_t>(fili * perFilo));
    EXPECT_EQ(archivio.perAgente.size(), static_cast<std::size_t>(fili));
    // No temporary file is left behind.
    for (const auto& voce : std::filesystem::directory_iterator(Percorsi::cartellaDi(file()))) {
        std::string nome = voce.path().filename().string();
        // The journal may remain, since the last reads need not have made it large enough to fold.
        EXPECT_TRUE(nome == "letture.json" || nome == "letture.json.lock" ||
                    nome == "letture.json.giornale")
            << nome;
    }
}

// The log's identity, size and times.
std::tuple<ino_t, off_t, std::int64_t> statoDi(const std::string& file) {
    struct stat info;
    // EXPECT and not ASSERT, which returns without a value and so cannot be used in a function
    // that returns one.
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return {info.st_ino, info.st_size, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec};
}

TEST_F(LettureTest, UnaLetturaSiAccodaSenzaRiscrivereIlLog) {
    // With no log yet, the first read is due to be folded into one.
    EXPECT_TRUE(Letture::registra(
        "codex", {"/p/a/BREVANO.md", "/p/b/BREVANO.md", "/p/c/BREVANO.md"}, marzo));
    // Letture::registra only reports that a fold is due; the log appears when compatta runs.
    EXPECT_FALSE(File::esiste(file()));
    Letture::compatta();
    EXPECT_FALSE(File::esiste(Letture::giornale()));
    const auto log = statoDi(file());
    const std::string testo = Prova::leggi(file());

    // False because the line appended takes 81 bytes, while the log holds four indented read
    // objects and is several times larger.
    EXPECT_FALSE(Letture::registra("claude", {"/p/b/BREVANO.md"}, aprile));
    EXPECT_EQ(statoDi(file()), log);
    EXPECT_EQ(Prova::leggi(file()), testo);
    EXPECT_EQ(Prova::leggi(Letture::giornale()),
              R"({"agente":"claude","data":"2026-04-02T16:30:15Z","quaderni":["/p/b/BREVANO.md"]})"
              "\n");
    struct stat info;
    ASSERT_EQ(stat(Letture::giornale().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // In the log "/p/b/BREVANO.md" still belongs to codex; leggi has to lay the journal's later
    // read over it.
    ArchivioLetture atteso;
    atteso.perAgente = {{"codex", {"codex", "/p/a/BREVANO.md", marzo}},
                        {"claude", {"claude", "/p/b/BREVANO.md", aprile}}};
    atteso.perQuaderno = {{"/p/a/BREVANO.md", {"codex", "/p/a/BREVANO.md", marzo}},
                          {"/p/b/BREVANO.md", {"claude", "/p/b/BREVANO.md", aprile}},
                          {"/p/c/BREVANO.md", {"codex", "/p/c/BREVANO.md", marzo}}};
    EXPECT_EQ(Letture::leggi(), atteso);
}

TEST_F(LettureTest, LaCompattazioneTieneOgniLettura) {
    // Reads that replace earlier ones of the same agent and notebook, in an
    // order that a log rewritten without its journal would get wrong.
    ArchivioLetture atteso;
    // Counts the steps after which no journal is left, which are those where registra found a fold
    // due. The limits at the end are loose because the number depends on the byte length of the
    // lines.
    int compattazioni = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string agente = "agente" + std::to_string(i % 7);
        const std::vector<std::string> quaderni = {"/p/" + std::to_string(i % 53) + "/BREVANO.md",
                                                   "/p/" + std::to_string(i % 11) + "/è.md"};
        // At i = 97 the date falls back by 96 minutes. The read recorded last must win, not the
        // one with the latest date, so the order of the journal matters.
        const Date::Istante data = marzo + std::chrono::minutes(i % 97);
        registra(agente, quaderni, data);
        for (const std::string& quaderno : quaderni)
            atteso.perQuaderno[quaderno] = {agente, quaderno, data};
        atteso.perAgente[agente] = {agente, quaderni.front(), data};
        // Compared after every read, so a failure names the first step that went wrong, whether or
        // not it included a fold.
        ASSERT_EQ(Letture::leggi(), atteso) << i;
        if (!File::esiste(Letture::giornale())) ++compattazioni;
    }
    // The journal was folded into the log now and then, not at every read.
    EXPECT_GE(compattazioni, 3);
    EXPECT_LE(compattazioni, 40);
}

TEST_F(LettureTest, UnaRigaGuastaDelGiornaleNonFermaLeAltre) {
    registra("codex", {"/p/a/BREVANO.md", "/p/b/BREVANO.md", "/p/c/BREVANO.md"}, marzo);
    // A whole line, one cut short by a failed write, and a line still being
    // written.
    const std::string intera =
        R"({"agente":"gemini","data":"2026-03-14T09:05:00Z","quaderni":["/g/BREVANO.md"]})";
    // The read above was folded into a new log, so there is no journal at this point and this text
    // becomes all of it. Its second line has no line feed and must not be applied.
    Prova::scrivi(Letture::giornale(), intera + "\n{\"agente\":\"cursor\",\"da");
    ArchivioLetture letto = Letture::leggi();
    EXPECT_EQ(letto.perAgente.count("gemini"), 1u);
    EXPECT_EQ(letto.perAgente.count("cursor"), 0u);
    // Three notebooks from the log and one from the journal's whole line.
    EXPECT_EQ(letto.perQuaderno.size(), 4u);

    // The next read begins a line of its own.
    registra("claude", {"/p/è/BREVANO.md"}, aprile);
    // The append found no line feed at the end and put one first. The cut line thus became a whole
    // line that is not JSON and is passed over, while the line of claude after it is applied.
    letto = Letture::leggi();
    EXPECT_EQ(letto.perAgente.count("gemini"), 1u);
    EXPECT_EQ(letto.perAgente.at("claude"), (Lettura{"claude", "/p/è/BREVANO.md", aprile}));
    EXPECT_EQ(letto.perQuaderno.size(), 5u);
}

TEST_F(LettureTest, UnLettoreDuranteLeCompattazioniVedeOgniLettura) {
    registra("codex", {"/p/0"}, marzo);
    constexpr std::size_t letture = 600;
    std::atomic<bool> finito = false;
    std::thread scrittore([&finito] {
        // Starts at 1 because "/p/0" was recorded before the thread began.
        for (std::size_t i = 1; i < letture; ++i)
            registra("codex", {"/p/" + std::to_string(i)}, marzo);
        finito = true;
    });
    // Every read adds a notebook: a reader never sees fewer than before.
    std::size_t visti = 0;
    for (bool ultima = false; !ultima;) {
        // The flag is taken before the log is read, so the last pass starts after the writer has
        // finished. Taken afterwards, the loop could end on a count that misses the final reads.
        ultima = finito;
        const std::size_t ora = Letture::leggi().perQuaderno.size();
        // The count would drop if a reader took the old log and then found the journal already
        // removed by a fold. leggi notices that the log changed in between and reads both again.
        EXPECT_GE(ora, visti);
        visti = std::max(visti, ora);
    }
    scrittore.join();
    EXPECT_EQ(visti, letture);
}

}  // namespace
