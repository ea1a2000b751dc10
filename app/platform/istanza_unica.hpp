// One running copy of the application per user. The first copy holds a lock
// on "brevano.lock" in the default data folder of the user's home as the
// password database gives it (~/.local/share/Brevano): one fixed place per
// user that no environment variable moves (HOME or XDG_DATA_HOME set
// otherwise, a runtime folder or none, a su from another session, a cron
// job). It listens on a local socket and writes the socket's
// path into the lock file; a later normal launch finds the lock taken, reads
// where the first copy listens, asks it to show its menu window and exits,
// so two refresh loops never run at once. The lock goes with the process,
// also when it crashes. The command-line modes do not use this.
//
// The socket lies in $XDG_RUNTIME_DIR when that folder is ours (owned by us,
// mode 0700, writable), else beside the lock, wherever its path fits a local
// socket's address (107 bytes); else in a private folder of its own made
// under the temporary folder ("brevano-XXXXXX", mode 0700), removed at the
// end.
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

#include "core/base/percorsi.hpp"

class IstanzaUnica : public QObject {
    Q_OBJECT

  public:
    // The lock goes into `cartella` (made with mode 0700 when missing), the
    // socket preferably into `runtime` (none: beside the lock).
    explicit IstanzaUnica(QString cartella = cartellaBlocco(Percorsi::casaDellAccount()),
                          QString runtime = cartellaRuntime(), QObject* genitore = nullptr);
    ~IstanzaUnica() override;

    // The lock's folder for the user whose home is `casa`: the data folder's
    // default place there (Percorsi::cartellaDatiIn). Not created here.
    static QString cartellaBlocco(const std::string& casa = Percorsi::casaDellAccount());
    // $XDG_RUNTIME_DIR when it is an absolute folder of ours (cartellaNostra),
    // else nothing.
    static QString cartellaRuntime();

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
    // Where the socket goes: in the runtime folder or beside the lock when
    // the path fits, else in a new private folder (kept in cartellaPresa_);
    // empty when nothing works.
    std::string scegliPresa();
    void leggiRichieste();

    QString cartella_;
    QString runtime_;
    int fdBlocco_ = -1;
    std::string cartellaPresa_;  // the private folder made for the socket
    QLocalServer server_;
};
