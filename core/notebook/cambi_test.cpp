/*
 * Exercises the change notices end to end on real files: snapshot storage and pruning, the
 * comparison of two notebook texts, the wording and cutting of the notice, and the answer printed
 * for an agent. The first tests call single functions with small tables of cases. Those built on
 * ChatTest play a whole chat: a start stores a snapshot through ricorda() or a first controlla(),
 * a notebook file is then changed on disk, and a later call must tell, absorb or ignore the
 * change. The snapshots folder and the general notebook's path are process-wide settings, so the
 * fixture redirects them before a test touches any file.
 */
#include "core/notebook/cambi.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <tuple>
#include <utility>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/base/prova.hpp"
#include "core/base/testo.hpp"
#include "core/notebook/copie.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using Testi = std::vector<std::string>;
using Json::Valore;

// The one clock reading shared by the tests. Snapshots store it in UTC, where it reads
// 2026-12-17T09:00:00Z, an hour behind the local time given here; a test below searches a snapshot
// for that very text.
const Date::Istante adesso = Prova::alle(2026, 12, 17, 10, 0);

// The same heading opens both texts of a comparison, so it can add nothing to a difference.
const std::string testata = "# Brevano — sito\n\n";

// A notebook text from the entries of three sections.
std::string quaderno(const Testi& direttive, const Testi& lavoro, const Testi& stato = {},
                     const Testi& decisioni = {}) {
    // The sections are written in a fixed order that is not the parameters' order: `lavoro` is the
    // second argument but the last section. Whatever a test appends to the result therefore falls
    // under «Chi ci lavora adesso» unless it brings its own heading.
    std::string testo = testata;
    // An empty list still writes its heading, so a section that loses its last entry stays present
    // and empty instead of vanishing from the text.
    auto sezione = [&](const char* titolo, const Testi& voci) {
        testo += std::string("## ") + titolo + "\n";
        for (const std::string& voce : voci) testo += "- " + voce + "\n";
        testo += "\n";
    };
    sezione("Direttive", direttive);
    sezione("Stato", stato);
    sezione("Decisioni", decisioni);
    sezione("Chi ci lavora adesso", lavoro);
    return testo;
}

// The permission bits alone: the mask drops the file type that st_mode also carries, so a folder
// and a file can both be compared with a plain octal number.
mode_t modo(const std::string& percorso) {
    struct stat info;
    EXPECT_EQ(stat(percorso.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// Every test gets its own snapshots folder and general notebook.
class CambiTest : public testing::Test {
  protected:
    // Both functions return references to settings that outlive a test, so they must be set again
    // here, or a test would go on using the previous one's paths.
    void SetUp() override {
        Cambi::cartella() = dati / "sessioni";
        Quaderno::percorsoGenerale() = dati / "Generale/BREVANO.md";
    }

    Prova::Cartella dati;
};

TEST(Cambi, ModoFromText) {
    EXPECT_EQ(Cambi::modo("cambi"), Cambi::Modo::cambi);
    EXPECT_EQ(Cambi::modo("sincronizza"), Cambi::Modo::sincronizza);
    // The match is exact: another case, a trailing blank, or an option-like text names no mode.
    for (const char* altro : {"", "Cambi", "cambi ", "sync", "--prova"})
        EXPECT_EQ(Cambi::modo(altro), std::nullopt) << altro;
}

// The rows fix what "usable" means: a blank text or a number is passed over in favour of the next
// key, while a usable value is returned untrimmed. An event that is an array has no keys and so no
// session.
TEST(Cambi, SessionTakesTheFirstUsableKey) {
    struct Caso {
        const char* json;
        std::optional<std::string> attesa;
    } casi[] = {
        {R"({"session_id":"a","conversation_id":"b"})", "a"},
        {R"({"session_id":"  ","conversation_id":"b"})", "b"},
        {R"({"session_id":7,"conversationId":"c"})", "c"},
        {R"({"sessionId":" d "})", " d "},  // kept as it stands
        {R"({"session_id":"\t"})", std::nullopt},
        {R"({"cwd":"/x"})", std::nullopt},
        {R"(["session_id"])", std::nullopt},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(Cambi::sessione(*Json::leggi(caso.json)), caso.attesa) << caso.json;
}

TEST(Cambi, EventIsAnObjectOrEmpty) {
    EXPECT_EQ(Quaderno::evento(R"({"a":1})"), Valore({{"a", 1}}));
    // Empty input, valid JSON that is no object, broken JSON and a string with an invalid UTF-8
    // byte all end as the same empty object, so callers can look up keys without a separate error
    // path.
    for (const char* ingresso : {"", "[1]", "\"x\"", "{", "{\"a\":\"\xff\"}"})
        EXPECT_EQ(Quaderno::evento(ingresso), Valore::object()) << ingresso;
}

TEST_F(CambiTest, SnapshotFileStaysInsideTheFolder) {
    const std::string cartella = Cambi::cartella();
    // The agent id stays readable in the name when it qualifies, but the session id is hashed even
    // when it is as plain as "abc".
    EXPECT_EQ(Cambi::file("claude", "abc"), cartella + "/claude-" + Copie::codice("abc") + ".json");
    // Blanks around a session id are part of it.
    EXPECT_NE(Cambi::file("claude", " abc "), Cambi::file("claude", "abc"));
    // One byte over the 64 allowed, so it is hashed; substr(1) below gives exactly 64 and is kept
    // as it stands.
    const std::string lungo(65, 'a');
    // The list covers path separators, parent folders, the empty id, a non-ASCII letter, a blank
    // and a line break. With none of them may the id reach the file name unhashed, or the path
    // could leave the folder.
    for (const std::string& agente :
         std::vector<std::string>{"../../x", "a/b", "..", "", "è", "a b", "x\n", lungo}) {
        std::string percorso = Cambi::file(agente, "s");
        EXPECT_EQ(percorso,
                  cartella + "/" + Copie::codice(agente) + "-" + Copie::codice("s") + ".json")
            << agente;
    }
    EXPECT_EQ(Percorsi::nome(Cambi::file("Gemini_2-x", "s")),
              "Gemini_2-x-" + Copie::codice("s") + ".json");
    EXPECT_EQ(Percorsi::nome(Cambi::file(lungo.substr(1), "s")),
              lungo.substr(1) + "-" + Copie::codice("s") + ".json");
}

TEST_F(CambiTest, SnapshotRoundTripIsPrivate) {
    const std::string percorso = Cambi::file("codex", "s1");
    // One of the two texts is empty: an empty notebook must come back as an entry with an empty
    // text, which is different from having no entry.
    Cambi::Ricordo ricordo{{{"/p/BREVANO.md", "# è\n- a/b\n"}, {"/q/BREVANO.md", ""}},
                           Date::daSecondi(1'800'000'000)};
    Cambi::salva(ricordo, percorso);
    EXPECT_EQ(Cambi::leggi(percorso), ricordo);
    EXPECT_EQ(modo(Cambi::cartella()), 0700u);
    EXPECT_EQ(modo(percorso), 0600u);
    const std::string testo = Prova::leggi(percorso);
    // Slashes are escaped as "\/" in paths and texts alike, while "è" stays as plain UTF-8.
    // Recognising an unchanged snapshot by its bytes depends on the writing staying uniform.
    EXPECT_NE(testo.find(R"("\/p\/BREVANO.md":"# è\n- a\/b\n")"), std::string::npos) << testo;
    EXPECT_NE(testo.find(R"("data":"2027-01-15T08:00:00Z")"), std::string::npos) << testo;
    EXPECT_EQ(testo.find('\n'), std::string::npos);  // compact

    // Written byte for byte as the JSON writer writes it, escapes included.
    const Cambi::Ricordo difficile{
        {{"/q/BREVANO.md", std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f è 😀 \u2028")}},
        Date::daSecondi(1'800'000'000)};
    Cambi::salva(difficile, percorso);
    Json::Valore atteso = {{"data", "2027-01-15T08:00:00Z"},
                           {"quaderni", {{"/q/BREVANO.md", difficile.quaderni.begin()->second}}}};
    // Between the date and the texts, each text's size and signature.
    std::string scritto = Prova::leggi(percorso);
    // The signature entry begins with the text's size in bytes, not characters, which is what
    // size() gives here for the multi-byte letters.
    const std::string misura = std::to_string(difficile.quaderni.begin()->second.size());
    const std::size_t impronte = scritto.find(R"(,"impronte":{"\/q\/BREVANO.md":")" + misura + ":");
    const std::size_t quaderni = scritto.find(R"(},"quaderni":{)");
    ASSERT_NE(impronte, std::string::npos) << scritto;
    ASSERT_NE(quaderni, std::string::npos) << scritto;
    // Cuts from the comma before "impronte" through the brace that closes it. The match at
    // `quaderni` starts on that brace, hence the + 1; the comma after it stays to join the date to
    // the texts, leaving valid JSON that the plain writer can reproduce.
    scritto.erase(impronte, quaderni + 1 - impronte);
    EXPECT_EQ(scritto, Json::scrivi(atteso, {.barreEscape = true}));
    EXPECT_EQ(Cambi::leggi(percorso), difficile);
}

TEST_F(CambiTest, SalvaWritesWhenTheFolderCannotBeCreated) {
    // A failure to create the snapshots folder does not stop the write.
    Prova::scrivi(dati / "file", "");
    // A regular file stands where the parent folder would have to be, so creating the snapshots
    // folder must fail whatever the user's permissions. The snapshot itself goes to `dati`, which
    // can be written.
    Cambi::cartella() = dati / "file/sessioni";
    const Cambi::Ricordo ricordo{{{"/p/BREVANO.md", "# p\n"}}, adesso};
    Cambi::salva(ricordo, dati / "s.json");
    EXPECT_EQ(Cambi::leggi(dati / "s.json"), ricordo);
}

TEST_F(CambiTest, UndecodableSnapshotIsNone) {
    const std::string percorso = dati / "s.json";
    EXPECT_EQ(Cambi::leggi(percorso), std::nullopt);  // missing
    // Besides broken JSON, the rows leave out one member at a time, give one the wrong type, or
    // spoil the date. A date with fractions of a second is refused too: the snapshot format has
    // whole seconds.
    for (const char* testo :
         {"", "{}", "[]", R"({"quaderni":{}})", R"({"data":"2026-01-01T00:00:00Z"})",
          R"({"quaderni":{"a":1},"data":"2026-01-01T00:00:00Z"})",
          R"({"quaderni":[],"data":"2026-01-01T00:00:00Z"})", R"({"quaderni":{},"data":"ieri"})",
          R"({"quaderni":{},"data":"2026-01-01T00:00:00.500Z"})"}) {
        Prova::scrivi(percorso, testo);
        EXPECT_EQ(Cambi::leggi(percorso), std::nullopt) << testo;
    }
    // An unknown member is no reason to refuse a snapshot. Signatures rely on the same tolerance
    // in files that lack them or hold more than the two basic members.
    Prova::scrivi(percorso, R"({"quaderni":{"a":"x"},"data":"2026-01-01T00:00:00Z","altro":1})");
    EXPECT_TRUE(Cambi::leggi(percorso));
}

TEST_F(CambiTest, TestiReadsEachPathOnceAndLeavesOutUnreadable) {
    const std::string a = dati / "a/BREVANO.md", b = dati / "b/BREVANO.md";
    Prova::scrivi(a, "uno");
    Prova::scrivi(b, "\xff\xfe");
    std::filesystem::create_directories(dati / "c/BREVANO.md");
    // Out of five paths one entry remains: the repeated path folds into one, and the text that is
    // not UTF-8, the folder bearing a notebook's name and the missing file leave no entry, not
    // even an empty one.
    auto testi = Cambi::testi({a, b, a, dati / "c/BREVANO.md", dati / "manca/BREVANO.md"});
    EXPECT_EQ(testi, (std::map<std::string, std::string>{{a, "uno"}}));
    // The file still holds "uno", so getting the other text back shows that a text passed in wins
    // over the disk.
    EXPECT_EQ(Cambi::testi({a}, {{a, "già letto"}}).at(a), "già letto");
}

TEST_F(CambiTest, PulisciDeletesOnlyOldSnapshotFiles) {
    const std::string c = Cambi::cartella();
    std::filesystem::create_directories(c);
    // The limit is strict: a file exactly seven days old stays and one a second older goes. The
    // suffix is compared with its case, so "VECCHIO.JSON" stays however old it is.
    const auto settimana = std::chrono::days(7);
    struct Voce {
        std::string nome;
        Date::Istante quando;
        bool resta;
    } voci[] = {
        {"vecchio.json", adesso - settimana - std::chrono::seconds(1), false},
        {"giovane.json", adesso - std::chrono::days(6), true},
        {"al-limite.json", adesso - settimana, true},
        {"vecchio.txt", adesso - std::chrono::days(30), true},
        {"VECCHIO.JSON", adesso - std::chrono::days(30), true},
    };
    for (const Voce& voce : voci) {
        Prova::scrivi(c + "/" + voce.nome, "{}");
        Prova::modificato(c + "/" + voce.nome, voce.quando);
    }
    // A folder whose name ends in ".json" is old enough to go, but it is not a snapshot file. It
    // is given content so that a recursive delete would be noticed.
    std::filesystem::create_directories(c + "/cartella.json/dentro.json");
    Prova::modificato(c + "/cartella.json", adesso - std::chrono::days(30));
    Prova::scrivi(dati / "fuori.json", "{}");
    Prova::modificato(dati / "fuori.json", adesso - std::chrono::days(30));
    // The link points at an old file outside the folder. Neither may go: judging the link by its
    // target's age would delete it, and following it would reach beyond the snapshots.
    std::filesystem::create_symlink(dati / "fuori.json", c + "/legame.json");

    Cambi::pulisci(adesso);
    for (const Voce& voce : voci)
        EXPECT_EQ(File::esiste(c + "/" + voce.nome), voce.resta) << voce.nome;
    EXPECT_TRUE(File::cartella(c + "/cartella.json/dentro.json"));
    EXPECT_TRUE(File::esiste(c + "/legame.json"));
    EXPECT_TRUE(File::esiste(dati / "fuori.json"));

    Cambi::cartella() = dati / "non-esiste";
    Cambi::pulisci(adesso);  // nothing to list: nothing happens
}

TEST(Cambi, ToccaQuadernoSearchesTheToolInput) {
    struct Caso {
        const char* json;
        bool attesa;
    } casi[] = {
        {R"({"tool_input":{"file_path":"/home/anna/sito/BREVANO.md"}})", true},
        {R"({"tool_input":{"command":"cat brevano.MD | head"}})", true},
        {R"({"toolCall":"leggi Brevano.md"})", true},
        {R"({"tool_call":[1,true,null,["x",{"y":"BREVANO.md"}]]})", true},
        {R"({"input":{"BREVANO.md":1}})", true},  // a key names it too
        {R"({"tool_input":{"path":"/è/Brevano.Md"}})", true},
        {R"({"tool_input":{"file_path":"/sito/BREVANO-archivio.md"}})", false},
        {R"({"tool_input":{"file_path":"/sito/BREVANO.txt"}})", false},
        {R"({"tool_input":42,"prompt":"BREVANO.md"})", false},
        {R"({"tool_response":"BREVANO.md"})", false},
        {R"({"cwd":"/sito"})", false},
        // As the serialised input reads: a backspace is written "\b".
        {R"({"tool_input":{"x":"\bREVANO.md"}})", true},
        {R"({"tool_input":"\bREVANO.md"})", false},
        {R"({"tool_input":{"x":"BREVANO\n.md"}})", false},
    };
    // An input that is an object or array is searched as serialised text, but one that is itself a
    // string is searched as the string. So a backspace before "REVANO.md" supplies the missing "b"
    // in the first form, as the letter of its escape, and not in the second.
    for (const Caso& caso : casi)
        EXPECT_EQ(Cambi::toccaQuaderno(*Json::leggi(caso.json)), caso.attesa) << caso.json;
    EXPECT_FALSE(Cambi::toccaQuaderno(Valore::array()));
}

TEST(Cambi, ToccaQuadernoSurvivesDeepNesting) {
    // Deep enough that a walk with one call per level would be likely to exhaust the stack.
    // Parsing, searching and destroying the value must all cope with it.
    const std::size_t livelli = 300'000;
    for (const auto& [apri, chiudi] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
        std::string json = R"({"session_id":"s","tool_input":)";
        for (std::size_t i = 0; i < livelli; ++i) json += apri;
        json += "\"/x/BREVANO.md\"";
        for (std::size_t i = 0; i < livelli; ++i) json += chiudi;
        json += "}";
        Valore dati = Quaderno::evento(json);
        // evento() gives an empty object for input it cannot parse, so without this check a
        // parsing failure would look like a failed search.
        ASSERT_TRUE(dati.contains("tool_input")) << apri;
        EXPECT_TRUE(Cambi::toccaQuaderno(dati)) << apri;
    }
}

TEST(Cambi, DifferenzaOfTheThreeSections) {
    // Repeated entries are placed on both sides because they are treated differently: "w4", new
    // twice, is told once, while "w2", gone twice, is told twice.
    const std::string prima = quaderno({"d1", "d2"}, {"w1", "w2", "w2", "w3"}, {"s1"}, {"dec1"});
    const std::string dopo =
        quaderno({"d1", "d3"}, {"w1", "w4", "w4", "w5"}, {"s1", "s2"}, {"dec1", "dec2"});
    Cambi::Differenza d = Cambi::differenza(prima, dopo);
    EXPECT_EQ(d.direttive, Testi({"d3"}));  // d2 removed: no difference
    EXPECT_EQ(d.lavoroNuove, Testi({"w4", "w5"}));
    EXPECT_EQ(d.lavoroTolte, Testi({"w2", "w2", "w3"}));
    EXPECT_EQ(d.stato, Testi({"s2"}));
    EXPECT_FALSE(d.vuota());

    // Decisions, to-dos and removed directives or state make no difference.
    std::string altro =
        quaderno({"d1"}, {"w1", "w2", "w2", "w3"}, {}, {"dec1", "nuova"}) + "## Da fare\n- x\n";
    // Here "d2" and "s1" are gone, a decision is new and a whole to-do section has appeared, yet
    // the result is empty. In the work section alone a removal counts, because it means that work
    // has ended.
    EXPECT_TRUE(Cambi::differenza(prima, altro).vuota());
    EXPECT_EQ(Cambi::differenza(prima, prima), Cambi::Differenza());
}

TEST(Cambi, AvvisoText) {
    EXPECT_EQ(Cambi::avviso({}), std::nullopt);
    EXPECT_EQ(Cambi::avviso({{"/a/BREVANO.md", {}}}), std::nullopt);

    // The directive holds a line break, which the notice must turn into a blank; otherwise the
    // second half would read as a line of its own.
    Cambi::Differenza d{{"2026-12-17 · parla\ninglese"}, {"w"}, {"t1", "t2"}, {"s"}};
    // The first notebook has no difference, so not even its path may appear in the notice.
    EXPECT_EQ(Cambi::avviso({{"/a/BREVANO.md", {}}, {"/b/BREVANO.md", d}}),
              "Brevano: mentre lavoravi un'altra AI (o l'utente) ha cambiato il quaderno "
              "condiviso. Ecco solo le righe cambiate:\n"
              "\n/b/BREVANO.md\n"
              "Direttive nuove:\n- 2026-12-17 · parla inglese\n"
              "«Chi ci lavora adesso», righe nuove:\n- w\n"
              "«Chi ci lavora adesso», righe tolte (lavoro finito):\n- t1\n- t2\n"
              "«Stato», righe nuove:\n- s\n"
              "Tienine conto da adesso: le direttive nuove valgono subito. Il resto è nel file.");

    std::string lunga;
    // 350 characters are 50 more than tettoRiga allows. Being two bytes each, they also show that
    // the cut counts characters: at 300 bytes only 150 would be left. The ellipsis comes on top of
    // the 300.
    for (int i = 0; i < 350; ++i) lunga += "è";
    std::string avviso = *Cambi::avviso({{"/b/BREVANO.md", {{}, {}, {}, {lunga}}}});
    std::string tagliata;
    for (int i = 0; i < 300; ++i) tagliata += "è";
    EXPECT_NE(avviso.find("\n- " + tagliata + "…\n"), std::string::npos);
}

TEST(Cambi, AvvisoIsCutToTheCap) {
    // Lines of 100 multi-byte characters: the cap counts characters, not bytes.
    std::string riga;
    for (int i = 0; i < 100; ++i) riga += "à";
    Cambi::Differenza d;
    // With the dash, number and line break each line takes 104 or 105 characters, so forty of them
    // come to about 4,200 and the first notebook alone goes past the 1,500 allowed. The second can
    // then have no room, not even for its path.
    for (int i = 0; i < 40; ++i) d.lavoroNuove.push_back(std::to_string(i) + riga);
    std::string avviso = *Cambi::avviso({{"/a/BREVANO.md", d}, {"/b/BREVANO.md", d}});
    const std::string fine =
        "[… altre righe cambiate: leggile nel file]\n"
        "Tienine conto da adesso: le direttive nuove valgono subito. Il resto è nel file.";
    EXPECT_TRUE(avviso.ends_with("\n" + fine)) << avviso;
    EXPECT_LE(Testo::caratteri(avviso), Cambi::tetto);
    // The lower bound shows that the cut is not made too early: a line needs 105 characters at
    // most, so a notice more than 110 short of the cap would still have had room for another.
    EXPECT_GT(Testo::caratteri(avviso), Cambi::tetto - 110);  // cut at the line that no longer fit
    EXPECT_EQ(avviso.find("/b/BREVANO.md"), std::string::npos);

    // A notebook that fits exactly is not cut.
    std::string intera = *Cambi::avviso({{"/a/BREVANO.md", {{}, {}, {}, {"x"}}}});
    EXPECT_EQ(intera.find("[…"), std::string::npos);
}

TEST(Cambi, RispostaShapes) {
    const Valore evento = {{"hook_event_name", "PostToolUse"}};
    // These two agents get an empty JSON object when there is nothing to tell; for others, known
    // or not, nothing is printed.
    EXPECT_EQ(Cambi::risposta(std::nullopt, "cursor", evento), "{}");
    EXPECT_EQ(Cambi::risposta(std::nullopt, "antigravity", evento), "{}");
    EXPECT_EQ(Cambi::risposta(std::nullopt, "claude", evento), std::nullopt);
    EXPECT_EQ(Cambi::risposta(std::nullopt, "altro", evento), std::nullopt);

    // The slash stays unescaped here, unlike in the snapshot files: the answer is written with
    // other JSON options.
    EXPECT_EQ(Cambi::risposta("a/b", "cursor", evento), R"({"additional_context":"a/b"})");
    EXPECT_EQ(Cambi::risposta("t", "antigravity", evento),
              R"({"injectSteps":[{"systemMessage":{"systemMessage":"t"}}]})");
    // The first of the two keys that holds a text gives the event name, even if that text is
    // empty; a number is skipped. With neither key the name falls back to "PostToolUse".
    struct Caso {
        Valore dati;
        const char* nome;
    } casi[] = {
        {{{"hook_event_name", "UserPromptSubmit"}, {"hookEventName", "X"}}, "UserPromptSubmit"},
        {{{"hook_event_name", 3}, {"hookEventName", "afterTool"}}, "afterTool"},
        {{{"hook_event_name", ""}}, ""},
        {Valore::object(), "PostToolUse"},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(
            Cambi::risposta("t\n", "gemini", caso.dati),
            std::string(R"({"hookSpecificOutput":{"additionalContext":"t\n","hookEventName":")") +
                caso.nome + "\"}}")
            << caso.dati.dump();
}

// A chat in a project folder under the home folder, with an enclosing
// project and the general notebook.
class ChatTest : public CambiTest {
  protected:
    void SetUp() override {
        // The base class must run first: it sets the general notebook's path, which the last write
        // below uses.
        CambiTest::SetUp();
        Prova::scrivi(progetto, quaderno({"d1"}, {"w1"}));
        Prova::scrivi(superiore, quaderno({"grande"}, {}));
        Prova::scrivi(Quaderno::percorsoGenerale(), quaderno({"generale"}, {}));
    }

    // The hook event of this chat, with extra members.
    std::string evento(Valore extra = Valore::object()) const {
        // The fixed members are set after the extra ones and override them, so a test that needs
        // another session or folder has to build its event by hand.
        extra["session_id"] = "chat-1";
        extra["cwd"] = cartella;
        extra["hook_event_name"] = "PostToolUse";
        return extra.dump();
    }

    std::optional<std::string> controlla(Cambi::Modo modo = Cambi::Modo::cambi,
                                         const std::string& ingresso = "",
                                         const Quaderno::Ambiente& ambiente = {}) const {
        // An empty `ingresso` stands for the plain event of this chat. The current folder passed
        // on is "/", so the project notebooks can be found only through the event's "cwd".
        std::string testo = ingresso.empty() ? evento() : ingresso;
        return Cambi::controlla(Quaderno::evento(testo), "/", "claude", modo, ambiente, adesso);
    }

    // The texts of the notebooks as a chat start reads them, with their
    // versions.
    static std::pair<std::map<std::string, std::string>, Cambi::Versioni> letture(
        const std::vector<std::string>& quaderni) {
        // Texts and versions come from the same read, so each version belongs to the text beside
        // it. That pairing is what lets a recorded version stand in for the text later.
        std::pair<std::map<std::string, std::string>, Cambi::Versioni> lette;
        for (const std::string& quaderno : quaderni) {
            File::Contenuto contenuto = File::leggi(quaderno);
            EXPECT_TRUE(contenuto.letto() && contenuto.versione) << quaderno;
            lette.first.emplace(quaderno, contenuto.testo);
            if (contenuto.versione) lette.second.emplace(quaderno, *contenuto.versione);
        }
        return lette;
    }

    std::optional<Cambi::Ricordo> ricordo() const {
        return Cambi::leggi(Cambi::file("claude", "chat-1"));
    }

    // The members below are built from this one, and C++ initialises them in the order they are
    // declared, so `base` has to stay first.
    const std::string base = Prova::casa() + "/progetti";
    const std::string cartella = base + "/grande/sito";
    const std::string progetto = cartella + "/BREVANO.md";
    const std::string superiore = base + "/grande/BREVANO.md";

    // The project folders lie under the home folder and not inside `dati`, so they need a removal
    // of their own, or the next test would find these notebooks.
    void TearDown() override { std::filesystem::remove_all(base); }
};

TEST_F(ChatTest, RicordaStoresWhatTheChatReceived) {
    const Testi quaderni = {progetto, superiore, Quaderno::percorsoGenerale()};
    Cambi::ricorda("claude", Valore{{"cwd", cartella}}, quaderni, adesso);  // no session
    Cambi::ricorda("claude", Quaderno::evento(evento()), {}, adesso);       // no notebooks
    // Both calls must return before writing: not even the snapshots folder appears.
    EXPECT_FALSE(File::esiste(Cambi::cartella()));

    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso);
    ASSERT_TRUE(ricordo());
    EXPECT_EQ(ricordo()->quaderni, Cambi::testi(quaderni));
    EXPECT_EQ(ricordo()->data, adesso);

    // Texts already read are taken as they were read.
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso,
                   {{progetto, "# come letto\n"}});
    // The file on disk has not changed. The snapshot must hold what the chat was really given,
    // even if the file has moved on since it was read.
    EXPECT_EQ(ricordo()->quaderni.at(progetto), "# come letto\n");
}

TEST_F(ChatTest, RicordaLeavesAnUnchangedSnapshotInPlace) {
    const std::string file = Cambi::file("claude", "chat-1");
    // The inode tells a rewrite from a renewal: an atomic write puts a new file in place of the
    // old one, while changing the modification time keeps the same file.
    auto stato = [&file] {
        struct stat info;
        EXPECT_EQ(stat(file.c_str(), &info), 0);
        return info;
    };
    const Testi quaderni = {progetto, superiore, Quaderno::percorsoGenerale()};
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso);
    const ino_t primo = stato().st_ino;

    // The same texts a day later: the file stays as it is, but its
    // modification time, by which pruning goes, is renewed as by a write.
    Prova::modificato(file, Date::daSecondi(86400));
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso + std::chrono::days(1));
    EXPECT_EQ(stato().st_ino, primo);
    // The call passed a time one day later, so the unchanged date is further proof that the
    // content was not written again.
    EXPECT_EQ(ricordo()->data, adesso);
    EXPECT_GT(stato().st_mtim.tv_sec, 86400);

    // A changed text, or a notebook no longer sent, stores the snapshot anew.
    Prova::scrivi(progetto, quaderno({"d1", "d2"}, {"w1"}));
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso);
    EXPECT_EQ(ricordo()->quaderni, Cambi::testi(quaderni));
    // The remaining texts are the same as stored, yet the snapshot must be replaced: it has to
    // match the list exactly, not merely contain it.
    const Testi senzaSuperiore = {progetto, Quaderno::percorsoGenerale()};
    Cambi::ricorda("claude", Quaderno::evento(evento()), senzaSuperiore, adesso);
    EXPECT_EQ(ricordo()->quaderni, Cambi::testi(senzaSuperiore));
}

TEST_F(ChatTest, ASameSizeChangeInTheSameSecondIsStored) {
    const std::string file = Cambi::file("claude", "chat-1");
    const Testi quaderni = {progetto, superiore, Quaderno::percorsoGenerale()};
    // Access and modification time are pinned to the same second, so that after each edit neither
    // size nor modification time gives the change away.
    const timespec tempo[2] = {{1'800'000'000, 0}, {1'800'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, progetto.c_str(), tempo, 0), 0);
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso);
    // The same size and modification time, another text.
    const std::string prima = Prova::leggi(progetto);
    std::string dopo = prima;
    // Turns "d1" into "x1", one byte for another, which keeps the size.
    dopo[dopo.find("d1")] = 'x';
    Prova::scrivi(progetto, dopo);
    ASSERT_EQ(utimensat(AT_FDCWD, progetto.c_str(), tempo, 0), 0);
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso);
    EXPECT_EQ(ricordo()->quaderni.at(progetto), dopo);
    // The mid-chat check tells it too, once.
    Prova::scrivi(progetto, prima);
    ASSERT_EQ(utimensat(AT_FDCWD, progetto.c_str(), tempo, 0), 0);
    // The snapshot now holds "x1" and the file "d1" again, so "d1" is told as new; the loss of
    // "x1" is a removed directive and is not mentioned.
    std::optional<std::string> avviso = controlla();
    ASSERT_TRUE(avviso);
    EXPECT_NE(avviso->find("Direttive nuove:\n- d1\n"), std::string::npos) << *avviso;
    EXPECT_EQ(controlla(), std::nullopt);

    // A snapshot written without signatures is read, and stored anew with them.
    Json::Valore vecchio = {{"data", "2026-12-17T09:00:00Z"}, {"quaderni", Cambi::testi(quaderni)}};
    Prova::scrivi(file, Json::scrivi(vecchio, {.barreEscape = true}));
    // The texts agree, so the mid-chat check has nothing to tell even without signatures to go by.
    // The next ricorda() stores the snapshot again although no text changed, so that later starts
    // can use the signatures.
    EXPECT_EQ(controlla(), std::nullopt);
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, adesso);
    EXPECT_NE(Prova::leggi(file).find(R"("impronte":{)"), std::string::npos);
    EXPECT_EQ(ricordo()->quaderni, Cambi::testi(quaderni));
}

TEST_F(ChatTest, RecordedVersionsSpareTheSignatures) {
    const std::string file = Cambi::file("claude", "chat-1");
    const Testi quaderni = {progetto, superiore, Quaderno::percorsoGenerale()};
    auto inodo = [&file] {
        struct stat info;
        EXPECT_EQ(stat(file.c_str(), &info), 0);
        return info.st_ino;
    };
    // The texts as a chat start reads them, with their versions.
    std::map<std::string, std::string> letti;
    Cambi::Versioni versioni;
    std::tie(letti, versioni) = letture(quaderni);
    // Pinned to the project notebook's change time, as if just written.
    const Date::Istante cambiato{std::chrono::duration_cast<Date::Istante::duration>(
        std::chrono::nanoseconds(versioni.at(progetto).cambiato))};
    const Date::Istante dopo = cambiato + std::chrono::hours(1);

    // A version changed within the last seconds is not recorded: a write in
    // the same tick of the file system's clock could keep it.
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, cambiato, letti, versioni);
    const std::string appena = Prova::leggi(file);
    const Date::Istante data = ricordo()->data;
    // Device and inode between colons, as they stand in a recorded entry after the size and
    // signature. Finding this text means that a version was recorded.
    const std::string versione = ":" + std::to_string(versioni.at(progetto).dispositivo) + ":" +
                                 std::to_string(versioni.at(progetto).nodo) + ":";
    EXPECT_EQ(appena.find(versione), std::string::npos) << appena;

    // Later the same texts are stored once more, with the versions and the
    // snapshot's own date.
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, dopo, letti, versioni);
    std::string scritto = Prova::leggi(file);
    const std::size_t impronta = scritto.find(versione);
    ASSERT_NE(impronta, std::string::npos) << scritto;
    EXPECT_EQ(ricordo()->data, data);
    EXPECT_EQ(ricordo()->quaderni, letti);

    // The same versions: the snapshot is taken as holding the texts without
    // their signatures, which here no longer match.
    std::string falso = scritto;
    // The sixteen characters just before the version are the text's signature. With a false one in
    // the file, a comparison by signature would fail and rewrite the snapshot; an unchanged inode
    // and content prove that the version alone decided.
    falso.replace(impronta - 16, 16, "0123456789abcdef");
    Prova::scrivi(file, falso);
    const ino_t primo = inodo();
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, dopo, letti, versioni);
    EXPECT_EQ(inodo(), primo);
    EXPECT_EQ(Prova::leggi(file), falso);

    // Another version, even of the same size and times, is compared by its
    // signature: the changed text is stored.
    Prova::scrivi(file, scritto);
    Cambi::Versioni altre = versioni;
    // One nanosecond is enough to make it another version. The text is changed with it, keeping
    // its size, so the signature has to notice.
    altre.at(progetto).cambiato -= 1;
    letti.at(progetto)[letti.at(progetto).find("d1")] = 'x';
    Cambi::ricorda("claude", Quaderno::evento(evento()), quaderni, dopo, letti, altre);
    // The file on disk still has "d1": what was stored is the text passed in.
    EXPECT_EQ(ricordo()->quaderni, letti);
}

TEST_F(ChatTest, ANotebookNotKeptIsReadOnlyWhenTheSnapshotNeedsIt) {
    const std::string file = Cambi::file("claude", "chat-1");
    const Testi quaderni = {progetto, superiore, Quaderno::percorsoGenerale()};
    const Valore dati = Quaderno::evento(evento());
    std::map<std::string, std::string> letti;
    Cambi::Versioni versioni;
    std::tie(letti, versioni) = letture(quaderni);
    const File::Versione letta = versioni.at(progetto);
    const Date::Istante dopo = Date::Istante(std::chrono::duration_cast<Date::Istante::duration>(
                                   std::chrono::nanoseconds(letta.cambiato))) +
                               std::chrono::hours(1);
    // The full version as recorded: device, inode, modification time and change time. The shorter
    // form would not do here, since a file written over in place can keep device and inode.
    const std::string scritta =
        ":" + std::to_string(letta.dispositivo) + ":" + std::to_string(letta.nodo) + ":" +
        std::to_string(letta.modificato) + ":" + std::to_string(letta.cambiato);
    // With no snapshot yet there is nothing on record, so a chat start must keep the text.
    EXPECT_FALSE(Cambi::Registrati("claude", dati, quaderni).tiene(progetto, letta));
    Cambi::ricorda("claude", dati, quaderni, dopo, letti, versioni);
    const std::string scritto = Prova::leggi(file);

    // The snapshot records this version, and no other.
    EXPECT_TRUE(Cambi::Registrati("claude", dati, quaderni).tiene(progetto, letta));
    File::Versione altra = letta;
    altra.cambiato -= 1;
    EXPECT_FALSE(Cambi::Registrati("claude", dati, quaderni).tiene(progetto, altra));
    // The session id is part of the snapshot's file name, so another chat finds no record even for
    // the same notebooks and versions.
    EXPECT_FALSE(Cambi::Registrati("claude", Valore{{"session_id", "chat-2"}}, quaderni)
                     .tiene(progetto, letta));

    // Without the project notebook's text the snapshot is known unchanged,
    // and left in place.
    std::map<std::string, std::string> senza = letti;
    // This is the state after a chat start that trusted tiene(): the version is known, but the
    // text was not kept.
    senza.erase(progetto);
    Cambi::ricorda("claude", dati, quaderni, dopo, senza, versioni);
    EXPECT_EQ(Prova::leggi(file), scritto);

    // A snapshot to write again reads the text now, and records the version
    // read before while it is still the file's.
    std::filesystem::remove(file);
    Cambi::ricorda("claude", dati, quaderni, dopo, senza, versioni);
    EXPECT_EQ(ricordo()->quaderni, letti);
    EXPECT_NE(Prova::leggi(file).find(scritta), std::string::npos);
    std::filesystem::remove(file);
    Prova::scrivi(progetto, quaderno({"d2"}, {"w1"}));
    Cambi::ricorda("claude", dati, quaderni, dopo, senza, versioni);
    EXPECT_EQ(ricordo()->quaderni.at(progetto), Prova::leggi(progetto));
    // The text was read after the edit, but the version dates from before it. Recording the two
    // together would tie the new text to a version it was not read from, so the version is left
    // out.
    EXPECT_EQ(Prova::leggi(file).find(scritta), std::string::npos);
}

TEST_F(ChatTest, NoticeAfterAnotherAgentsEditThenNothing) {
    EXPECT_EQ(controlla(), std::nullopt);  // first event: snapshot stored
    ASSERT_TRUE(ricordo());
    // The project's notebook, the enclosing project's and the general one, all found from the
    // event's folder.
    EXPECT_EQ(ricordo()->quaderni.size(), 3u);

    // Adds a directive and drops the work line in one write, so the notice must show both under a
    // single path.
    Prova::scrivi(progetto, quaderno({"d1", "d2"}, {}));
    Prova::scrivi(Quaderno::percorsoGenerale(), quaderno({"generale"}, {"altra chat"}));
    std::optional<std::string> avviso = controlla();
    ASSERT_TRUE(avviso);
    EXPECT_NE(avviso->find("\n" + progetto +
                           "\nDirettive nuove:\n- d2\n«Chi ci lavora adesso», "
                           "righe tolte (lavoro finito):\n- w1\n"),
              std::string::npos)
        << *avviso;
    EXPECT_NE(avviso->find(Quaderno::percorsoGenerale() +
                           "\n«Chi ci lavora adesso», righe nuove:\n- altra chat\n"),
              std::string::npos);
    // The notice keeps the order of elenco(), with the project's notebook before the general one,
    // so a cut at the cap falls on the general one first.
    EXPECT_LT(avviso->find(progetto), avviso->find(Quaderno::percorsoGenerale()));
    EXPECT_EQ(ricordo()->quaderni.at(progetto), Prova::leggi(progetto));

    // Nothing changed since: no notice, and the file is not rewritten.
    const std::string file = Cambi::file("claude", "chat-1");
    // Moved an hour back so that a rewrite, which would carry the present time, cannot go
    // unnoticed.
    Prova::modificato(file, adesso - std::chrono::hours(1));
    const auto prima = std::filesystem::last_write_time(file);
    EXPECT_EQ(controlla(), std::nullopt);
    EXPECT_EQ(std::filesystem::last_write_time(file), prima);

    // A change confined to «Decisioni» gives no notice but is taken in.
    Prova::scrivi(progetto, quaderno({"d1", "d2"}, {}, {}, {"deciso"}));
    EXPECT_EQ(controlla(), std::nullopt);
    // Had the snapshot kept the old text, the two would go on differing and every later event
    // would repeat the comparison.
    EXPECT_EQ(ricordo()->quaderni.at(progetto), Prova::leggi(progetto));
}

TEST_F(ChatTest, TextQuotingAnotherMemberIsNoSnapshotOfIt) {
    // The project notebook quotes, as it would stand in a snapshot file, the
    // enclosing notebook's next text: that is no snapshot of the enclosing one.
    const std::string prossimo = quaderno({"grande", "nuova"}, {});
    const std::string membro = Json::scrivi(Valore{{superiore, prossimo}}, {.barreEscape = true});
    // Dropping the outer braces leaves the bare "path":"text" member, just as it would stand among
    // the snapshot's texts.
    Prova::scrivi(progetto, quaderno({"d1"}, {"w1"}) + membro.substr(1, membro.size() - 2) + "\n");
    controlla();
    // The enclosing notebook now holds exactly the text that was quoted. If the quotation were
    // taken for its snapshot, it would look unchanged and the new directive would go untold.
    Prova::scrivi(superiore, prossimo);
    std::optional<std::string> avviso = controlla();
    ASSERT_TRUE(avviso);
    EXPECT_NE(avviso->find("Direttive nuove:\n- nuova\n"), std::string::npos);
}

TEST_F(ChatTest, UnchangedNotebooksAreRecognisedWithoutParsing) {
    // Every byte JSON escapes, and some it does not.
    std::string strano = "- \"\\/\x7f è 🙂";
    // Runs over the control characters from 1 to 31, line break included; zero is left out.
    for (char c = 1; c < 0x20; ++c) strano += c;
    Prova::scrivi(progetto, quaderno({"d1"}, {"w1"}) + strano + "\n");
    controlla();
    // A snapshot whose date no longer decodes would be stored again when
    // parsed; holding the same texts, it is left as it is.
    const std::string file = Cambi::file("claude", "chat-1");
    std::string testo = Prova::leggi(file);
    // The stored date is 20 characters long. Replacing it makes the snapshot unreadable for
    // leggi() while its texts stay as they were.
    testo.replace(testo.find("2026-12-17T09:00:00Z"), 20, "ieri");
    Prova::scrivi(file, testo);
    EXPECT_EQ(controlla(), std::nullopt);
    EXPECT_EQ(Prova::leggi(file), testo);
    // A changed text is parsed, and the broken snapshot is replaced.
    Prova::scrivi(progetto, quaderno({"d1", "d2"}, {"w1"}) + strano + "\n");
    // "d2" is new, but the broken snapshot counts as missing, so there is nothing to compare with:
    // the current texts are stored without a notice.
    EXPECT_EQ(controlla(), std::nullopt);
    EXPECT_EQ(ricordo()->quaderni.at(progetto), Prova::leggi(progetto));
}

TEST_F(ChatTest, OwnEditIsAbsorbedWithoutNotice) {
    controlla();
    Prova::scrivi(progetto, quaderno({"d1"}, {"w1", "mia riga"}));
    Prova::scrivi(superiore, quaderno({"grande", "altra"}, {}));
    // Reading the notebook, named in lower case, counts as touching it.
    const std::string lettura = evento({{"tool_input", {{"command", "cat sito/brevano.md"}}}});
    // The event is absorbed as a whole: the enclosing notebook's new directive goes into the
    // snapshot without a notice too, although the command names just the project's file.
    EXPECT_EQ(controlla(Cambi::Modo::cambi, lettura), std::nullopt);
    EXPECT_EQ(ricordo()->quaderni,
              Cambi::testi({progetto, superiore, Quaderno::percorsoGenerale()}));
    EXPECT_EQ(controlla(), std::nullopt);
}

TEST_F(ChatTest, SincronizzaOnlyKeepsTheSnapshot) {
    EXPECT_EQ(controlla(Cambi::Modo::sincronizza), std::nullopt);  // stores the missing snapshot
    ASSERT_TRUE(ricordo());
    const Cambi::Ricordo primo = *ricordo();

    Prova::scrivi(progetto, quaderno({"d1"}, {"w1"}, {"pronto"}));
    EXPECT_EQ(controlla(Cambi::Modo::sincronizza), std::nullopt);
    // With a snapshot in place this mode leaves the change pending. Taking it in here would lose
    // the notice that the next check in the other mode gives.
    EXPECT_EQ(ricordo(), primo);  // nothing written
    std::optional<std::string> avviso = controlla(Cambi::Modo::cambi);
    ASSERT_TRUE(avviso);
    EXPECT_NE(avviso->find("«Stato», righe nuove:\n- pronto\n"), std::string::npos);
}

TEST_F(ChatTest, NotebooksLeavingOrJoiningTheList) {
    controlla();
    // The chat moves out of the enclosing project: its notebook stays in the
    // snapshot and is no longer compared.
    const std::string fuori = Prova::casa() + "/fuori-" + std::to_string(getpid());
    Prova::scrivi(fuori + "/BREVANO.md", quaderno({"fuori"}, {}));
    Prova::scrivi(superiore, quaderno({"grande", "cambiata"}, {}));
    const std::string altrove = Valore{{"session_id", "chat-1"}, {"cwd", fuori}}.dump();
    EXPECT_EQ(controlla(Cambi::Modo::cambi, altrove), std::nullopt);  // joined silently
    EXPECT_EQ(ricordo()->quaderni.at(superiore), quaderno({"grande"}, {}));
    EXPECT_EQ(ricordo()->quaderni.at(fuori + "/BREVANO.md"), quaderno({"fuori"}, {}));
    // The three notebooks of the first event plus the one that joined: leaving the list removes no
    // entry. If the chat comes back, the enclosing notebook can still be compared with the text it
    // was last given.
    EXPECT_EQ(ricordo()->quaderni.size(), 4u);
    std::filesystem::remove_all(fuori);
}

TEST_F(ChatTest, UnreadableNotebookKeepsItsSnapshot) {
    controlla();
    const std::string prima = Prova::leggi(progetto);
    Prova::scrivi(progetto, quaderno({"d1"}, {}) + "\xff");  // not UTF-8: cannot be read
    // Treating the unreadable file as an empty text would report "w1" as finished work.
    EXPECT_EQ(controlla(), std::nullopt);                    // no "work finished" notice
    EXPECT_EQ(ricordo()->quaderni.at(progetto), prima);
    Prova::scrivi(progetto, quaderno({"d1"}, {}));
    // The old text was kept, so the removal is told once the file can be read again.
    EXPECT_NE(controlla()->find("righe tolte (lavoro finito):\n- w1\n"), std::string::npos);
}

TEST_F(ChatTest, NothingWithoutSessionNotebooksOrWhenAToolAsks) {
    EXPECT_EQ(controlla(Cambi::Modo::cambi, Valore{{"cwd", cartella}}.dump()), std::nullopt);
    // This variable in the environment marks a question asked by a tool, and the check then does
    // nothing although session and notebooks are there.
    EXPECT_EQ(controlla(Cambi::Modo::cambi, evento(), {{"TESSARO_DOMANDA_DI", "pannoro"}}),
              std::nullopt);
    // The general notebook belongs to every chat's list, so it has to go before an empty folder
    // can stand for a chat without notebooks.
    std::filesystem::remove(Quaderno::percorsoGenerale());
    const std::string vuota = Prova::casa() + "/vuota";
    std::filesystem::create_directories(vuota);
    EXPECT_EQ(controlla(Cambi::Modo::cambi, Valore{{"session_id", "x"}, {"cwd", vuota}}.dump()),
              std::nullopt);
    // Covers the three calls above together: none of them stored a snapshot.
    EXPECT_FALSE(File::esiste(Cambi::cartella()));
}

}  // namespace
