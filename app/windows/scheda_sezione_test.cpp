/*
 * Exercises the card through its widgets: text, key presses and clicks go in, and object names
 * such as "campo" or "stato-0" lead to what is checked. A test writes a project, starts the bench
 * and then, in all but one case, calls scheda(), which puts a new card in vista_. The rows come
 * from the lines handed to the card, not from the file, so a card can be empty while its section
 * on disk is not. The tests that add a line read the file back to see what was written.
 */
#include "app/windows/scheda_sezione.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/windows/prova_finestre.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

namespace {

using ProvaFinestre::gira;

class SchedaSezioneTest : public ProvaFinestre::ProvaVista<SchedaSezione> {
protected:
    // The card of one section of the project `cartella`, shown in a window
    // of the notebook window's width.
    SchedaSezione& scheda(const std::string& cartella, const std::string& sezione,
                          std::vector<std::string> righe = {},
                          std::optional<std::string> cartellaGit = std::nullopt,
                          std::optional<std::size_t> evidenziata = std::nullopt) {
        // Replacing vista_ destroys the card before it, so a widget pointer found earlier must not
        // be used after this call.
        vista_ = std::make_unique<SchedaSezione>(
            banco.ambiente(), cartella,
            DatiSezione{*Quaderno::sezione(sezione), std::move(righe), std::move(cartellaGit),
                        evidenziata, std::nullopt});
        vista_->resize(680, 200);
        vista_->show();
        gira();
        return *vista_;
    }

    // The text of each line row, in order.
    std::vector<std::string> righe() {
        std::vector<std::string> testi;
        // Only built rows are found, at most the first 20 lines for a new card; rows are created
        // from the top down, so the children come in line order.
        for (const Scritta* testo : vista_->findChildren<Scritta*>(QStringLiteral("testo"))) {
            testi.push_back(testo->text().toStdString());
        }
        return testi;
    }

    void scrivi(const char* testo) {
        // setText() emits textChanged as typing does, so the error message and the button react
        // the same way.
        trova<QLineEdit>("campo")->setText(QString::fromUtf8(testo));
        gira();
    }
    void invio() {
        QTest::keyClick(trova<QLineEdit>("campo"), Qt::Key_Return);
        gira();
    }
};

// The entries under Decisioni and Da fare matter to the tests that add a line: the new one must
// follow them.
const char* const quaderno =
    "# P\n\n## Direttive\n\n## Stato\n- a metà\n\n## Decisioni\n- 2026-11-20 · niente framework\n\n"
    "## Da fare\n- modulo contatti\n\n## Chi ci lavora adesso\n";

TEST_F(SchedaSezioneTest, AnEmptySectionSaysNothingYet) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    for (bool italiano : {true, false}) {
        // Set before the card is built, since its fixed texts are chosen in the constructor.
        Lingua::imposta(italiano);
        scheda(cartella, "direttive");
        EXPECT_EQ(testo("numero"), "0");
        EXPECT_TRUE(visibile("vuota"));
        EXPECT_EQ(testo("vuota"), italiano ? "Ancora niente." : "Nothing yet.");
        EXPECT_FALSE(visibile("spiegazioneRami"));
        EXPECT_TRUE(visibile("rigaAggiunta"));
        EXPECT_EQ(trova<QLineEdit>("campo")->placeholderText().toStdString(),
                  italiano ? "Aggiungi una riga…" : "Add a line…");
        EXPECT_EQ(trova<QPushButton>("aggiungi")->text().toStdString(), italiano ? "Aggiungi" : "Add");

        // An empty «Rami» explains itself and takes no line by hand.
        scheda(cartella, "rami");
        EXPECT_TRUE(visibile("vuota"));
        EXPECT_TRUE(visibile("spiegazioneRami"));
        EXPECT_EQ(testo("spiegazioneRami"),
                  italiano ? "Ogni AI scrive qui il suo ramo quando finisce un lavoro: cosa ha fatto e cosa resta."
                           : "Each AI writes its branch here when it finishes a job: what it did and what is left.");
        EXPECT_FALSE(visibile("rigaAggiunta"));
    }
}

TEST_F(SchedaSezioneTest, OnlyTheSectionsWrittenByHandTakeALine) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    for (const Quaderno::Sezione& sezione : Quaderno::sezioni()) {
        scheda(cartella, sezione.id, {"una riga"});
        // Spelled out here and not taken from conAggiunta(), so that a change there makes the test
        // fail.
        const bool attesa = sezione.id != "lavoro" && sezione.id != "esiti" && sezione.id != "rami";
        EXPECT_EQ(visibile("rigaAggiunta"), attesa) << sezione.id;
        EXPECT_FALSE(visibile("vuota")) << sezione.id;
        EXPECT_FALSE(visibile("spiegazioneRami")) << sezione.id;
    }
}

TEST_F(SchedaSezioneTest, LinesShowExactlyAsWrittenWithTheirRowNames) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    // Markdown and HTML must come out as plain characters, and 300 letters without a space force
    // the last line to wrap.
    const std::vector<std::string> testi = {"2026-11-20 · **niente** `framework`", "b", "c",
                                            "<b>non grassetto</b> " + std::string(300, 'x')};
    scheda(cartella, "decisioni", testi);
    EXPECT_EQ(righe(), testi);
    EXPECT_EQ(testo("numero"), "4");
    auto* quarta = trova<Riquadro>("decisioni-3");
    auto* lunga = quarta->findChild<Scritta*>(QStringLiteral("testo"));
    EXPECT_EQ(lunga->textFormat(), Qt::PlainText);
    EXPECT_TRUE(lunga->wordWrap());
    EXPECT_TRUE(lunga->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_LE(quarta->width(), vista_->width());

    // A rebuild with fewer lines keeps the first rows and drops the rest.
    QWidget* prima = trova("decisioni-0");
    vista_->imposta(DatiSezione{
        *Quaderno::sezione("decisioni"), {"nuova"}, std::nullopt, std::nullopt, std::nullopt});
    // Dropped rows go through deleteLater() and are still children of the card until the event
    // loop has destroyed them.
    gira();
    EXPECT_EQ(righe(), std::vector<std::string>{"nuova"});
    EXPECT_EQ(trova("decisioni-0"), prima);
    EXPECT_EQ(vista_->findChild<QWidget*>(QStringLiteral("decisioni-1")), nullptr);
}

TEST_F(SchedaSezioneTest, AWordWiderThanTheCardWrapsAnywhereAndIsSelectedWhole) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    // A path with underscores, far wider than the card: one word.
    const std::string parola =
        std::string(200, 'a') + "_" + std::string(200, 'b') + "_" + std::string(200, 'c');
    const std::string riga = "2026-11-20 · src/" + parola + " fine";
    scheda(cartella, "decisioni", {riga});
    vista_->resize(680, vista_->heightForWidth(680));  // as the notebook window's column sizes it
    gira();
    auto* testo = trova<Riquadro>("decisioni-0")->findChild<Scritta*>(QStringLiteral("testo"));
    ASSERT_NE(testo, nullptr);
    EXPECT_EQ(vista_->width(), 680);
    EXPECT_LE(testo->mapTo(vista_.get(), QPoint(testo->width(), 0)).x(), 680);
    // Tall enough for every character: the word is not cut at the edge.
    const QFontMetrics metrica(testo->font());
    // A lower bound: an unwrapped width of 5000 in a row 600 wide with a line height of 16 gives
    // 5000 / 600 * 16 = 128, as the integer division drops the remainder.
    EXPECT_GE(testo->height(), metrica.horizontalAdvance(QString::fromStdString(riga)) /
                                   testo->width() * metrica.height());

    // Double-click selects the word, select-all and copy give the line exactly.
    QTest::mouseDClick(testo, Qt::LeftButton, Qt::NoModifier,
                       QPoint(testo->width() / 2, testo->height() / 2));
    // The click lands in the middle, where the long word fills the line; the selection must cover
    // its wrapped parts and underscores, but not the "src/" before it.
    EXPECT_EQ(testo->selezionato().toStdString(), parola);
    QTest::keyClick(testo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(testo, Qt::Key_C, Qt::ControlModifier);
    // A break put in for wrapping would show up in the copied text and fail here.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), riga);
    // A drag from the start to below the end selects the whole line too.
    QTest::mousePress(testo, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
    // Below the last line the selection has to reach the end of the text, even though the pointer
    // is outside the widget.
    QTest::mouseMove(testo, QPoint(testo->width() - 1, testo->height() + 5));
    QTest::mouseRelease(testo, Qt::LeftButton, Qt::NoModifier,
                        QPoint(testo->width() - 1, testo->height() + 5));
    EXPECT_EQ(testo->selezionato().toStdString(), riga);
}

TEST_F(SchedaSezioneTest, TheSearchHitIsTintedAndPadded) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    // evidenziata is what the card is given, tinta the row expected to show it.
    struct Caso {
        std::optional<std::size_t> evidenziata;
        std::optional<std::size_t> tinta;
    };
    // Index 3 is one past the three lines: it must tint no row, just like no index at all.
    for (const Caso caso : {Caso{0, 0}, Caso{2, 2}, Caso{3, std::nullopt}, Caso{std::nullopt, std::nullopt}}) {
        scheda(cartella, "stato", {"a", "b", "c"}, std::nullopt, caso.evidenziata);
        for (std::size_t i = 0; i < 3; ++i) {
            auto* riga = trova<Riquadro>(("stato-" + std::to_string(i)).c_str());
            const QMargins margini = riga->layout()->contentsMargins();
            const bool attesa = caso.tinta == i;
            EXPECT_EQ(margini, attesa ? QMargins(6, 4, 6, 4) : QMargins()) << i;
            // The row alone: its tint over the window's colour.
            const QColor bordo = riga->grab().toImage().pixelColor(riga->width() - 3, riga->height() / 2);
            // The pixel lies 3 from the right edge, inside the 6 pixel padding of a tinted row, so
            // the text does not cover the tint there.
            EXPECT_EQ(bordo != riga->palette().color(QPalette::Window), attesa) << i;
        }
    }
}

TEST_F(SchedaSezioneTest, ABlankTextCannotBeAdded) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    scheda(cartella, "dafare");
    auto* aggiungi = trova<QPushButton>("aggiungi");
    EXPECT_FALSE(aggiungi->isEnabled());
    scrivi(" \t ");
    EXPECT_FALSE(aggiungi->isEnabled());
    invio();
    // aggiungi() returns early on a blank line, so the field isn't cleared and the file isn't
    // touched.
    EXPECT_EQ(trova<QLineEdit>("campo")->text(), QStringLiteral(" \t "));
    EXPECT_EQ(Prova::leggi(cartella + "/BREVANO.md"), quaderno);
    scrivi(" x ");
    EXPECT_TRUE(aggiungi->isEnabled());
}

TEST_F(SchedaSezioneTest, AddingDatesTheLineWhereTheSectionIsDated) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    scheda(cartella, "decisioni");
    scrivi("  usare SQLite  ");
    invio();
    EXPECT_TRUE(trova<QLineEdit>("campo")->text().isEmpty());
    // Looking for both lines as one string also checks the place: the new one comes right after
    // the last decision, trimmed and dated.
    EXPECT_NE(Prova::leggi(cartella + "/BREVANO.md").find("- 2026-11-20 · niente framework\n- 2026-12-01 · usare SQLite\n"),
              std::string::npos);
    EXPECT_EQ(banco.progetti().progetto(cartella)->righe().at("decisioni").back(), "2026-12-01 · usare SQLite");

    // The second card goes through the button instead of Return, in a section whose lines get no
    // date.
    scheda(cartella, "dafare");
    scrivi("usare SQLite");
    clicca("aggiungi");
    EXPECT_TRUE(trova<QLineEdit>("campo")->text().isEmpty());
    EXPECT_NE(Prova::leggi(cartella + "/BREVANO.md").find("- modulo contatti\n- usare SQLite\n"), std::string::npos);
}

TEST_F(SchedaSezioneTest, AFailedAddKeepsTheTextAndSaysWhy) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    scheda(cartella, "stato");
    // Not UTF-8: the notebook cannot be read, so nothing may be written over it.
    const std::string illeggibile = "# P\n\n## Stato\n- \xff\xfe\n";
    // The file is spoiled after the card is built, so the failure arises in the add itself.
    Prova::scrivi(cartella + "/BREVANO.md", illeggibile);
    scrivi("pronto");
    invio();
    EXPECT_EQ(trova<QLineEdit>("campo")->text(), QStringLiteral("pronto"));
    EXPECT_EQ(Prova::leggi(cartella + "/BREVANO.md"), illeggibile);
    ASSERT_TRUE(banco.progetti().errore().has_value());
    EXPECT_TRUE(visibile("erroreAggiunta"));
    EXPECT_EQ(testo("erroreAggiunta"), *banco.progetti().errore());

    // Typing again takes the message away.
    scrivi("pronto!");
    EXPECT_FALSE(visibile("erroreAggiunta"));
}

TEST_F(SchedaSezioneTest, ReturnInTheFieldGoesNoFurther) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    // The card is built by hand here, because it must share a window with the prominent button
    // whose presses are counted.
    QWidget finestra;
    auto* colonna = new QVBoxLayout(&finestra);
    int premuto = 0;
    colonna->addWidget(new PulsantePrincipale("Salva", [&premuto] { ++premuto; }));
    auto* card = new SchedaSezione(
        banco.ambiente(), cartella,
        DatiSezione{*Quaderno::sezione("stato"), {}, std::nullopt, std::nullopt, std::nullopt});
    colonna->addWidget(card);
    finestra.show();
    gira();
    auto* campo = card->findChild<QLineEdit*>(QStringLiteral("campo"));
    // Two keys for each text, once starting from an empty field and once from a line to add: none
    // of the four presses may reach the button.
    for (const char* testo : {"", "pronto"}) {
        campo->setText(QString::fromUtf8(testo));
        QTest::keyClick(campo, Qt::Key_Return);
        QTest::keyClick(campo, Qt::Key_Enter, Qt::KeypadModifier);
        gira();
    }
    EXPECT_EQ(premuto, 0);
}

TEST_F(SchedaSezioneTest, AGoneBranchIsNoted) {
    const std::string cartella = banco.progetto("p", quaderno);
    banco.avvia();
    Prova::Cartella git;
    // The branches that exist cover a loose ref, one with a slash in its name, and one listed only
    // in packed-refs.
    Prova::scrivi(git / "refs/heads/main", "0123456789\n");
    Prova::scrivi(git / "refs/heads/funzione/menu", "0123456789\n");
    Prova::scrivi(git / "packed-refs", "# pack-refs with: peeled\nabcdef refs/heads/impacchettato\n");
    const std::vector<std::string> righe = {
        "main · 2026-12-01 10:00 · claude · fatto",       "funzione/menu · ieri · codex · a metà",
        "impacchettato · 2026-11-30 · gemini · fermo",    "sparito · 2026-11-29 · claude · unito",
        "commit 1a2b3c4 · 2026-11-28 · codex · staccato",
    };
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        scheda(cartella, "rami", righe, git.percorso());
        std::vector<bool> note;
        for (std::size_t i = 0; i < righe.size(); ++i) {
            auto* nota = trova(("rami-" + std::to_string(i)).c_str())->findChild<Scritta*>(QStringLiteral("nota"));
            // The note has its text even while hidden, so only its visibility tells whether the
            // branch is gone.
            note.push_back(nota->isVisible());
            EXPECT_EQ(nota->text().toStdString(), italiano ? "ramo eliminato o unito" : "branch deleted or merged");
        }
        // Only sparito is noted: the first three are found in the git folder, and the line that
        // starts with "commit" must not be taken for a branch that is gone.
        EXPECT_EQ(note, (std::vector<bool>{false, false, false, true, false}));
    }

    // Without the git folder no line is ever noted.
    scheda(cartella, "rami", righe);
    for (const Scritta* nota : vista_->findChildren<Scritta*>(QStringLiteral("nota"))) EXPECT_FALSE(nota->isVisible());
}

}  // namespace
