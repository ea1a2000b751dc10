#include "core/base/file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/base/prova.hpp"

namespace {

mode_t modo(const std::string& percorso) {
    struct stat info;
    stat(percorso.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(File, ReadTellsMissingFromUnreadable) {
    Prova::Cartella c;
    Prova::scrivi(c / "buono.md", "caffè\n");
    Prova::scrivi(c / "rotto.md", "a\xFF");
    Prova::scrivi(c / "grande.md", std::string(100, 'x'));
    mkdir((c / "cartella").c_str(), 0755);
    mkfifo((c / "fifo.md").c_str(), 0644);

    EXPECT_EQ(File::leggi(c / "buono.md").testo, "caffè\n");
    EXPECT_EQ(File::leggi(c / "nessuno.md").stato, File::Stato::mancante);
    EXPECT_EQ(File::leggi(c / "nessuno/dentro.md").stato, File::Stato::mancante);
    EXPECT_EQ(File::leggi(c / "rotto.md").stato, File::Stato::illeggibile);
    EXPECT_EQ(File::leggi(c / "cartella").stato, File::Stato::illeggibile);
    EXPECT_EQ(File::leggi(c / "fifo.md").stato, File::Stato::illeggibile);  // never blocks
    EXPECT_EQ(File::leggi(c / "grande.md", 99).stato, File::Stato::illeggibile);
    EXPECT_TRUE(File::leggi(c / "grande.md", 100).letto());
    EXPECT_FALSE(File::testo(c / "rotto.md").has_value());
}

TEST(File, WriteReplacesAtomicallyKeepingTheModeAndTheLink) {
    Prova::Cartella c;
    Prova::scrivi(c / "vero.json", "{}");
    chmod((c / "vero.json").c_str(), 0600);
    symlink("vero.json", (c / "link.json").c_str());

    File::scrivi(c / "link.json", "{\"a\":1}", File::Sincronia::si);
    EXPECT_EQ(Prova::leggi(c / "vero.json"), "{\"a\":1}");
    char bersaglio[64] = {};
    ASSERT_GT(readlink((c / "link.json").c_str(), bersaglio, sizeof bersaglio - 1), 0);
    EXPECT_STREQ(bersaglio, "vero.json");  // the link is still a link
    EXPECT_EQ(modo(c / "vero.json"), 0600u);

    File::scrivi(c / "nuovo.md", "x", File::Sincronia::no, 0640);
    EXPECT_EQ(modo(c / "nuovo.md"), 0640u);
    EXPECT_THROW(File::scrivi(c / "manca/x.md", "x"), std::system_error);
}

TEST(File, ConditionalWriteLeavesTheFileWhenTheConditionFails) {
    Prova::Cartella c;
    Prova::scrivi(c / "a.json", "vecchio");
    EXPECT_FALSE(File::scriviSe(c / "a.json", "nuovo", [&] {
        Prova::scrivi(c / "a.json", "cambiato da altri");  // lands while the text is written
        return Prova::leggi(c / "a.json") == "vecchio";
    }));
    EXPECT_EQ(Prova::leggi(c / "a.json"), "cambiato da altri");
    EXPECT_TRUE(File::scriviSe(c / "a.json", "nuovo", [] { return true; }));
    EXPECT_EQ(Prova::leggi(c / "a.json"), "nuovo");
    int file = 0;
    for (const auto& voce : std::filesystem::directory_iterator(c.percorso()))
        file += voce.is_regular_file();
    EXPECT_EQ(file, 1);  // no temporary file left behind
}

TEST(File, CreateWithoutReplaceLeavesAnExistingFile) {
    Prova::Cartella c;
    EXPECT_TRUE(File::creaSenzaSostituire(c / "a.md", "primo"));
    EXPECT_FALSE(File::creaSenzaSostituire(c / "a.md", "secondo"));
    EXPECT_EQ(Prova::leggi(c / "a.md"), "primo");
    symlink("nessuno", (c / "pendente.md").c_str());
    EXPECT_FALSE(File::creaSenzaSostituire(c / "pendente.md", "x"));  // a dangling link counts
    EXPECT_TRUE(File::esiste(c / "pendente.md"));
    EXPECT_FALSE(File::esisteSeguendoLink(c / "pendente.md"));
    EXPECT_TRUE(File::esisteSeguendoLink(c / "a.md"));
    EXPECT_THROW(File::creaSenzaSostituire(c / "manca/a.md", "x"), std::system_error);
}

TEST(File, AppendsOnlyToAnExistingRegularFile) {
    Prova::Cartella c;
    Prova::scrivi(c / "a.md", "uno\n");
    File::accoda(c / "a.md", "due\n");
    EXPECT_EQ(Prova::leggi(c / "a.md"), "uno\ndue\n");
    EXPECT_THROW(File::accoda(c / "manca.md", "x"), std::system_error);
}

TEST(File, APathHoldingNulNamesNoFile) {
    Prova::Cartella c;
    Prova::scrivi(c / "a", "x");
    std::string conNul = c / "a";
    conNul += std::string("\0b", 2);
    EXPECT_EQ(File::leggi(conNul).stato, File::Stato::illeggibile);
    EXPECT_FALSE(File::esiste(conNul));
    EXPECT_FALSE(File::esisteSeguendoLink(conNul));
    EXPECT_FALSE(File::cartella(c.percorso() + std::string("\0", 1)));
    EXPECT_THROW(File::scrivi(conNul, "y"), std::system_error);
    EXPECT_THROW(File::creaSenzaSostituire(conNul, "y"), std::system_error);
    EXPECT_THROW(File::accoda(conNul, "y"), std::system_error);
    EXPECT_EQ(Prova::leggi(c / "a"), "x");
}

TEST(File, CreatesFoldersWithTheirMode) {
    Prova::Cartella c;
    File::creaCartella(c / "a/b/c", 0700);
    EXPECT_TRUE(File::cartella(c / "a/b/c"));
    EXPECT_EQ(modo(c / "a/b"), 0700u);
    File::creaCartella(c / "a/b/c", 0755);  // existing: success, mode untouched
    EXPECT_EQ(modo(c / "a/b/c"), 0700u);
    Prova::scrivi(c / "f", "x");
    EXPECT_THROW(File::creaCartella(c / "f/g"), std::system_error);
}

}  // namespace
