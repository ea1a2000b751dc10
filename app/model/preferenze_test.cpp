#include "app/model/preferenze.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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
        R"({"x": {"testo": {"byte": "non base64!"}}})",
        R"({"x": {"lista": ["/a", {"byte": 1}]}})",
        R"({"x": {"lista": [{"byte": "/w==", "altro": 1}]}})",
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

TEST(Preferenze, UnTestoCheNonEUtf8TornaBytePerByte) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    const std::vector<std::string> cartelle = {"/home/u/è", "/home/u/bad\xff", "/home/u/\xc3"};
    {
        PreferenzeFile preferenze(percorso);
        preferenze.imposta("progetti", cartelle);
        preferenze.imposta("testo",
                           "a\xff"
                           "b"s);
    }
    PreferenzeFile letta(percorso);
    EXPECT_EQ(letta.lista("progetti"), cartelle);
    EXPECT_EQ(letta.testo("testo"),
              "a\xff"
              "b");
    // Valid texts are written as they are; only the others as their bytes.
    const std::string testo = Prova::leggi(percorso);
    EXPECT_NE(testo.find("\"/home/u/è\""), std::string::npos) << testo;
    EXPECT_EQ(testo.find("\xef\xbf\xbd"), std::string::npos) << testo;  // no U+FFFD
    EXPECT_NE(testo.find(R"("byte": "L2hvbWUvdS9iYWT/")"), std::string::npos) << testo;
}

// Two stores on one file, as the tray application and the command-line link
// mode: each change takes the file as it is now and applies only its own.
TEST(Preferenze, DueArchiviSulloStessoFileTengonoLeChiaviDiEntrambi) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "Brevano/preferenze.json";
    const Date::Istante data = Date::daSecondi(1796119200);
    PreferenzeFile app(percorso);
    PreferenzeFile riga(percorso);
    app.imposta("progetti", std::vector<std::string>{"/a"});
    app.imposta("vecchia", true);
    riga.imposta("collegatoIl.codex", data);
    app.imposta("configurazioneCompletata", true);  // app has not read riga's key yet
    riga.togli("vecchia");
    riga.imposta("progetti", std::vector<std::string>{"/a", "/b"});
    app.imposta("righeTolte", Dati{"[]"});  // app's stale "progetti" is not written back

    PreferenzeFile letta(percorso);
    EXPECT_EQ(letta.data("collegatoIl.codex"), data);
    EXPECT_EQ(letta.booleano("configurazioneCompletata"), true);
    EXPECT_FALSE(letta.valore("vecchia"));
    EXPECT_EQ(letta.lista("progetti"), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(letta.dati("righeTolte"), Dati{"[]"});

    // A change takes in the file as it is; rileggi takes in what came later,
    // once, and never a store's own writes.
    EXPECT_EQ(app.data("collegatoIl.codex"), data);
    EXPECT_FALSE(app.rileggi());
    EXPECT_TRUE(riga.rileggi());
    EXPECT_EQ(riga.dati("righeTolte"), Dati{"[]"});
    EXPECT_FALSE(riga.rileggi());
    riga.imposta("x", true);
    EXPECT_TRUE(app.rileggi());
    EXPECT_EQ(app.booleano("x"), true);
}

// `processi` processes at once each set `chiavi` keys of their own in the
// store at `percorso`, each `volte` times, as another user when `altroUtente`
// and this one is root (whom no permission stops); every key holds its last
// value in the end.
void scrittoriInParallelo(const std::string& percorso, int processi, int chiavi, bool altroUtente,
                          int volte = 1) {
    constexpr uid_t nessuno = 65534;
    auto nome = [](int processo, int chiave) {
        return std::to_string(processo) + "." + std::to_string(chiave);
    };
    std::vector<pid_t> figli;
    for (int processo = 0; processo < processi; ++processo) {
        pid_t figlio = fork();
        ASSERT_GE(figlio, 0);
        if (figlio == 0) {
            if (altroUtente && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(nessuno, nessuno, nessuno) != 0 ||
                 setresuid(nessuno, nessuno, nessuno) != 0))
                _exit(2);
            // Waits for the others however long they take on a busy machine.
            PreferenzeFile preferenze(percorso, std::chrono::minutes(1));
            for (std::int64_t volta = 0; volta < volte; ++volta)
                for (int chiave = 0; chiave < chiavi; ++chiave)
                    preferenze.imposta(nome(processo, chiave), volta % 10);
            _exit(0);
        }
        figli.push_back(figlio);
    }
    for (pid_t figlio : figli) {
        int stato = 0;
        ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
        EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    }
    PreferenzeFile letta(percorso);
    for (int processo = 0; processo < processi; ++processo)
        for (int chiave = 0; chiave < chiavi; ++chiave)
            EXPECT_EQ(letta.intero(nome(processo, chiave)), (volte - 1) % 10)
                << nome(processo, chiave);
}

TEST(Preferenze, ScrittoriConcorrentiNonPerdonoChiavi) {
    Prova::Cartella cartella;
    scrittoriInParallelo(cartella / "preferenze.json", 4, 25, false);
}

// Processes that each store one key of their own over and over, as the
// application, the link mode and a second launch may: every file they write
// has the same size, often on the inode number the last write freed, and
// where the file times come from a coarse clock, at the same times. Each
// store still takes in the others' keys.
TEST(Preferenze, ChiStoreRipeteNonPerdeLeChiaviDegliAltri) {
    for (const auto& [processi, volte] : {std::pair{8, 200}, std::pair{3, 300}}) {
        SCOPED_TRACE(std::to_string(processi) + " x " + std::to_string(volte));
        Prova::Cartella cartella;
        scrittoriInParallelo(cartella / "preferenze.json", processi, 1, false, volte);
    }
}

// Another process's write that leaves the file's identity, size and times
// as they were: here through a shared mapping, which dates the file at its
// first write only. The store still takes in what that write changed, both
// when it reads again and when it stores a key of its own.
TEST(Preferenze, UnaScritturaCheLasciaLaStessaImprontaSiVedeComunque) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    PreferenzeFile app(percorso);
    app.imposta("mia", std::int64_t{1});
    app.imposta("altrui", std::int64_t{1});

    // The other process writes "altrui" through its mapping twice, each time
    // when told to by a byte on `avanti`, and answers each with a byte on
    // `fatto`: first the value it holds, then 2.
    int avanti[2], fatto[2];
    ASSERT_EQ(pipe(avanti), 0);
    ASSERT_EQ(pipe(fatto), 0);
    const pid_t altro = fork();
    ASSERT_GE(altro, 0);
    if (altro == 0) {
        const int fd = open(percorso.c_str(), O_RDWR);
        struct stat info;
        if (fd < 0 || fstat(fd, &info) != 0) _exit(2);
        const auto misura = static_cast<std::size_t>(info.st_size);
        auto* byte =
            static_cast<char*>(mmap(nullptr, misura, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (byte == MAP_FAILED) _exit(2);
        const std::string_view testo(byte, misura);
        const std::size_t cifra = testo.find('1', testo.find("\"altrui\""));
        if (cifra == std::string_view::npos) _exit(2);
        char segnale = 0;
        for (char valore : {'1', '2'}) {
            if (read(avanti[0], &segnale, 1) != 1) _exit(2);
            byte[cifra] = valore;
            if (write(fatto[1], &segnale, 1) != 1) _exit(2);
        }
        _exit(0);
    }
    auto passo = [&] {
        char segnale = 0;
        ASSERT_EQ(write(avanti[1], &segnale, 1), 1);
        ASSERT_EQ(read(fatto[0], &segnale, 1), 1);
    };
    auto impronta = [&] {
        struct stat info {};
        EXPECT_EQ(stat(percorso.c_str(), &info), 0);
        return std::tuple(info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
                          info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    };
    passo();                      // the mapping's first write: it dates the file
    EXPECT_FALSE(app.rileggi());  // and the store takes the file as it is now
    const auto prima = impronta();
    passo();  // a later write through it leaves the dates alone
    ASSERT_EQ(impronta(), prima);
    int stato = 0;
    ASSERT_EQ(waitpid(altro, &stato, 0), altro);
    ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    for (int fd : {avanti[0], avanti[1], fatto[0], fatto[1]}) close(fd);

    EXPECT_TRUE(app.rileggi());
    EXPECT_EQ(app.intero("altrui"), 2);
    app.imposta("mia", std::int64_t{3});
    PreferenzeFile letta(percorso);
    EXPECT_EQ(letta.intero("mia"), 3);
    EXPECT_EQ(letta.intero("altrui"), 2);
}

// A lock file this user may not write (left by a run as another user, or a
// folder in its place) still serialises the writers: none goes on unlocked.
TEST(Preferenze, UnBloccoCheNonSiPuoScrivereTieneComunque) {
    const struct {
        const char* nome;
        std::function<void(const std::string&)> prepara;
    } casi[] = {
        {"read-only lock file",
         [](const std::string& blocco) {
             Prova::scrivi(blocco, "");
             chmod(blocco.c_str(), 0444);
         }},
        {"lock file not ours to open",
         [](const std::string& blocco) {
             Prova::scrivi(blocco, "");
             chmod(blocco.c_str(), 0);
         }},
        {"a folder in its place",
         [](const std::string& blocco) { std::filesystem::create_directory(blocco); }},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Prova::Cartella cartella;
        const std::string percorso = cartella / "preferenze.json";
        caso.prepara(percorso + ".lock");
        // The writers, another user when this is root, own the folder.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(cartella.percorso().c_str(), 65534, 65534), 0);
        }
        scrittoriInParallelo(percorso, 8, 10, true);
    }
}

// Another process holds the lock (a link command stopped with Ctrl-Z): a
// change waits a bounded time and stays in memory; a later refresh writes it
// once the lock is free.
TEST(Preferenze, UnBloccoTenutoDaAltriNonFermaIlCambio) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    PreferenzeFile preferenze(percorso);
    int preso[2];
    int lascia[2];
    ASSERT_EQ(pipe(preso), 0);
    ASSERT_EQ(pipe(lascia), 0);
    const pid_t altro = fork();
    ASSERT_GE(altro, 0);
    if (altro == 0) {
        // A safety net should the change wait for it: it lets go in the end.
        alarm(30);
        close(lascia[1]);
        const int fd = open((percorso + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        char segno = 'x';
        if (write(preso[1], &segno, 1) != 1) _exit(1);
        while (read(lascia[0], &segno, 1) < 0) {
        }
        _exit(0);
    }
    close(preso[1]);
    close(lascia[0]);
    char segno;
    ASSERT_EQ(read(preso[0], &segno, 1), 1);

    preferenze.imposta("progetti", std::vector<std::string>{"/a"});
    EXPECT_EQ(waitpid(altro, nullptr, WNOHANG), 0) << "the change waited for the lock";
    EXPECT_EQ(preferenze.lista("progetti"), std::vector<std::string>{"/a"});
    EXPECT_FALSE(File::esiste(percorso));
    preferenze.imposta("configurazioneCompletata", true);
    EXPECT_FALSE(preferenze.rileggi()) << "nothing new while the lock is held";
    EXPECT_FALSE(File::esiste(percorso));

    close(lascia[1]);
    ASSERT_EQ(waitpid(altro, nullptr, 0), altro);
    EXPECT_FALSE(preferenze.rileggi()) << "its own changes are nothing new";
    const std::optional<PreferenzeMemoria> letta = PreferenzeFile::leggi(percorso);
    ASSERT_TRUE(letta);
    EXPECT_EQ(letta->lista("progetti"), std::vector<std::string>{"/a"});
    EXPECT_EQ(letta->booleano("configurazioneCompletata"), true);
    close(preso[0]);
}

// A file spoilt by someone else while the store is open: its values stay,
// and the next change sets the file aside and writes them back.
TEST(Preferenze, UnFileGuastatoDaAltriNonFaPerdereIValori) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "preferenze.json";
    PreferenzeFile preferenze(percorso);
    preferenze.imposta("progetti", std::vector<std::string>{"/a"});
    Prova::scrivi(percorso, "{ mezzo scritto");
    EXPECT_FALSE(preferenze.rileggi());
    EXPECT_EQ(preferenze.lista("progetti"), std::vector<std::string>{"/a"});
    preferenze.imposta("b", true);
    EXPECT_EQ(Prova::leggi(percorso + ".bad"), "{ mezzo scritto");
    PreferenzeFile letta(percorso);
    EXPECT_EQ(letta.lista("progetti"), std::vector<std::string>{"/a"});
    EXPECT_EQ(letta.booleano("b"), true);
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

// The records after a reader's mark, moving it on; "(again)" first when the
// log was replaced since.
std::vector<std::string> nuove(const Preferenze& preferenze, Registro::Segno& segno) {
    std::vector<std::string> voci;
    auto voce = [&](std::string_view testo) { voci.emplace_back(testo); };
    if (!preferenze.leggiRegistro("righeTolte", segno, voce)) {
        voci.push_back("(again)");
        EXPECT_TRUE(preferenze.leggiRegistro("righeTolte", segno, voce));
    }
    return voci;
}

// A log written through one store is read through another (in memory: the
// same), each reader taking only what is new to it; a value's store never
// copies it.
TEST(Preferenze, UnRegistroCresceAParteEOgniLettorePrendeIlNuovo) {
    Prova::Cartella cartella;
    const std::string percorso = cartella / "Brevano/preferenze.json";
    PreferenzeMemoria memoria;
    PreferenzeFile app(percorso);
    PreferenzeFile riga(percorso);
    using Voci = std::vector<std::string>;
    for (auto [scrive, legge] : {std::pair<Preferenze*, Preferenze*>{&memoria, &memoria},
                                 std::pair<Preferenze*, Preferenze*>{&app, &riga}}) {
        SCOPED_TRACE(scrive == &memoria ? "in memory" : "in the file");
        Registro::Segno primo, secondo;
        EXPECT_EQ(nuove(*legge, primo), Voci{});
        ASSERT_TRUE(scrive->scriviRegistro("righeTolte", {"a", "b"}, false));
        EXPECT_EQ(nuove(*legge, primo), (Voci{"a", "b"}));
        ASSERT_TRUE(scrive->scriviRegistro("righeTolte", {"c"}, false));
        EXPECT_EQ(nuove(*legge, primo), Voci{"c"});
        EXPECT_EQ(nuove(*legge, secondo), (Voci{"a", "b", "c"}));
        ASSERT_TRUE(scrive->scriviRegistro("righeTolte", {"d"}, true));
        EXPECT_EQ(nuove(*legge, primo), (Voci{"(again)", "d"}));
        ASSERT_TRUE(legge->scriviRegistro("righeTolte", {}, true));
        EXPECT_EQ(nuove(*scrive, secondo), Voci{"(again)"});
        ASSERT_TRUE(scrive->scriviRegistro("righeTolte", {"e"}, false));
        scrive->imposta("progetti", std::vector<std::string>{"/a"});
        EXPECT_FALSE(scrive->valore("righeTolte"));
    }
    EXPECT_EQ(Prova::leggi(cartella / "Brevano/righeTolte.log"), "e\n");
    EXPECT_EQ(Prova::leggi(percorso).find("\"e\""), std::string::npos);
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
