/*
 * Swaps the application's Italian translator in or out; the translator is kept as a named child of
 * the application, with no pointer held here.
 */
#include "app/platform/traduzioni_qt.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace TraduzioniQt {

namespace {

// The translator this module installed, found among the application's children.
const QString nome = QStringLiteral("traduzioniQt");

}  // namespace

bool installa(bool italiano) {
    QCoreApplication* applicazione = QCoreApplication::instance();
    // On the first call nothing is found, and deleting null does nothing.
    delete applicazione->findChild<QTranslator*>(nome,
                                                 Qt::FindDirectChildrenOnly);  // also uninstalls it
    if (!italiano) return true;
    auto* traduttore = new QTranslator(applicazione);
    traduttore->setObjectName(nome);
    if (!traduttore->load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Otherwise the empty translator would stay a child of the application.
        delete traduttore;
        return false;
    }
    return QCoreApplication::installTranslator(traduttore);
}

}  // namespace TraduzioniQt
