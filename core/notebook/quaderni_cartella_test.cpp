/*
 * Exercises the lookup of a chat's notebooks on real folders and files made by each test. The
 * first tests take the steps singly: choosing the working folder, walking up to the nearest
 * notebook, chaining the enclosing ones, and judging the general notebook. The later ones run the
 * whole path through quaderniPer() and quaderniPerEvento(), first in plain folders, then with a
 * hand-written git layout where a linked worktree's folder is mapped onto the main one before the
 * walk. The last test counts file openings, so it fixes the cost of a lookup as well as its
 * result.
 */
#include "core/notebook/quaderni_cartella.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/base/json.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/notebook/casa_prova.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using Testi = std::vector<std::string>;

using Casa = CasaProva;

TEST_F(Casa, WorkingFolderTakesTheFirstExistingCandidate) {
    const std::string a = cartella("a"), b = cartella("b");
    Prova::scrivi(casa / "file", "x");
    struct Caso {
        // Holds placeholders, since the real paths are known only at run time: {A} and {B} are
        // existing folders, {F} is a plain file and {M} does not exist.
        const char* evento;
        Quaderno::Ambiente ambiente;
        std::optional<std::string> atteso;
    };
    const std::string mancante = casa / "mancante";
    // Candidates are tried in the order cwd, workspace_roots, workspacePaths, CURSOR_PROJECT_DIR.
    // In the fourth case cwd is a file and the first root is missing, so the second root, a, wins.
    const Caso casi[] = {
        {R"({"cwd":"{A}"})", {}, a},
        {R"({"cwd":"{M}","workspace_roots":["{B}"]})", {}, b},
        {R"({"cwd":7,"workspacePaths":["{B}"]})", {}, b},
        {R"({"cwd":"{F}","workspace_roots":["{M}","{A}"]})", {}, a},
        // A list holding anything but texts is ignored as a whole.
        {R"({"workspace_roots":["{A}",1],"workspacePaths":["{B}"]})", {}, b},
        {R"({"workspace_roots":"{A}"})", {{"CURSOR_PROJECT_DIR", "{B}"}}, b},
        {R"({"cwd":"{A}"})", {{"CURSOR_PROJECT_DIR", "{B}"}}, a},
        {R"({"cwd":""})", {{"CURSOR_PROJECT_DIR", "{M}"}}, std::nullopt},
        {"[]", {}, std::nullopt},
    };
    auto espandi = [&](std::string testo) {
        for (auto [segno, valore] :
             {std::pair{"{M}", mancante}, {"{F}", casa / "file"}, {"{A}", a}, {"{B}", b}}) {
            // Each search starts again from the beginning, so the loop ends only because no path
            // contains its own placeholder.
            for (std::size_t p; (p = testo.find(segno)) != std::string::npos;)
                testo.replace(p, std::string_view(segno).size(), valore);
        }
        return testo;
    };
    // A NUL would cut the path short at the folder before it.
    Json::Valore conNul = {{"cwd", a + std::string("\0/x", 3)}};
    EXPECT_EQ(Quaderno::cartellaDiLavoro(conNul, {}), std::nullopt);
    // The environment's folder passes through the same final check as the event's, so a trailing
    // NUL rules it out too.
    EXPECT_EQ(Quaderno::cartellaDiLavoro({}, {{"CURSOR_PROJECT_DIR", a + std::string("\0", 1)}}),
              std::nullopt);
    for (const Caso& caso : casi) {
        Quaderno::Ambiente ambiente;
        for (const auto& [nome, valore] : caso.ambiente) ambiente[nome] = espandi(valore);
        // The dereference needs every case to be valid JSON once expanded; "[]" is, though it is
        // not an object and so offers no candidates.
        Json::Valore evento = *Json::leggi(espandi(caso.evento));
        EXPECT_EQ(Quaderno::cartellaDiLavoro(evento, ambiente), caso.atteso) << caso.evento;
    }
}

TEST(DomandaDiUnTool, OnlyANonBlankValueCounts) {
    // The trimming leaves a newline standing, so "\n" counts as a value while spaces and tabs do
    // not.
    const std::pair<std::optional<std::string>, bool> casi[] = {
        {std::nullopt, false}, {"", false},       {"  ", false}, {" \t ", false},
        {"\n", true},          {"pannoro", true}, {" x ", true},
    };
    for (const auto& [valore, atteso] : casi) {
        // The unrelated variable keeps the map from being empty, so the unset case shows that the
        // lookup goes by name.
        Quaderno::Ambiente ambiente = {{"ALTRO", "x"}};
        if (valore) ambiente["TESSARO_DOMANDA_DI"] = *valore;
        EXPECT_EQ(Quaderno::domandaDiUnTool(ambiente), atteso) << valore.value_or("(unset)");
    }
}

TEST(AmbienteDelProcesso, HoldsTheVariables) {
    // The value itself holds an equals sign: the entry must be split at the first one only, giving
    // "a=b" and not "a".
    setenv("BREVANO_PROVA_AMBIENTE", "a=b", 1);
    EXPECT_EQ(Quaderno::ambienteDelProcesso().at("BREVANO_PROVA_AMBIENTE"), "a=b");
    unsetenv("BREVANO_PROVA_AMBIENTE");
}

TEST_F(Casa, TrovaWalksUpToTheHomeFolder) {
    const std::string progetto = quaderno("p");
    cartella("p/src/deep");
    EXPECT_EQ(Quaderno::trova(casa / "p/src/deep", casa.percorso()), progetto);
    EXPECT_EQ(Quaderno::trova(casa / "p", casa.percorso()), progetto);
    // The home folder has no notebook yet, so the walk looks there last and gives up. This check
    // has to come before the home notebook is written below.
    EXPECT_EQ(Quaderno::trova(cartella("altro"), casa.percorso()), std::nullopt);

    // The home folder's own notebook is found; nothing above it ever is.
    quaderno(".");
    EXPECT_EQ(Quaderno::trova(casa / "altro", casa.percorso()), casa / "BREVANO.md");
    // With altro itself as the home folder the walk stops there, although the folder just above
    // now holds a notebook.
    EXPECT_EQ(Quaderno::trova(casa / "altro", casa / "altro"), std::nullopt);
}

TEST_F(Casa, TrovaSkipsAFolderNamedLikeANotebook) {
    const std::string sopra = quaderno("p");
    // Here the name belongs to a folder, which the walk must pass over to reach the real notebook
    // in p.
    cartella("p/q/BREVANO.md");
    EXPECT_EQ(Quaderno::trova(casa / "p/q", casa.percorso()), sopra);
}

TEST_F(Casa, TrovaBuildsThePathOnTheResolvedFolder) {
    const std::string vero = quaderno("vero");
    std::filesystem::create_directory_symlink(casa / "vero", casa / "link");
    // The start is resolved before the walk, so the result lies under vero and not under link.
    EXPECT_EQ(Quaderno::trova(casa / "link", casa.percorso()),
              std::filesystem::canonical(vero).string());
}

TEST(Trova, OutsideTheHomeFolderWalksToTheRoot) {
    // The walk from here never meets the home folder, so what ends it is reaching the root, whose
    // parent is itself.
    Prova::Cartella fuori;
    Prova::scrivi(fuori / "BREVANO.md", "# Q\n");
    std::filesystem::create_directories(fuori / "a/b");
    const std::string atteso = std::filesystem::canonical(fuori / "BREVANO.md").string();
    EXPECT_EQ(Quaderno::trova(fuori / "a/b", Prova::casa()), atteso);
    // The chain goes on above the first notebook, so this also relies on there being none between
    // this folder and the root.
    EXPECT_EQ(Quaderno::trovaCatena(fuori / "a/b", Prova::casa()), Testi{atteso});
}

TEST_F(Casa, ChainIsNearestFirstAndStopsAtTen) {
    const std::string a = quaderno("a"), b = quaderno("a/b"), c = quaderno("a/b/c");
    EXPECT_EQ(Quaderno::trovaCatena(casa / "a/b/c", casa.percorso()), (Testi{c, b, a}));

    std::string livello = "n";
    Testi attesi;
    for (int i = 0; i < 11; ++i) {
        // Inserting at the front puts the deepest notebook first, the order trovaCatena() returns.
        attesi.insert(attesi.begin(), quaderno(livello));
        livello += "/n";
    }
    // Eleven notebooks were made; dropping the last element removes the outermost one, "n", which
    // the limit of ten leaves unreached.
    attesi.resize(10);
    EXPECT_EQ(Quaderno::trovaCatena(casa / livello, casa.percorso()), attesi);
}

TEST_F(Casa, ChainEndsAtTheHomeNotebook) {
    const std::string p = quaderno("p");
    quaderno(".");
    EXPECT_EQ(Quaderno::trovaCatena(casa / "p", casa.percorso()), (Testi{p, casa / "BREVANO.md"}));
}

TEST_F(Casa, GeneralNotebookIsSentOnlyWithAnEntry) {
    EXPECT_EQ(Quaderno::generaleUtile(), std::nullopt);  // missing
    Quaderno::creaGenerale();
    EXPECT_EQ(Quaderno::generaleUtile(), std::nullopt);  // the template only
    // The file has a list line, but under a heading that righe() yields no entries for, so the
    // notebook still counts as empty.
    Prova::scrivi(Quaderno::percorsoGenerale(), "## Altro\n- sotto un titolo sconosciuto\n");
    EXPECT_EQ(Quaderno::generaleUtile(), std::nullopt);
    Prova::scrivi(Quaderno::percorsoGenerale(), "## Direttive\n- 2025-01-01 · parla italiano\n");
    EXPECT_EQ(Quaderno::generaleUtile(), Quaderno::percorsoGenerale());
}

TEST_F(Casa, GeneralNotebookThatIsAFifoIsNotSent) {
    std::filesystem::create_directories(casa / "dati/Generale");
    // Opening a FIFO for reading normally waits for a writer, so a lookup using a plain open would
    // hang here instead of failing.
    ASSERT_EQ(mkfifo(Quaderno::percorsoGenerale().c_str(), 0600), 0);
    EXPECT_EQ(Quaderno::generaleUtile(), std::nullopt);
}

TEST_F(Casa, QuaderniPerFindsTheNotebooksOfTheChat) {
    const std::string sopra = quaderno("grande"), progetto = quaderno("grande/p");
    const std::string sub = cartella("grande/p/src");
    Prova::scrivi(Quaderno::percorsoGenerale(), "## Direttive\n- parla italiano\n");

    // The current folder is "/", so the notebooks can be found only through the event's cwd.
    Quaderno::QuaderniChat q =
        Quaderno::quaderniPer(R"({"cwd":")" + sub + R"("})", "/", Quaderno::Ambiente{});
    EXPECT_EQ(q.progetto, progetto);
    EXPECT_EQ(q.superiori, Testi{sopra});
    EXPECT_EQ(q.generale, Quaderno::percorsoGenerale());
    EXPECT_EQ(q.testoGenerale, "## Direttive\n- parla italiano\n");
    EXPECT_EQ(q.cartella, sub);
    EXPECT_EQ(q.cartellaChat, sub);
    // The test makes no repository, hence no git position and no mapping: cartella and
    // cartellaChat are equal.
    EXPECT_EQ(q.posizione, std::nullopt);
}

TEST_F(Casa, QuaderniPerFallsBackOnTheCurrentFolder) {
    const std::string progetto = quaderno("p"), altro = quaderno("altro");
    // The first three inputs become an empty object in evento(); the last stays an object, but its
    // cwd is not a text and is ignored. All four end at the current folder.
    for (std::string_view ingresso : {"", "non json", "[1,2]", R"({"cwd":42})"}) {
        Quaderno::QuaderniChat q = Quaderno::quaderniPer(ingresso, casa / "p", {});
        EXPECT_EQ(q.progetto, progetto) << ingresso;
        EXPECT_EQ(q.cartella, casa / "p");
        EXPECT_TRUE(q.superiori.empty());
        EXPECT_EQ(q.generale, std::nullopt);
    }
    // The environment's folder comes before the current folder.
    Quaderno::QuaderniChat q =
        Quaderno::quaderniPer("", casa / "p", {{"CURSOR_PROJECT_DIR", casa / "altro"}});
    EXPECT_EQ(q.progetto, altro);
}

// A main worktree at `principale` on branch main with a linked worktree at
// `separata` on branch lavoro.
void repository(const std::string& principale, const std::string& separata) {
    Prova::scrivi(principale + "/.git/HEAD", "ref: refs/heads/main\n");
    Prova::scrivi(principale + "/.git/refs/heads/main", "0123456789abcdef\n");
    const std::string gitdir = principale + "/.git/worktrees/wt";
    Prova::scrivi(gitdir + "/HEAD", "ref: refs/heads/lavoro\n");
    // The path is relative to the worktree's own git folder: two levels up from .git/worktrees/wt
    // is .git.
    Prova::scrivi(gitdir + "/commondir", "../..\n");
    // In a linked worktree .git is a file pointing to its git folder, not a folder.
    Prova::scrivi(separata + "/.git", "gitdir: " + gitdir + "\n");
}

TEST_F(Casa, ALinkedWorktreeUsesTheMainWorktreesNotebook) {
    const std::string progetto = quaderno("repo");
    repository(casa / "repo", casa / "wt");
    cartella("repo/src");
    cartella("wt/src");
    cartella("wt/solo-qui");

    // src exists in both worktrees, so wt/src maps onto repo/src, and the walk from there finds
    // the notebook in repo.
    Quaderno::QuaderniChat q = Quaderno::quaderniPer("", casa / "wt/src", {});
    EXPECT_EQ(q.progetto, progetto);
    EXPECT_EQ(q.cartella, casa / "repo/src");
    EXPECT_EQ(q.cartellaChat, casa / "wt/src");
    ASSERT_TRUE(q.posizione);
    // The branch is that of the worktree the chat is in, even though the notebook comes from the
    // main one.
    EXPECT_EQ(q.posizione->ramo, "lavoro");

    // A folder the main worktree lacks maps onto its root.
    q = Quaderno::quaderniPer("", casa / "wt/solo-qui", {});
    EXPECT_EQ(q.cartella, casa / "repo");
    EXPECT_EQ(q.progetto, progetto);

    // In the main worktree itself nothing is mapped.
    q = Quaderno::quaderniPer("", casa / "repo/src", {});
    EXPECT_EQ(q.cartella, casa / "repo/src");
    ASSERT_TRUE(q.posizione);
    EXPECT_EQ(q.posizione->ramo, "main");
}

// How many times each path is opened while `fai` runs.
std::map<std::string, int> aperture(const std::function<void()>& fai) {
    std::map<std::string, int> volte;
    // The hook refers to the local map, so it must be cleared before this function returns; a
    // later opening would otherwise write to a map that is gone.
    Prova::primaDiAprire() = [&](const char* percorso) { ++volte[percorso]; };
    fai();
    Prova::primaDiAprire() = nullptr;
    return volte;
}

TEST_F(Casa, TheWorkingFolderIsResolvedOnceAndHeadReadOnlyForTheBranch) {
    const std::string progetto = quaderno("repo");
    repository(casa / "repo", casa / "wt");
    const std::string src = cartella("repo/src");
    cartella("wt/src");
    const Json::Valore evento = {{"cwd", src}};

    Quaderno::QuaderniChat q;
    std::map<std::string, int> volte =
        aperture([&] { q = Quaderno::quaderniPerEvento(evento, "/", {}); });
    EXPECT_EQ(q.progetto, progetto);
    EXPECT_EQ(q.posizione,
              (Rami::Posizione{"main", casa / "repo", casa / "repo", casa / "repo/.git"}));
    // The folders above it are found by walking up from it, resolved.
    EXPECT_EQ(volte[src], 1);
    // Indexing the map yields 0 for a path that was not recorded, so a missing key reads as never
    // opened.
    EXPECT_EQ(volte[casa / "repo"], 0);
    EXPECT_EQ(volte[casa / "repo/.git"], 0);
    EXPECT_EQ(volte[casa / "repo/.git/HEAD"], 1);

    // Without the branch, a main worktree's HEAD is not read...
    volte = aperture(
        [&] { q = Quaderno::quaderniPerEvento(evento, "/", {}, Rami::Cerca::soloSeparata); });
    EXPECT_EQ(q.progetto, progetto);
    EXPECT_EQ(q.cartella, src);
    EXPECT_EQ(q.posizione, std::nullopt);
    EXPECT_EQ(volte[casa / "repo/.git/HEAD"], 0);

    // ...and a linked worktree's folder is still mapped onto the main one.
    q = Quaderno::quaderniPerEvento({{"cwd", casa / "wt/src"}}, "/", {}, Rami::Cerca::soloSeparata);
    EXPECT_EQ(q.cartella, src);
    EXPECT_EQ(q.progetto, progetto);
    ASSERT_TRUE(q.posizione);
    // The mapping needs the linked worktree's position, so it is filled in, branch included, even
    // in this mode.
    EXPECT_EQ(q.posizione->ramo, "lavoro");
}

}  // namespace
