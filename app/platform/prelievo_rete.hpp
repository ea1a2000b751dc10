// Fetching the update feed with QtNetwork: https only, the peer's
// certificate verified against the system's authorities, redirects only to
// https, no cookies, no cache, no identifying headers (the user agent is
// "Brevano" alone, no languages), at most 1 MiB, and given up when not
// finished within its deadline (30 seconds), however the server drips it.
#pragma once

#include <QNetworkAccessManager>

#include <chrono>

#include "app/platform/aggiornamenti.hpp"

class PrelievoRete : public Prelievo {
  public:
    explicit PrelievoRete(std::chrono::milliseconds scadenza = std::chrono::seconds(30))
        : scadenza_(scadenza) {}

    void preleva(const std::string& indirizzo, std::function<void(Esito)> fatto) override;

  private:
    std::chrono::milliseconds scadenza_;
    QNetworkAccessManager rete_;
};
