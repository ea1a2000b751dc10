#include "core/notebook/letture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"

namespace {

// Points the log into a fresh folder for one test and back afterwards.
class LettureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prima_ = Letture::percorso();
        Letture::percorso() = cartella_ / "dati/letture.json";
    }
    void TearDown() override { Letture::percorso() = prima_; }

    const std::string& file() { return Letture::percorso(); }

    Prova::Cartella cartella_;
    std::string prima_;
};

const Date::Istante marzo = Prova::alle(2026, 3, 14, 10, 5);
const Date::Istante aprile = Prova::alle(2026, 4, 2, 18, 30, 15);

TEST(LetturePercorso, NellaCartellaDati) {
    EXPECT_EQ(Letture::percorso(), Percorsi::cartellaDati() + "/letture.json");
}

TEST_F(LettureTest, ElencoVuotoNonToccaIlFile) {
    Letture::registra("codex", {}, marzo);
    EXPECT_FALSE(File::esiste(Percorsi::cartellaDi(file())));

    Prova::scrivi(file(), "non è JSON");
    Letture::registra("codex", {}, marzo);
    EXPECT_EQ(Prova::leggi(file()), "non è JSON");
}

TEST_F(LettureTest, RegistraCreaLaCartellaEScriveIlFormato) {
    Letture::registra("codex", {"/p/sito/BREVANO.md", "/p/BREVANO.md"}, marzo);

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

TEST_F(LettureTest, UnAltroAgenteSostituisceSoloLaSuaLettura) {
    Letture::registra("codex", {"/p/sito/BREVANO.md", "/p/BREVANO.md"}, marzo);
    Letture::registra("claude", {"/p/BREVANO.md"}, aprile);

    ArchivioLetture atteso;
    atteso.perAgente = {{"codex", {"codex", "/p/sito/BREVANO.md", marzo}},
                        {"claude", {"claude", "/p/BREVANO.md", aprile}}};
    atteso.perQuaderno = {{"/p/sito/BREVANO.md", {"codex", "/p/sito/BREVANO.md", marzo}},
                          {"/p/BREVANO.md", {"claude", "/p/BREVANO.md", aprile}}};
    EXPECT_EQ(Letture::leggi(), atteso);
}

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
        EXPECT_EQ(Letture::leggi(), caso.valido ? atteso : ArchivioLetture{})
            << caso.testo.substr(0, 200);
    }
    EXPECT_EQ(Letture::leggi(), ArchivioLetture{});

    Prova::scrivi(file(), std::string("{\"perAgente\":{},\"perQuaderno\":{\"\xff\":1}}"));
    EXPECT_EQ(Letture::leggi(), ArchivioLetture{});
}

TEST_F(LettureTest, UnFileGuastoVieneSostituitoDallaNuovaLettura) {
    Prova::scrivi(file(), R"({"perAgente":{}})");
    Letture::registra("gemini", {"/p/BREVANO.md"}, aprile);

    ArchivioLetture atteso;
    atteso.perAgente = {{"gemini", {"gemini", "/p/BREVANO.md", aprile}}};
    atteso.perQuaderno = {{"/p/BREVANO.md", {"gemini", "/p/BREVANO.md", aprile}}};
    EXPECT_EQ(Letture::leggi(), atteso);
}

TEST_F(LettureTest, IlNuovoPercorsoValeSubito) {
    Letture::registra("codex", {"/a/BREVANO.md"}, marzo);
    std::string primo = file();
    Letture::percorso() = cartella_ / "altrove/letture.json";
    EXPECT_EQ(Letture::leggi(), ArchivioLetture{});
    Letture::registra("claude", {"/b/BREVANO.md"}, marzo);
    EXPECT_EQ(Letture::leggi().perQuaderno.count("/a/BREVANO.md"), 0u);
    EXPECT_EQ(Letture::leggi().perQuaderno.count("/b/BREVANO.md"), 1u);
    Letture::percorso() = primo;
    EXPECT_EQ(Letture::leggi().perAgente.count("codex"), 1u);
}

TEST_F(LettureTest, ChiamateConcorrentiNonPerdonoLetture) {
    constexpr int fili = 8;
    constexpr int perFilo = 25;
    std::vector<std::thread> lavori;
    for (int f = 0; f < fili; ++f) {
        lavori.emplace_back([f] {
            for (int i = 0; i < perFilo; ++i)
                Letture::registra("agente" + std::to_string(f),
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
        EXPECT_TRUE(nome == "letture.json" || nome == "letture.json.lock") << nome;
    }
}

TEST_F(LettureTest, AttendeChiTieneIlBlocco) {
    Letture::registra("codex", {"/a/BREVANO.md"}, marzo);
    int fd = open((file() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::thread altro([] { Letture::registra("claude", {"/b/BREVANO.md"}, marzo); });
    // What the holder writes meanwhile must be read by the waiting call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string lettura =
        R"({"agente":"gemini","quaderno":"/c/BREVANO.md","data":"2026-03-14T09:05:00Z"})";
    Prova::scrivi(file(), R"({"perAgente":{"gemini":)" + lettura +
                              R"(},"perQuaderno":{"/c/BREVANO.md":)" + lettura + "}}");
    close(fd);
    altro.join();
    ArchivioLetture archivio = Letture::leggi();
    EXPECT_EQ(archivio.perQuaderno.size(), 2u);
    EXPECT_EQ(archivio.perQuaderno.count("/c/BREVANO.md"), 1u);
    EXPECT_EQ(archivio.perAgente.count("claude"), 1u);
}

}  // namespace
