/*
 * Drives the copy button, the confirmation and the project rows with real mouse clicks against a
 * test bench whose clock and clipboard are fakes. A fixture puts the widgets in a window; each
 * step acts on a button, the model or the clock, then runs `gira()` so that pending updates reach
 * the widgets before they are checked. The interface language is shared by the whole process, so
 * tests that switch it must leave it Italian for the next one. The last test checks number
 * grouping alone, without the fixture.
 */
#include "app/windows/copia_chat_web.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "app/windows/numeri.hpp"
#include "app/windows/prova_finestre.hpp"
#include "app/windows/sezione_progetti.hpp"
#include "core/notebook/lingua.hpp"

namespace {

using ProvaFinestre::gira;

// The window owns the widgets; `pulsanti_` and `conferma_` merely point into it and dangle once it
// is replaced.
class CopiaChatWebTest : public ::testing::Test {
protected:
    // The widgets go first, while the bench they refer to is still alive and before the language
    // is switched back.
    ~CopiaChatWebTest() override {
        finestra_.reset();
        Lingua::imposta(true);
    }

    // The buttons of the projects, one under the other, and the confirmation.
    void finestra(const std::vector<std::string>& progetti) {
        // Assigning a new window deletes the previous one with its children. `pulsanti_` is not
        // emptied here, so a caller that opens a second window with buttons must clear it first.
        finestra_ = std::make_unique<QWidget>();
        auto* colonna = new QVBoxLayout(finestra_.get());
        for (const std::string& id : progetti) {
            pulsanti_.push_back(new PulsanteCopiaWeb(banco.ambiente(), id));
            colonna->addWidget(pulsanti_.back());
        }
        conferma_ = new ConfermaCopia(banco.ambiente());
        colonna->addWidget(conferma_);
        finestra_->resize(460, 300);
        finestra_->show();
        gira();
    }
    void copia(std::size_t quale) {
        QTest::mouseClick(pulsanti_[quale], Qt::LeftButton);
        gira();
    }
    // Moves the fake clock, running the clearings that fall due.
    void aspetta(double secondi) {
        banco.finti.pianificatore.avanza(secondi);
        gira();
    }
    std::vector<std::string> simboli() {
        std::vector<std::string> nomi;
        for (PulsanteCopiaWeb* p : pulsanti_) nomi.push_back(p->simbolo());
        return nomi;
    }
    // `nome` must be an object name set by the constructor of `ConfermaCopia`: the search result
    // is used without a null test.
    std::string scritta(const char* nome) {
        return conferma_->findChild<Scritta*>(QString::fromLatin1(nome))->text().toStdString();
    }

    // Declared before the window, so it is destroyed after it: the widgets hold connections to its
    // signal.
    ProvaFinestre::Banco banco;
    std::unique_ptr<QWidget> finestra_;
    std::vector<PulsanteCopiaWeb*> pulsanti_;
    ConfermaCopia* conferma_ = nullptr;
};

constexpr const char* vuoto = "doc.on.clipboard";
constexpr const char* fatto = "checkmark.circle.fill";

TEST_F(CopiaChatWebTest, TheButtonCopiesAndTakesNoRoomWithoutANotebook) {
    const std::string alfa = banco.progetto("alfa", "# alfa\n\n## Stato\n- pronto\n");
    const std::string senza = banco.progetto("senza", std::nullopt);
    banco.avvia();
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        // The old pointers are about to die with their window; clearing them also makes indexes 0
        // and 1 mean the new buttons.
        pulsanti_.clear();
        finestra({alfa, senza});
        EXPECT_TRUE(pulsanti_[0]->isVisible());
        EXPECT_FALSE(pulsanti_[1]->isVisible());
        EXPECT_EQ(pulsanti_[0]->size(), QSize(26, 26));
        EXPECT_EQ(pulsanti_[0]->accessibleName().toStdString(), italiano ? "Copia per una chat web" : "Copy for a web chat");
        EXPECT_EQ(pulsanti_[0]->toolTip().toStdString(),
                  italiano ? "Copia per una chat web — Copia il quaderno negli appunti, pronto da incollare in "
                             "ChatGPT, Claude o Gemini nel browser, o nelle istruzioni di un Progetto."
                           : "Copy for a web chat — Copies the notebook to the clipboard, ready to paste into "
                             "ChatGPT, Claude or Gemini in your browser, or into a Project's instructions.");
    }
    copia(0);
    // "pronto" comes from the notebook's own text, so the check holds although the loop left the
    // language English.
    EXPECT_NE(banco.finti.desktop.appunti.find("pronto"), std::string::npos);
    EXPECT_EQ(banco.progetti().copiato(), alfa);
    EXPECT_EQ(simboli(), (std::vector<std::string>{fatto, vuoto}));

    // The notebook appears: so does its button.
    Prova::scrivi(senza + "/BREVANO.md", "# senza\n");
    // The file was written directly on disk, so the model is told to look again; the button then
    // follows through the signal.
    banco.progetti().aggiorna();
    gira();
    EXPECT_TRUE(pulsanti_[1]->isVisible());
}

TEST_F(CopiaChatWebTest, TheMarkFollowsTheLastCopyForEightSeconds) {
    const std::string a = banco.progetto("a", "# a\n");
    const std::string b = banco.progetto("b", "# b\n");
    banco.avvia();
    finestra({a, b});
    EXPECT_EQ(simboli(), (std::vector<std::string>{vuoto, vuoto}));

    // A, then B 3 seconds later: B's mark at once, for its own 8 seconds.
    copia(0);
    aspetta(3);
    copia(1);
    EXPECT_EQ(simboli(), (std::vector<std::string>{vuoto, fatto}));
    // B was copied at second 3, so its mark is due to end at 11. The checks fall at 8, when A's
    // clearing is due, then at 10.9 and 11.1, on either side of the end.
    aspetta(5);  // A's clearing passes, B stays
    EXPECT_EQ(simboli(), (std::vector<std::string>{vuoto, fatto}));
    aspetta(2.9);
    EXPECT_EQ(simboli(), (std::vector<std::string>{vuoto, fatto}));
    aspetta(0.2);
    EXPECT_EQ(simboli(), (std::vector<std::string>{vuoto, vuoto}));

    // Two copies of A 5 seconds apart: the mark ends 8 seconds after the
    // first one, and the button follows the model.
    copia(0);
    aspetta(5);
    copia(0);
    // The second copy at second 5 does not extend the mark: it is still there at 7.9 and gone at
    // 8.1.
    aspetta(2.9);
    EXPECT_EQ(simboli(), (std::vector<std::string>{fatto, vuoto}));
    aspetta(0.2);
    EXPECT_EQ(simboli(), (std::vector<std::string>{vuoto, vuoto}));
    EXPECT_EQ(banco.progetti().copiato(), std::nullopt);
}

TEST_F(CopiaChatWebTest, TheConfirmationWarnsAboveTheLimit) {
    const std::string a = banco.progetto("a", "# a\n");
    Progetti& progetti = banco.avvia();
    struct Caso {
        int lunghezza;
        const char* italiano;
        const char* inglese;
    };
    // Null texts mean that the warning must be hidden. 8000 and 8001 stand on the two sides of the
    // limit; the last case needs two separators and gives just the start of the sentence.
    const Caso casi[] = {
        {8000, nullptr, nullptr},
        {8001,
         "È lungo (8.001 caratteri): nella chat va bene, nelle istruzioni di un Progetto potrebbe non starci "
         "tutto. Accorcia le direttive del quaderno.",
         "It's long (8,001 characters): fine for the chat, but it may not all fit in a Project's instructions. "
         "Shorten the notebook's directives."},
        {1234567, "È lungo (1.234.567 caratteri)", "It's long (1,234,567 characters)"},
    };
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        finestra({});
        EXPECT_EQ(scritta("fatto"), italiano ? "Copiato. Incollalo nella chat o nelle istruzioni del Progetto."
                                             : "Copied. Paste it into the chat or into the Project's instructions.");
        EXPECT_EQ(scritta("ricordo"), italiano ? "Ricorda: nel quaderno niente password né chiavi."
                                               : "Remember: no passwords or keys in the notebook.");
        for (const Caso& caso : casi) {
            // Sets the mark and the length directly in the model, so no text of more than a
            // million characters has to be copied.
            progetti.impostaCopiato(a, caso.lunghezza);
            gira();
            auto* lungo = conferma_->findChild<Scritta*>(QStringLiteral("lungo"));
            EXPECT_EQ(lungo->isVisible(), caso.italiano != nullptr) << caso.lunghezza;
            if (caso.italiano) {
                // `rfind` from position 0 can match nowhere but at the start, so a result of 0
                // means that the text begins with the expected words.
                EXPECT_EQ(scritta("lungo").rfind(italiano ? caso.italiano : caso.inglese, 0), 0u) << scritta("lungo");
            }
        }
    }
}

TEST_F(CopiaChatWebTest, EachProjectRowHasItsButtonAndOnlyTheCopiedOneItsConfirmation) {
    const std::string a = banco.progetto("a", "# a\n");
    banco.progetto("b", "# b\n");
    banco.avvia();
    SezioneProgetti sezione(banco.ambiente());
    sezione.show();
    gira();
    const std::vector<RigaProgetto*> righe = sezione.righe();
    // An assertion that stops the test, since `righe[0]` is read next.
    ASSERT_EQ(righe.size(), 3u);  // a, b and the general notebook
    auto* pulsante = righe[0]->postoCopiaWeb()->findChild<PulsanteCopiaWeb*>();
    ASSERT_NE(pulsante, nullptr);
    QTest::mouseClick(pulsante, Qt::LeftButton);
    gira();
    EXPECT_EQ(banco.progetti().copiato(), a);
    std::vector<bool> conferme;
    for (RigaProgetto* riga : righe) conferme.push_back(riga->postoConferma()->isVisible());
    // The first row is the copied project's; the other project and the general notebook must stay
    // without a confirmation.
    EXPECT_EQ(conferme, (std::vector<bool>{true, false, false}));
}

// 999 is the longest number here without a separator, and the negative one shows that the sign is
// not counted as a digit: three digits a group from the right, -12.345.678.
TEST(NumeroRaggruppato, GroupsThousandsAsTheLanguageDoes) {
    const struct {
        std::int64_t numero;
        const char* italiano;
        const char* inglese;
    } casi[] = {{0, "0", "0"}, {999, "999", "999"}, {8001, "8.001", "8,001"}, {-12345678, "-12.345.678", "-12,345,678"}};
    for (bool italiano : {true, false}) {
        Lingua::imposta(italiano);
        for (const auto& caso : casi) EXPECT_EQ(numeroRaggruppato(caso.numero), italiano ? caso.italiano : caso.inglese);
    }
    // No fixture restores the language here, so the test does it itself.
    Lingua::imposta(true);
}

}  // namespace
