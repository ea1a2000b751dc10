#include "app/platform/prelievo_rete.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "app/platform/prova_piattaforma.hpp"

namespace {

// A self-signed certificate for 127.0.0.1 with its key, made for this test
// alone: no system trusts it.
constexpr char certificato[] = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAUGgAwIBAgIUVZeBeZsEBFx2hzeL7CQMAtq4kbcwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzA4MDg1NFoYDzIxMjYxMTIz
MDgwODU0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAASCE+9oo+4Nq3sK8qf7hdOUdx6bu0tlhTd4K86I6IcXxpI+IeSBoMQs
Dlyx6lg+CxsvhtQ8raoDjMy49pj2ITa0o28wbTAdBgNVHQ4EFgQUFL36jlRE3/kX
WP2PbPC8DYGZvFIwHwYDVR0jBBgwFoAUFL36jlRE3/kXWP2PbPC8DYGZvFIwDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI
zj0EAwIDRwAwRAIgYaZGAVj9McR3c8f5TKPNs9UkHg3fPDPdPOrlAZCtHegCIEZm
2Q78PXIfrMq+1RNnH8jk6UOv4fwz6ubm5YKktLUm
-----END CERTIFICATE-----
)";
constexpr char chiave[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgDR6YopI8SpbzzjHJ
dm+MLkaj9TTws7KzWUHkrltageOhRANCAASCE+9oo+4Nq3sK8qf7hdOUdx6bu0tl
hTd4K86I6IcXxpI+IeSBoMQsDlyx6lg+CxsvhtQ8raoDjMy49pj2ITa0
-----END PRIVATE KEY-----
)";

// Fetches and waits for the one answer.
std::optional<Prelievo::Esito> preleva(const std::string& indirizzo) {
    PrelievoRete rete;
    std::optional<Prelievo::Esito> esito;
    int risposte = 0;
    rete.preleva(indirizzo, [&](Prelievo::Esito e) {
        esito = std::move(e);
        ++risposte;
    });
    EXPECT_FALSE(esito) << "never answered inside the call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return esito.has_value(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_LE(risposte, 1);
    return esito;
}

TEST(PrelievoRete, UnIndirizzoHttpNonVieneMaiChiesto) {
    ProvaPiattaforma::applicazione();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const std::string porta = std::to_string(server.serverPort());

    for (const std::string& indirizzo :
         {"http://127.0.0.1:" + porta + "/feed.json", "ftp://127.0.0.1:" + porta + "/feed.json",
          std::string("feed.json")}) {
        SCOPED_TRACE(indirizzo);
        std::optional<Prelievo::Esito> esito = preleva(indirizzo);
        ASSERT_TRUE(esito);
        EXPECT_FALSE(esito->corpo);
        EXPECT_FALSE(esito->errore.empty());
    }
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST(PrelievoRete, UnCertificatoNonFidatoFermaTutto) {
    ProvaPiattaforma::applicazione();
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setLocalCertificate(QSslCertificate(QByteArray(certificato)));
    tls.setPrivateKey(QSslKey(QByteArray(chiave), QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray ricevuto;
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // It would answer with a feed.
            QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
                ricevuto += socket->readAll();
                const QByteArray feed = R"({"versione": "9.0", "pagina": "https://127.0.0.1/"})";
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(feed.size()) + "\r\nConnection: close\r\n\r\n" + feed);
                socket->disconnectFromHost();
            });
        }
    });

    std::optional<Prelievo::Esito> esito =
        preleva("https://127.0.0.1:" + std::to_string(server.serverPort()) + "/feed.json");
    ASSERT_TRUE(esito);
    EXPECT_FALSE(esito->corpo);
    EXPECT_TRUE(ricevuto.isEmpty()) << "the request must not go out: " << ricevuto.toStdString();
}

}  // namespace
