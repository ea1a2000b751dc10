#include "app/platform/istanza_unica.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <exception>

#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"

namespace {

constexpr char richiesta[] = "mostra\n";

}  // namespace

IstanzaUnica::IstanzaUnica(QString cartella, QObject* genitore)
    : QObject(genitore), cartella_(std::move(cartella)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &IstanzaUnica::leggiRichieste);
}

IstanzaUnica::~IstanzaUnica() {
    server_.close();
    if (fdBlocco_ >= 0) close(fdBlocco_);
}

QString IstanzaUnica::cartellaPredefinita() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && File::cartella(runtime)) return runtime;
    try {
        return QString::fromStdString(Percorsi::creaCartellaDati());
    } catch (const std::exception&) {
        return QString::fromStdString(Percorsi::cartellaDati());
    }
}

bool IstanzaUnica::prima() {
    const QByteArray blocco = QString(cartella_ + "/brevano.lock").toLocal8Bit();
    fdBlocco_ = open(blocco.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fdBlocco_ < 0) return true;
    int esito;
    while ((esito = flock(fdBlocco_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (esito != 0 && errno == EWOULDBLOCK) {
        close(fdBlocco_);
        fdBlocco_ = -1;
        return false;
    }
    // Holding the lock, any socket left there belongs to a copy that ended.
    const QString socket = cartella_ + "/brevano.sock";
    QLocalServer::removeServer(socket);
    server_.listen(socket);
    return true;
}

bool IstanzaUnica::chiediDiMostrare(std::chrono::milliseconds attesa) {
    QElapsedTimer trascorso;
    trascorso.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(cartella_ + "/brevano.sock");
        if (socket.waitForConnected(250)) {
            socket.write(richiesta);
            socket.flush();
            const bool inviata = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return inviata;
        }
        // The first copy holds the lock but may not be listening yet.
        QThread::msleep(100);
    } while (trascorso.elapsed() < attesa.count());
    return false;
}

void IstanzaUnica::leggiRichieste() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto leggi = [this, socket] {
            while (socket->canReadLine())
                if (socket->readLine(64) == richiesta) emit mostraRichiesto();
            // Nothing else is ever sent: a peer that does not end its line
            // is not listened to.
            if (socket->bytesAvailable() > 64) socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, leggi);
        leggi();
    }
}
