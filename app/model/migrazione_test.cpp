/*
 * Runs the whole migration on real files under the test home and checks what ends up on disk and
 * in the preferences. Each test lays out former or current files, calls daFendro with preferences
 * held in memory, and reads the results back. The former preferences' path is never passed:
 * daFendro takes its default, so the tests that need such a file write it at preferenzeFendro().
 */
#include "app/model/migrazione.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/model/preferenze.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/letture.hpp"

namespace {

namespace fs = std::filesystem;

// A home with the former product's traces; every test starts from an empty
// one.
class MigrazioneTest : public testing::Test {
  protected:
    // What one test leaves would steer the next: a data folder already at the current path, for
    // instance, keeps the former one from being moved.
    void SetUp() override {
        for (const auto& voce : fs::directory_iterator(Prova::casa())) fs::remove_all(voce.path());
    }

    static std::string casa(const std::string& nome) { return Prova::casa() + "/" + nome; }
    static std::string dati() { return Percorsi::cartellaDati(); }
    static std::string fendro() { return Migrazione::cartellaFendro(); }

    // The read log as the hook program writes it: slashes escaped.
    static std::string letture(const std::string& generale, const std::string& progetto) {
        auto escape = [](std::string percorso) {
            // Each slash grows into two characters, so the search goes on two places after the
            // match; one place after, it would find the same slash again and never end. "/a/b"
            // becomes "\/a\/b".
            for (std::size_t i = percorso.find('/'); i != std::string::npos;
                 i = percorso.find('/', i + 2))
                percorso.replace(i, 1, "\\/");
            return percorso;
        };
        // The general notebook's path appears twice, as a key and inside its entry, and the
        // project's three times, so a replacement that stopped at the first match would leave
        // former paths behind.
        return "{\n  \"perAgente\": {\n    \"claude\": {\n      \"agente\": \"claude\",\n"
               "      \"data\": \"2026-12-01T10:00:00Z\",\n      \"quaderno\": \"" +
               escape(progetto) + "\"\n    }\n  },\n  \"perQuaderno\": {\n    \"" +
               escape(generale) +
               "\": {\n      \"agente\": \"codex\",\n      \"data\": \"2026-12-01T09:00:00Z\",\n"
               "      \"quaderno\": \"" +
               escape(generale) + "\"\n    },\n    \"" + escape(progetto) +
               "\": {\n      \"agente\": \"claude\",\n      \"data\": \"2026-12-01T10:00:00Z\",\n"
               "      \"quaderno\": \"" +
               escape(progetto) + "\"\n    }\n  }\n}";
    }

    // The time of the last change reveals a file rewritten with the same text, which comparing
    // contents would miss.
    static fs::file_time_type data(const std::string& percorso) {
        return fs::last_write_time(percorso);
    }
};

TEST_F(MigrazioneTest, SpostaTuttoUnaVoltaSola) {
    // A project folder named like the former product keeps its own name.
    const std::string progetto = casa("codice/Fendro");
    const std::string altro = casa("codice/sito");
    Prova::scrivi(fendro() + "/Generale/FENDRO.md", "# Fendro — regole\n\n## Direttive\n- a\n");
    // The log lies in the former data folder and moves with it before its paths are rewritten. The
    // general notebook's path changes twice, in file name and in folder; the project's changes
    // only in file name, because its "Fendro" folder is not the former data folder.
    Prova::scrivi(fendro() + "/letture.json",
                  letture(fendro() + "/Generale/FENDRO.md", progetto + "/FENDRO.md"));
    Prova::scrivi(progetto + "/FENDRO.md", "# Fendro\n- uno\n");
    // A title that does not start with "# Fendro" stays, though the file itself is renamed.
    Prova::scrivi(altro + "/FENDRO.md", "# Il sito\n- due\n");
    {
        PreferenzeFile vecchie(Migrazione::preferenzeFendro());
        vecchie.imposta("progetti", std::vector<std::string>{progetto, altro});
        vecchie.imposta("configurazioneCompletata", true);
        vecchie.imposta("collegatoIl.claude", Prova::alle(2026, 11, 30));
        // This key and the next are not among those copied, so they must not turn up in the new
        // preferences.
        vecchie.imposta("aggiornamentiDomandaFatta", true);
        vecchie.imposta("avvioImpostato", true);
    }
    // The former application left its folder open to everyone's reading.
    chmod(fendro().c_str(), 0755);
    PreferenzeMemoria preferenze;

    Migrazione::daFendro(preferenze);

    EXPECT_FALSE(File::esiste(fendro()));
    struct stat cartella {};
    ASSERT_EQ(stat(dati().c_str(), &cartella), 0);
    // The mask drops the file type and keeps the permission bits: the 0755 set above must have
    // become 0700.
    EXPECT_EQ(cartella.st_mode & 07777, 0700u);
    EXPECT_EQ(Prova::leggi(dati() + "/Generale/BREVANO.md"),
              "# Brevano — regole\n\n## Direttive\n- a\n");
    EXPECT_FALSE(File::esiste(dati() + "/Generale/FENDRO.md"));
    EXPECT_EQ(Prova::leggi(progetto + "/BREVANO.md"), "# Brevano\n- uno\n");
    EXPECT_EQ(Prova::leggi(altro + "/BREVANO.md"), "# Il sito\n- due\n");
    EXPECT_FALSE(File::esiste(progetto + "/FENDRO.md"));

    // Every read mark now names a current notebook.
    ArchivioLetture archivio = Letture::leggi();
    // Still two: the former paths are replaced, not joined by new entries.
    ASSERT_EQ(archivio.perQuaderno.size(), 2u);
    EXPECT_TRUE(archivio.perQuaderno.contains(dati() + "/Generale/BREVANO.md"));
    EXPECT_TRUE(archivio.perQuaderno.contains(progetto + "/BREVANO.md"));
    EXPECT_EQ(archivio.perAgente.at("claude").quaderno, progetto + "/BREVANO.md");

    EXPECT_EQ(preferenze.lista("progetti"), (std::vector<std::string>{progetto, altro}));
    EXPECT_EQ(preferenze.booleano("configurazioneCompletata"), true);
    EXPECT_EQ(preferenze.data("collegatoIl.claude"), Prova::alle(2026, 11, 30));
    EXPECT_FALSE(preferenze.valore("aggiornamentiDomandaFatta"));
    EXPECT_FALSE(preferenze.valore("avvioImpostato"));

    // A second start finds nothing to do and writes nothing.
    const std::string log = Prova::leggi(dati() + "/letture.json");
    const auto quando = data(dati() + "/letture.json");
    const auto quandoQuaderno = data(progetto + "/BREVANO.md");
    // The list of projects is set by now, so the former preferences, still on disk, are not copied
    // again; the log's text comes out unchanged, so it is not written.
    Migrazione::daFendro(preferenze);
    EXPECT_EQ(Prova::leggi(dati() + "/letture.json"), log);
    EXPECT_EQ(data(dati() + "/letture.json"), quando);
    EXPECT_EQ(data(progetto + "/BREVANO.md"), quandoQuaderno);
    EXPECT_FALSE(File::esiste(fendro()));
}

// Former preferences that cannot be decoded are skipped and left exactly
// where and as they are; the other steps go on.
TEST_F(MigrazioneTest, PreferenzeVecchieIlleggibiliSaltate) {
    const std::string progetto = casa("p");
    Prova::scrivi(progetto + "/FENDRO.md", "# Fendro\n");
    // The first text is JSON cut short; the second is well-formed, but its list holds a number
    // where paths belong.
    for (const std::string& testo :
         {std::string("{\"progetti\": "), std::string(R"({"progetti": {"lista": [1]}})")}) {
        SCOPED_TRACE(testo);
        Prova::scrivi(Migrazione::preferenzeFendro(), testo);
        Prova::scrivi(fendro() + "/Generale/FENDRO.md", "# Fendro\n");
        PreferenzeMemoria preferenze;

        Migrazione::daFendro(preferenze);

        EXPECT_FALSE(preferenze.valore("progetti"));
        EXPECT_EQ(Prova::leggi(Migrazione::preferenzeFendro()), testo);
        const fs::path cartella = fs::path(Migrazione::preferenzeFendro()).parent_path();
        EXPECT_EQ(std::distance(fs::directory_iterator(cartella), fs::directory_iterator()), 1)
            << "nothing set aside";
        EXPECT_EQ(Prova::leggi(dati() + "/Generale/BREVANO.md"), "# Brevano\n");
        // Left in place, this folder would keep the second round from moving the former one, and
        // the check on the general notebook would pass on the first round's file.
        fs::remove_all(dati());
    }
}

// Moved like a folder, this file would take the place where the data folder has to be.
TEST_F(MigrazioneTest, UnFileColVecchioNomeNonDiventaLaCartellaDati) {
    Prova::scrivi(fendro(), "non una cartella");

    PreferenzeMemoria preferenze;
    Migrazione::daFendro(preferenze);

    EXPECT_EQ(Prova::leggi(fendro()), "non una cartella");
    EXPECT_FALSE(File::esiste(dati()));
}

TEST_F(MigrazioneTest, ConLaCartellaNuovaGiaPresenteLavoraSoloInQuella) {
    Prova::scrivi(fendro() + "/Generale/FENDRO.md", "# Fendro vecchio\n");
    // The two titles differ in their last word, so the result shows which folder's notebook was
    // renamed.
    Prova::scrivi(dati() + "/Generale/FENDRO.md", "# Fendro nuovo\n");
    // Not the hook's form: slashes not escaped.
    Prova::scrivi(dati() + "/letture.json",
                  "{\"perQuaderno\": {\"" + fendro() + "/Generale/FENDRO.md\": 1}}");

    PreferenzeMemoria preferenze;
    Migrazione::daFendro(preferenze);

    EXPECT_EQ(Prova::leggi(fendro() + "/Generale/FENDRO.md"), "# Fendro vecchio\n");
    EXPECT_EQ(Prova::leggi(dati() + "/Generale/BREVANO.md"), "# Brevano nuovo\n");
    // The log is changed as plain text, without being decoded, so an entry that is just the number
    // 1 comes through untouched.
    EXPECT_EQ(Prova::leggi(dati() + "/letture.json"),
              "{\"perQuaderno\": {\"" + dati() + "/Generale/BREVANO.md\": 1}}");
}

TEST_F(MigrazioneTest, NonToccaQuelloCheEsisteGia) {
    const std::string progetto = casa("p");
    Prova::scrivi(progetto + "/FENDRO.md", "# Fendro vecchio\n");
    // The former name in this title stays: a title is renamed only after its notebook has been
    // moved, and here the current name is already taken.
    Prova::scrivi(progetto + "/BREVANO.md", "# Fendro ma già nuovo\n");
    Prova::scrivi(dati() + "/letture.json", "{\"perQuaderno\": {}}");
    const auto quando = data(dati() + "/letture.json");
    {
        PreferenzeFile vecchie(Migrazione::preferenzeFendro());
        vecchie.imposta("progetti", std::vector<std::string>{casa("altro")});
        vecchie.imposta("configurazioneCompletata", true);
    }
    // An empty list is a list: nothing comes from the former preferences.
    PreferenzeMemoria preferenze;
    preferenze.imposta("progetti", std::vector<std::string>{});
    Migrazione::daFendro(preferenze);
    EXPECT_EQ(preferenze.lista("progetti"), std::vector<std::string>{});
    // The presence of "progetti" decides for all the keys, so the flag is held back along with the
    // list.
    EXPECT_FALSE(preferenze.valore("configurazioneCompletata"));

    // The first run had no project listed and so never looked at this folder; listing it makes the
    // second run meet both notebooks side by side.
    preferenze.imposta("progetti", std::vector<std::string>{progetto});
    Migrazione::daFendro(preferenze);
    EXPECT_EQ(Prova::leggi(progetto + "/FENDRO.md"), "# Fendro vecchio\n");
    EXPECT_EQ(Prova::leggi(progetto + "/BREVANO.md"), "# Fendro ma già nuovo\n");
    // Covers both runs: with no former path in the log, the new text equals the old and nothing is
    // written.
    EXPECT_EQ(data(dati() + "/letture.json"), quando);
}

// An agent rewrites the moved notebook while its title is being renamed:
// the rename gives up, and the agent's text stays as it wrote it.
TEST_F(MigrazioneTest, IlTitoloNonCopreUnaScritturaDellAgente) {
    const std::string progetto = casa("p");
    const std::string quaderno = progetto + "/BREVANO.md";
    Prova::scrivi(progetto + "/FENDRO.md", "# Fendro\n- uno\n");
    const std::string dellAgente = "# Fendro\n- uno\n- dell'agente\n";
    bool scritto = false;
    // Slips the agent's text in during the rename's own write. The condition handed to
    // Tenuta::scriviSe then reads a text other than the one the new title was built from, and the
    // rename is dropped.
    Prova::primaDiAprire() = [&](const char*) {
        // Writes once, and not before the notebook is being written: text put there earlier would
        // be what the rename reads first, and its title would be changed.
        if (scritto || !Prova::inScrittura(quaderno)) return;
        Prova::scrivi(quaderno, dellAgente);
        scritto = true;
    };
    PreferenzeMemoria preferenze;
    preferenze.imposta("progetti", std::vector<std::string>{progetto});
    Migrazione::daFendro(preferenze);
    // The function holds references to this test's variables and must not outlive them.
    Prova::primaDiAprire() = nullptr;
    // Tells a write that never took place from one that the rename covered.
    EXPECT_TRUE(scritto);
    EXPECT_EQ(Prova::leggi(quaderno), dellAgente);
}

}  // namespace
