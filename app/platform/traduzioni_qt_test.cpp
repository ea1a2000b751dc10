/*
 * Checks the translations through what widgets really show: a Cancel button and the folder
 * chooser's labels, first in Italian, then in English again.
 */
#include "app/platform/traduzioni_qt.hpp"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include "app/platform/prova_piattaforma.hpp"

namespace {

// Builds a new box at each call, so the text is looked up under the translator installed at that
// moment.
QString annulla() {
    QDialogButtonBox pulsanti(QDialogButtonBox::Cancel);
    return pulsanti.button(QDialogButtonBox::Cancel)->text();
}

TEST(TraduzioniQt, QtsOwnTextsFollowTheInterfaceLanguage) {
    ProvaPiattaforma::applicazione();
    ASSERT_TRUE(TraduzioniQt::installa(true))
        << "Qt's Italian catalogue (qt6-translations-l10n) is missing";
    EXPECT_EQ(annulla(), QStringLiteral("Annulla"));
    {
        // The folder chooser's labels, as the desktop shows it.
        QFileDialog dialogo;
        // A native dialog would not show its texts as QLabel children.
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setFileMode(QFileDialog::Directory);
        QStringList scritte;
        for (const QLabel* etichetta : dialogo.findChildren<QLabel*>())
            scritte << etichetta->text();
        EXPECT_FALSE(scritte.contains(QStringLiteral("Look in:")))
            << scritte.join(u'|').toStdString();
    }

    // Installing again replaces the translator; English removes it.
    ASSERT_TRUE(TraduzioniQt::installa(true));
    // One child after two installations: the earlier translator was deleted, not just covered by
    // the new one.
    EXPECT_EQ(ProvaPiattaforma::applicazione().findChildren<QTranslator*>().size(), 1);
    ASSERT_TRUE(TraduzioniQt::installa(false));
    EXPECT_EQ(annulla(), QStringLiteral("Cancel"));
    EXPECT_TRUE(ProvaPiattaforma::applicazione().findChildren<QTranslator*>().empty());
}

}  // namespace
