/*
 * Turns a caught exception into one line of text for the windows. The exception's dynamic type
 * decides the wording: testoErrore tries the file error, then the broader system error, and hands
 * back what() for the rest. For a file error, parole supplies the opening words from its cause,
 * and the path and the system's message follow. The language is looked up through L at each call,
 * so no wording is kept between calls.
 */
#include "app/model/testo_errore.hpp"

#include <system_error>

#include "core/base/errore.hpp"
#include "core/notebook/lingua.hpp"

namespace {

std::string parole(ErroreFile::Cosa cosa) {
    using Cosa = ErroreFile::Cosa;
    // Each phrase has to read on into a path after a single space, which is why some end in a
    // colon and none in a space.
    switch (cosa) {
        case Cosa::percorsoNonValido:
            return L("Questo percorso non è valido (contiene un carattere nullo):",
                     "This path is not valid (it holds a null character):");
        case Cosa::provvisorio:
            return L("Non riesco a creare un file provvisorio per",
                     "Cannot create a temporary file for");
        case Cosa::scrittura: return L("Non riesco a scrivere", "Cannot write");
        case Cosa::sostituzione: return L("Non riesco a sostituire", "Cannot replace");
        case Cosa::creazione: return L("Non riesco a creare", "Cannot create");
        case Cosa::apertura: return L("Non riesco ad aprire", "Cannot open");
        case Cosa::lettura: return L("Non riesco a leggere", "Cannot read");
        case Cosa::accodamento: return L("Non riesco ad aggiungere testo a", "Cannot append to");
        case Cosa::rinomina: return L("Non riesco a rinominare", "Cannot rename");
        case Cosa::nonFile: return L("Non è un file normale:", "Not a regular file:");
        case Cosa::nonCartella: return L("Non è una cartella:", "Not a folder:");
        case Cosa::modo:
            return L("Non riesco a impostare i permessi di", "Cannot set the permissions of");
        case Cosa::soloInPosto:
            return L("Si potrebbe scrivere solo sul posto, quindi non lo scrivo:",
                     "It could be written only in place, so I do not write it:");
    }
    // Reached only by a value that no case names. The switch has no default, so a compiler that
    // checks enum switches can point out a Cosa added without words.
    return L("Non riesco a usare", "Cannot use");
}

}  // namespace

std::string testoErrore(const std::exception& fallimento) {
    // The narrower type goes first: an error that passed both casts would otherwise lose its cause
    // and path.
    if (const auto* file = dynamic_cast<const ErroreFile*>(&fallimento))
        return parole(file->cosa()) + " " + file->percorso() + ": " + file->code().message();
    if (const auto* sistema = dynamic_cast<const std::system_error*>(&fallimento))
        return L("Non ci sono riuscito: ", "It didn't work: ") + sistema->code().message();
    return fallimento.what();
}
