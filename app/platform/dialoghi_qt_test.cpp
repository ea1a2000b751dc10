/*
 * Drives the real dialogs from inside their own modal loop. Each test queues an action with
 * quandoAperto() and then makes the blocking call; the action inspects the dialog and closes it,
 * which lets the call return its result. The order matters: queued after the call, the action
 * would never run while the dialog is open.
 */
#include "app/platform/dialoghi_qt.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include "app/platform/prova_piattaforma.hpp"
#include "app/platform/traduzioni_qt.hpp"
#include "core/base/prova.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// Runs `azione` on the modal dialog once it is open.
template <class Dialogo, class Azione>
void quandoAperto(Azione azione) {
    // The zero timer fires at the first turn of an event loop, which here is the one exec()
    // starts. The action is copied into the lambda, but what it captured by reference must live
    // until the dialog closes, as the tests' locals do.
    QTimer::singleShot(0, [azione] {
        auto* dialogo = qobject_cast<Dialogo*>(QApplication::activeModalWidget());
        // Null also when the active dialog is of another type than the one asked for.
        ASSERT_NE(dialogo, nullptr);
        azione(*dialogo);
    });
}

TEST(DialoghiQt, AvvisoConIPulsantiInOrdine) {
    ProvaPiattaforma::applicazione();
    DialoghiQt dialoghi;
    // Both texts carry tags and the second a line break, to show that they are displayed as typed.
    const Avviso avviso{"Scollegare <b>Brevano</b>?",
                        "Riga 1\n<i>riga 2</i>",
                        {"Sì", "Annulla"},
                        Avviso::Stile::attenzione};

    // Starts at -1, a value aperti() does not give here, so an action that never ran would be
    // noticed.
    int apertiDentro = -1;
    quandoAperto<QMessageBox>([&](QMessageBox& box) {
        apertiDentro = dialoghi.aperti();
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        // The same internal Qt name that avvisa() looks up; if Qt renamed the label, this check
        // would fail.
        auto* informativo = box.findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_NE(informativo, nullptr);
        EXPECT_EQ(informativo->textFormat(), Qt::PlainText) << "file text is never markup";
        EXPECT_EQ(box.defaultButton()->text(), "Sì");
        EXPECT_EQ(box.escapeButton()->text(), "Annulla");
        EXPECT_EQ(box.buttons().size(), 2);
        // The button is found by its text, because buttons() need not follow the order in which
        // they were added. "Annulla" is the second label, so avvisa() returns 1.
        for (QAbstractButton* pulsante : box.buttons())
            if (pulsante->text() == "Annulla") pulsante->click();
    });
    EXPECT_EQ(dialoghi.avvisa(avviso), 1);
    EXPECT_EQ(apertiDentro, 1);
    EXPECT_EQ(dialoghi.aperti(), 0);

    // Return presses the default, "Sì", for 0; Escape presses the last, "Annulla", for 1.
    quandoAperto<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(dialoghi.avvisa(avviso), 0);
    quandoAperto<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialoghi.avvisa(avviso), 1);

    // Another default: Return presses it, Escape still the last one.
    const Avviso tre{"Uscire?", "", {"Salva", "Esci", "Annulla"}, Avviso::Stile::attenzione, 2};
    // The default index 2 falls on "Annulla", which is also the last button, so Return and Escape
    // both give 2.
    quandoAperto<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.defaultButton()->text(), "Annulla");
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(dialoghi.avvisa(tre), 2);
    quandoAperto<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialoghi.avvisa(tre), 2);
}

TEST(DialoghiQt, SceltaDiUnaCartella) {
    ProvaPiattaforma::applicazione();
    DialoghiQt dialoghi;
    const Prova::Cartella cartella;
    Prova::scrivi(cartella / "progetto/BREVANO.md", "# x\n");
    // The empty title leaves the dialog's own, and the final false forbids creating folders, which
    // the dialog shows as ReadOnly.
    const SceltaCartella scelta{"", "1 di 2 · Scegli la cartella", "Scegli", cartella.percorso(),
                                false};

    quandoAperto<QFileDialog>([&](QFileDialog& dialogo) {
        EXPECT_EQ(dialoghi.aperti(), 1);
        EXPECT_EQ(dialogo.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialogo.testOption(QFileDialog::ReadOnly)) << "no new folders";
        EXPECT_EQ(dialogo.labelText(QFileDialog::Accept), "Scegli");
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QFileInfo(dialogo.directory().path()).canonicalFilePath(),
                  QFileInfo(QString::fromStdString(cartella.percorso())).canonicalFilePath());
        auto* messaggio = dialogo.findChild<QLabel*>("messaggio");
        ASSERT_NE(messaggio, nullptr);
        EXPECT_EQ(messaggio->text(), "1 di 2 · Scegli la cartella");
        dialogo.selectFile(QString::fromStdString(cartella / "progetto"));
        // QFileDialog keeps accept() protected; through QDialog it is public, and being virtual it
        // still runs the file dialog's version.
        static_cast<QDialog&>(dialogo).accept();
    });
    std::optional<std::string> scelta1 = dialoghi.scegliCartella(scelta);
    ASSERT_TRUE(scelta1);
    EXPECT_EQ(QFileInfo(QString::fromStdString(*scelta1)).canonicalFilePath(),
              QFileInfo(QString::fromStdString(cartella / "progetto")).canonicalFilePath());

    // Cancelling gives nothing, and the count must be back to 0 after this way out too.
    quandoAperto<QFileDialog>([](QFileDialog& dialogo) { dialogo.reject(); });
    EXPECT_EQ(dialoghi.scegliCartella(scelta), std::nullopt);
    EXPECT_EQ(dialoghi.aperti(), 0);
}

// The chooser speaks the interface language, the type of a folder
// included, and at its first size every column shows its header and its
// values whole.
TEST(DialoghiQt, LaSceltaParlaLaLinguaELeColonneCistanno) {
    ProvaPiattaforma::applicazione();
    const Prova::Cartella cartella;
    Prova::scrivi(cartella / "progetto/BREVANO.md", "# x\n");
    const SceltaCartella scelta{"", "Scegli la cartella", "Scegli", cartella.percorso(), false};
    for (bool italiano : {true, false}) {
        SCOPED_TRACE(italiano ? "it" : "en");
        Lingua::imposta(italiano);
        // The two calls cover different words: Lingua decides the folder type given by the icon
        // provider, Qt's catalogue the column headers such as "Dimensione".
        ASSERT_TRUE(TraduzioniQt::installa(italiano));
        DialoghiQt dialoghi;
        quandoAperto<QFileDialog>([&](QFileDialog& dialogo) {
            QAbstractItemView* vista = dialogo.findChild<QTreeView*>();
            auto* modello = dialogo.findChild<QFileSystemModel*>();
            ASSERT_NE(vista, nullptr);
            ASSERT_NE(modello, nullptr);
            const QModelIndex progetto = modello->index(QString::fromStdString(cartella / "progetto"));
            // The folder's listing is read in the background.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                // Column 3 is the modification date, which stays empty until the background
                // reading has filled in the row.
                return progetto.isValid() && !modello->data(progetto.siblingAtColumn(3)).toString().isEmpty();
            }));
            EXPECT_EQ(modello->data(progetto.siblingAtColumn(2)).toString(), italiano ? "Cartella" : "Folder");
            EXPECT_EQ(modello->headerData(1, Qt::Horizontal).toString(), italiano ? "Dimensione" : "Size");

            // Shows the folder just loaded, so that the widths below are measured on its rows.
            vista->setRootIndex(progetto.parent());
            QHeaderView* testata = static_cast<QTreeView*>(vista)->header();
            int occupata = 0;
            for (int colonna = 0; colonna < testata->count(); ++colonna) {
                if (testata->isSectionHidden(colonna)) continue;
                occupata += testata->sectionSize(colonna);
                // The name column stretches instead of following its contents, so it is checked
                // apart, after the loop.
                if (colonna == 0) continue;
                // The header and the widest value are checked separately, since either can be the
                // wider of the two.
                EXPECT_GE(testata->sectionSize(colonna), testata->sectionSizeHint(colonna)) << colonna;
                EXPECT_GE(testata->sectionSize(colonna), vista->sizeHintForColumn(colonna)) << colonna;
            }
            // If the visible columns added up to more than the viewport, the view would need to
            // scroll sideways.
            EXPECT_LE(occupata, vista->viewport()->width());
            EXPECT_GE(testata->sectionSize(0), vista->sizeHintForColumn(0)) << "the name too";
            dialogo.reject();
        });
        EXPECT_EQ(dialoghi.scegliCartella(scelta), std::nullopt);
    }
    // Language and translations are shared by the whole process, so they are not left on the last
    // turn's English.
    Lingua::imposta(true);
    TraduzioniQt::installa(false);
}

}  // namespace
