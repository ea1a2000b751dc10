#include "app/platform/cerca_vassoio.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

const QString servizio = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString percorso = QStringLiteral("/StatusNotifierWatcher");
const QString interfaccia = QStringLiteral("org.kde.StatusNotifierWatcher");

// How long a watcher may take to say whether a host is registered.
constexpr int attesaMassima = 1000;

// How often the selections and the bus are looked at again, in case a
// signal was missed: the XEmbed tray's arrival reaches only clients that
// listen on the root window.
constexpr int periodo = 2000;

}  // namespace

CercaVassoio::CercaVassoio(QDBusConnection bus, QObject* genitore)
    : QObject(genitore), bus_(std::move(bus)) {
    giro_.setInterval(periodo);
    connect(&giro_, &QTimer::timeout, this, &CercaVassoio::controlla);
}

CercaVassoio::~CercaVassoio() {
    smetti();
}

bool CercaVassoio::presente() const {
    return vassoioXEmbed() || hostRegistrato();
}

void CercaVassoio::cerca() {
    if (giro_.isActive()) return;
    if (bus_.isConnected()) {
        osservatore_ = new QDBusServiceWatcher(servizio, bus_,
                                               QDBusServiceWatcher::WatchForRegistration, this);
        connect(osservatore_, &QDBusServiceWatcher::serviceRegistered, this,
                &CercaVassoio::controlla);
        // From whoever owns the watcher's name now or later.
        connesso_ = bus_.connect(QString(), percorso, interfaccia,
                                 QStringLiteral("StatusNotifierHostRegistered"), this,
                                 SLOT(controlla()));
    }
    giro_.start();
    controlla();
}

QDBusMessage CercaVassoio::domandaHost() {
    QDBusMessage domanda = QDBusMessage::createMethodCall(
        servizio, percorso, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    domanda << interfaccia << QStringLiteral("IsStatusNotifierHostRegistered");
    return domanda;
}

bool CercaVassoio::rispostaHost(const QDBusMessage& risposta) {
    if (risposta.type() != QDBusMessage::ReplyMessage || risposta.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(risposta.arguments().constFirst()).variant().toBool();
}

bool CercaVassoio::hostRegistrato() const {
    if (!bus_.isConnected() || bus_.interface() == nullptr) return false;
    if (!bus_.interface()->isServiceRegistered(servizio).value()) return false;
    return rispostaHost(bus_.call(domandaHost(), QDBus::Block, attesaMassima));
}

bool CercaVassoio::vassoioXEmbed() {
#if QT_CONFIG(xcb)
    // Only on X: the off-screen platform has the interface, without a server.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connessione = x11 == nullptr ? nullptr : x11->connection();
    if (connessione == nullptr) return false;
    const auto libera = [](void* risposta) { std::free(risposta); };
    const int schermi = xcb_setup_roots_length(xcb_get_setup(connessione));
    for (int schermo = 0; schermo < schermi; ++schermo) {
        const std::string nome = "_NET_SYSTEM_TRAY_S" + std::to_string(schermo);
        // Only an existing name: no tray ever claimed a name that was never made.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(libera)> atomo(
            xcb_intern_atom_reply(
                connessione,
                xcb_intern_atom(connessione, 1, static_cast<uint16_t>(nome.size()), nome.c_str()),
                nullptr),
            libera);
        if (atomo == nullptr || atomo->atom == XCB_ATOM_NONE) continue;
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(libera)> proprietario(
            xcb_get_selection_owner_reply(
                connessione, xcb_get_selection_owner(connessione, atomo->atom), nullptr),
            libera);
        if (proprietario != nullptr && proprietario->owner != XCB_NONE) return true;
    }
#endif
    return false;
}

void CercaVassoio::controlla() {
    if (!giro_.isActive()) return;
    if (vassoioXEmbed()) return trova();
    if (!bus_.isConnected()) return;
    // One question at a time; a reason to ask that comes meanwhile asks
    // again once the answer is in. Without a watcher on the bus the answer
    // is an error, at once; a watcher that hangs is given up on at its time.
    if (domanda_ != nullptr) {
        ancora_ = true;
        return;
    }
    ancora_ = false;
    domanda_ = new QDBusPendingCallWatcher(bus_.asyncCall(domandaHost(), attesaMassima), this);
    connect(domanda_, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* risposta) {
                risposta->deleteLater();
                if (risposta != domanda_) return;  // given up on
                domanda_ = nullptr;
                if (rispostaHost(risposta->reply()))
                    trova();
                else if (ancora_)
                    controlla();
            });
}

void CercaVassoio::trova() {
    smetti();
    emit trovato();
}

void CercaVassoio::smetti() {
    giro_.stop();
    if (domanda_ != nullptr) {
        // Perhaps inside its own signal.
        domanda_->deleteLater();
        domanda_ = nullptr;
    }
    if (osservatore_ != nullptr) {
        // Perhaps inside its own signal.
        osservatore_->deleteLater();
        osservatore_ = nullptr;
    }
    if (connesso_) {
        bus_.disconnect(QString(), percorso, interfaccia,
                        QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(controlla()));
        connesso_ = false;
    }
}
