/*
 * Drives a notebook view over real files in test project folders and checks what it shows, what
 * reaches the disk and what the model then holds. A test lays out the folders first, starts the
 * model with banco.avvia() and only then builds the view, which is looked up by project id, the
 * folder's path. The view follows the model through rebuilds that run later, so a change made
 * directly on the model or the disk needs gira(), which lets pending work run, before the widgets
 * are looked at. Delays run on the bench's fake scheduler: time passes for them only when a test
 * advances it.
 */
#include "app/windows/quaderno_view.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <filesystem>

#include "app/windows/componenti.hpp"
#include "app/windows/prova_finestre.hpp"
#include "app/windows/scheda_sezione.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using ProvaFinestre::gira;

// Several tests lean on this exact shape. It has 17 lines and ends in a newline, so text appended
// to it starts at block 17 counted from 0, and an appended "- …" line becomes one more entry of
// the last section, «lavoro». «Stato» holds two entries and the other sections one each.
const char* const modello =
    "# Brevano — sito\n\n## Direttive\n- 2026-11-02 · rispondi in italiano\n\n## Stato\n"
    "- Pagina prezzi rifatta\n- Manca il modulo contatti\n\n## Decisioni\n- 2026-11-20 · niente "
    "framework\n\n## Da fare\n- modulo contatti\n\n## Chi ci lavora adesso\n- claude · modulo\n";

// The view under test sits in `vista_`, so the helpers that find, read and press widgets by object
// name act on the view built last.
class QuadernoViewTest : public ProvaFinestre::ProvaVista<QuadernoView> {
protected:
    // Replaces the view of an earlier call, so widgets fetched from that one are gone and must be
    // looked up again; loops over the two languages do this on each pass. The fixed size matters
    // to the tests on wrapping and scrolling, and gira() lets the first layout and rebuild finish
    // before a test looks.
    QuadernoView& quaderno(const std::string& id) {
        vista_ = std::make_unique<QuadernoView>(banco.ambiente(), id);
        vista_->resize(720, 680);
        vista_->show();
        gira();
        return *vista_;
    }

    // The ids come in the order of the cards on screen, so comparing the whole vector checks both
    // which sections show and how they are arranged.
    std::vector<std::string> sezioni() {
        std::vector<std::string> ids;
        for (PostoSezione* posto : vista_->sezioni()) ids.push_back(posto->dati().sezione.id);
        return ids;
    }
    // Gives null when the section is not shown. Callers use the result at once, so ask only for a
    // section the project's kind displays.
    PostoSezione* sezione(const std::string& id) {
        for (PostoSezione* posto : vista_->sezioni()) {
            if (posto->dati().sezione.id == id) return posto;
        }
        return nullptr;
    }
};

// Builds a hit as the search would store it. The argument order differs from the struct's: the
// line's text goes in before its position. The notebook's path fills both of the first two fields.
Ricerca::Risultato risultato(const std::string& progetto, const std::string& sezione, std::size_t posizione,
                             const std::string& riga) {
    return {progetto + "/BREVANO.md", progetto + "/BREVANO.md", sezione, riga, posizione};
}

// The lookup is static and needs neither a view nor a model, so it is tested here without the
// fixture.
TEST(QuadernoViewIndice, FindsTheHitsLine) {
    const std::vector<std::string> righe = {"a", "b", "c", "b"};
    struct Caso {
        std::size_t posizione;
        std::string riga;
        std::optional<std::size_t> atteso;
    };
    // The list holds "b" at 1 and 3 so that the stored position can be told from a plain search:
    // for {3, "b"} a search from the start would give 1. For {9, "a"} position 9 is past the 4
    // lines, so it must not be read, and the search from the start gives 0.
    const Caso casi[] = {
        {1, "b", 1},              // the stored position still holds the text
        {3, "b", 3},              // two equal lines: the stored one
        {0, "c", 2},              // lines were inserted above: the first with the text
        {9, "a", 0},              // beyond the end
        {0, "gone", std::nullopt},  // removed from the notebook
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(QuadernoView::indice(risultato("/p", "stato", caso.posizione, caso.riga), righe), caso.atteso)
            << caso.riga;
    }
    // With no hit there is nothing to highlight, and with no lines even position 0 is out of
    // range; both give nothing.
    EXPECT_EQ(QuadernoView::indice(std::nullopt, righe), std::nullopt);
    EXPECT_EQ(QuadernoView::indice(risultato("/p", "stato", 0, "a"), {}), std::nullopt);
}

TEST_F(QuadernoViewTest, TheGeneralNotebookShowsTheBaseSectionsAndItsExplanation) {
    Progetti& progetti = banco.avvia();
    for (bool italiano : {true, false}) {
        // The language is set before the view is built, so that its texts are made in that
        // language from the start.
        Lingua::imposta(italiano);
        quaderno(progetti.generale().id());
        EXPECT_EQ(trova<Simbolo>("icona")->nome(), "globe");
        EXPECT_EQ(testo("nome"), italiano ? "Regole per tutti i progetti" : "Rules for all projects");
        EXPECT_TRUE(visibile("spiegazioneGenerale"));
        EXPECT_EQ(sezioni(), (std::vector<std::string>{"direttive", "stato", "decisioni", "dafare", "lavoro"}));
        // The general notebook has no repository behind it, so no card of it is given a Git
        // folder; «Stato» stands for the check.
        EXPECT_EQ(sezione("stato")->dati().cartellaGit, std::nullopt);
    }
}

TEST_F(QuadernoViewTest, SectionsShownPerProjectKind) {
    // This project has no reference, yet its notebook has an entry under the heading that belongs
    // to «esiti». The entry alone must make the section show, or text present in the file would be
    // invisible in the window.
    const std::string semplice = banco.progetto("semplice", "# S\n\n## Novità dal riferimento\n- applicata · x\n");
    const std::string git = banco.progetto("git", "# G\n");
    // A HEAD file under .git is all this test sets up for the folder to count as a repository.
    Prova::scrivi(git + "/.git/HEAD", "ref: refs/heads/main\n");
    const std::string riferimento = banco.progetto("core", "# C\n");
    const std::string derivato = banco.progetto("sito", "# D\n");
    Progetti& progetti = banco.avvia();
    // The first argument is the project that derives, the second its reference. One call changes
    // both windows: the reference gains «novita» and the derived project gains «esiti».
    progetti.imposta(derivato, riferimento);
    // A refused link would make the section lists below fail for a misleading reason, so the test
    // stops here and prints the model's message.
    ASSERT_FALSE(progetti.errore().has_value()) << *progetti.errore();

    quaderno(semplice);
    EXPECT_EQ(trova<Simbolo>("icona")->nome(), "book.closed");
    EXPECT_EQ(testo("nome"), "semplice");
    EXPECT_FALSE(visibile("spiegazioneGenerale"));
    EXPECT_EQ(sezioni(), (std::vector<std::string>{"direttive", "stato", "decisioni", "dafare", "esiti", "lavoro"}))
        << "a section with lines shows";
    EXPECT_EQ(sezione("esiti")->dati().righe, (std::vector<std::string>{"applicata · x"}));

    quaderno(git);
    EXPECT_EQ(sezioni(), (std::vector<std::string>{"direttive", "stato", "decisioni", "dafare", "rami", "lavoro"}));
    EXPECT_TRUE(sezione("rami")->dati().cartellaGit.has_value());
    // «rami» shows although the notebook has no lines for it: here the Git folder, not the text,
    // is what brings the card in.
    EXPECT_TRUE(sezione("rami")->dati().righe.empty());

    quaderno(riferimento);
    EXPECT_EQ(sezioni(), (std::vector<std::string>{"direttive", "stato", "decisioni", "dafare", "novita", "lavoro"}));
    quaderno(derivato);
    EXPECT_EQ(sezioni(), (std::vector<std::string>{"direttive", "stato", "decisioni", "dafare", "esiti", "lavoro"}));
    progetti.imposta(derivato, std::nullopt);
}

TEST_F(QuadernoViewTest, AProjectNoLongerInTheListShowsOnlyThat) {
    const std::string cartella = banco.progetto("via", "# V\n");
    Progetti& progetti = banco.avvia();
    quaderno(cartella);
    EXPECT_FALSE(visibile("progettoAssente"));
    // The view stays open while its project leaves the list, so the change must reach it through a
    // rebuild. Afterwards the notice shows and the header's edit button does not.
    progetti.togli(*progetti.progetto(cartella));
    gira();
    EXPECT_TRUE(visibile("progettoAssente"));
    EXPECT_FALSE(visibile("modificaTesto"));
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        // A view may also be built on an id that was never in the list. It must show the same
        // notice instead of relying on a project being found.
        quaderno("/non/esiste");
        EXPECT_EQ(testo("progettoAssente"), italiano ? "Progetto non più nell'elenco." : "Project no longer in the list.");
    }
}

TEST_F(QuadernoViewTest, AMissingNotebookHidesTheCopyButton) {
    // With nullopt no notebook file is written for the project, unlike an empty string, which
    // would be a file with no text.
    const std::string perso = banco.progetto("perso", std::nullopt);
    const std::string presente = banco.progetto("presente", modello);
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        quaderno(perso);
        EXPECT_TRUE(visibile("avvisoMancante"));
        EXPECT_EQ(testo("avvisoMancante"),
                  italiano ? "Il quaderno non c'è più in questa cartella." : "The notebook is no longer in this folder.");
        EXPECT_FALSE(visibile("copia"));
        // Only copying depends on the file being there. Editing, older versions and the file
        // manager stay on offer, and the base sections still show, with no lines to read.
        EXPECT_TRUE(visibile("modificaTesto"));
        EXPECT_TRUE(visibile("versioniPrecedenti"));
        EXPECT_TRUE(visibile("mostraNelFileManager"));
        EXPECT_EQ(testo("eta"), italiano ? "quaderno non trovato" : "notebook not found");
        EXPECT_EQ(sezioni(), (std::vector<std::string>{"direttive", "stato", "decisioni", "dafare", "lavoro"}));
    }
    quaderno(presente);
    EXPECT_FALSE(visibile("avvisoMancante"));
    EXPECT_TRUE(visibile("copia"));
    clicca("copia");
    // The model remembers which project was copied by its id, which is the folder's path, while
    // the file manager is handed the path of the notebook file itself.
    EXPECT_EQ(banco.progetti().copiato(), presente);
    clicca("mostraNelFileManager");
    EXPECT_EQ(banco.finti.desktop.argomenti("mostraNelFileManager"), (std::vector<std::string>{presente + "/BREVANO.md"}));
}

TEST_F(QuadernoViewTest, SaveAfterAnOutsideWriteIsRefusedAndKeepsTheDraft) {
    const std::string cartella = banco.progetto("sito", modello);
    const std::string file = cartella + "/BREVANO.md";
    Progetti& progetti = banco.avvia();
    quaderno(cartella);
    clicca("modificaTesto");
    ASSERT_TRUE(vista_->inModifica());
    EXPECT_FALSE(visibile("modificaTesto"));
    EXPECT_TRUE(visibile("salva"));
    auto* editor = trova<QPlainTextEdit>("editor");
    EXPECT_EQ(editor->toPlainText().toStdString(), modello);

    // Three texts are now in play: the one the edit was opened on, the draft, and the one on disk.
    // Saving compares the disk with the first, so the outside line is noticed although nothing has
    // told the view about it; writing the draft would lose that line.
    editor->setPlainText(QString::fromStdString(std::string(modello) + "- la mia riga\n"));
    Prova::scrivi(file, std::string(modello) + "- scritta da un'altra chat\n");
    clicca("salva");
    EXPECT_EQ(Prova::leggi(file), std::string(modello) + "- scritta da un'altra chat\n") << "nothing written";
    EXPECT_TRUE(vista_->inModifica());
    EXPECT_EQ(editor->toPlainText().toStdString(), std::string(modello) + "- la mia riga\n") << "the draft stays";
    // The text is compared in Italian without setting a language first, so this test relies on the
    // fixture starting in Italian.
    EXPECT_TRUE(visibile("erroreSalvataggio"));
    EXPECT_EQ(testo("erroreSalvataggio"),
              "Il quaderno è stato cambiato da un'altra chat mentre lo modificavi. Ricarica e riprova.");

    // Return in the editor is a line break, not a save.
    editor->setFocus();
    // The key press adds a line break to the draft, which is why the draft was compared before it.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(vista_->inModifica());

    // The base stays: saving again is refused again.
    clicca("salva");
    EXPECT_TRUE(vista_->inModifica());
    EXPECT_EQ(Prova::leggi(file), std::string(modello) + "- scritta da un'altra chat\n");

    // Cancel, then a new edit starts from the text the model holds now.
    clicca("annulla");
    EXPECT_FALSE(vista_->inModifica());
    EXPECT_TRUE(visibile("errore")) << "the list shows the model's message";
    banco.finti.orologio.avanza(5);
    progetti.aggiorna();
    clicca("modificaTesto");
    EXPECT_EQ(editor->toPlainText().toStdString(), std::string(modello) + "- scritta da un'altra chat\n");
    // Opening a new edit must also drop the message of the refused save, which would otherwise
    // seem to be about the new draft.
    EXPECT_FALSE(visibile("erroreSalvataggio"));
}

TEST_F(QuadernoViewTest, SaveOnAnUnchangedFileWritesAndClosesTheEditor) {
    const std::string cartella = banco.progetto("sito", modello);
    Progetti& progetti = banco.avvia();
    quaderno(cartella);
    clicca("modificaTesto");
    // The added text repeats the «Da fare» heading. The file keeps both headings as typed, while
    // the card gathers the entries under both into one list, in file order: "modulo contatti" from
    // the first, then "pagina chi siamo" from the second.
    const std::string nuovo = std::string(modello) + "\n## Da fare\n- pagina chi siamo\n";
    trova<QPlainTextEdit>("editor")->setPlainText(QString::fromStdString(nuovo));
    clicca("salva");
    EXPECT_FALSE(vista_->inModifica());
    EXPECT_EQ(Prova::leggi(cartella + "/BREVANO.md"), nuovo);
    // The model holds the saved text straight away, with no refresh asked for.
    EXPECT_EQ(progetti.progetto(cartella)->testo, nuovo);
    EXPECT_EQ(sezione("dafare")->dati().righe, (std::vector<std::string>{"modulo contatti", "pagina chi siamo"}));
    EXPECT_TRUE(visibile("modificaTesto"));
}

// An entry that is one identifier longer than the editor is wide starts
// beside its "- " and wraps anywhere, as in the cards: no line holds a lone
// "-", neither in the text opened nor in a line typed.
TEST_F(QuadernoViewTest, TheEditorKeepsAnEntrysDashBesideItsLongWord) {
    // The word has 171 characters, 21 up to the last dot and 150 letters x, with no space to break
    // at. An ordinary word wrap would leave the dash alone on the first line and move the whole
    // word to the next.
    const std::string parola = "com.example.servizio." + std::string(150, 'x');
    const std::string cartella = banco.progetto("sito", std::string(modello) + "- " + parola + "\n");
    banco.avvia();
    quaderno(cartella);
    clicca("modificaTesto");
    auto* editor = trova<QPlainTextEdit>("editor");
    // Gives the text of a block's first laid-out line. The document lays blocks out when asked for
    // their geometry, so the bounding rectangle is requested first; without that the layout could
    // have no lines yet or still hold the old ones.
    auto primaRiga = [editor](const QTextBlock& blocco) {
        editor->document()->documentLayout()->blockBoundingRect(blocco);  // as painting does
        const QTextLine riga = blocco.layout()->lineAt(0);
        return blocco.text().mid(riga.textStart(), riga.textLength()).toStdString();
    };
    // The model text fills blocks 0 to 16, so the appended entry is block 17.
    const QTextBlock voce = editor->document()->findBlockByNumber(17);
    ASSERT_EQ(voce.text().toStdString(), "- " + parola);
    // Makes sure the entry really wraps; on a single line the check that follows would hold
    // whatever the wrapping rule.
    EXPECT_GT(voce.layout()->lineCount(), 1);
    // 23 characters are the dash and its space, 2, plus the 21 of "com.example.servizio.".
    EXPECT_EQ(primaRiga(voce).substr(0, 23), "- com.example.servizio.");

    // The text ends with a newline, so the end of the document is an empty last block and what is
    // typed there becomes an entry of its own.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QString::fromStdString("- " + parola));
    gira();
    const QTextBlock scritta = editor->document()->lastBlock();
    ASSERT_EQ(scritta.text().toStdString(), "- " + parola);
    EXPECT_EQ(primaRiga(scritta).substr(0, 23), "- com.example.servizio.");

    ProvaFinestre::salvaImmagini(*vista_, "editor-parola-lunga");
    // Narrower, the lines are laid out again by the same rule.
    vista_->resize(660, 680);
    gira();
    EXPECT_EQ(primaRiga(voce).substr(0, 23), "- com.example.servizio.");
    // Keeping the dash beside its word is a matter of layout only: opening, typing and resizing
    // must add no character, since this text is what a save would write.
    EXPECT_EQ(editor->toPlainText().toStdString(),
              std::string(modello) + "- " + parola + "\n- " + parola) << "the text is untouched";
}

// A notebook that links out of its project is shown, with the reason it is
// never written, and never opens in the editor.
TEST_F(QuadernoViewTest, ANotebookLinkedOutOfItsProjectIsShownReadOnly) {
    const std::string cartella = banco.progetto("clonato", std::nullopt);
    // The target lies beside the project folder, not in it, which is what makes the link lead out
    // of the project.
    const std::string fuori = std::filesystem::path(cartella).parent_path() / "fuori.md";
    Prova::scrivi(fuori, modello);
    // The folder must exist before a link can be made in it; the call does nothing when it is
    // already there.
    std::filesystem::create_directories(cartella);
    std::filesystem::create_symlink(fuori, cartella + "/BREVANO.md");
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        quaderno(cartella);
        EXPECT_TRUE(visibile("avvisoSoloLettura"));
        EXPECT_EQ(testo("avvisoSoloLettura"),
                  italiano ? "Il quaderno è un collegamento a " + fuori +
                                 ", fuori dal progetto: Brevano lo mostra ma non lo modifica."
                           : "The notebook is a link to " + fuori +
                                 ", outside the project: Brevano shows it but does not change it.");
        EXPECT_FALSE(trova<QPushButton>("modificaTesto")->isEnabled());
        // Qt ignores click() on a disabled button, so this also confirms that no edit starts by
        // that way.
        trova<QPushButton>("modificaTesto")->click();
        gira();
        EXPECT_FALSE(vista_->inModifica());
    }
    // A write through the link would change the file it points to, so that is the file to compare.
    EXPECT_EQ(Prova::leggi(fuori), modello);
}

TEST_F(QuadernoViewTest, AnUnreadableNotebookNeverOpensInTheEditor) {
    // The bytes 0xff and 0xfe never occur in valid UTF-8. The file exists but cannot be read as
    // text, so the notice must be the one for an unreadable notebook and not the one for a missing
    // one.
    const std::string cartella = banco.progetto("rotto", "# R\n\xff\xfe non UTF-8\n");
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        quaderno(cartella);
        EXPECT_TRUE(visibile("avvisoIlleggibile"));
        EXPECT_FALSE(visibile("avvisoMancante"));
        EXPECT_EQ(testo("avvisoIlleggibile"),
                  italiano ? "Non riesco a leggere questo quaderno, quindi non lo modifico: il suo testo resta com'è. "
                             "Controlla che il file sia leggibile."
                           : "I can't read this notebook, so I won't edit it: its text stays as it is. Check that the "
                             "file can be read.");
        EXPECT_FALSE(trova<QPushButton>("modificaTesto")->isEnabled());
        trova<QPushButton>("modificaTesto")->click();
        gira();
        EXPECT_FALSE(vista_->inModifica());
    }
    // Compared byte for byte: an editor opened on a repaired or empty reading of the file could
    // have overwritten these bytes on save.
    EXPECT_EQ(Prova::leggi(cartella + "/BREVANO.md"), "# R\n\xff\xfe non UTF-8\n");
}

TEST_F(QuadernoViewTest, ANotebookThatTurnsUnreadableWhileEditingIsNotReplaced) {
    const std::string cartella = banco.progetto("sito", modello);
    const std::string file = cartella + "/BREVANO.md";
    banco.avvia();
    quaderno(cartella);
    clicca("modificaTesto");
    trova<QPlainTextEdit>("editor")->setPlainText("la mia bozza");
    // The notebook was readable when the edit was opened, so the disabled edit button gives no
    // protection here. The save itself must find that the file can no longer be read, refuse, and
    // keep the draft.
    Prova::scrivi(file, "\xff\xfe");
    clicca("salva");
    EXPECT_EQ(Prova::leggi(file), "\xff\xfe");
    EXPECT_TRUE(vista_->inModifica());
    EXPECT_EQ(trova<QPlainTextEdit>("editor")->toPlainText(), "la mia bozza");
    EXPECT_TRUE(visibile("erroreSalvataggio"));
}

// While the project folder is gone nothing that writes into it or shows it
// is offered, and each says why; when the folder comes back, all of it is.
TEST_F(QuadernoViewTest, AFolderThatIsGoneOffersNothingThatCannotWork) {
    const std::string cartella = banco.progetto("sito", modello);
    Progetti& progetti = banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        quaderno(cartella);
        // The field is fetched on each pass because quaderno() has just replaced the view. Within
        // the pass the same pointer is used before, during and after the folder's absence, so the
        // card has to be updated in place, not rebuilt.
        auto* campo = sezione("stato")->findChild<QLineEdit*>("campo");
        campo->setText("a metà");
        std::filesystem::remove_all(cartella);
        progetti.aggiorna();
        gira();

        const std::string perche =
            italiano ? "La cartella del progetto non c'è più." : "The project folder is gone.";
        EXPECT_EQ(
            testo("avvisoMancante"),
            italiano
                ? "La cartella del progetto non c'è più. Finché non torna, il quaderno non si può "
                  "modificare: le sue versioni precedenti restano da leggere."
                : "The project folder is gone. Until it comes back, the notebook cannot be "
                  "changed: its "
                  "previous versions can still be read.");
        for (const char* nome : {"modificaTesto", "mostraNelFileManager", "collega"}) {
            EXPECT_FALSE(trova<QPushButton>(nome)->isEnabled()) << nome;
            EXPECT_EQ(trova<QPushButton>(nome)->toolTip().toStdString(), perche) << nome;
        }
        EXPECT_TRUE(trova<QPushButton>("versioniPrecedenti")->isEnabled())
            << "the copies can still be read";
        for (PostoSezione* posto : vista_->sezioni()) {
            // Sections without an add field have no "campo" to find, so they are skipped before
            // the lookup.
            if (!SchedaSezione::conAggiunta(posto->dati().sezione.id)) continue;
            auto* campoSezione = posto->findChild<QLineEdit*>("campo");
            EXPECT_FALSE(campoSezione->isEnabled()) << posto->dati().sezione.id;
            EXPECT_EQ(campoSezione->toolTip().toStdString(), perche);
            EXPECT_FALSE(posto->findChild<QPushButton*>("aggiungi")->isEnabled());
        }
        EXPECT_EQ(campo->text(), "a metà") << "what was typed stays";
        ProvaFinestre::salvaImmagini(
            *vista_, italiano ? "quaderno-cartella-sparita" : "quaderno-cartella-sparita-en");

        // Nothing reaches the editor or the file manager.
        trova<QPushButton>("modificaTesto")->click();
        trova<QPushButton>("mostraNelFileManager")->click();
        gira();
        EXPECT_FALSE(vista_->inModifica());
        // Checked before the folder returns, while the button is still disabled: an empty list
        // means that the click never reached the desktop.
        EXPECT_TRUE(banco.finti.desktop.argomenti("mostraNelFileManager").empty());

        // Back with its notebook, the folder offers everything again.
        Prova::scrivi(cartella + "/BREVANO.md", modello);
        progetti.aggiorna();
        gira();
        EXPECT_FALSE(visibile("avvisoMancante"));
        for (const char* nome : {"modificaTesto", "mostraNelFileManager", "collega"}) {
            EXPECT_TRUE(trova<QPushButton>(nome)->isEnabled()) << nome;
            EXPECT_TRUE(trova<QPushButton>(nome)->toolTip().isEmpty()) << nome;
        }
        EXPECT_TRUE(campo->isEnabled());
        EXPECT_TRUE(sezione("stato")->findChild<QPushButton*>("aggiungi")->isEnabled());
    }
}

// The window's lines typed in add fields count as unsaved text, and saving
// it adds them, after the edit when there is one.
TEST_F(QuadernoViewTest, LinesTypedAndNotAddedAreUnsavedText) {
    const std::string cartella = banco.progetto("sito", modello);
    Progetti& progetti = banco.avvia();
    quaderno(cartella);
    EXPECT_FALSE(vista_->testoNonSalvato());
    auto* campo = sezione("dafare")->findChild<QLineEdit*>("campo");
    // A field holding only spaces and tabs must not count, or closing the window would ask about
    // text that could never become an entry.
    campo->setText(" \t ");
    EXPECT_FALSE(vista_->testoNonSalvato()) << "blanks are no line";
    campo->setText("pagina chi siamo");
    EXPECT_TRUE(vista_->testoNonSalvato());

    clicca("modificaTesto");
    const std::string bozza = std::string(modello) + "- dalla bozza\n";
    trova<QPlainTextEdit>("editor")->setPlainText(QString::fromStdString(bozza));
    // The order inside matters. The edit is saved first, while the file still matches the text it
    // was opened on; adding the typed line first would change the file and the edit would then be
    // refused. Done this way, both "- dalla bozza" and the line from the field end up in the
    // notebook.
    EXPECT_TRUE(vista_->salvaTesto());
    EXPECT_FALSE(vista_->testoNonSalvato());
    EXPECT_TRUE(campo->text().isEmpty());
    EXPECT_EQ(progetti.progetto(cartella)->righe().at("dafare"),
              (std::vector<std::string>{"modulo contatti", "pagina chi siamo"}));
    EXPECT_NE(Prova::leggi(cartella + "/BREVANO.md").find("- dalla bozza"), std::string::npos);

    // A line that cannot be added stays, and the card says why.
    campo->setText("pagina prezzi");
    // The model is not refreshed after the folder goes, so the failure has to come from the
    // attempt to add the line. The typed text must survive it, as the field holds its only copy.
    std::filesystem::remove_all(cartella);
    EXPECT_FALSE(vista_->salvaTesto());
    EXPECT_EQ(campo->text(), "pagina prezzi");
    EXPECT_EQ(sezione("dafare")->findChild<Scritta*>("erroreAggiunta")->text().toStdString(),
              "La cartella del progetto non c'è più: " + cartella);
}

// Lines added from the keyboard in a short window, the field at the foot
// of the view: it keeps the focus and stays in view as its card grows.
TEST_F(QuadernoViewTest, TheAddFieldStaysInViewAsItsCardGrows) {
    const std::string cartella = banco.progetto("sito", modello);
    Progetti& progetti = banco.avvia();
    quaderno(cartella);
    vista_->resize(640, 520);
    vista_->activateWindow();
    // Qt gives keyboard focus only inside an active window, so without this wait hasFocus() could
    // be false however the view behaves.
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista_.get()));
    gira();
    auto* lista = trova<QScrollArea>("lista");
    auto* campo = sezione("dafare")->findChild<QLineEdit*>("campo");
    // Maps the field into the coordinates of the visible part of the list and asks for the whole
    // rectangle, so a field cut off at the edge does not count as in view.
    auto inVista = [&] {
        const QRect dove(campo->mapTo(lista->viewport(), QPoint(0, 0)), campo->size());
        return lista->viewport()->rect().contains(dove);
    };
    campo->setFocus(Qt::TabFocusReason);
    gira();
    ASSERT_TRUE(inVista());
    // If everything fitted without scrolling, the loop below would prove nothing.
    ASSERT_GT(lista->verticalScrollBar()->value(), 0) << "the field came up from below the view";
    // Each Return adds an entry above the field and pushes it further down, so the list has to
    // scroll after it every time. With the one entry already in the notebook, four more make the 5
    // counted at the end.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClicks(campo, QStringLiteral("pagina %1").arg(i));
        QTest::keyClick(campo, Qt::Key_Return);
        gira();
        EXPECT_TRUE(campo->hasFocus());
        EXPECT_TRUE(inVista()) << "after line " << i;
    }
    EXPECT_EQ(progetti.progetto(cartella)->righe().at("dafare").size(), 5u);
}

// A long notebook's window builds the rows of the lines in view, and the
// others as the list scrolls to them; a search hit far down is built and
// shown.
TEST_F(QuadernoViewTest, ALongNotebookBuildsItsRowsAsTheyComeIntoView) {
    std::string testo = "# Lungo\n\n## Stato\n";
    for (int i = 0; i < 1000; ++i) testo += "- voce " + std::to_string(i) + "\n";
    const std::string cartella = banco.progetto("lungo", testo);
    banco.avvia();
    quaderno(cartella);
    auto* lista = trova<QScrollArea>("lista");
    // Each built row has one text label with this name, so counting the labels counts the rows
    // built so far.
    auto righe = [&] { return sezione("stato")->findChildren<Scritta*>(QStringLiteral("testo")).size(); };
    // "resto" is the widget that holds the room of the lines not built yet. Any part of it showing
    // means blank space where a line belongs; when it does not exist, nothing is left to build.
    auto restoInVista = [&] {
        auto* resto = sezione("stato")->findChild<QWidget*>(QStringLiteral("resto"));
        return resto != nullptr && resto->isVisible() && !resto->visibleRegion().isEmpty();
    };
    const std::size_t prima = righe();
    EXPECT_GT(prima, 0u);
    EXPECT_LT(prima, 100u);
    EXPECT_FALSE(restoInVista());
    // The scroll bar must span the whole notebook from the start, or its length would jump as rows
    // are built.
    EXPECT_GT(lista->verticalScrollBar()->maximum(), 10000) << "the lines not built take their room";

    lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->value() + 3000);
    gira();
    EXPECT_GT(righe(), prima);
    EXPECT_LT(righe(), 1000u);
    EXPECT_FALSE(restoInVista()) << "every line in view has its row";

    // Entries are numbered from 0, so "voce 900" is at position 900, far below the rows built so
    // far.
    banco.progetti().impostaRigaDaMostrare(cartella, risultato(cartella, "stato", 900, "voce 900"));
    gira();
    banco.finti.pianificatore.avanza(0.2);
    // The row is looked up by its object name, section id and index. Finding it shows that the
    // scroll built it first, since there is no place to scroll to before the row exists.
    auto* riga = sezione("stato")->findChild<QWidget*>(QStringLiteral("stato-900"));
    ASSERT_NE(riga, nullptr);
    const QRect dove(riga->mapTo(lista->viewport(), QPoint(0, 0)), riga->size());
    EXPECT_TRUE(lista->viewport()->rect().contains(dove));
}

// A view whose «Stato» place is tall, so that the list scrolls.
class QuadernoViewRigaTest : public QuadernoViewTest {
protected:
    void SetUp() override {
        cartella = banco.progetto("sito", modello);
        banco.avvia();
        quaderno(cartella);
        // «direttive» comes before «stato» and «lavoro» after it, so with 3000 pixels between them
        // a hit in one is near scroll 0 and a hit in the other beyond 2000.
        sezione("stato")->setMinimumHeight(3000);
        gira();
    }
    int scorrimento() { return trova<QScrollArea>("lista")->verticalScrollBar()->value(); }
    // Reads the hit the model still stores for this project, not what is highlighted: a hit can be
    // stored while no line is lit, as when its line is gone.
    std::optional<std::string> mostrata() {
        auto trovata = banco.progetti().rigaDaMostrare().find(cartella);
        if (trovata == banco.progetti().rigaDaMostrare().end()) return std::nullopt;
        return trovata->second.riga;
    }
    // gira() lets the rebuild see the hit and schedule its scroll and its clearing, so a test can
    // count both delays from the moment this returns.
    void mostra(const std::string& sezione, std::size_t posizione, const std::string& riga) {
        banco.progetti().impostaRigaDaMostrare(cartella, risultato(cartella, sezione, posizione, riga));
        gira();
    }

    std::string cartella;
};

TEST_F(QuadernoViewRigaTest, ScrollsToTheHitAfterAFifthOfASecondAndClearsItAfterSix) {
    mostra("lavoro", 0, "claude · modulo");
    // The highlight comes with the rebuild itself; only the scroll waits.
    EXPECT_EQ(sezione("lavoro")->dati().evidenziata, std::optional<std::size_t>(0));
    banco.finti.pianificatore.avanza(0.1);
    EXPECT_EQ(scorrimento(), 0);
    banco.finti.pianificatore.avanza(0.1);
    EXPECT_GT(scorrimento(), 2000);
    // The steps add up to 5.9 s here, when the hit must still be stored, and to 6.0 s after the
    // next one, when it must be gone.
    banco.finti.pianificatore.avanza(5.7);
    EXPECT_EQ(mostrata(), "claude · modulo");
    banco.finti.pianificatore.avanza(0.1);
    EXPECT_EQ(mostrata(), std::nullopt);
    // The clearing changes the model; the card loses its highlight only once the view has rebuilt.
    gira();
    EXPECT_EQ(sezione("lavoro")->dati().evidenziata, std::nullopt);
}

TEST_F(QuadernoViewRigaTest, ASecondHitWithinSixSecondsSurvivesTheFirstsClearing) {
    mostra("lavoro", 0, "claude · modulo");
    banco.finti.pianificatore.avanza(3);
    // The second hit arrives at 3 s, so its own clearing is due at 9 s. At 6.1 s the first
    // clearing has run and must leave it alone, because the stored hit is no longer the one it was
    // scheduled for; at 9.1 s the second is cleared.
    mostra("direttive", 0, "2026-11-02 · rispondi in italiano");
    banco.finti.pianificatore.avanza(0.2);
    EXPECT_LT(scorrimento(), 100) << "scrolled back up to its own line";
    banco.finti.pianificatore.avanza(2.9);  // the first hit's clearing is due
    EXPECT_EQ(mostrata(), "2026-11-02 · rispondi in italiano");
    gira();
    EXPECT_EQ(sezione("direttive")->dati().evidenziata, std::optional<std::size_t>(0));
    banco.finti.pianificatore.avanza(3);
    EXPECT_EQ(mostrata(), std::nullopt);
}

TEST_F(QuadernoViewRigaTest, AHitWhoseLineIsGoneNeitherScrollsNorHighlightsAndStays) {
    mostra("lavoro", 0, "una riga tolta");
    EXPECT_EQ(sezione("lavoro")->dati().evidenziata, std::nullopt);
    // Well past both delays: a hit that matches no line schedules neither the scroll nor the
    // clearing, so it stays stored.
    banco.finti.pianificatore.avanza(10);
    EXPECT_EQ(scorrimento(), 0);
    EXPECT_EQ(mostrata(), "una riga tolta");
}

TEST_F(QuadernoViewRigaTest, AHitStoredWhileEditingScrollsOnlyAfterCancel) {
    clicca("modificaTesto");
    mostra("lavoro", 0, "claude · modulo");
    banco.finti.pianificatore.avanza(1);
    EXPECT_EQ(mostrata(), "claude · modulo") << "nothing scheduled while editing";
    clicca("annulla");
    // Both delays count from the cancel, not from when the hit was stored: the list scrolls 0.2 s
    // after it, and the further 6 s take the total past the clearing at 6 s.
    banco.finti.pianificatore.avanza(0.2);
    EXPECT_GT(scorrimento(), 2000);
    banco.finti.pianificatore.avanza(6);
    EXPECT_EQ(mostrata(), std::nullopt);
}

// The header's copy button, pressed far down the list, brings the
// confirmation at the list's top into sight.
TEST_F(QuadernoViewRigaTest, CopyingFromAScrolledListShowsTheConfirmation) {
    auto* lista = trova<QScrollArea>("lista");
    lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum());
    // Makes sure the list's top is out of sight before the button is pressed, or the confirmation
    // would be visible without any scrolling.
    ASSERT_GT(scorrimento(), 2000);
    clicca("copia");
    ASSERT_EQ(banco.progetti().copiato(), cartella);
    QWidget* conferma = trova("postoConfermaCopia");
    ASSERT_TRUE(conferma->isVisible());
    const QRect visto(conferma->mapTo(lista->viewport(), QPoint(0, 0)), conferma->size());
    EXPECT_TRUE(lista->viewport()->rect().contains(visto)) << visto.y() << " at scroll " << scorrimento();
}

TEST_F(QuadernoViewRigaTest, TheClearingOutlivesTheWindow) {
    mostra("lavoro", 0, "claude · modulo");
    // The view goes before either delay is due. Advancing 6 s passes the scroll at 0.2 s, which
    // must not touch the destroyed view, and reaches the clearing, which must still happen: the
    // hit is stored in the model, and a window opened later would otherwise highlight an old one.
    vista_.reset();
    banco.finti.pianificatore.avanza(6);
    EXPECT_EQ(mostrata(), std::nullopt);
}

// Round a short notebook window with Tab: each stop shows its focus and
// comes into view; the list's scrolling area is no stop of its own.
TEST_F(QuadernoViewTest, EveryTabStopShowsItsFocusAndComesIntoView) {
    const std::string cartella = banco.progetto("sito", modello);
    banco.avvia();
    quaderno(cartella);
    // The window is made short so that some stops begin below the visible part of the list and
    // have to be scrolled to.
    vista_->resize(720, 420);
    gira();
    for (const ProvaFinestre::Fermata& fermata : ProvaFinestre::giroDiTab(*vista_)) {
        EXPECT_TRUE(fermata.segno) << fermata.nome << ": no mark of the focus";
        EXPECT_TRUE(fermata.inVista) << fermata.nome << ": out of view";
    }
}

// Saves images and asserts nothing itself.
TEST_F(QuadernoViewTest, Pictures) {
    const std::string cartella = banco.progetto("sito-clienti", modello);
    Prova::scrivi(cartella + "/.git/HEAD", "ref: refs/heads/main\n");
    Progetti& progetti = banco.avvia();
    quaderno(cartella);
    ProvaFinestre::salvaImmagini(*vista_, "quaderno");
    clicca("modificaTesto");
    // Changing the file under the open edit makes the save fail, so the picture shows the editor
    // together with its error message.
    Prova::scrivi(cartella + "/BREVANO.md", "# cambiato da fuori\n");
    clicca("salva");
    ProvaFinestre::salvaImmagini(*vista_, "quaderno-modifica");
    quaderno(progetti.generale().id());
    ProvaFinestre::salvaImmagini(*vista_, "quaderno-generale");
}

}  // namespace
