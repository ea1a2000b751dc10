#include "app/platform/dialoghi_qt.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/platform/prova_piattaforma.hpp"
#include "core/base/prova.hpp"

namespace {

// Runs `azione` on the modal dialog once it is open.
template <class Dialogo, class Azione>
void quandoAperto(Azione azione) {
    QTimer::singleShot(0, [azione] {
        auto* dialogo = qobject_cast<Dialogo*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        azione(*dialogo);
    });
}

TEST(DialoghiQt, AvvisoConIPulsantiInOrdine) {
    ProvaPiattaforma::applicazione();
    DialoghiQt dialoghi;
    const Avviso avviso{"Scollegare <b>Brevano</b>?",
                        "Riga 1\n<i>riga 2</i>",
                        {"Sì", "Annulla"},
                        Avviso::Stile::attenzione};

    int apertiDentro = -1;
    quandoAperto<QMessageBox>([&](QMessageBox& box) {
        apertiDentro = dialoghi.aperti();
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        auto* informativo = box.findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_NE(informativo, nullptr);
        EXPECT_EQ(informativo->textFormat(), Qt::PlainText) << "file text is never markup";
        EXPECT_EQ(box.defaultButton()->text(), "Sì");
        EXPECT_EQ(box.escapeButton()->text(), "Annulla");
        EXPECT_EQ(box.buttons().size(), 2);
        for (QAbstractButton* pulsante : box.buttons())
            if (pulsante->text() == "Annulla") pulsante->click();
    });
    EXPECT_EQ(dialoghi.avvisa(avviso), 1);
    EXPECT_EQ(apertiDentro, 1);
    EXPECT_EQ(dialoghi.aperti(), 0);

    quandoAperto<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(dialoghi.avvisa(avviso), 0);
    quandoAperto<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialoghi.avvisa(avviso), 1);
}

TEST(DialoghiQt, SceltaDiUnaCartella) {
    ProvaPiattaforma::applicazione();
    DialoghiQt dialoghi;
    const Prova::Cartella cartella;
    Prova::scrivi(cartella / "progetto/BREVANO.md", "# x\n");
    const SceltaCartella scelta{"", "1 di 2 · Scegli la cartella", "Scegli", cartella.percorso(),
                                false};

    quandoAperto<QFileDialog>([&](QFileDialog& dialogo) {
        EXPECT_EQ(dialoghi.aperti(), 1);
        EXPECT_EQ(dialogo.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialogo.testOption(QFileDialog::ReadOnly)) << "no new folders";
        EXPECT_EQ(dialogo.labelText(QFileDialog::Accept), "Scegli");
        EXPECT_EQ(QFileInfo(dialogo.directory().path()).canonicalFilePath(),
                  QFileInfo(QString::fromStdString(cartella.percorso())).canonicalFilePath());
        auto* messaggio = dialogo.findChild<QLabel*>("messaggio");
        ASSERT_NE(messaggio, nullptr);
        EXPECT_EQ(messaggio->text(), "1 di 2 · Scegli la cartella");
        dialogo.selectFile(QString::fromStdString(cartella / "progetto"));
        static_cast<QDialog&>(dialogo).accept();
    });
    std::optional<std::string> scelta1 = dialoghi.scegliCartella(scelta);
    ASSERT_TRUE(scelta1);
    EXPECT_EQ(QFileInfo(QString::fromStdString(*scelta1)).canonicalFilePath(),
              QFileInfo(QString::fromStdString(cartella / "progetto")).canonicalFilePath());

    quandoAperto<QFileDialog>([](QFileDialog& dialogo) { dialogo.reject(); });
    EXPECT_EQ(dialoghi.scegliCartella(scelta), std::nullopt);
    EXPECT_EQ(dialoghi.aperti(), 0);
}

}  // namespace
