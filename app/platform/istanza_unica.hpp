// One running copy of the application per user. The first copy holds a lock
// on "brevano.lock" in a folder of this user's alone: $XDG_RUNTIME_DIR when
// it is ours (owned by us, mode 0700, writable), else the data folder. It
// listens on a local socket and writes the socket's path into the lock
// file; a later normal launch finds the lock taken, reads where the first
// copy listens, asks it to show its menu window and exits, so two refresh
// loops never run at once. The lock goes with the process, also when it
// crashes. The command-line modes do not use this.
//
// The socket lies beside the lock when that path fits a local socket's
// address (107 bytes), else in a private folder of its own made under the
// temporary folder ("brevano-XXXXXX", mode 0700), removed at the end.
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
#include <string>

class IstanzaUnica : public QObject {
    Q_OBJECT

  public:
    explicit IstanzaUnica(QString cartella = cartellaPredefinita(), QObject* genitore = nullptr);
    ~IstanzaUnica() override;

    // $XDG_RUNTIME_DIR when it is an absolute folder of ours (cartellaNostra),
    // else the data folder (created with mode 0700).
    static QString cartellaPredefinita();

    // Whether a folder belongs to this user alone: owned by us, mode 0700,
    // writable. Nobody else can place or hold a file there.
    static bool cartellaNostra(const std::string& percorso);

    // Takes the lock; true when no other copy holds it. The first copy then
    // listens for the later ones. A lock that cannot even be opened (no
    // folder, or something there that is not our regular file) counts as
    // taken by this copy.
    bool prima();

    // Asks the copy holding the lock to show its menu window, trying for at
    // most `attesa` while that copy is still starting; whether the request
    // went through.
    bool chiediDiMostrare(std::chrono::milliseconds attesa = std::chrono::seconds(3));

    // The socket this copy listens on; empty when it does not listen.
    QString presa() const { return server_.fullServerName(); }

  signals:
    // A later launch asked this copy to show its menu window.
    void mostraRichiesto();

  private:
    // Where the socket goes: beside the lock when the path fits, else in a
    // new private folder (kept in cartellaPresa_); empty when neither works.
    std::string scegliPresa();
    void leggiRichieste();

    QString cartella_;
    int fdBlocco_ = -1;
    std::string cartellaPresa_;  // the private folder made for the socket
    QLocalServer server_;
};
