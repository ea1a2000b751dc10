/*
 * Checks the text about linked projects that a chat receives when it starts, and the Cursor rule
 * file that carries the same text. Tests build small projects in a temporary folder, join them
 * with Collegati::imposta, then compare what contesto, aggiornaRegolaCursor or the hook gives back
 * with exact wording. Home folder, link file path and trash setting are shared by the whole
 * process, so the fixture sets them before a test body runs. Notebooks have to exist before their
 * folders are linked, and the day is passed in, so results do not depend on the clock. The last
 * tests count file opens to keep a chat start cheap.
 */
#include "core/links/collegati_contesto.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/prova.hpp"
#include "core/base/prova_apertura.hpp"
#include "core/links/collegati.hpp"
#include "core/links/collegati_prova.hpp"
#include "core/notebook/contesto.hpp"

namespace {

// The day that news and decisions in these tests are measured against: a decision postponed on
// 2026-03-10 is hidden today and comes back on 2026-03-11.
const Date::Istante oggi = Prova::alle(2026, 3, 10);

// Gives each test its own folder tree, link file and list of trashed paths, so links stored by one
// test are not seen by the next.
class ContestoTest : public testing::Test {
  protected:
    ContestoTest() {
        // These calls return references to process-wide settings. Without the assignments a test
        // would work on the link file of whoever runs it.
        Collegati::casa() = radice.percorso();
        Collegati::percorso() = radice / "dati/Brevano/collegati.json";
        // Set again for each test because SenzaTestoIlFileFirmatoVaNelCestinoOCancellato turns it
        // off and does not restore it.
        Collegati::regolaNelCestino() = true;
    }

    // Creates a project folder (canonical path) with a notebook.
    std::string progetto(const std::string& nome,
                         const std::string& testo = quadernoCollegato({})) {
        // The notebook is written first because canonical throws for a folder that does not exist
        // yet.
        Prova::scrivi(radice / (nome + "/BREVANO.md"), testo);
        // The resolved path is returned because the tests compare it with paths printed in the
        // text and with the keys of counted opens. A temporary folder reached through a symbolic
        // link would otherwise give two spellings.
        return std::filesystem::canonical(radice / nome).string();
    }

    // Creates a folder without a notebook of its own (canonical path).
    std::string cartella(const std::string& nome) {
        std::filesystem::create_directories(radice / nome);
        return std::filesystem::canonical(radice / nome).string();
    }

    // The trash of the tests: remembers what it was given and removes it.
    Collegati::Cestino cestino() {
        // The callback holds `this`, so it must not be kept longer than the fixture. It notes the
        // path before the removal, and its result tells the caller whether the file is really
        // gone.
        return [this](const std::string& percorso) {
            cestinati.push_back(percorso);
            return unlink(percorso.c_str()) == 0;
        };
    }

    // The opens of each path while `azione` runs.
    static std::map<std::string, int> aperture(const std::function<void()>& azione) {
        std::map<std::string, int> volte;
        // The hook counts into the local map by reference and is called with the path as the
        // opener spells it. Lookups in the result therefore need the same spelling, and a path
        // that was not opened reads as 0 through operator[].
        Prova::primaDiAprire() = [&](const char* percorso) { ++volte[percorso]; };
        azione();
        // Cleared before returning, since the hook refers to a local map that is about to go away.
        Prova::primaDiAprire() = nullptr;
        return volte;
    }

    // The hook's answer to a chat starting in the folder.
    static std::optional<std::string> inizioChat(const std::string& cartella) {
        // Only the working folder is given: the hook has to find the project, its notebook and its
        // links from that.
        Json::Valore evento = {{"cwd", cartella}};
        return Quaderno::rispostaHook(Json::scrivi(evento), "/", "claude", {}, oggi);
    }

    // Root of everything a test creates, the link file included.
    Prova::Cartella radice;
    // Paths handed to the trash callback, in order. An empty list proves that the callback was not
    // used.
    std::vector<std::string> cestinati;
};

// Expected end of the reference block. It begins with a newline because the last line listing
// derived folders is joined to it without one, and it ends with a newline so that another block
// can follow.
constexpr std::string_view chiusura =
    "\n"
    "Quando finisci un lavoro sul riferimento che riguarda anche chi ne deriva, proponi\n"
    "all'utente una riga per la sezione «Novità per i progetti collegati» di questo quaderno:\n"
    "cosa è cambiato, in parole semplici, e dove. Scrivila solo dopo la sua conferma, nel\n"
    "formato - AAAA-MM-GG · testo. Non modificare tu le cartelle che ne derivano.\n";

// Expected start of the news block, before the first derived folder. It is written out here
// instead of being taken from the code under test, so a change of wording there makes these tests
// fail.
constexpr std::string_view intestazione =
    "--- Novità dal riferimento ---\n"
    "Alcune cartelle di questo progetto derivano da un riferimento che ha aggiornamenti non\n"
    "ancora decisi qui. Quando l'utente ti chiede di lavorare su una di queste cartelle (o\n"
    "subito, se la chat è aperta lì), prima chiedigli, una novità alla volta, se applicarla\n"
    "adesso, rifiutarla o rimandarla. Non modificare niente senza il suo sì.\n"
    "Dopo la risposta scrivi la riga indicata, sezione «Novità dal riferimento» del quaderno\n"
    "indicato, con la data di oggi al posto di AAAA-MM-GG e l'esito scelto.\n"
    "«applicata» solo quando la modifica è fatta davvero.\n";

// A project with a notebook but no link yields no text at all, and asking for the rule file must
// not even leave an empty .cursor folder behind.
TEST_F(ContestoTest, SenzaLinkNessunTesto) {
    std::string p = progetto("p");
    EXPECT_EQ(Collegati::contesto(p, p, oggi), std::nullopt);
    EXPECT_EQ(Collegati::testoRegolaCursor(p, oggi), std::nullopt);
    EXPECT_FALSE(Collegati::aggiornaRegolaCursor(p, true, oggi, cestino()));
    EXPECT_FALSE(std::filesystem::exists(p + "/.cursor"));
}

TEST_F(ContestoTest, BloccoDelRiferimentoPerProgettoESottocartella) {
    std::string nucleo = progetto("nucleo");
    std::string lib = cartella("nucleo/lib");
    // This folder is in the same project as its reference, lib, so the link stays inside nucleo.
    // Neither folder has a notebook of its own; both rely on the one in nucleo.
    std::string interno = cartella("nucleo/esempi/uno");
    std::string app = progetto("app");
    std::string web = progetto("web");
    // web is linked before app while the expected text says \"app, web\", so the names must come
    // out sorted and not in the order of linking.
    Collegati::imposta(web, nucleo);
    Collegati::imposta(app, nucleo);
    Collegati::imposta(interno, lib);

    std::string atteso =
        "--- Progetti collegati ---\n"
        "Questo progetto è il riferimento di: app, web.\n"
        "La cartella lib di questo progetto è il riferimento di: esempi/uno." +
        std::string(chiusura);
    // Folders of other projects appear by their own name and those inside the project by their
    // relative path, such as esempi/uno. No news exists here, so the reference block stands alone.
    EXPECT_EQ(Collegati::contesto(nucleo, std::nullopt, oggi), atteso);
}

TEST_F(ContestoTest, BloccoDelleNovitaConParteESenza) {
    std::string nucleo =
        progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova", "2026-03-02 · b"}));
    // The decision names no folder, so it counts for app itself and not for web/ui. That is why
    // app is told one news line below and web/ui is told both.
    std::string app =
        progetto("app", quadernoCollegato({}, {"2026-03-05 · rifiutata · 2026-03-02 · b"}));
    std::string ui = cartella("app/web/ui");
    Collegati::imposta(app, nucleo);
    Collegati::imposta(ui, nucleo);

    std::string quadernoApp = app + "/BREVANO.md";
    // The suggested line must be one that can be read back as a decision. For web/ui, which shares
    // the notebook of app, it carries the relative folder after the date; for app itself it has no
    // such field.
    std::string atteso =
        std::string(intestazione) + "\n• app (" + app +
        "), deriva da nucleo. Quaderno: " + quadernoApp +
        "\n"
        "  - novità: 2026-03-01 · API nuova\n"
        "    riga: - AAAA-MM-GG · applicata|rifiutata|rimandata · 2026-03-01 · API nuova\n"
        "\n• web/ui (" +
        ui + "), deriva da nucleo. Quaderno: " + quadernoApp +
        "\n"
        "  - novità: 2026-03-01 · API nuova\n"
        "    riga: - AAAA-MM-GG · web/ui · applicata|rifiutata|rimandata · 2026-03-01 · API "
        "nuova\n"
        "  - novità: 2026-03-02 · b\n"
        "    riga: - AAAA-MM-GG · web/ui · applicata|rifiutata|rimandata · 2026-03-02 · b\n";
    EXPECT_EQ(Collegati::contesto(app, std::nullopt, oggi), atteso);

    // The reference's own project gets the reference block, then an empty line.
    std::string conRiferimento = *Collegati::contesto(nucleo, std::nullopt, oggi);
    // nucleo has news to offer but derives from nothing, so it gets the reference block alone and
    // is not asked to decide on its own news.
    EXPECT_TRUE(conRiferimento.ends_with(chiusura));
    EXPECT_EQ(conRiferimento.find("--- Novità dal riferimento ---"), std::string::npos);
}

// medio sits in the middle of a chain: it derives from base and is the reference of foglia, so
// both blocks are due in one text.
TEST_F(ContestoTest, EntrambiIBlocchiSeparatiDaUnaRigaVuota) {
    std::string base = progetto("base", quadernoCollegato({"2026-03-01 · n"}));
    std::string medio = progetto("medio");
    std::string foglia = progetto("foglia");
    Collegati::imposta(medio, base);
    Collegati::imposta(foglia, medio);
    std::string testo = *Collegati::contesto(medio, std::nullopt, oggi);
    EXPECT_TRUE(
        testo.starts_with("--- Progetti collegati ---\n"
                          "Questo progetto è il riferimento di: foglia.\n"));
    // The first block already ends with a newline, so one more gives exactly one empty line
    // between the two blocks. The reference block comes first.
    EXPECT_NE(testo.find(std::string(chiusura) + "\n" + std::string(intestazione)),
              std::string::npos)
        << testo;
}

// The outcomes are written in English, \"applied\" and \"postponed\", which count just like the
// Italian words. News a is settled for good, while b is put off for one day only.
TEST_F(ContestoTest, NovitaDeciseORimandateOggiNonSiDicono) {
    std::string nucleo =
        progetto("nucleo", quadernoCollegato({"2026-03-01 · a", "2026-03-02 · b"}));
    std::string app =
        progetto("app", quadernoCollegato({}, {
                                                  "2026-03-05 · applied · 2026-03-01 · a",
                                                  "2026-03-10 · postponed · 2026-03-02 · b",
                                              }));
    Collegati::imposta(app, nucleo);
    // With nothing left to ask, the result is no text, not a heading with an empty list.
    EXPECT_EQ(Collegati::contesto(app, std::nullopt, oggi), std::nullopt);
    // One day later the postponement of 2026-03-10 no longer hides b, while the applied news a
    // stays hidden.
    std::string domani = *Collegati::contesto(app, std::nullopt, Prova::alle(2026, 3, 11));
    EXPECT_NE(domani.find("  - novità: 2026-03-02 · b\n"), std::string::npos);
    EXPECT_EQ(domani.find("  - novità: 2026-03-01 · a\n"), std::string::npos);
}

TEST_F(ContestoTest, CartelleAnnidateSoloLaPiuInternaDellaChat) {
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · n"}));
    std::string app = progetto("app");
    std::string web = cartella("app/web");
    std::string ui = cartella("app/web/ui");
    std::string api = cartella("app/api");
    // Three derived folders in one project, with ui nested in web and api beside it. A chat opened
    // in ui is inside two of them at once.
    for (const std::string& d : {web, ui, api}) Collegati::imposta(d, nucleo);

    // Which derived folders are told, by where the chat is open.
    const std::pair<std::optional<std::string>, std::vector<std::string>> casi[] = {
        {std::nullopt, {api, web, ui}},         {app, {api, web, ui}},
        {cartella("app/docs"), {api, web, ui}}, {web, {web}},
        {cartella("app/web/css"), {web}},       {ui, {ui}},
        {cartella("app/web/ui/bottoni"), {ui}}, {api, {api}},
    };
    // A chat with no folder, at the project root or in a folder outside the derived ones is told
    // about all three. A chat inside a derived folder is told only about the innermost one around
    // it: app/web/css gives web, app/web/ui/bottoni gives ui.
    for (const auto& [chat, attese] : casi) {
        std::optional<std::string_view> c;
        // The view points into the entry of the table, which outlives the call to contesto.
        if (chat) c = *chat;
        std::string testo = *Collegati::contesto(app, c, oggi);
        std::vector<std::string> dette;
        for (std::size_t i = testo.find("\n• "); i != std::string::npos;
             i = testo.find("\n• ", i + 1)) {
            // Each folder entry reads \"• name (path), deriva da…\". The path starts two
            // characters after the position of \" (\" and runs to the next closing parenthesis, so
            // the folder names used here must contain none.
            std::size_t aperta = testo.find(" (", i) + 2;
            dette.push_back(testo.substr(aperta, testo.find(')', aperta) - aperta));
        }
        EXPECT_EQ(dette, attese) << chat.value_or("(nessuna)");
    }
    // Once the innermost has nothing pending, the next one out is told.
    Collegati::segna(Collegati::Esito::rifiutata, "2026-03-01 · n", ui, oggi);
    // The choice is made among folders that still have something pending. With ui settled, the
    // chat in ui moves out to web; api does not contain the chat and stays out.
    std::string testo = *Collegati::contesto(app, ui, oggi);
    EXPECT_NE(testo.find("(" + web + ")"), std::string::npos) << testo;
    EXPECT_EQ(testo.find("(" + ui + ")"), std::string::npos) << testo;
    EXPECT_EQ(testo.find("(" + api + ")"), std::string::npos) << testo;
}

TEST_F(ContestoTest, FileDellaRegolaScrittoUnaVoltaERimosso) {
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · n"}));
    std::string app = progetto("app");
    Collegati::imposta(app, nucleo);
    std::string file = app + "/.cursor/rules/brevano-novita.mdc";

    // The file is front matter that makes Cursor apply the rule always, a notice, the notebook
    // path and then the same text that contesto gives with no chat folder, since one file serves
    // the whole project.
    std::string atteso =
        "---\n"
        "description: Brevano, novità dei progetti collegati\n"
        "alwaysApply: true\n"
        "---\n"
        "<!-- Scritto da Brevano: si aggiorna da solo, non modificarlo. -->\n"
        "Quaderno del progetto: " +
        app + "/BREVANO.md\n" + *Collegati::contesto(app, std::nullopt, oggi);
    EXPECT_EQ(Collegati::testoRegolaCursor(app, oggi), atteso);
    EXPECT_TRUE(atteso.ends_with("\n"));

    EXPECT_TRUE(Collegati::aggiornaRegolaCursor(app, true, oggi, cestino()));
    EXPECT_EQ(Prova::leggi(file), atteso);
    // The result tells whether something changed on disk. The content is already the expected one,
    // so the second call reports no change.
    EXPECT_FALSE(Collegati::aggiornaRegolaCursor(app, true, oggi, cestino()));

    // A signed file edited by hand is brought back.
    Prova::scrivi(file, std::string(Collegati::firmaRegola) + "\nmio\n");
    EXPECT_TRUE(Collegati::aggiornaRegolaCursor(app, true, oggi, cestino()));
    EXPECT_EQ(Prova::leggi(file), atteso);

    // Cursor unlinked: the signed file goes, even with news pending.
    EXPECT_TRUE(Collegati::aggiornaRegolaCursor(app, false, oggi, cestino()));
    // Exactly one path was trashed: bringing the edited file back at the step above replaced it
    // without going through the trash.
    EXPECT_EQ(cestinati, std::vector<std::string>{file});
    EXPECT_FALSE(std::filesystem::exists(file));
    // With the file already gone there is nothing to remove, so the repeated call reports no
    // change.
    EXPECT_FALSE(Collegati::aggiornaRegolaCursor(app, false, oggi, cestino()));
}

TEST_F(ContestoTest, SenzaTestoIlFileFirmatoVaNelCestinoOCancellato) {
    std::string p = progetto("p");
    std::string file = p + "/.cursor/rules/brevano-novita.mdc";
    // The signature is placed on the second line, after other text, and the file still counts as
    // ours.
    std::string firmato = "vecchio\n" + std::string(Collegati::firmaRegola) + "\n";

    Prova::scrivi(file, firmato);
    // The trash may refuse. The signed file then stays as it was and the call reports no change,
    // with no fallback to deleting it.
    EXPECT_FALSE(
        Collegati::aggiornaRegolaCursor(p, true, oggi, [](const std::string&) { return false; }));
    EXPECT_EQ(Prova::leggi(file), firmato);
    // Having no trash callback while the setting asks for one is handled like a refusal: the file
    // is kept.
    EXPECT_FALSE(Collegati::aggiornaRegolaCursor(p, true, oggi, nullptr));
    EXPECT_EQ(Prova::leggi(file), firmato);

    EXPECT_TRUE(Collegati::aggiornaRegolaCursor(p, true, oggi, cestino()));
    EXPECT_EQ(cestinati, std::vector<std::string>{file});

    Prova::scrivi(file, firmato);
    // With the setting off the file is deleted directly. The callback passed in is ignored, which
    // is why the list below still holds one path and not two.
    Collegati::regolaNelCestino() = false;
    EXPECT_TRUE(Collegati::aggiornaRegolaCursor(p, true, oggi, cestino()));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(cestinati.size(), 1u);
}

TEST_F(ContestoTest, FileNonNostriNonSiToccano) {
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · n"}));
    std::string app = progetto("app");
    Collegati::imposta(app, nucleo);
    std::string file = app + "/.cursor/rules/brevano-novita.mdc";
    // Two files that must be left alone: one without the signature, and one that has it but also
    // holds a byte that is not valid UTF-8.
    const std::string altrui[] = {"regole mie\n",
                                  "firma rotta \xff\n" + std::string(Collegati::firmaRegola)};
    for (const std::string& testo : altrui) {
        Prova::scrivi(file, testo);
        // Both directions are tried because news is pending: with true there is a text that could
        // overwrite the file, with false there is a file that could be removed.
        for (bool attiva : {true, false}) {
            EXPECT_FALSE(Collegati::aggiornaRegolaCursor(app, attiva, oggi, cestino()));
            EXPECT_EQ(Prova::leggi(file), testo);
        }
    }
    EXPECT_TRUE(cestinati.empty());
}

TEST_F(ContestoTest, CollegamentiSimboliciNellaCartellaCursorNonSiSeguono) {
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · n"}));
    // The outside file carries the signature, so it would pass for one of ours. Only the link on
    // the way to it can be the reason it is left alone.
    std::string firmato = std::string(Collegati::firmaRegola) + "\naltrove\n";
    // One place where a symbolic link can stand on the way to the rule file: the .cursor folder,
    // the rules folder or the file itself.
    struct Caso {
        const char* collegamento;  // in the project
        const char* bersaglio;     // in the outside folder
        const char* raggiunto;     // the rule file reached through the link, in the outside folder
    };
    const Caso casi[] = {
        {".cursor", "", "rules/brevano-novita.mdc"},
        {".cursor/rules", "", "brevano-novita.mdc"},
        {".cursor/rules/brevano-novita.mdc", "brevano-novita.mdc", "brevano-novita.mdc"},
    };
    int n = 0;
    for (const Caso& c : casi) {
        // A new project and a new outside folder for each case, so a link made for one case cannot
        // influence the next.
        std::string app = progetto("app" + std::to_string(++n));
        std::string fuori = cartella("fuori" + std::to_string(n));
        std::string raggiunto = fuori + "/" + c.raggiunto;
        Prova::scrivi(raggiunto, firmato);
        std::string collegamento = app + "/" + c.collegamento;
        // Only the folders above the link are real. For .cursor/rules this creates .cursor, and
        // for the file it creates .cursor/rules; symlink fails if they are missing.
        std::filesystem::create_directories(std::filesystem::path(collegamento).parent_path());
        // An assertion that ends the test: without the link the checks below would pass or fail
        // for an unrelated reason.
        ASSERT_EQ(symlink((fuori + "/" + c.bersaglio).c_str(), collegamento.c_str()), 0);
        Collegati::imposta(app, nucleo);
        for (bool attiva : {true, false}) {
            EXPECT_FALSE(Collegati::aggiornaRegolaCursor(app, attiva, oggi, cestino()))
                << c.collegamento;
            EXPECT_EQ(Prova::leggi(raggiunto), firmato) << c.collegamento;
        }
    }
    EXPECT_TRUE(cestinati.empty());
}

TEST_F(ContestoTest, PrimoExtraDellaRispostaDiInizioChat) {
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova"}));
    std::string app = progetto("app");
    std::string web = cartella("app/web");
    // The link is on app/web, which has no notebook, so the hook has to go up to app for the
    // notebook and still know that the chat is in web.
    Collegati::imposta(web, nucleo);
    Json::Valore evento = {{"cwd", web}};

    std::optional<std::string> risposta =
        Quaderno::rispostaHook(Json::scrivi(evento), "/", "claude", {}, oggi);
    ASSERT_TRUE(risposta);
    std::optional<Json::Valore> json = Json::leggi(*risposta);
    ASSERT_TRUE(json);
    // The text is taken from the parsed answer because newlines are escaped in the raw JSON and a
    // multi-line comparison would not match there.
    std::string testo = (*json)["hookSpecificOutput"]["additionalContext"].get<std::string>();
    std::string atteso = *Collegati::contesto(app, web, oggi);
    // The block must be the one contesto gives for this chat folder, and the newline in front
    // requires it to begin on a line of its own.
    EXPECT_NE(testo.find("\n" + atteso), std::string::npos) << testo;
    EXPECT_NE(testo.find("    riga: - AAAA-MM-GG · web · applicata|rifiutata|rimandata · "
                         "2026-03-01 · API nuova\n"),
              std::string::npos);

    // Once decided, nothing is told.
    Collegati::segna(Collegati::Esito::applicata, "2026-03-01 · API nuova", web, oggi);
    risposta = Quaderno::rispostaHook(Json::scrivi(evento), "/", "claude", {}, oggi);
    ASSERT_TRUE(risposta);
    EXPECT_EQ(risposta->find("Novità dal riferimento ---"), std::string::npos) << *risposta;
}

TEST_F(ContestoTest, UnInizioChatApreOgniFileUnaVoltaSola) {
    // Five folders of one project derive from a reference with news; one
    // link is stored through a symbolic link to its folder.
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova"}));
    std::string app = progetto("app", quadernoCollegato({}, {"2026-03-05 · b · rifiutata · "
                                                             "2026-03-01 · API nuova"}));
    // Creating d/e also creates d, which the symbolic link below needs as its target. So d is
    // derived through the link and d/e directly.
    for (const char* nome : {"a", "b", "c", "d/e"})
        Collegati::imposta(cartella("app/" + std::string(nome)), nucleo);
    std::filesystem::create_directory_symlink(app + "/d", radice / "scorciatoia");
    Collegati::imposta(radice / "scorciatoia", nucleo);

    std::optional<std::string> risposta;
    std::map<std::string, int> volte = aperture([&] { risposta = inizioChat(app); });

    // The answer is checked before the counts: without one, low counts would prove nothing.
    ASSERT_TRUE(risposta);
    // Five links would mean five reads of the link file and of the reference notebook if each
    // folder were looked up by itself. One read has to serve them all.
    EXPECT_EQ(volte[Collegati::percorso()], 1);
    EXPECT_EQ(volte[nucleo + "/BREVANO.md"], 1);
    // Once for the context's notebooks, once for the links' news.
    EXPECT_EQ(volte[app + "/BREVANO.md"], 2);

    // The text is the one each folder's own lookups give.
    std::optional<Json::Valore> json = Json::leggi(*risposta);
    ASSERT_TRUE(json);
    std::string inviato = (*json)["hookSpecificOutput"]["additionalContext"].get<std::string>();
    std::string testo = *Collegati::contesto(app, app, oggi);
    EXPECT_NE(inviato.find("\n" + testo), std::string::npos) << inviato;
    for (const std::string& d : {app + "/a", app + "/c", app + "/d/e", radice / "scorciatoia"}) {
        EXPECT_NE(testo.find("(" + d + "), deriva da nucleo."), std::string::npos) << d;
        // Looks the folder up alone and expects the same pending news, so sharing the reads must
        // not change what each folder is told.
        EXPECT_EQ(Collegati::pendenti(d, oggi), std::vector<std::string>{"2026-03-01 · API nuova"});
    }
    // The decision recorded for b hides it.
    EXPECT_EQ(testo.find("(" + app + "/b)"), std::string::npos) << testo;
    // The name is worked out from the resolved folder, app/d, while the path in parentheses keeps
    // the spelling stored with the link.
    EXPECT_NE(testo.find("• d (" + radice / "scorciatoia" + ")"), std::string::npos) << testo;
}

TEST_F(ContestoTest, LeCartelleCollegateNonSiApronoUnaPerUna) {
    // Many folders of one project derive from a reference: each is resolved
    // from its project's folder, resolved once, without being opened.
    std::string nucleo = progetto("nucleo", quadernoCollegato({"2026-03-01 · API nuova"}));
    std::string app = progetto("app");
    std::vector<std::string> cartelle;
    // Thirty folders, enough for a cost that grows with each link to show. The paths are
    // canonical, so they can be looked up directly among the counted opens.
    for (int i = 0; i < 30; ++i) {
        cartelle.push_back(cartella("app/c" + std::to_string(i)));
        Collegati::imposta(cartelle.back(), nucleo);
    }

    std::optional<std::string> testo;
    std::map<std::string, int> volte =
        aperture([&] { testo = Collegati::contesto(app, app, oggi); });

    // The text has to exist and name each folder, so the zero counts below cannot come from
    // skipping the work.
    ASSERT_TRUE(testo);
    for (const std::string& c : cartelle) {
        EXPECT_EQ(volte[c], 0) << c;
        EXPECT_NE(testo->find("(" + c + "), deriva da nucleo."), std::string::npos) << c;
    }
}

TEST_F(ContestoTest, UnTestoCollegatoTroppoLungoNonSiComponeOltre) {
    // Forty subprojects derive from a reference whose news is long: the
    // text for all of them is far past what a chat start can show.
    std::string lunga = "2026-03-01 · " + std::string(400, 'x');
    std::string nucleo = progetto("nucleo", quadernoCollegato({lunga}));
    std::string app = progetto("app");
    std::vector<std::string> cartelle;
    // Numbers from 10 to 49 have two digits each, so path order equals creation order and
    // cartelle.back() is really the last folder to be composed.
    for (int i = 10; i < 50; ++i) {
        // Each subproject has its own notebook, which has to be read for its decisions. That makes
        // visible how far the composition went.
        cartelle.push_back(progetto("app/c" + std::to_string(i)));
        Collegati::imposta(cartelle.back(), nucleo);
    }

    std::optional<std::string> risposta;
    std::map<std::string, int> volte = aperture([&] { risposta = inizioChat(app); });

    // Not shown, as no text that long is; the last folders' notebooks were
    // never read for it.
    ASSERT_TRUE(risposta);
    EXPECT_EQ(risposta->find("Novità dal riferimento ---"), std::string::npos) << *risposta;
    EXPECT_EQ(volte[cartelle.back() + "/BREVANO.md"], 0);
    // The whole text still names every folder.
    std::string testo = *Collegati::contesto(app, std::nullopt, oggi);
    for (const std::string& c : cartelle)
        EXPECT_NE(testo.find("(" + c + "), deriva da nucleo."), std::string::npos) << c;
    // Cut, it is the whole text's beginning, past the bound.
    std::string corto = *Collegati::contesto(app, std::nullopt, oggi, Quaderno::tettoByte);
    EXPECT_GT(corto.size(), Quaderno::tettoByte);
    EXPECT_LT(corto.size(), testo.size());
    EXPECT_TRUE(testo.starts_with(corto));
}

}  // namespace
