// Whether the desktop has a tray to hold our icon, and word when one comes:
// a StatusNotifierItem host (the watcher on the session bus, with a host
// registered with it) or an XEmbed tray (an owner of the X selection
// _NET_SYSTEM_TRAY_S<screen>). A panel often starts after the programs of
// the session, so a program without a tray keeps looking.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

class QDBusServiceWatcher;

class CercaVassoio : public QObject {
    Q_OBJECT

  public:
    // `bus` is where the StatusNotifierItem watcher lives: the session bus.
    explicit CercaVassoio(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* genitore = nullptr);
    ~CercaVassoio() override;

    // Whether a tray is there now.
    bool presente() const;
    // Keeps looking until a tray comes, then says so once with trovato().
    void cerca();

  signals:
    void trovato();

  private slots:
    // Says trovato() and stops looking when a tray is there.
    void controlla();

  private:
    bool hostRegistrato() const;
    static bool vassoioXEmbed();
    void smetti();

    QDBusConnection bus_;
    QDBusServiceWatcher* osservatore_ = nullptr;  // a child of this object
    bool connesso_ = false;  // to the watcher's host-registered signal
    QTimer giro_;            // the XEmbed selection has no signal for us
};
