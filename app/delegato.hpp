// The application shell: the launch sequence after the command-line modes,
// the secondary windows (welcome, settings, search, one notebook window per
// project), the guide and uninstalling. The views reach it through the
// Applicazione interface. Windows are created on their first opening and
// kept for the whole process: closing one only hides it, and the next
// opening shows the same window as it was left.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"

class Aggiornamenti;
class FinestreSetup;
class QuadernoView;
class RicercaView;

// Where the running program stands and what goes with it.
struct Luogo {
    bool installato = false;  // in an install layout, not a build tree
    std::string programma;    // the running program, which open at login starts
    std::string hook;         // the hook program the agents' entries start
    std::string guida;        // the guide page
    // What uninstalling moves to the Trash: the program, the hook's folder,
    // the guide's folder, the desktop entry and the icon. Empty in a build
    // tree.
    std::vector<std::string> installati;

    // The running program's: installed under <prefix>/bin, or in the build
    // tree, whose guide is the one in the sources.
    static Luogo attuale();
    // The layout of a program installed at `programma` (<prefix>/bin/...).
    static Luogo installatoIn(const std::string& programma);
};

class Delegato : public QObject, public Applicazione {
    Q_OBJECT

  public:
    // Everything given must outlive the delegate.
    Delegato(Progetti& progetti, SegnaleProgetti& segnale, Dipendenze piattaforma,
             Aggiornamenti& aggiornamenti, Luogo luogo, QObject* genitore = nullptr);
    ~Delegato() override;

    // What the views are given, this shell included.
    Ambiente ambiente() { return {progetti_, segnale_, piattaforma_, this}; }

    // The launch once no command-line mode was served: outdated hook entries
    // linked again (installed and set up only), open at login, the update
    // checks, and the welcome while setup is not complete.
    void avvia();

    void apriQuaderno(const std::string& id) override;
    void apriRicerca() override;
    void apriImpostazioni() override;
    void apriGuida() override;
    void apriBenvenuto(bool daCapo) override;
    // Asks first (cancelling is the default, and Escape); then unlinks every
    // agent that holds any entry of Brevano, removes open at login,
    // Brevano's files in the companion tools' folder and the Cursor news
    // rules, moves the installed program to the Trash (when the user owns
    // it), says how it went, and quits. Notebooks, their copies, the data
    // folder and the preferences stay.
    void disinstalla() override;
    void controllaAggiornamenti() override;
    // Quits, once lasciaUscire() lets it.
    void esci() override;
    // Before quitting: with text not saved in some notebook window (an edit,
    // or a line typed in an add field), asks whether to save it, quit without
    // saving, or stay (the default, and Escape). Whether the program may quit: not when the user
    // stays or a save fails, whose window then comes to the front with its error.
    bool lasciaUscire();

    // The notebook windows created so far, by project id.
    const std::map<std::string, std::unique_ptr<QuadernoView>>& quaderni() const { return quaderni_; }
    RicercaView* ricerca() const { return ricerca_.get(); }
    FinestreSetup& setup();

  private:
    // Moves the installed program to the Trash; what the last alert adds
    // about it ("" when everything went).
    std::string togliProgramma();

    Progetti& progetti_;
    SegnaleProgetti& segnale_;
    Dipendenze piattaforma_;
    Aggiornamenti& aggiornamenti_;
    Luogo luogo_;
    std::map<std::string, std::unique_ptr<QuadernoView>> quaderni_;
    // The same, in the order they were made.
    std::vector<const QuadernoView*> ordineQuaderni_;
    std::unique_ptr<RicercaView> ricerca_;
    std::unique_ptr<FinestreSetup> setup_;
};
