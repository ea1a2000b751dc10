// The signals that end a program of the session (SIGTERM at logout or
// shutdown, SIGHUP when its terminal or session goes, SIGINT for Ctrl-C)
// turned into a Qt signal, so that the program quits through its event loop
// as it does on "Esci", its destructors included: the local socket of the
// one running copy goes with them. The handler only writes the signal's
// number into a pipe, which is all a signal handler may safely do; the event
// loop reads it. One object at a time; at its end the handlers before it
// come back.
#pragma once

#include <QObject>

#include <signal.h>

class QSocketNotifier;

class SegnaliUscita : public QObject {
    Q_OBJECT

  public:
    explicit SegnaliUscita(QObject* genitore = nullptr);
    ~SegnaliUscita() override;
    SegnaliUscita(const SegnaliUscita&) = delete;
    SegnaliUscita& operator=(const SegnaliUscita&) = delete;

  signals:
    // One of the signals came: the program is asked to quit.
    void richiesta();

  private:
    void leggi();

    int tubo_[2] = {-1, -1};
    QSocketNotifier* notifica_ = nullptr;  // a child of this object
    struct sigaction prima_[3]{};          // for SIGTERM, SIGHUP and SIGINT
};
