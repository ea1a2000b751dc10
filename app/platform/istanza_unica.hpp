// One running copy of the application per user. The first copy holds a lock
// on "brevano.lock" and listens on the local socket "brevano.sock", both in
// $XDG_RUNTIME_DIR (else the data folder); a later normal launch finds the
// lock taken, asks the first copy to show its menu window and exits, so two
// refresh loops never run at once. The lock goes with the process, also
// when it crashes. The command-line modes do not use this.
//
// In main:
//     IstanzaUnica istanza;
//     if (!istanza.prima()) { istanza.chiediDiMostrare(); return 0; }
//     QObject::connect(&istanza, &IstanzaUnica::mostraRichiesto, ...);
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

class IstanzaUnica : public QObject {
    Q_OBJECT

  public:
    explicit IstanzaUnica(QString cartella = cartellaPredefinita(), QObject* genitore = nullptr);
    ~IstanzaUnica() override;

    // $XDG_RUNTIME_DIR when it is an absolute folder, else the data folder
    // (created with mode 0700).
    static QString cartellaPredefinita();

    // Takes the lock; true when no other copy holds it. The first copy then
    // listens for the later ones. A lock that cannot even be tried (no
    // folder) counts as taken by this copy.
    bool prima();

    // Asks the copy holding the lock to show its menu window, trying for at
    // most `attesa` while that copy is still starting; whether the request
    // went through.
    bool chiediDiMostrare(std::chrono::milliseconds attesa = std::chrono::seconds(3));

  signals:
    // A later launch asked this copy to show its menu window.
    void mostraRichiesto();

  private:
    void leggiRichieste();

    QString cartella_;
    int fdBlocco_ = -1;
    QLocalServer server_;
};
