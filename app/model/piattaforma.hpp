// What the model needs of the desktop, as small interfaces: the clock, delayed
// work, dialogs and desktop services. The application passes Qt
// implementations; tests pass the fakes of finti.hpp.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/date.hpp"

class Preferenze;

// The current time.
class Orologio {
public:
    virtual ~Orologio() = default;
    virtual Date::Istante adesso() const = 0;
};

// Runs work later on the main thread.
class Pianificatore {
public:
    virtual ~Pianificatore() = default;
    // Runs `azione` once, `ritardo` from now, unless `proprietario` has
    // expired by then.
    virtual void dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
                      std::weak_ptr<const void> proprietario) = 0;
};

// A folder chooser: one folder, files cannot be chosen.
struct SceltaCartella {
    std::string titolo;     // may be empty
    std::string messaggio;  // shown in the chooser
    std::string pulsante;   // the accept button's label
    std::string inizio;     // the folder it opens in
    bool nuoveCartelle = false;
};

// A modal alert with its buttons. Return presses the default one (the
// first unless `predefinito` says another), Escape the last.
struct Avviso {
    enum class Stile { informativo, attenzione, critico };
    std::string titolo;
    std::string testo;
    std::vector<std::string> pulsanti;
    Stile stile = Stile::informativo;
    std::size_t predefinito = 0;  // the default button's index
};

// Modal dialogs. Both calls return only once the user answered.
class Dialoghi {
public:
    virtual ~Dialoghi() = default;
    // The chosen folder's path, or nothing when cancelled.
    virtual std::optional<std::string> scegliCartella(const SceltaCartella& scelta) = 0;
    // The index of the button pressed (0 for the first); -1 when the alert
    // was closed without a button.
    virtual int avvisa(const Avviso& avviso) = 0;
};

// Desktop services. None of them runs a shell.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens an address (https:, pannoro:, ...) with its registered handler.
    virtual void apriIndirizzo(const std::string& indirizzo) = 0;
    // Opens a file with its default application.
    virtual void apriFile(const std::string& percorso) = 0;
    // Shows the file selected in the file manager.
    virtual void mostraNelFileManager(const std::string& percorso) = 0;
    // Replaces the clipboard's content with plain text.
    virtual void copia(const std::string& testo) = 0;
    // Whether some application handles addresses of this scheme.
    virtual bool gestisceSchema(const std::string& schema) = 0;
    // Starts an application from its desktop entry (or program) path.
    virtual void avviaApplicazione(const std::string& percorso) = 0;
    // Moves a file or folder to the Trash; the system's error text on failure.
    virtual std::optional<std::string> cestina(const std::string& percorso) = 0;
};

// Everything the model is given at construction.
struct Dipendenze {
    Orologio* orologio = nullptr;
    Pianificatore* pianificatore = nullptr;
    Dialoghi* dialoghi = nullptr;
    Desktop* desktop = nullptr;
    Preferenze* preferenze = nullptr;
    // How long the start's care may hold the event loop in one turn before
    // other work gets its turn; a step begun is always finished, and zero
    // gives each step a turn of its own.
    std::chrono::microseconds turnoAvvio{4000};
};
