// The core's own errors: domain "Brevano", a code and a localised message;
// and the failures of file operations, kept as data for the windows to word.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

inline constexpr const char* dominioBrevano = "Brevano";

class ErroreBrevano : public std::runtime_error {
public:
    // 1: a notebook cannot be created; 2: an agent's configuration cannot be
    // read, or the agent is not installed; 3: a folder would derive from
    // itself; 4: a folder is not inside a project with a notebook.
    ErroreBrevano(int codice, const std::string& messaggio)
        : std::runtime_error(messaggio), codice_(codice) {}
    int codice() const { return codice_; }
    const char* dominio() const { return dominioBrevano; }

private:
    int codice_;
};

// A file operation that failed: what failed, on which path, and the system's
// error number (code()). what() is an English sentence for logs and the
// command line; the windows word the error in the interface language.
class ErroreFile : public std::system_error {
public:
    enum class Cosa {
        percorsoNonValido,  // the path holds NUL
        provvisorio,        // no temporary file for a write beside the path
        scrittura,
        sostituzione,  // the new text could not take the file's place
        creazione,
        apertura,
        lettura,
        accodamento,
        rinomina,
        nonFile,      // not a regular file
        nonCartella,  // not a folder
        modo,         // its permissions could not be set
        soloInPosto,  // a second name, or an owner a new file cannot take
    };

    ErroreFile(Cosa cosa, const std::string& percorso, int numero)
        : std::system_error(numero, std::generic_category(), inglese(cosa) + " " + percorso),
          cosa_(cosa),
          percorso_(percorso) {}
    Cosa cosa() const { return cosa_; }
    const std::string& percorso() const { return percorso_; }

    // The English words for what failed, as what() begins.
    static std::string inglese(Cosa cosa) {
        switch (cosa) {
            case Cosa::percorsoNonValido: return "invalid path (NUL):";
            case Cosa::provvisorio: return "cannot create a temporary file for";
            case Cosa::scrittura: return "cannot write";
            case Cosa::sostituzione: return "cannot replace";
            case Cosa::creazione: return "cannot create";
            case Cosa::apertura: return "cannot open";
            case Cosa::lettura: return "cannot read";
            case Cosa::accodamento: return "cannot append to";
            case Cosa::rinomina: return "cannot rename";
            case Cosa::nonFile: return "not a regular file:";
            case Cosa::nonCartella: return "not a folder:";
            case Cosa::modo: return "cannot set the mode of";
            case Cosa::soloInPosto: return "could be written only in place, so it is not:";
        }
        return "cannot use";
    }

private:
    Cosa cosa_;
    std::string percorso_;
};
