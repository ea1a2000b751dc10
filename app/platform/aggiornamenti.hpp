// Updates: the application's own check of an update feed (see
// feed_aggiornamenti.hpp for its format). It never downloads or runs
// anything: it tells the user that a newer version exists and opens its
// download page.
//
// - The feed's address and the interval between automatic checks are
//   settings of the build (dallaBuild()); with no address this copy never
//   checks, and the update controls say so (attivi(), testoSenzaFeed()).
// - Automatic checks run in the background when switched on (preference
//   "aggiornamentiAutomatici", off until the user says otherwise), one per
//   interval (at least an hour) since the last ("aggiornamentiUltimoControllo"); a newer version
//   found there is published (versioneDisponibile()) for the tray's dot and
//   the menu's update row, with no dialog.
// - The check the user starts (controllaOra()) answers in its own dialogs
//   and clears the published version: the user has seen it.
// - Once setup is complete, the user is asked once, 2 seconds after launch,
//   whether to check automatically ("aggiornamentiDomandaFatta").
// - "TESSARO_PROVA_AGGIORNAMENTO" (seconds, > 0) runs one background check
//   that long after launch.
// - Switching automatic checks writes "Brevano: aggiornamenti automatici:
//   accesi|spenti" to the system log.
//
// Everything runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/model/piattaforma.hpp"
#include "app/platform/feed_aggiornamenti.hpp"

// Fetches one small document over the network.
class Prelievo {
  public:
    struct Esito {
        std::optional<std::string> corpo;  // the document; nothing on failure
        std::string errore;                // why it failed, readable
    };
    virtual ~Prelievo() = default;
    // Fetches `indirizzo` and calls `fatto` exactly once, later, on the main
    // thread.
    virtual void preleva(const std::string& indirizzo, std::function<void(Esito)> fatto) = 0;
};

class Aggiornamenti {
  public:
    struct Impostazioni {
        std::string feed;  // https address; empty: no checks
        std::chrono::seconds intervallo{86400};
        std::string versione;  // the running version
    };
    // The build's settings and the running version.
    static Impostazioni dallaBuild();

    // The system log's writer: gets the text after "Brevano: ".
    using Registro = std::function<void(const std::string&)>;
    static void scriviNelRegistro(const std::string& riga);

    // Uses the clock, the scheduler, the dialogs, the desktop and the
    // preferences of `dipendenze`.
    Aggiornamenti(Impostazioni impostazioni, Dipendenze dipendenze, Prelievo& prelievo,
                  Registro registro = scriviNelRegistro);
    ~Aggiornamenti();
    Aggiornamenti(const Aggiornamenti&) = delete;
    Aggiornamenti& operator=(const Aggiornamenti&) = delete;

    // Whether this build checks for updates at all.
    bool attivi() const { return !impostazioni_.feed.empty(); }
    // The feed's host, which the texts name; empty without a feed.
    std::string dominio() const;
    // What the update controls say when attivi() is false.
    static std::string testoSenzaFeed();
    // How often automatic checks run, as the texts say it: "una volta al
    // giorno" / "once a day" for a day, else "ogni 12 ore" / "every 12
    // hours" and the like.
    std::string frequenza() const;
    // The label of the settings' automatic-check switch: "Controlla gli
    // aggiornamenti " / "Check for updates " and frequenza().
    std::string testoCasella() const;

    // Starts the checker once (the launch sequence): the automatic checks,
    // the test check and, when `configurazioneFatta`, the one-time question.
    void avvia(bool configurazioneFatta);

    // The preference "aggiornamentiDomandaFatta".
    bool domandaFatta() const;
    // Whether automatic checks are on; false in a build that never checks.
    bool controlloAutomatico() const;
    // Switches automatic checks, marks the question answered and logs it.
    void impostaControlloAutomatico(bool acceso);

    // The check the user starts, answered in dialogs.
    void controllaOra();

    // A newer version found by a background check, until the user checks.
    const std::optional<std::string>& versioneDisponibile() const { return versioneDisponibile_; }
    // Called after every change of versioneDisponibile(); the number
    // returned removes the observer.
    int osserva(std::function<void()> osservatore);
    void smettiDiOsservare(int numero);

  private:
    void pianifica();
    void controllaInSottofondo();
    void domanda();
    void rispostaInterattiva(const Prelievo::Esito& esito);
    void pubblica(std::optional<std::string> versione);
    // Fetches the feed; `fatto` gets the offer, or the reason there is none.
    void preleva(std::function<void(std::optional<FeedAggiornamenti::Offerta>, std::string)> fatto);

    Impostazioni impostazioni_;
    Dipendenze dipendenze_;
    Prelievo& prelievo_;
    Registro registro_;
    bool avviato_ = false;
    bool inSottofondo_ = false;      // a background check is waiting for the feed
    bool interattivo_ = false;       // a check the user started is waiting
    std::uint64_t generazione_ = 0;  // scheduled automatic checks of older ones do nothing
    std::optional<std::string> versioneDisponibile_;
    std::map<int, std::function<void()>> osservatori_;
    int prossimoOsservatore_ = 0;
    // Delayed work and answers from the network hold this weakly.
    std::shared_ptr<const void> vita_ = std::make_shared<int>(0);
};
