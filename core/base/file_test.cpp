#include "core/base/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>
#include <vector>

#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/base/prova_troncamento.hpp"
#include "core/base/prova_utente.hpp"

namespace {

mode_t modo(const std::string& percorso) {
    struct stat info;
    stat(percorso.c_str(), &info);
    return info.st_mode & 07777;
}

// The names in a folder, sorted.
std::vector<std::string> nomi(const std::string& cartella) {
    std::vector<std::string> risultato;
    for (const auto& voce : std::filesystem::directory_iterator(cartella))
        risultato.push_back(voce.path().filename().string());
    std::sort(risultato.begin(), risultato.end());
    return risultato;
}

// Appends through a descriptor, as an agent adding a line does.
void accodaCome(int fd, const std::string& testo) {
    ASSERT_EQ(write(fd, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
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

// What leggiAPezzi gives of a file: the answer, and the pieces joined,
// each checked to end with a line feed (no line cut) but for the last.
std::pair<File::Contenuto, std::string> aPezzi(
    const std::string& percorso, std::size_t tetto = File::tettoLettura,
    File::ControlloUtf8 controllo = File::ControlloUtf8::si) {
    std::string testo;
    bool finito = false;
    File::Contenuto contenuto = File::leggiAPezzi(
        percorso,
        [&](std::string_view pezzo, bool ultimo) {
            EXPECT_FALSE(finito);
            EXPECT_TRUE(ultimo || pezzo.ends_with('\n'));
            finito = ultimo;
            testo += pezzo;
        },
        controllo, tetto);
    EXPECT_EQ(finito, contenuto.letto());
    return {std::move(contenuto), std::move(testo)};
}

TEST(File, ReadInPiecesOfWholeLines) {
    Prova::Cartella c;
    // Lines across the reads' pieces, one far longer than a piece, text of
    // several bytes a character, and no final line feed.
    std::string testo;
    for (int i = 0; testo.size() < 300'000; ++i)
        testo += "riga " + std::to_string(i) + " · è così\n";
    testo += std::string(200'000, 'x') + "\n" + testo + "fine";
    for (const std::string& caso : {testo, testo + "\n", std::string("\n"), std::string()}) {
        Prova::scrivi(c / "q.md", caso);
        const auto [contenuto, letto] = aPezzi(c / "q.md");
        EXPECT_TRUE(contenuto.letto());
        EXPECT_TRUE(contenuto.testo.empty());
        EXPECT_EQ(contenuto.versione, File::leggi(c / "q.md").versione);
        EXPECT_EQ(contenuto.versione, File::versione(c / "q.md"));
        EXPECT_EQ(letto, caso);
    }

    // Invalid UTF-8 anywhere, even in a late piece, makes the file
    // unreadable; so does a size past the cap.
    Prova::scrivi(c / "rotto.md", testo + "\xC3");
    EXPECT_EQ(aPezzi(c / "rotto.md").first.stato, File::Stato::illeggibile);
    Prova::scrivi(c / "rotto.md", testo + "\xC3\n" + testo);
    EXPECT_EQ(aPezzi(c / "rotto.md").first.stato, File::Stato::illeggibile);
    // Unless the caller knows the text was checked before.
    EXPECT_TRUE(
        aPezzi(c / "rotto.md", File::tettoLettura, File::ControlloUtf8::giaFatto).first.letto());
    Prova::scrivi(c / "q.md", testo);
    EXPECT_EQ(aPezzi(c / "q.md", testo.size() - 1).first.stato, File::Stato::illeggibile);
    EXPECT_TRUE(aPezzi(c / "q.md", testo.size()).first.letto());
    EXPECT_EQ(aPezzi(c / "nessuno.md").first.stato, File::Stato::mancante);
    EXPECT_EQ(File::versione(c / "nessuno.md"), std::nullopt);
    mkfifo((c / "fifo.md").c_str(), 0644);
    EXPECT_EQ(aPezzi(c / "fifo.md").first.stato, File::Stato::illeggibile);  // never blocks
}

TEST(File, ReadGivesTheVersionOfWhatItRead) {
    Prova::Cartella c;
    const std::string percorso = c / "q.md";
    Prova::scrivi(percorso, std::string(10000, 'x'));
    const File::Contenuto letto = File::leggi(percorso);
    ASSERT_TRUE(letto.letto() && letto.versione);
    struct stat info;
    ASSERT_EQ(stat(percorso.c_str(), &info), 0);
    EXPECT_EQ(letto.versione->dispositivo, info.st_dev);
    EXPECT_EQ(letto.versione->nodo, info.st_ino);
    EXPECT_EQ(letto.versione->misura, 10000);
    EXPECT_EQ(letto.versione->modificato,
              info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec);
    EXPECT_EQ(letto.versione->cambiato, info.st_ctim.tv_sec * 1'000'000'000 + info.st_ctim.tv_nsec);
    EXPECT_EQ(letto.testo, std::string(10000, 'x'));

    // An append in place gives another version.
    const int fd = open(percorso.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    accodaCome(fd, "coda\n");
    close(fd);
    const File::Contenuto dopo = File::leggi(percorso);
    ASSERT_TRUE(dopo.versione);
    EXPECT_EQ(dopo.versione->nodo, info.st_ino);
    EXPECT_EQ(dopo.versione->misura, 10005);
    EXPECT_NE(dopo.versione, letto.versione);
}

// A file dated past what a count of nanoseconds holds (2262) gives the
// latest time there is, not a wrapped one.
TEST(File, AVersionDatedPastTheCountIsTheLatestTime) {
    Prova::Cartella c;
    const std::string percorso = c / "q.md";
    Prova::scrivi(percorso, "x");
    const timespec anno2300[2] = {{10'413'792'000, 0}, {10'413'792'000, 0}};  // 2300-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, percorso.c_str(), anno2300, 0), 0);
    const std::optional<File::Versione> versione = File::versione(percorso);
    ASSERT_TRUE(versione);
    EXPECT_EQ(versione->modificato, std::numeric_limits<std::int64_t>::max());
}

// Files of one piece, of exactly one piece and of several are read whole,
// with the version they were read at.
TEST(File, ReadsFilesOfManyPiecesWhole) {
    Prova::Cartella c;
    for (std::size_t misura : {std::size_t{16 * 1024}, std::size_t{1 << 16}, std::size_t{200003}}) {
        std::string testo;
        for (std::size_t i = 0; testo.size() < misura; ++i) testo += std::to_string(i) + "\n";
        testo.resize(misura);
        Prova::scrivi(c / "q.md", testo);
        const File::Contenuto letto = File::leggi(c / "q.md");
        EXPECT_TRUE(letto.letto()) << misura;
        EXPECT_EQ(letto.testo, testo) << misura;
        ASSERT_TRUE(letto.versione) << misura;
        EXPECT_EQ(letto.versione->misura, static_cast<off_t>(misura));
    }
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

    EXPECT_TRUE(File::scriviSe(c / "link.json", "{\"a\":2}", [] { return true; }));
    EXPECT_EQ(Prova::leggi(c / "vero.json"), "{\"a\":2}");
    EXPECT_EQ(readlink((c / "link.json").c_str(), bersaglio, sizeof bersaglio - 1), 9);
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
    EXPECT_EQ(nomi(c.percorso()), std::vector<std::string>{"a.json"});  // no temporary file left
}

// An agent's write that lands after the comparison, right before our text
// would replace the file, is kept: the write gives up as when the comparison
// fails, for the caller to try again.
TEST(File, ConditionalWriteKeepsAWriteLandingAfterTheComparison) {
    const std::string vecchio = "# Quaderno\n- riga uno\n";
    struct Caso {
        const char* nome;
        std::function<void(const std::string& file)> scrive;
        std::string dopo;
    };
    const std::vector<Caso> casi = {
        {"appends in place",
         [](const std::string& file) {
             int fd = open(file.c_str(), O_WRONLY | O_APPEND);
             accodaCome(fd, "- riga due\n");
             close(fd);
         },
         vecchio + "- riga due\n"},
        {"renames its own file over it",
         [](const std::string& file) {
             Prova::scrivi(file + ".agente", "# Quaderno\n- riga nuova\n");
             rename((file + ".agente").c_str(), file.c_str());
         },
         "# Quaderno\n- riga nuova\n"},
        {"rewrites it in place, same size and time",
         [](const std::string& file) {
             struct stat prima;
             stat(file.c_str(), &prima);
             int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
             accodaCome(fd, "# Quaderno\n- riga UNO\n");
             const timespec tempi[2] = {prima.st_atim, prima.st_mtim};
             futimens(fd, tempi);
             close(fd);
         },
         "# Quaderno\n- riga UNO\n"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Prova::Cartella c;
        const std::string file = c / "BREVANO.md";
        Prova::scrivi(file, vecchio);
        EXPECT_FALSE(File::scriviSe(
            file, "# Quaderno\n",
            [&] {
                bool uguale = Prova::leggi(file) == vecchio;
                caso.scrive(file);
                return uguale;
            },
            File::Sincronia::si));
        EXPECT_EQ(Prova::leggi(file), caso.dopo);
        EXPECT_EQ(nomi(c.percorso()), std::vector<std::string>{"BREVANO.md"});
    }
}

// An agent that opened the notebook before our text took its place, and
// writes through that descriptor once it has: its file goes back in place.
TEST(File, ConditionalWriteKeepsAWriteToTheDisplacedFile) {
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    Prova::scrivi(file, "- uno\n");
    chmod(file.c_str(), 0640);
    int agente = open(file.c_str(), O_WRONLY | O_APPEND);
    bool scritto = false;
    Prova::primaDiAprire() = [&](const char* percorso) {
        // The first look at the displaced file, under our temporary name.
        if (scritto || std::string(percorso).find(".brevano-") == std::string::npos) return;
        accodaCome(agente, "- due\n");
        scritto = true;
    };
    EXPECT_FALSE(File::scriviSe(file, "", [] { return true; }));
    Prova::primaDiAprire() = nullptr;
    close(agente);
    EXPECT_TRUE(scritto);
    EXPECT_EQ(Prova::leggi(file), "- uno\n- due\n");
    EXPECT_EQ(modo(file), 0640u);
    EXPECT_EQ(nomi(c.percorso()), std::vector<std::string>{"BREVANO.md"});

    EXPECT_TRUE(File::scriviSe(file, "- tre\n", [] { return true; }));  // untouched: replaced
    EXPECT_EQ(Prova::leggi(file), "- tre\n");
    EXPECT_EQ(modo(file), 0640u);
}

// An agent that holds the notebook open and writes its end after our text
// took its place: the displaced file is held, locked against the cleanup,
// and tells what was written into it after the check; let go, it goes.
TEST(File, ConditionalWriteHoldsTheDisplacedFileForAWriteStillToCome) {
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    Prova::scrivi(file, "- uno\n");
    int agente = open(file.c_str(), O_WRONLY | O_APPEND);
    File::Spostato spostato;
    ASSERT_TRUE(File::scriviSe(file, "- nostro\n", [] { return true; }, File::Sincronia::no,
                               0644, &spostato));
    EXPECT_EQ(Prova::leggi(file), "- nostro\n");
    EXPECT_FALSE(spostato.scrittoDopo());
    File::togliProvvisoriVecchi(c.percorso(), std::time(nullptr) + 120);
    EXPECT_EQ(nomi(c.percorso()).size(), 2u);  // held under our temporary name

    accodaCome(agente, "- due\n");
    close(agente);
    EXPECT_EQ(spostato.scrittoDopo(), "- uno\n- due\n");
    EXPECT_EQ(Prova::leggi(file), "- nostro\n");
    spostato = File::Spostato();
    EXPECT_EQ(nomi(c.percorso()), std::vector<std::string>{"BREVANO.md"});
}

// The file our write displaced was written to while it was checked, so the
// names trade back. In that instant another program either appended to our
// file, which stood at the path, or put its own file there over ours: the
// file left at our temporary name (ours with its line, or the displaced one
// with the agent's) goes to the caller, never removed unread.
TEST(File, ATradeBackKeepsEveryLineWrittenMeanwhile) {
    struct Caso {
        bool sostituisce;  // whether the other program replaces our file
        const char* nelQuaderno;
        const char* visto;
        const char* scrittoDopo;
    };
    for (const Caso& caso :
         {Caso{false, "- uno\n- due\n", "- nostro\n", "- nostro\n- dell'altro\n"},
          Caso{true, "- uno\n- dell'altro\n", "- uno\n", "- uno\n- due\n"}}) {
        Prova::Cartella c;
        const std::string file = c / "BREVANO.md";
        Prova::scrivi(file, "- uno\n");
        int agente = open(file.c_str(), O_WRONLY | O_APPEND);
        bool scritto = false;
        Prova::primaDiAprire() = [&](const char* percorso) {
            // The first look at the displaced file: our text is at the path.
            if (scritto || std::string(percorso).find(".brevano-") == std::string::npos) return;
            accodaCome(agente, "- due\n");
            if (caso.sostituisce) {
                Prova::scrivi(c / "altro.md", "- uno\n- dell'altro\n");
                ASSERT_EQ(rename((c / "altro.md").c_str(), file.c_str()), 0);
            } else {
                int altro = open(file.c_str(), O_WRONLY | O_APPEND);
                accodaCome(altro, "- dell'altro\n");
                close(altro);
            }
            scritto = true;
        };
        File::Spostato spostato;
        EXPECT_FALSE(File::scriviSe(file, "- nostro\n", [] { return true; },
                                    File::Sincronia::no, 0644, &spostato));
        Prova::primaDiAprire() = nullptr;
        close(agente);
        ASSERT_TRUE(scritto);
        EXPECT_EQ(Prova::leggi(file), caso.nelQuaderno);
        ASSERT_TRUE(spostato);
        EXPECT_EQ(spostato.visto(), caso.visto);
        EXPECT_EQ(spostato.scrittoDopo(), caso.scrittoDopo);
    }
}

// A file as its user left it: read-only, another user's, shared with a
// group, or with a second name. The writes run as a user other than root.
TEST(File, AWriteKeepsPermissionsOwnerGroupAndLinks) {
    auto approvato = [] { return true; };
    if (const char* cartella = Prova::parteComeAltro()) {
        const std::string c = cartella;
        EXPECT_THROW(File::scrivi(c + "/sola-lettura.md", "nuovo"), std::system_error);
        EXPECT_THROW(File::scriviSe(c + "/sola-lettura.md", "nuovo", approvato), std::system_error);
        File::scrivi(c + "/di-root.md", "nuovo");
        EXPECT_TRUE(File::scriviSe(c + "/di-gruppo.md", "nuovo", approvato));
        // A conditional write never writes in place; the user's own save
        // does, and gives up over a file changed meanwhile.
        EXPECT_TRUE(File::soloInPosto(c + "/doppio.md"));
        EXPECT_THROW(File::scriviSe(c + "/doppio.md", "nuovo", approvato), std::system_error);
        EXPECT_TRUE(File::scriviInPostoSe(c + "/doppio.md", "nuovo", approvato));
        EXPECT_FALSE(File::scriviInPostoSe(c + "/doppio.md", "perso", [&] {
            Prova::scrivi(c + "/altro-nome.md", "dell'agente");
            return true;
        }));
        return;
    }
    if (geteuid() != 0) GTEST_SKIP() << "makes files of other users: runs as root";
    Prova::Cartella c;
    chmod(c.percorso().c_str(), 0777);
    struct Caso {
        const char* nome;
        uid_t utente;
        gid_t gruppo;
        mode_t modo;
    };
    const uid_t altro = Prova::altroUtente;
    for (const Caso& caso : {Caso{"sola-lettura.md", altro, Prova::altroGruppo, 0444},
                             Caso{"di-root.md", 0, 0, 0666},
                             Caso{"di-gruppo.md", altro, Prova::gruppoComune, 0664},
                             Caso{"doppio.md", altro, Prova::altroGruppo, 0644}}) {
        Prova::scrivi(c / caso.nome, "vecchio");
        ASSERT_EQ(chown((c / caso.nome).c_str(), caso.utente, caso.gruppo), 0);
        chmod((c / caso.nome).c_str(), caso.modo);
    }
    link((c / "doppio.md").c_str(), (c / "altro-nome.md").c_str());

    ASSERT_TRUE(Prova::comeAltroUtente(c.percorso()));
    auto info = [&](const char* nome) {
        struct stat risultato {};
        stat((c / nome).c_str(), &risultato);
        return risultato;
    };
    EXPECT_EQ(Prova::leggi(c / "sola-lettura.md"), "vecchio");
    EXPECT_EQ(Prova::leggi(c / "di-root.md"), "nuovo");
    EXPECT_EQ(info("di-root.md").st_uid, 0u);
    EXPECT_EQ(Prova::leggi(c / "di-gruppo.md"), "nuovo");
    EXPECT_EQ(info("di-gruppo.md").st_gid, Prova::gruppoComune);
    EXPECT_EQ(modo(c / "di-gruppo.md"), 0664u);
    EXPECT_EQ(Prova::leggi(c / "altro-nome.md"), "dell'agente");
    EXPECT_EQ(info("doppio.md").st_ino, info("altro-nome.md").st_ino);
    EXPECT_EQ(nomi(c.percorso()), (std::vector<std::string>{"altro-nome.md", "di-gruppo.md",
                                                            "di-root.md", "doppio.md",
                                                            "sola-lettura.md"}));
}

// A file with a second name could be changed only in place, where a crash,
// a full disk or another writer in the middle would leave a mix of texts:
// the conditional write refuses it. The user's own save writes it in place,
// but only over the file as it was approved.
TEST(File, AConditionalWriteNeverWritesInPlace) {
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    const std::string vecchio = "- uno\n- due\n";
    Prova::scrivi(file, vecchio);
    ASSERT_EQ(link(file.c_str(), (c / "altro-nome.md").c_str()), 0);
    struct stat prima;
    ASSERT_EQ(stat(file.c_str(), &prima), 0);
    EXPECT_TRUE(File::soloInPosto(file));
    EXPECT_THROW(File::scriviSe(file, "- nuovo\n", [] { return true; }), std::system_error);
    EXPECT_EQ(Prova::leggi(file), vecchio);

    // An append, or a rewrite, after the check: the save gives up.
    EXPECT_FALSE(File::scriviInPostoSe(file, "- nostro\n", [&] {
        int fd = open(file.c_str(), O_WRONLY | O_APPEND);
        accodaCome(fd, "- tre\n");
        close(fd);
        return true;
    }));
    EXPECT_EQ(Prova::leggi(file), vecchio + "- tre\n");
    EXPECT_FALSE(File::scriviInPostoSe(file, "- nostro\n", [&] {
        Prova::scrivi(file, "- dell'agente\n");
        return true;
    }));
    EXPECT_EQ(Prova::leggi(file), "- dell'agente\n");

    EXPECT_TRUE(File::scriviInPostoSe(file, "- nostro\n", [] { return true; }));
    EXPECT_EQ(Prova::leggi(c / "altro-nome.md"), "- nostro\n");
    struct stat dopo;
    ASSERT_EQ(stat(file.c_str(), &dopo), 0);
    EXPECT_EQ(dopo.st_ino, prima.st_ino);
    EXPECT_EQ(nomi(c.percorso()), (std::vector<std::string>{"BREVANO.md", "altro-nome.md"}));
}

// Whether a process waits to open the file: the lease on it is being broken.
bool unoAspettaDiAprire(const std::string& file) {
    struct stat info;
    if (stat(file.c_str(), &info) != 0) return false;
    const std::string nodo = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream blocchi("/proc/locks");
    for (std::string riga; std::getline(blocchi, riga);)
        if (riga.find("LEASE") != std::string::npos &&
            riga.find("BREAKING") != std::string::npos && riga.find(nodo) != std::string::npos)
            return true;
    return false;
}

// An agent writes in the instant between the user's save in place and the
// cut of the file's old tail: its append is not cut off, its rewrite is not
// overwritten. It waits for the save to end, then writes.
TEST(File, AnAgentWritingInTheMiddleOfAnInPlaceSaveWaitsForItsEnd) {
    struct Caso {
        int come;  // how the agent opens the file: appending, or rewriting it
        const char* scrive;
        const char* dopo;
    };
    for (const Caso& caso : {Caso{O_APPEND, "- tre\n", "- nostro\n- tre\n"},
                             Caso{O_TRUNC, "- dell'agente\n", "- dell'agente\n"}}) {
        Prova::Cartella c;
        const std::string file = c / "BREVANO.md";
        Prova::scrivi(file, "- uno\n- due\n");
        ASSERT_EQ(link(file.c_str(), (c / "altro-nome.md").c_str()), 0);
        pid_t agente = -1;
        int stato = 0;
        bool finito = false;
        Prova::primaDiTroncare() = [&](int) {
            agente = fork();
            if (agente == 0) {
                const int fd = open(file.c_str(), O_WRONLY | caso.come);
                const auto lunghezza = static_cast<ssize_t>(std::strlen(caso.scrive));
                _exit(fd >= 0 && write(fd, caso.scrive, std::strlen(caso.scrive)) == lunghezza
                          ? 0
                          : 1);
            }
            // Until it has written, or waits for the save to end.
            while (!(finito = waitpid(agente, &stato, WNOHANG) == agente) &&
                   !unoAspettaDiAprire(file))
                usleep(1000);
        };
        EXPECT_TRUE(File::scriviInPostoSe(file, "- nostro\n", [] { return true; }));
        Prova::primaDiTroncare() = nullptr;
        ASSERT_GT(agente, 0);
        if (!finito) {
            ASSERT_EQ(waitpid(agente, &stato, 0), agente);
        }
        EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
        EXPECT_EQ(Prova::leggi(file), caso.dopo);
    }
}

// While another process has the file open (a logger's append handle) the
// save in place gives up: that process's write could land in its middle.
TEST(File, AnInPlaceSaveGivesUpWhileAnotherProcessHasTheFileOpen) {
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    Prova::scrivi(file, "- uno\n");
    ASSERT_EQ(link(file.c_str(), (c / "altro-nome.md").c_str()), 0);
    int aperto[2], via[2];  // the logger says it holds the file; we say it may go on
    ASSERT_EQ(pipe(aperto), 0);
    ASSERT_EQ(pipe(via), 0);
    const pid_t logger = fork();
    if (logger == 0) {
        const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
        char segno = 'x';
        if (write(aperto[1], &segno, 1) != 1 || read(via[0], &segno, 1) != 1) _exit(1);
        _exit(fd >= 0 && write(fd, "- due\n", 6) == 6 ? 0 : 1);
    }
    char segno;
    ASSERT_EQ(read(aperto[0], &segno, 1), 1);
    EXPECT_FALSE(File::scriviInPostoSe(file, "- nostro\n", [] { return true; }));
    ASSERT_EQ(write(via[1], &segno, 1), 1);
    int stato = 0;
    ASSERT_EQ(waitpid(logger, &stato, 0), logger);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    EXPECT_EQ(Prova::leggi(file), "- uno\n- due\n");
    for (int fd : {aperto[0], aperto[1], via[0], via[1]}) close(fd);
}

// On a nearly full disk an in-place save reserves its space first: it fails
// before it changes a byte, never leaving the file cut mid-line.
TEST(File, AnInPlaceSaveOnAFullDiskChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "mounts a small file system: runs as root";
    Prova::Cartella c;
    ASSERT_EQ(mount("tmpfs", c.percorso().c_str(), "tmpfs", 0, "size=256k"), 0);
    const std::string file = c / "BREVANO.md";
    std::string vecchio, nuovo;
    for (int i = 0; i < 1500; ++i) {
        vecchio += "- decisione " + std::to_string(i) + "\n";
        nuovo += "- decisione " + std::to_string(i) + " con una riga più lunga di prima\n";
    }
    Prova::scrivi(file, vecchio);
    ASSERT_EQ(link(file.c_str(), (c / "altro-nome.md").c_str()), 0);
    // Fills the disk, then leaves `libero` bytes free.
    auto lascia = [&](off_t libero) {
        int pieno = open((c / "pieno").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const std::string blocco(4096, 'x');
        while (write(pieno, blocco.data(), blocco.size()) == static_cast<ssize_t>(blocco.size())) {
        }
        close(pieno);
        const auto misura = static_cast<off_t>(std::filesystem::file_size(c / "pieno"));
        ASSERT_EQ(truncate((c / "pieno").c_str(), misura - libero), 0);
    };
    // Room for the new text beside the file, not for it to grow in place.
    lascia(static_cast<off_t>(nuovo.size()) + 8192);
    EXPECT_THROW(File::scriviSe(file, nuovo, [] { return true; }), std::system_error);
    EXPECT_EQ(Prova::leggi(file), vecchio);
    lascia(16384);
    EXPECT_THROW(File::scriviInPostoSe(file, nuovo, [] { return true; }), std::system_error);
    EXPECT_EQ(Prova::leggi(file), vecchio);
    EXPECT_EQ(umount(c.percorso().c_str()), 0);
}

// Through a link whose target is missing, no write creates that target.
TEST(File, AWriteThroughADanglingLinkCreatesNothing) {
    Prova::Cartella c;
    ASSERT_EQ(symlink("manca/BREVANO.md", (c / "BREVANO.md").c_str()), 0);
    mkdir((c / "manca").c_str(), 0755);
    EXPECT_THROW(File::scriviSe(c / "BREVANO.md", "x", [] { return true; }), std::system_error);
    EXPECT_THROW(File::scrivi(c / "BREVANO.md", "x"), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(c / "manca/BREVANO.md"));
}

TEST(File, ConditionalWriteOfAMissingFileLeavesOneCreatedMeanwhile) {
    Prova::Cartella c;
    const std::string file = c / "BREVANO.md";
    EXPECT_FALSE(File::scriviSe(file, "nostro", [&] {
        bool manca = !File::esiste(file);
        Prova::scrivi(file, "dell'agente");
        return manca;
    }));
    EXPECT_EQ(Prova::leggi(file), "dell'agente");
    std::filesystem::remove(file);
    EXPECT_TRUE(File::scriviSe(file, "nostro", [&] { return !File::esiste(file); }));
    EXPECT_EQ(Prova::leggi(file), "nostro");
    EXPECT_EQ(nomi(c.percorso()), std::vector<std::string>{"BREVANO.md"});
}

// Only our own temporary files, left for a minute by a process that no
// longer holds them, are removed: never a look-alike a person or another
// tool made, a file with a second name, or one that a running write holds.
TEST(File, StaleTemporaryFilesOfOursAreRemoved) {
    Prova::Cartella c;
    const std::vector<std::string> nostri = {".BREVANO.md.brevano-provvisorio-Ab3xY9Cd0eF1",
                                             ".config.json.brevano-provvisorio-000000000000"};
    const std::vector<std::string> altrui = {
        ".env.brevano-backup",
        ".notes.md.brevano-draft1",
        ".BREVANO.md.brevano-Ab3xY9",                     // a name of earlier versions
        ".BREVANO.md.brevano-provvisorio-Ab3xY9Cd0eF",    // eleven letters
        ".BREVANO.md.brevano-provvisorio-Ab3xY9Cd0eF12",  // thirteen
        ".BREVANO.md.brevano-provvisorio-Ab3xY9Cd0-F1",   // not a letter or digit
        "BREVANO.md.brevano-provvisorio-Ab3xY9Cd0eF1",    // no leading dot
        "..brevano-provvisorio-Ab3xY9Cd0eF1",             // no file's name
        "BREVANO.md",
    };
    for (const std::string& nome : nostri) Prova::scrivi(c / nome, "x");
    for (const std::string& nome : altrui) Prova::scrivi(c / nome, "x");
    mkdir((c / ".cartella.brevano-provvisorio-Ab3xY9Cd0eF1").c_str(), 0755);
    symlink("BREVANO.md", (c / ".link.md.brevano-provvisorio-Ab3xY9Cd0eF1").c_str());
    // A second name of a file: removing one would not remove the file.
    const std::string doppio = ".a.md.brevano-provvisorio-Ab3xY9Cd0eF2";
    Prova::scrivi(c / doppio, "x");
    link((c / doppio).c_str(), (c / "a.md").c_str());
    // One that a write under way holds locked, however long it has not
    // changed.
    const std::string tenuto = ".b.md.brevano-provvisorio-Ab3xY9Cd0eF3";
    Prova::scrivi(c / tenuto, "x");
    int fd = open((c / tenuto).c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    const std::time_t adesso = std::time(nullptr);
    File::togliProvvisoriVecchi(c.percorso(), adesso + 30);  // too recent
    EXPECT_EQ(nomi(c.percorso()).size(), nostri.size() + altrui.size() + 5);

    File::togliProvvisoriVecchi(c.percorso(), adesso + 120);
    std::vector<std::string> restano = altrui;
    for (const char* nome : {".cartella.brevano-provvisorio-Ab3xY9Cd0eF1",
                             ".link.md.brevano-provvisorio-Ab3xY9Cd0eF1", "a.md"})
        restano.push_back(nome);
    restano.push_back(doppio);
    restano.push_back(tenuto);
    std::sort(restano.begin(), restano.end());
    EXPECT_EQ(nomi(c.percorso()), restano);

    close(fd);  // the write is over: now it goes
    File::togliProvvisoriVecchi(c.percorso(), adesso + 120);
    std::erase(restano, tenuto);
    EXPECT_EQ(nomi(c.percorso()), restano);
    File::togliProvvisoriVecchi(c / "manca", adesso);  // no folder: nothing to do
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

TEST(File, SyncsAFileWrittenWithoutWaiting) {
    Prova::Cartella c;
    Prova::scrivi(c / "a.md", "uno\n");
    symlink("a.md", (c / "link.md").c_str());
    EXPECT_TRUE(File::sincronizza(c / "a.md"));
    EXPECT_FALSE(File::sincronizza(c / "manca.md"));
    EXPECT_FALSE(File::sincronizza(c / "link.md"));  // only the file itself
    EXPECT_FALSE(File::sincronizza(c / "a.md" + std::string("\0", 1)));
    EXPECT_EQ(Prova::leggi(c / "a.md"), "uno\n");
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
    EXPECT_TRUE(File::creaCartella(c / "a/b/c", 0700));
    EXPECT_TRUE(File::cartella(c / "a/b/c"));
    EXPECT_EQ(modo(c / "a/b"), 0700u);
    // Existing: success, mode untouched, not made by this call.
    EXPECT_FALSE(File::creaCartella(c / "a/b/c", 0755));
    EXPECT_EQ(modo(c / "a/b/c"), 0700u);
    Prova::scrivi(c / "f", "x");
    EXPECT_THROW(File::creaCartella(c / "f/g"), std::system_error);
}

}  // namespace
