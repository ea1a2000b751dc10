#include "app/platform/prelievo_rete.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "app/model/finti.hpp"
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
std::optional<Prelievo::Esito> preleva(
    const std::string& indirizzo, std::chrono::milliseconds scadenza = std::chrono::seconds(30)) {
    PrelievoRete rete(scadenza);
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

// The test's certificate with its key, for a server.
QSslConfiguration configurazioneServer() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setLocalCertificate(QSslCertificate(QByteArray(certificato)));
    tls.setPrivateKey(QSslKey(QByteArray(chiave), QSsl::Ec));
    return tls;
}

// While it lives, this process trusts the test's certificate.
class CertificatoFidato {
  public:
    CertificatoFidato() : prima_(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration tls = prima_;
        tls.addCaCertificate(QSslCertificate(QByteArray(certificato)));
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    ~CertificatoFidato() { QSslConfiguration::setDefaultConfiguration(prima_); }

  private:
    QSslConfiguration prima_;
};

// A trusted server that answers each request with its feed: at once, or one byte every 100 ms.
class ServerFeed {
  public:
    explicit ServerFeed(bool aGocce) {
        server_.setSslConfiguration(configurazioneServer());
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this, aGocce] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, aGocce] {
                    socket->readAll();
                    ++richieste_;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                        "Content-Length: " +
                        QByteArray::number(qsizetype(sizeof feed) - 1) +
                        "\r\nConnection: close\r\n\r\n");
                    if (!aGocce) {
                        socket->write(feed);
                        socket->disconnectFromHost();
                        return;
                    }
                    auto* goccia = new QTimer(socket);
                    QObject::connect(goccia, &QTimer::timeout, socket,
                                     [socket, inviati = qsizetype(0)]() mutable {
                                         if (inviati + 1 < qsizetype(sizeof feed))
                                             socket->write(feed + inviati++, 1);
                                     });
                    goccia->start(100);
                });
        });
    }

    std::string indirizzo() const {
        return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + "/feed.json";
    }

    // The requests it has answered.
    int richieste() const { return richieste_; }

    static constexpr char feed[] = R"({"versione": "9.0", "pagina": "https://127.0.0.1/"})";

  private:
    QSslServer server_;
    int richieste_ = 0;
};

// A server that answers little by little keeps the fetch no longer than
// its deadline; a prompt one is read whole.
TEST(PrelievoRete, UnaRispostaAGocceFinisceAllaScadenza) {
    ProvaPiattaforma::applicazione();
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    const CertificatoFidato fidato;

    ServerFeed pronto(false);
    std::optional<Prelievo::Esito> esito = preleva(pronto.indirizzo(), std::chrono::seconds(1));
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->corpo, std::string(ServerFeed::feed)) << esito->errore;

    ServerFeed aGocce(true);
    esito = preleva(aGocce.indirizzo(), std::chrono::seconds(1));
    ASSERT_TRUE(esito);
    EXPECT_FALSE(esito->corpo);
    EXPECT_EQ(esito->errore, "Il server non ha risposto entro 1 secondo.");
}

// The check the user starts, against a server that drips its answer: it
// ends at the deadline with its failure message, and the next click starts
// a new check.
TEST(PrelievoRete, IlControlloDellUtenteFinisceAllaScadenza) {
    ProvaPiattaforma::applicazione();
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    const CertificatoFidato fidato;
    ServerFeed aGocce(true);
    Finti finti;
    PrelievoRete rete(std::chrono::seconds(1));
    Aggiornamenti aggiornamenti({aGocce.indirizzo(), std::chrono::hours(24), "0.9.19"},
                                finti.dipendenze(), rete, [](const std::string&) {});

    for (std::size_t volta = 1; volta <= 2; ++volta) {
        aggiornamenti.controllaOra();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finti.dialoghi.avvisi.size() == volta; }, 20000));
        EXPECT_EQ(finti.dialoghi.avvisi.back().titolo,
                  "Non sono riuscito a controllare gli aggiornamenti");
        EXPECT_EQ(finti.dialoghi.avvisi.back().testo, "Il server non ha risposto entro 1 secondo.");
    }
    EXPECT_EQ(aGocce.richieste(), 2);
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
    QSslServer server;
    server.setSslConfiguration(configurazioneServer());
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
