// Fetching the update feed with QtNetwork: https only, the peer's
// certificate verified against the system's authorities, redirects only to
// https, no cookies, no cache, no identifying headers (the user agent is
// "Brevano" alone, no languages), at most 1 MiB and 30 seconds.
#pragma once

#include <QNetworkAccessManager>

#include "app/platform/aggiornamenti.hpp"

class PrelievoRete : public Prelievo {
  public:
    void preleva(const std::string& indirizzo, std::function<void(Esito)> fatto) override;

  private:
    QNetworkAccessManager rete_;
};
