// The welcome window: five steps that connect the agents, register the
// projects, check that an agent really reads a notebook and finish with two
// start-up choices. The step header, the step's view, the connection
// message and the bar with Back and the primary button (Return presses it).
// Its state lives in a Procedura; the two finish switches live here and
// keep their values for as long as the window does.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"
#include "core/notebook/letture.hpp"

class Accensione;
class Aggiornamenti;
class Casella;
class ElencoAgenti;
class PassiCodex;
class Procedura;
class PulsantePrincipale;
class QPushButton;
class QVBoxLayout;
class Scritta;
class ScrittaRossa;

// The check step's line for an agent's last read: who read which notebook
// ("Tutte le chat" for the general one, at `generale` exactly, else the
// notebook's folder name) and how long ago.
std::string testoLettura(const std::string& nomeAgente, const Lettura& lettura,
                         const std::string& generale, Date::Istante adesso);

// Whether the check step shows the Codex notice: while Codex waits for
// approval, or while it is linked and has never read a notebook.
bool condizioneCodex(bool codexInAttesa, bool codexCollegato, bool codexHaLetto);

class BenvenutoView : public QWidget {
    Q_OBJECT

  public:
    // The window's width, and its height where the screen has room for it.
    static constexpr int larghezza = 620;
    static constexpr int altezza = 680;

    // `chiudi` closes the window once Start has done its work.
    BenvenutoView(Ambiente ambiente, Procedura& procedura, Aggiornamenti& aggiornamenti,
                  Accensione& accensione, std::function<void()> chiudi,
                  QWidget* genitore = nullptr);

    // The window's own size: its width, and its height where the screen has
    // room for it.
    QSize sizeHint() const override { return {larghezza, altezza}; }

    // The finish step's two switches.
    bool controllaAggiornamenti() const;
    bool apriAllAccensione() const;

  private:
    void ricostruisci();
    QWidget* creaTestata();
    QWidget* creaBenvenuto();
    QWidget* creaAgenti();
    QWidget* creaProgetti();
    QWidget* creaProva();
    QWidget* creaFatto();
    QWidget* creaBarra();
    void ricostruisciProgetti();
    void ricostruisciProva();
    // The primary button: Next, Connect or Start by step.
    void principale();
    // Start: the update choice, open at login, setup complete, then close.
    void inizia();

    Ambiente ambiente_;
    Procedura& procedura_;
    Aggiornamenti& aggiornamenti_;
    Accensione& accensione_;
    std::function<void()> chiudi_;
    std::vector<std::string> titoli_;
    Ricostruzione ricostruzione_;

    std::vector<Scritta*> titoliTestata_;
    std::vector<QWidget*> passi_;
    ScrittaRossa* messaggio_ = nullptr;
    QPushButton* indietro_ = nullptr;
    PulsantePrincipale* avanti_ = nullptr;

    PassiCodex* codexAgenti_ = nullptr;
    QVBoxLayout* righeProgetti_ = nullptr;
    std::vector<std::string> progettiMostrati_;
    QVBoxLayout* righeProva_ = nullptr;
    std::vector<std::string> provaMostrata_;
    QWidget* codexProva_ = nullptr;
    Scritta* promemoriaCodex_ = nullptr;
    Casella* casellaAggiornamenti_ = nullptr;
    Casella* casellaAccensione_ = nullptr;
};
