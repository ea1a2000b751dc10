// What every view is given: the model and its change signal, the platform
// services and the application shell's window openers.
#pragma once

#include <string>

#include "app/model/piattaforma.hpp"
#include "app/model/progetti.hpp"
#include "app/platform/segnale_progetti.hpp"

// What the views ask of the application shell. The shell implements it;
// tests record the calls.
class Applicazione {
public:
    virtual ~Applicazione() = default;
    // Opens, or brings to the front, the notebook window of a project id.
    virtual void apriQuaderno(const std::string& id) = 0;
    virtual void apriRicerca() = 0;
    virtual void apriImpostazioni() = 0;
    virtual void apriGuida() = 0;
    // Opens the welcome window, from its first step when `daCapo`.
    virtual void apriBenvenuto(bool daCapo) = 0;
    // Asks first, then unlinks every agent and removes the program.
    virtual void disinstalla() = 0;
    // An update check that the user started, with its own dialogs.
    virtual void controllaAggiornamenti() = 0;
    // Quits the application.
    virtual void esci() = 0;
};

struct Ambiente {
    Progetti& progetti;
    SegnaleProgetti& segnale;
    Dipendenze piattaforma;  // the clock, delayed work, dialogs, desktop, preferences
    // Absent until the application has finished launching: what needs it
    // then does nothing.
    Applicazione* applicazione = nullptr;

    Date::Istante adesso() const { return piattaforma.orologio->adesso(); }
};
