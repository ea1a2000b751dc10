/*
 * Turns counts into text, choosing the locale from the interface language at every call.
 */
#include "app/windows/numeri.hpp"

#include <QLocale>

#include "core/notebook/lingua.hpp"

std::string numeroRaggruppato(std::int64_t numero) {
    const QLocale lingua = Lingua::italiano() ? QLocale(QLocale::Italian, QLocale::Italy)
                                              : QLocale(QLocale::English, QLocale::UnitedStates);
    return lingua.toString(static_cast<qlonglong>(numero)).toStdString();
}

std::string quanti(std::size_t numero, const std::string& uno, const std::string& piu) {
    // No grouping here: 8001 with " righe" gives "8001 righe".
    return numero == 1 ? uno : std::to_string(numero) + piu;
}
