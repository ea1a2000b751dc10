// The settings window's content: in one scrolling column the agent switches
// with the Cursor rule, the rules for all projects, the companion tools (a
// place another module fills), updates, open at login, the guide and the
// welcome again, uninstalling, the model's error and the footer.
#pragma once

#include <QWidget>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"

class Accensione;
class Aggiornamenti;
class Casella;
class Posto;
class Scritta;
class ScrittaRossa;

// The updates section: the automatic-check checkbox, what the check sends,
// and "Check now".
class SezioneAggiornamenti : public QWidget {
    Q_OBJECT

  public:
    explicit SezioneAggiornamenti(Aggiornamenti& aggiornamenti, QWidget* genitore = nullptr);

    // Shows the updater's setting as it is now.
    void rileggi();

  private:
    Aggiornamenti& aggiornamenti_;
    Casella* automatico_;
};

class ImpostazioniView : public QWidget {
    Q_OBJECT

  public:
    // The window's starting size.
    static constexpr int larghezza = 640;
    static constexpr int altezza = 600;

    ImpostazioniView(Ambiente ambiente, Aggiornamenti& aggiornamenti, Accensione& accensione,
                     QWidget* genitore = nullptr);

    // The place of the companion tools' section.
    Posto* postoAltriTool() const { return altriTool_; }

  protected:
    // Each opening refreshes the model and reads open at login and the
    // update setting as they really are.
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    void ricostruisci();
    QWidget* creaAgenti();
    QWidget* creaRegole();
    QWidget* creaAltriTool();
    QWidget* creaAvvio();
    QWidget* creaGuida();
    QWidget* creaDisinstalla();
    void cambiaAvvio(bool acceso);
    void mostraAvvio();

    Ambiente ambiente_;
    Aggiornamenti& aggiornamenti_;
    Accensione& accensione_;
    Ricostruzione ricostruzione_;

    Posto* altriTool_ = nullptr;
    QWidget* sezioneAltriTool_ = nullptr;
    SezioneAggiornamenti* sezioneAggiornamenti_ = nullptr;
    Casella* avvio_ = nullptr;
    Scritta* erroreAvvio_ = nullptr;
    ScrittaRossa* errore_ = nullptr;
};
