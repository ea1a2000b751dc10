/*
 * Fetches a text over https and hands the outcome to a callback exactly once per reply that
 * finishes. An address that fails the checks is answered from the event loop without touching the
 * network. Otherwise a request goes out through the shared manager, and a timer and a size check
 * may abort the reply early. An abort also ends in the finished handler, so timeouts, errors and
 * complete bodies are all told apart there.
 */
#include "app/platform/prelievo_rete.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "core/notebook/lingua.hpp"

namespace {

// In bytes: 1 << 20 is 1,048,576, and a body of exactly that size is still accepted.
constexpr qint64 tettoRisposta = 1 << 20;

}  // namespace

void PrelievoRete::preleva(const std::string& indirizzo, std::function<void(Esito)> fatto) {
    // Both the text and Qt's parsed form are checked, since the request is built from the parsed
    // one.
    const QUrl url(QString::fromStdString(indirizzo), QUrl::StrictMode);
    if (!FeedAggiornamenti::indirizzoHttps(indirizzo) || !url.isValid() ||
        url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        // Never sent: answered later all the same, as the interface promises.
        QTimer::singleShot(0, [fatto = std::move(fatto), indirizzo] {
            fatto({std::nullopt,
                   L("Non è un indirizzo https: ", "Not an https address: ") + indirizzo});
        });
        return;
    }

    QNetworkRequest richiesta(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    richiesta.setSslConfiguration(tls);
    richiesta.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::NoLessSafeRedirectPolicy);
    richiesta.setMaximumRedirectsAllowed(5);
    richiesta.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    richiesta.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    richiesta.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                           QNetworkRequest::AlwaysNetwork);
    richiesta.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    richiesta.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Brevano"));
    // Qt would send the user's languages.
    richiesta.setRawHeader("Accept-Language", "*");
    richiesta.setTransferTimeout(static_cast<int>(scadenza_.count()));

    QNetworkReply* risposta = rete_.get(richiesta);
    // Silence is bounded above; a server that keeps sending a little is
    // bounded here, so the answer always comes.
    auto* scadenza = new QTimer(risposta);
    scadenza->setSingleShot(true);
    QObject::connect(scadenza, &QTimer::timeout, risposta, &QNetworkReply::abort);
    scadenza->start(scadenza_);
    // An answer larger than a feed is cut off.
    QObject::connect(risposta, &QNetworkReply::downloadProgress, risposta,
                     [risposta](qint64 ricevuti, qint64) {
                         if (ricevuti > tettoRisposta) risposta->abort();
                     });
    QObject::connect(
        risposta, &QNetworkReply::finished, risposta,
        [risposta, scadenza, secondi = std::chrono::ceil<std::chrono::seconds>(scadenza_).count(),
         fatto = std::move(fatto)] {
            // Deletion is deferred because this runs inside a signal of the reply, which is still
            // read below.
            risposta->deleteLater();
            // A single-shot timer is inactive once it has fired, which marks this finish as a
            // timeout; this must precede the error check, as the abort sets an error too.
            if (!scadenza->isActive()) {
                const std::string n = std::to_string(secondi);
                fatto({std::nullopt,
                       secondi == 1 ? L("Il server non ha risposto entro 1 secondo.",
                                        "The server didn't answer within 1 second.")
                                    : L("Il server non ha risposto entro " + n + " secondi.",
                                        "The server didn't answer within " + n + " seconds.")});
                return;
            }
            // After redirects, url() is the address that finally answered, not the one requested.
            const bool sicura =
                risposta->url().scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
            if (risposta->error() != QNetworkReply::NoError || !sicura) {
                fatto({std::nullopt, risposta->errorString().toStdString()});
                return;
            }
            // Reading one byte past the limit tells a body that just fits from a larger one.
            const QByteArray corpo = risposta->read(tettoRisposta + 1);
            if (corpo.size() > tettoRisposta) {
                fatto(
                    {std::nullopt, L("La risposta è troppo grande.", "The answer is too large.")});
                return;
            }
            fatto({corpo.toStdString(), {}});
        });
}
