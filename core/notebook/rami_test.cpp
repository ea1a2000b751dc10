/*
 * Checks how a folder is matched to its Git branch, how branch names are looked up, and how
 * notebook lines about branches become the text shown to a chat. The tests write the Git files by
 * hand into scratch folders, then compare what the Rami functions read from them. Later tests take
 * a position or a git folder and feed it to the existence, gone-branch and context functions, as a
 * caller would. The one piece of shared state is a pointer that turns on the recording of lstat()
 * calls; it has to be null again before the vector behind it goes away.
 */
#include "core/notebook/rami.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_allocazioni.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

// The paths lstat() is asked about while a test listens: loose references
// are looked for with it.
std::vector<std::string>* guardati = nullptr;

}  // namespace

// Defined in the test program with C linkage, this takes the place of the C library's function for
// calls the linker binds to it, so lookups made by the code under test pass through here. While
// the pointer is null it just answers.
extern "C" int lstat(const char* __restrict percorso, struct stat* __restrict info) noexcept {
    if (guardati != nullptr) guardati->push_back(percorso);
    // Relative to the current folder and without following a final link, fstatat() gives the same
    // answer as lstat(). Calling lstat() by name here would recurse without end.
    return fstatat(AT_FDCWD, percorso, info, AT_SYMLINK_NOFOLLOW);
}

namespace {

// Forty hexadecimal digits, the length of a SHA-1 name. The detached HEAD tests expect its first
// seven, "0123456", as the short form.
constexpr std::string_view sha = "0123456789abcdef0123456789abcdef01234567";

// A repository made by hand: `radice`/.git with HEAD on `ramo` and a loose
// reference for it.
void repository(const std::string& radice, std::string_view ramo) {
    Prova::scrivi(radice + "/.git/HEAD", "ref: refs/heads/" + std::string(ramo) + "\n");
    // A slash in the name becomes a folder: "feature/login" is written to
    // .git/refs/heads/feature/login.
    Prova::scrivi(radice + "/.git/refs/heads/" + std::string(ramo), std::string(sha) + "\n");
}

// A linked worktree of the repository `principale` at `radice`, on `ramo`,
// as "git worktree add" lays it out; `gitdir` is the text of its ".git" file.
void worktree(const std::string& principale, const std::string& radice, const std::string& nome,
              std::string_view ramo, const std::string& gitdir) {
    std::string cartellaGit = principale + "/.git/worktrees/" + nome;
    Prova::scrivi(cartellaGit + "/HEAD", "ref: refs/heads/" + std::string(ramo) + "\n");
    // Read from the worktree's own git folder: `principale`/.git/worktrees/`nome`/../.. is
    // `principale`/.git, where the shared references are. No reference is written for `ramo`.
    Prova::scrivi(cartellaGit + "/commondir", "../..\n");
    Prova::scrivi(cartellaGit + "/gitdir", radice + "/.git\n");
    Prova::scrivi(radice + "/.git", "gitdir: " + gitdir + "\n");
}

void cartella(const std::string& percorso) {
    std::filesystem::create_directories(percorso);
}

// A pipe without a writer makes an ordinary blocking open for reading wait, so code that opens one
// of these paths without checking its type would hang the test instead of failing it.
void fifo(const std::string& percorso) {
    cartella(Percorsi::cartellaDi(percorso));
    // A failed ASSERT leaves this helper alone; the calling test goes on, though it is marked as
    // failed.
    ASSERT_EQ(mkfifo(percorso.c_str(), 0600), 0);
}

TEST(RamiPosizione, RepositoryOrdinarioDaUnaSottocartella) {
    Prova::Cartella c;
    // The positions come back with links resolved, so the expected path must be resolved too, or a
    // scratch folder reached through a link would compare unequal.
    std::string radice = Percorsi::risolvi(c / "progetto");
    repository(radice, "feature/login");
    cartella(radice + "/src/ui");

    auto p = Rami::posizione(radice + "/src/ui", Prova::casa());
    ASSERT_TRUE(p);
    // The order of the fields is branch, root of the working tree, root of the main one, common
    // git folder. In an ordinary repository the two roots are equal, which is why it does not
    // count as separate.
    EXPECT_EQ(*p, (Rami::Posizione{"feature/login", radice, radice, radice + "/.git"}));
    EXPECT_FALSE(p->separata());
    // With nothing to translate, the folder asked about comes back as it is, not the root.
    EXPECT_EQ(Rami::cartellaPrincipale(radice + "/src", *p), radice + "/src");
}

TEST(RamiPosizione, CollegamentiSimboliciRisolti) {
    Prova::Cartella c;
    std::string radice = Percorsi::risolvi(c / "vero");
    repository(radice, "main");
    cartella(radice + "/src");
    std::filesystem::create_directory_symlink(radice, c / "link");

    auto p = Rami::posizione(c / "link/src", Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->radice, radice);
    EXPECT_EQ(p->principale, radice);
    EXPECT_EQ(p->cartellaGit, radice + "/.git");
}

TEST(RamiPosizione, LaCasaFermaLaRicerca) {
    Prova::Cartella casa;
    repository(casa.percorso(), "main");
    cartella(casa / "progetti/sito");

    // The home folder holds a .git here, yet it does not count, neither when the search starts
    // there nor when it climbs up to it from below.
    EXPECT_FALSE(Rami::posizione(casa.percorso(), casa.percorso()));
    EXPECT_FALSE(Rami::posizione(casa / "progetti/sito", casa.percorso()));
    // Without the limit the same folder is in the repository.
    Prova::Cartella altraCasa;
    EXPECT_TRUE(Rami::posizione(casa / "progetti/sito", altraCasa.percorso()));
}

TEST(RamiPosizione, FuoriDaOgniRepositoryFinoAllaRadice) {
    Prova::Cartella c;
    cartella(c / "a/b");
    // Neither the starting folder nor those above it in the scratch tree have a .git entry, so the
    // climb must end with no position.
    EXPECT_FALSE(Rami::posizione(c / "a/b", Prova::casa()));
}

TEST(RamiPosizione, TestaStaccata) {
    Prova::Cartella c;
    std::string radice = Percorsi::risolvi(c.percorso());
    repository(radice, "main");
    // Replaces the symbolic HEAD with a bare hash, which is how Git stores a detached HEAD. The
    // reference for main stays but must not be used as the branch.
    Prova::scrivi(radice + "/.git/HEAD", std::string(sha) + "\n");

    auto p = Rami::posizione(radice, Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ramo, "commit 0123456");
    // No reference has this name, and its space would make it invalid as a branch, but the
    // "commit" form counts as existing. Otherwise notebook lines about a detached HEAD would be
    // reported as gone.
    EXPECT_TRUE(Rami::esiste(p->ramo, p->cartellaGit));
    EXPECT_TRUE(
        Rami::scomparsi({"commit 0123456 · 2026-03-14 10:00 · codex · prove"}, p->cartellaGit)
            .empty());
}

TEST(RamiPosizione, IlRamoDaHead) {
    struct Caso {
        std::string head;
        std::optional<std::string> ramo;
    };
    // Blanks and a carriage return around the line are dropped, but the space after "ref:" is
    // required and the target must have a name below refs/heads/. A bare hash needs at least seven
    // digits: "abcdef" has six and gives nothing, "abcdefa" has seven and gives "commit abcdefa".
    const Caso casi[] = {
        {"ref: refs/heads/main\n", "main"},
        {"  ref: refs/heads/feature/x \r\n", "feature/x"},
        {"ref: refs/remotes/origin/main\n", std::nullopt},
        {"ref: refs/heads/\n", std::nullopt},
        {"ref:refs/heads/main", std::nullopt},
        {"abcdef\n", std::nullopt},
        {"abcdefa\n", "commit abcdefa"},
        {"", std::nullopt},
    };
    for (const Caso& caso : casi) {
        Prova::Cartella c;
        Prova::scrivi(c / ".git/HEAD", caso.head);
        auto p = Rami::posizione(c.percorso(), Prova::casa());
        // A missing position becomes a missing branch, so one comparison covers both the accepted
        // and the refused texts.
        EXPECT_EQ(p ? std::optional(p->ramo) : std::nullopt, caso.ramo) << caso.head;
    }
}

TEST(RamiPosizione, RamoSenzaCommitEsisteNellaPosizioneMaNonFraIRami) {
    Prova::Cartella c;
    // The state right after "git init": HEAD names a branch that has no reference until the first
    // commit. The position reports it all the same, while the existence check looks at references
    // and finds none.
    Prova::scrivi(c / ".git/HEAD", "ref: refs/heads/new\n");
    cartella(c / ".git/refs/heads");

    auto p = Rami::posizione(c.percorso(), Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ramo, "new");
    EXPECT_FALSE(Rami::esiste("new", p->cartellaGit));
    EXPECT_EQ(Rami::scomparsi({"new · 2026-03-14 10:00 · claude · inizio"}, p->cartellaGit),
              std::vector<std::string>{"new"});
}

TEST(RamiPosizione, WorktreeCollegatoConPercorsoRelativo) {
    Prova::Cartella c;
    std::string base = Percorsi::risolvi(c.percorso());
    std::string principale = base + "/sito";
    std::string separata = base + "/sito-login";
    repository(principale, "main");
    // The relative path starts from the folder that holds the .git file:
    // sito-login/../sito/.git/worktrees/sito-login.
    worktree(principale, separata, "sito-login", "login", "../sito/.git/worktrees/sito-login");
    cartella(principale + "/src/ui");
    cartella(separata + "/src/ui");
    // Made in the worktree alone, so it has no counterpart in the main tree and the answer below
    // falls back to the main root.
    cartella(separata + "/nuova");

    auto p = Rami::posizione(separata + "/src/ui", Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Rami::Posizione{"login", separata, principale, principale + "/.git"}));
    EXPECT_TRUE(p->separata());

    EXPECT_EQ(Rami::cartellaPrincipale(separata + "/src/ui", *p), principale + "/src/ui");
    EXPECT_EQ(Rami::cartellaPrincipale(separata, *p), principale);
    EXPECT_EQ(Rami::cartellaPrincipale(separata + "/nuova", *p), principale);
    // A folder outside the worktree never borrows a name from it.
    cartella(principale + "x");
    // As text this path starts with the worktree's root. Cutting that prefix off would leave "x"
    // and lead to the sibling folder made above, which exists, so a comparison that ignores the
    // path separator would be caught.
    cartella(separata + "x");
    EXPECT_EQ(Rami::cartellaPrincipale(separata + "x", *p), principale);
}

TEST(RamiPosizione, WorktreeCollegatoConPercorsoAssoluto) {
    Prova::Cartella c;
    std::string base = Percorsi::risolvi(c.percorso());
    repository(base + "/sito", "main");
    worktree(base + "/sito", base + "/wt", "wt", "bug", base + "/sito/.git/worktrees/wt");

    auto p = Rami::posizione(base + "/wt", Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Rami::Posizione{"bug", base + "/wt", base + "/sito", base + "/sito/.git"}));
}

TEST(RamiPosizione, TestaStaccataInUnWorktree) {
    Prova::Cartella c;
    std::string base = Percorsi::risolvi(c.percorso());
    repository(base + "/sito", "main");
    worktree(base + "/sito", base + "/wt", "wt", "x", base + "/sito/.git/worktrees/wt");
    // The worktree has a HEAD of its own, and that one decides the branch: the main repository
    // stays on main. The missing final newline must not matter either.
    Prova::scrivi(base + "/sito/.git/worktrees/wt/HEAD", std::string(sha));

    auto p = Rami::posizione(base + "/wt", Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ramo, "commit 0123456");
    EXPECT_TRUE(p->separata());
}

TEST(RamiPosizione, Sottomodulo) {
    Prova::Cartella c;
    std::string base = Percorsi::risolvi(c.percorso());
    repository(base, "main");
    // A submodule's git folder has no commondir file, so it is its own common folder. The
    // submodule is thus its own main tree and not a separate one, although its .git is a file as
    // in a worktree.
    Prova::scrivi(base + "/.git/modules/lib/HEAD", "ref: refs/heads/dev\n");
    Prova::scrivi(base + "/lib/.git", "gitdir: ../.git/modules/lib\n");

    auto p = Rami::posizione(base + "/lib", Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(*p,
              (Rami::Posizione{"dev", base + "/lib", base + "/lib", base + "/.git/modules/lib"}));
    EXPECT_FALSE(p->separata());
}

TEST(RamiPosizione, FileGitSenzaRigaGitdirNonCercaPiuSu) {
    Prova::Cartella c;
    repository(c.percorso(), "main");
    // The gitdir text is neither on the first line nor at the start of its own. The parent is a
    // valid repository, so finding nothing shows that an unusable .git file ends the search
    // instead of passing it upward.
    Prova::scrivi(c / "sub/.git", "# niente\n gitdir: /altrove\n");
    EXPECT_FALSE(Rami::posizione(c / "sub", Prova::casa()));
}

TEST(RamiPosizione, CollegamentoGitPendenteNonConta) {
    // A ".git" link to nothing is no entry: the walk goes on upward.
    Prova::Cartella c;
    std::string radice = Percorsi::risolvi(c.percorso());
    repository(radice, "main");
    cartella(radice + "/sub");
    std::filesystem::create_symlink(radice + "/manca", radice + "/sub/.git");
    auto p = Rami::posizione(radice + "/sub", Prova::casa());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->radice, radice);
}

TEST(RamiPosizione, FileSpecialiNonBloccanoNulla) {
    {
        Prova::Cartella c;
        // Neither a file nor a folder: a .git of this kind gives no position.
        fifo(c / ".git");
        EXPECT_FALSE(Rami::posizione(c.percorso(), Prova::casa()));
    }
    {
        Prova::Cartella c;
        fifo(c / ".git/HEAD");
        EXPECT_FALSE(Rami::posizione(c.percorso(), Prova::casa()));
    }
    {
        // An unreadable commondir makes the git folder the common one.
        Prova::Cartella c;
        std::string base = Percorsi::risolvi(c.percorso());
        Prova::scrivi(base + "/wt/.git", "gitdir: " + base + "/g\n");
        Prova::scrivi(base + "/g/HEAD", "ref: refs/heads/main\n");
        fifo(base + "/g/commondir");
        auto p = Rami::posizione(base + "/wt", Prova::casa());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->cartellaGit, base + "/g");
    }
    {
        Prova::Cartella c;
        // A packed-refs that is not a regular file counts as holding no names.
        fifo(c / "packed-refs");
        EXPECT_FALSE(Rami::esiste("main", c.percorso()));
    }
    {
        Prova::Cartella c;
        // A loose reference counts by the presence of its entry, and its content is not read, so
        // even a pipe answers yes without blocking.
        fifo(c / "refs/heads/main");
        EXPECT_TRUE(Rami::esiste("main", c.percorso()));
    }
}

TEST(Rami, RamoDiRiga) {
    // The name is what comes before the first middle dot with a space on both sides, with outer
    // blanks trimmed. In "a·b · c" the first dot has no spaces, so the name is "a·b"; without a
    // separator the whole line is the name.
    const std::pair<std::string, std::string> casi[] = {
        {"main · 2026-03-14 10:00 · claude · fatto", "main"},
        {" \tfeature/x\t · oggi", "feature/x"},
        {"solo il nome", "solo il nome"},
        {" · vuoto", ""},
        {"a·b · c", "a·b"},
    };
    for (const auto& [riga, ramo] : casi) EXPECT_EQ(Rami::ramoDiRiga(riga), ramo) << riga;
}

TEST(Rami, NomiCheGitRifiuta) {
    const char* validi[] = {"main", "feature/login", "v1.2", "ramo-è", "a@b", "x.lockx"};
    for (const char* nome : validi) EXPECT_TRUE(Rami::nomeValido(nome)) << nome;
    // Some rules hold for each part between slashes, not just for the whole name: "a/.x" fails on
    // its second part and "a/b.lock/c" on its middle one. "@" is refused alone, while "a@b" above
    // is accepted.
    const char* rifiutati[] = {"",     "/main", "main/", "a//b",   "../x",       "a/../b", "a..b",
                               ".x",   "a/.x",  "a.",    "a.lock", "a/b.lock/c", "@",      "a@{1}",
                               "a b",  "a~1",   "a^",    "a:b",    "a?",         "a*",     "a[",
                               "a\\b", "a\tb",  "a\nb",  "a\x7f"};
    for (const char* nome : rifiutati) EXPECT_FALSE(Rami::nomeValido(nome)) << nome;
}

TEST(Rami, NomiRifiutatiNonEsistonoNeppureConUnFile) {
    Prova::Cartella c;
    std::string git = c / "repo/.git";
    // Joined to refs/heads/, the name "../segreto" would reach this file, and packed-refs below
    // lists the same text. The name must therefore be refused before either lookup.
    Prova::scrivi(git + "/refs/segreto", "x");
    Prova::scrivi(git + "/refs/heads/main", std::string(sha));
    Prova::scrivi(git + "/packed-refs", std::string(sha) + " refs/heads/../segreto\n");

    EXPECT_FALSE(Rami::esiste("../segreto", git));
    // Unchecked, the empty name would lead to the refs/heads folder itself and "/main" to the real
    // main file; both exist on disk.
    EXPECT_FALSE(Rami::esiste("", git));
    EXPECT_FALSE(Rami::esiste("/main", git));
    // A refused name in a notebook line counts as a branch that is gone.
    EXPECT_EQ(Rami::scomparsi({"../segreto · x"}, git), std::vector<std::string>{"../segreto"});
}

TEST(Rami, EsisteDaiRiferimentiSciolteEImpaccati) {
    Prova::Cartella c;
    std::string git = c.percorso();
    Prova::scrivi(git + "/refs/heads/main", std::string(sha));
    Prova::scrivi(git + "/refs/heads/feature/x", std::string(sha));
    // Besides ordinary entries there are a header, a peeled "^" line, a remote branch, a line
    // ending in a carriage return, one with two names and a last line without a newline.
    Prova::scrivi(git + "/packed-refs",
                  "# pack-refs with: peeled fully-peeled sorted \n" + std::string(sha) +
                      " refs/heads/vecchio\n^" + std::string(sha) + "\n" + std::string(sha) +
                      " refs/remotes/origin/remoto\n" + std::string(sha) + " refs/heads/crlf\r\n" +
                      std::string(sha) + " refs/heads/primo refs/heads/secondo\n" +
                      std::string(sha) + " refs/tags/v1");

    // "feature" is found because the folder of feature/x exists under refs/heads. "vecchi" shows
    // that a packed name must match whole, "crlf" that the carriage return stays part of the name,
    // and "secondo" that the text after the last space is what counts.
    const std::pair<const char*, bool> casi[] = {
        {"main", true},           {"feature/x", true}, {"feature", true}, {"vecchio", true},
        {"remoto", false},        {"v1", false},       {"vecchi", false}, {"Main", false},
        {"crlf", false},          {"primo", false},    {"secondo", true}, {"nessuno", false},
        {"commit 1234567", true},
    };
    for (const auto& [ramo, atteso] : casi) EXPECT_EQ(Rami::esiste(ramo, git), atteso) << ramo;

    // Without packed-refs only loose references exist.
    std::filesystem::remove(git + "/packed-refs");
    // The static call reads the files afresh, so the removal shows at once.
    EXPECT_FALSE(Rami::esiste("vecchio", git));
    EXPECT_TRUE(Rami::esiste("main", git));
}

TEST(Rami, PackedRefsLettoUnaVoltaPerMoltiNomi) {
    Prova::Cartella c;
    Prova::scrivi(c / "packed-refs",
                  std::string(sha) + " refs/heads/a\n" + std::string(sha) + " refs/heads/b\n");
    Rami::Riferimenti riferimenti(c.percorso());
    EXPECT_TRUE(riferimenti.esiste("a"));
    // By now the object has loaded the packed names. Finding "b" after the file is gone proves
    // that later questions are answered from memory.
    std::filesystem::remove(c / "packed-refs");
    EXPECT_TRUE(riferimenti.esiste("b"));
    EXPECT_FALSE(riferimenti.esiste("c"));
}

TEST(Rami, UnRamoImpaccatoNonSiCercaFraISciolti) {
    Prova::Cartella c;
    std::string git = c.percorso();
    // Loose but not packed, so this name must be looked for on disk and yet not be reported as
    // gone.
    Prova::scrivi(git + "/refs/heads/main", std::string(sha));
    std::string impaccati = "# pack-refs with: peeled fully-peeled sorted \n";
    std::vector<std::string> righe = {"main · 2026-03-14 10:00 · claude · fatto"};
    for (int i = 0; i < 100; ++i) {
        const std::string ramo = "ramo-" + std::to_string(i);
        impaccati += std::string(sha) + " refs/heads/" + ramo + "\n";
        righe.push_back(ramo + " · 2026-03-14 10:00 · codex · fatto");
    }
    righe.push_back("sparito · 2026-03-01 · codex · unito");
    Prova::scrivi(git + "/packed-refs", impaccati);

    std::vector<std::string> chiesti;
    // Recording covers the one call below and stops before the checks, so nothing else adds to the
    // list.
    guardati = &chiesti;
    std::vector<std::string> spariti = Rami::scomparsi(righe, git);
    guardati = nullptr;
    EXPECT_EQ(spariti, std::vector<std::string>{"sparito"});
    // Only the names that packed-refs lacks are looked for as loose references.
    EXPECT_EQ(chiesti,
              (std::vector<std::string>{git + "/refs/heads/main", git + "/refs/heads/sparito"}));
}

TEST(Rami, MoltiRamiImpaccatiSenzaUnaAllocazionePerRamo) {
    // Names too long to fit inside a std::string object.
    Prova::Cartella c;
    std::string impaccati = "# pack-refs with: peeled fully-peeled sorted \n";
    std::vector<std::string> righe;
    constexpr int quanti = 5000;
    for (int i = 0; i < quanti; ++i) {
        // At least 31 bytes, so copying a name into a string of its own would normally cost an
        // allocation.
        const std::string ramo = "funzione/ramo-piuttosto-lungo-" + std::to_string(i);
        impaccati += std::string(sha) + " refs/heads/" + ramo + "\n";
        righe.push_back(ramo + " · 2026-03-14 10:00 · codex · fatto");
    }
    Prova::scrivi(c / "packed-refs", impaccati);

    std::vector<std::string> spariti;
    {
        // Counting starts after the input is built, so the strings made by the test stay out of
        // it.
        Prova::Allocazioni allocazioni;
        spariti = Rami::scomparsi(righe, c.percorso());
        // One allocation per name would be 5000. A vector that doubles its way up to 5000 elements
        // needs about 14, so the limit leaves room for growing containers but not for copies of
        // the names.
        EXPECT_LT(allocazioni.contate(), 100u);
    }
    EXPECT_EQ(spariti, std::vector<std::string>{});
}

TEST(Rami, Scomparsi) {
    Prova::Cartella c;
    std::string git = c.percorso();
    Prova::scrivi(git + "/refs/heads/main", std::string(sha));
    const std::vector<std::string> righe = {
        "main · 2026-03-14 10:00 · claude · fatto",
        "vecchio · 2026-03-01 · codex · unito",
        " · riga senza ramo",
        "commit abcdef1 · prove",
        "\tvecchio\t · di nuovo",
        "altro",
    };
    // Results follow the order of the lines and keep duplicates: "vecchio" has two lines and
    // appears twice. The line with an empty name and the one for a commit are skipped.
    EXPECT_EQ(Rami::scomparsi(righe, git),
              (std::vector<std::string>{"vecchio", "vecchio", "altro"}));
}

// A notebook with a «Rami» section holding the given entry lines.
std::string quadernoConRami(const std::vector<std::string>& righe) {
    std::string testo = "# Brevano — sito\n\n## Rami\n" + std::string(Rami::commento) + "\n";
    for (const std::string& riga : righe) testo += "- " + riga + "\n";
    return testo + "\n## Chi ci lavora adesso\n";
}

// The expected text is spelled out here, so a change of wording in the code makes the context
// tests fail. It names the branch «login», so both tests that use it must be on that branch.
const std::string istruzioni =
    "Nel quaderno, la sezione «Rami» tiene una riga per ogni ramo:\n"
    "  - ramo · AAAA-MM-GG HH:MM · agente · a che punto è\n"
    "Quando finisci un lavoro, e prima di fermarti, aggiorna la riga del ramo «login»: cosa hai\n"
    "fatto, cosa resta, quali file hai toccato. Se non c'è, aggiungila (se manca la sezione, "
    "creala prima\n"
    "di «Chi ci lavora adesso»). Sostituisci solo la riga del tuo ramo. Le decisioni valide per "
    "tutto il\n"
    "progetto vanno sempre in «Decisioni».\n"
    "Prima di toccare file leggi le righe degli altri rami: non rifare e non disfare il loro "
    "lavoro; se\n"
    "toccano gli stessi file, avvisa l'utente.\n";

// The «Rami» entries of a notebook text.
std::vector<std::string> voci(std::string_view testo) {
    // The views point into `testo`; copying them into strings lets the result outlive it.
    const std::vector<std::string_view> viste = Quaderno::voci(testo, "rami");
    return {viste.begin(), viste.end()};
}

TEST(RamiContesto, StessaCartellaConRigaPropriaAltriEScomparsi) {
    Prova::Cartella c;
    std::string git = c.percorso();
    Prova::scrivi(git + "/refs/heads/login", std::string(sha));
    Prova::scrivi(git + "/refs/heads/main", std::string(sha));
    // The two project paths are plain text for the message; the git folder is real, because the
    // gone branches are looked up in it.
    Rami::Posizione p{"login", "/p/sito", "/p/sito", git};
    std::string quaderno = quadernoConRami({
        "main · 2026-03-10 09:00 · codex · stabile",
        "login · 2026-03-14 10:00 · claude · form pronto",
        "login · 2026-03-01 · claude · riga vecchia",
        "pagamenti · 2026-02-01 · cursor · unito",
        "commit abcdef1 · prove",
        "pagamenti · di nuovo",
    });

    // The first login line gives the latest state; the second is neither shown nor counted. Six
    // lines less those two leave four others. "pagamenti" has no reference and is listed once per
    // line, while the commit line counts among the others but not among the gone.
    EXPECT_EQ(Rami::contesto(p, voci(quaderno), "/p/sito/BREVANO.md"),
              "--- Rami Git ---\n"
              "Questa chat lavora sul ramo «login».\n" +
                  istruzioni +
                  "Ultimo stato di questo ramo: login · 2026-03-14 10:00 · claude · form pronto\n"
                  "Altri rami: 4 (leggili nella sezione «Rami»).\n"
                  "Rami del quaderno che non esistono più: pagamenti, pagamenti. Se il loro lavoro "
                  "è stato unito, proponi all'utente di togliere la loro riga.\n");
}

TEST(RamiContesto, CartellaSeparataSenzaSezioneRami) {
    Rami::Posizione p{"login", "/p/sito-login", "/p/sito", "/p/sito/.git"};
    // With no entries the sentences about other and gone branches are left out, not printed with a
    // zero. The differing roots bring in the sentence about the worktree and the shared notebook.
    EXPECT_EQ(Rami::contesto(p, voci("# Brevano — sito\n\n## Stato\n- tutto bene\n"),
                             "/p/sito/BREVANO.md"),
              "--- Rami Git ---\n"
              "Questa chat lavora sul ramo «login», nella cartella separata /p/sito-login (git "
              "worktree). Il quaderno comune è /p/sito/BREVANO.md: aggiorna quello, non una sua "
              "copia.\n" +
                  istruzioni + "Questo ramo non ha ancora una riga.\n");
}

TEST(RamiQuaderno, NuovoQuadernoInUnRepositoryHaLaSezioneRami) {
    Prova::Cartella c;
    repository(c.percorso(), "main");
    cartella(c / "src");
    // The notebook is created for a subfolder without a .git of its own, so the section appears
    // only if the repository is found above it.
    std::string testo = Prova::leggi(Quaderno::crea(c / "src"));
    std::vector<std::string> righe = Testo::righe(testo);
    auto rami = std::find(righe.begin(), righe.end(), "## Rami");
    ASSERT_NE(rami, righe.end());
    // Makes sure the three lines read below exist before the iterator is moved onto them.
    ASSERT_LT(rami + 3, righe.end());
    EXPECT_EQ(*(rami + 1), Rami::commento);
    EXPECT_EQ(*(rami + 2), "");
    EXPECT_EQ(*(rami + 3), "## Chi ci lavora adesso");

    Prova::Cartella fuori;
    // Outside a repository the new notebook gets no branch section.
    EXPECT_EQ(Prova::leggi(Quaderno::crea(fuori.percorso())).find("## Rami"), std::string::npos);
}

}  // namespace
