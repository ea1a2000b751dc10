// Test support for what the program asks the session bus: a private bus of
// the test's own (a dbus-daemon that ends with the object) and a
// StatusNotifierItem watcher on it, as a panel's tray provides one.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>

#include <sys/prctl.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <vector>

namespace ProvaBus {

class BusPrivato {
  public:
    BusPrivato() {
        demone_.setProgram(QStringLiteral("dbus-daemon"));
        demone_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        demone_.setStandardErrorFile(QProcess::nullDevice());
        // Never left behind by a test that crashes.
        demone_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        demone_.start();
        if (!demone_.waitForStarted() || !demone_.waitForReadyRead()) {
            ADD_FAILURE() << "dbus-daemon does not start";
            return;
        }
        indirizzo_ = QString::fromUtf8(demone_.readLine()).trimmed();
    }
    ~BusPrivato() {
        for (const QString& nome : nomi_) QDBusConnection::disconnectFromBus(nome);
        demone_.kill();
        demone_.waitForFinished();
    }

    // A new connection to the bus under `nome`, unique in the test program.
    QDBusConnection connessione(const QString& nome) {
        nomi_.push_back(nome);
        return QDBusConnection::connectToBus(indirizzo_, nome);
    }

  private:
    QProcess demone_;
    QString indirizzo_;
    QStringList nomi_;
};

// The watcher of the StatusNotifierItem protocol, on a connection of its own.
// It answers from a thread of its own, at once or, once told to hold its
// answers, when the test says.
class Osservatore {
  public:
    static constexpr const char* servizio = "org.kde.StatusNotifierWatcher";
    static constexpr const char* percorso = "/StatusNotifierWatcher";

    explicit Osservatore(BusPrivato& bus) : bus_(bus.connessione(QStringLiteral("pannello"))) {
        filo_.start();
        oggetto_.moveToThread(&filo_);
    }
    ~Osservatore() {
        bus_.unregisterObject(QString::fromLatin1(percorso));
        bus_.unregisterService(QString::fromLatin1(servizio));
        filo_.quit();
        filo_.wait();
    }

    // The watcher takes its name on the bus, with or without a host.
    void appare(bool host) {
        oggetto_.host = host;
        ASSERT_TRUE(bus_.registerVirtualObject(QString::fromLatin1(percorso), &oggetto_));
        ASSERT_TRUE(bus_.registerService(QString::fromLatin1(servizio)));
    }
    // From now on, questions wait for rispondi().
    void trattieniRisposte() { oggetto_.trattieni = true; }
    // Answers the questions held so far, and the later ones at once.
    void rispondi() {
        std::vector<QDBusMessage> trattenute;
        {
            std::lock_guard<std::mutex> guardia(oggetto_.mutex);
            oggetto_.trattieni = false;
            trattenute.swap(oggetto_.trattenute);
        }
        for (const QDBusMessage& domanda : trattenute)
            bus_.send(domanda.createReply(QVariant::fromValue(QDBusVariant(oggetto_.host.load()))));
    }
    // How many times the program asked whether a host is registered.
    int domande() const { return oggetto_.domande; }

    // A host registers with the watcher, which says so.
    void registraHost() {
        oggetto_.host = true;
        bus_.send(QDBusMessage::createSignal(QString::fromLatin1(percorso),
                                             QString::fromLatin1(servizio),
                                             QStringLiteral("StatusNotifierHostRegistered")));
    }

  private:
    // Answers the one property the program reads.
    struct Oggetto : QDBusVirtualObject {
        bool handleMessage(const QDBusMessage& messaggio, const QDBusConnection& bus) override {
            if (messaggio.member() != QStringLiteral("Get") ||
                messaggio.arguments().value(1).toString() !=
                    QStringLiteral("IsStatusNotifierHostRegistered"))
                return false;
            ++domande;
            {
                std::lock_guard<std::mutex> guardia(mutex);
                if (trattieni) {
                    trattenute.push_back(messaggio);
                    return true;
                }
            }
            bus.send(messaggio.createReply(QVariant::fromValue(QDBusVariant(host.load()))));
            return true;
        }
        QString introspect(const QString&) const override { return {}; }
        std::atomic<bool> host = false;
        std::atomic<int> domande = 0;
        std::mutex mutex;
        bool trattieni = false;  // under the mutex, with the questions held
        std::vector<QDBusMessage> trattenute;
    };

    QDBusConnection bus_;
    QThread filo_;
    Oggetto oggetto_;
};

}  // namespace ProvaBus
