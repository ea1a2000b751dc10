// Open at login as the welcome and settings windows change it: the real
// state of the autostart entry, and the message of the last change that
// failed, kept until a change succeeds. The welcome's Start does not stop
// for a failure; the settings window shows it the next time it opens.
#pragma once

#include <QObject>
#include <optional>
#include <string>

class Preferenze;

class Accensione : public QObject {
    Q_OBJECT

  public:
    // `programma` is the program the entry starts.
    Accensione(Preferenze& preferenze, std::string programma);

    // Whether the entry starts the application at login, read now.
    bool attiva() const;
    // Writes or removes the entry; whether that worked.
    bool imposta(bool accesa);
    const std::optional<std::string>& errore() const { return errore_; }

  signals:
    // After every change, done or failed: a window showing the state reads
    // it again.
    void cambiata();

  private:
    Preferenze& preferenze_;
    std::string programma_;
    std::optional<std::string> errore_;
};
