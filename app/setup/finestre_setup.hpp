// The welcome and settings windows as the application shell opens them:
// each is created on its first opening and kept, hidden when closed, for
// the rest of the process, so its state survives closing and reopening.
// The shell's window openers call these; launch calls apriSeDaConfigurare().
#pragma once

#include <memory>
#include <string>

#include "app/setup/accensione.hpp"
#include "app/windows/ambiente.hpp"

class Aggiornamenti;
class BenvenutoView;
class ImpostazioniView;
class Procedura;

class FinestreSetup {
  public:
    // `programma` is the program that open at login starts. The shell's
    // openers in `ambiente` are those the settings window's buttons call.
    FinestreSetup(Ambiente ambiente, Aggiornamenti& aggiornamenti, std::string programma);
    ~FinestreSetup();
    FinestreSetup(const FinestreSetup&) = delete;
    FinestreSetup& operator=(const FinestreSetup&) = delete;

    // Restarts the procedure when `daCapo`; creates the window the first
    // time, centres it and brings it to the front.
    void apriBenvenuto(bool daCapo);
    // Refreshes the model; creates and centres the window the first time,
    // then brings it to the front as it was left.
    void apriImpostazioni();
    // The welcome from its first step while setup is not complete.
    void apriSeDaConfigurare();

    Procedura& procedura() const { return *procedura_; }
    Accensione& accensione() { return accensione_; }
    // The windows, once opened.
    BenvenutoView* benvenuto() const { return benvenuto_.get(); }
    ImpostazioniView* impostazioni() const { return impostazioni_.get(); }

  private:
    Ambiente ambiente_;
    Aggiornamenti& aggiornamenti_;
    Accensione accensione_;
    std::unique_ptr<Procedura> procedura_;
    std::unique_ptr<BenvenutoView> benvenuto_;
    std::unique_ptr<ImpostazioniView> impostazioni_;
};
