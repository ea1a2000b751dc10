// Whether the desktop has a tray to hold our icon, and word when one comes:
// a StatusNotifierItem host (the watcher on the session bus, with a host
// registered with it) or an XEmbed tray (an owner of the X selection
// _NET_SYSTEM_TRAY_S<screen>). A panel often starts after the programs of
// the session, so a program without a tray keeps looking; while it looks it
// never waits for the watcher, which may hang: its answer is taken when it
// comes.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

class CercaVassoio : public QObject {
    Q_OBJECT

  public:
    // `bus` is where the StatusNotifierItem watcher lives: the session bus.
    explicit CercaVassoio(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* genitore = nullptr);
    ~CercaVassoio() override;

    // Whether a tray is there now; waits for the watcher's answer, for at
    // most a second.
    bool presente() const;
    // Keeps looking until a tray comes, then says so once with trovato().
    void cerca();

  signals:
    void trovato();

  private slots:
    // Says trovato() and stops looking when a tray is there: an XEmbed tray
    // at once, a host when the watcher's answer comes.
    void controlla();

  private:
    // The question whether a host is registered with the watcher.
    static QDBusMessage domandaHost();
    static bool rispostaHost(const QDBusMessage& risposta);
    bool hostRegistrato() const;
    static bool vassoioXEmbed();
    void trova();
    void smetti();

    QDBusConnection bus_;
    QDBusServiceWatcher* osservatore_ = nullptr;  // a child of this object
    // The question to the watcher still unanswered; a child of this object.
    QDBusPendingCallWatcher* domanda_ = nullptr;
    bool ancora_ = false;    // to be asked again once it is answered
    bool connesso_ = false;  // to the watcher's host-registered signal
    QTimer giro_;            // the XEmbed selection has no signal for us
};
