/*
 * Decides when to fetch the update feed, compares the offered version with the running one and
 * reports the result. Background checks and the check the user starts both go through preleva but
 * keep separate waiting flags; the first publishes a version to the observers, the second answers
 * in dialogs. Scheduling rests on the stored time of the last check and on a generation counter
 * that disarms timers set earlier. Delayed work and network answers are tied to vita_, so they do
 * nothing once the object is gone.
 */
#include "app/platform/aggiornamenti.hpp"

#include <stdlib.h>
#include <syslog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "app/model/preferenze.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/versione.hpp"

#ifndef BREVANO_FEED_AGGIORNAMENTI
#define BREVANO_FEED_AGGIORNAMENTI ""
#endif
#ifndef BREVANO_INTERVALLO_AGGIORNAMENTI
#define BREVANO_INTERVALLO_AGGIORNAMENTI 86400
#endif

namespace {

// These strings are the stored names of the user's answers: under a changed name the old answer
// would not be found and the question would be asked again.
constexpr char chiaveDomanda[] = "aggiornamentiDomandaFatta";
constexpr char chiaveAutomatici[] = "aggiornamentiAutomatici";
constexpr char chiaveUltimo[] = "aggiornamentiUltimoControllo";

// The question waits this long after launch.
constexpr std::chrono::milliseconds attesaDomanda(2000);
// An automatic check that is due at launch waits this long, so as not to
// slow the start.
constexpr std::chrono::milliseconds attesaMinima(30000);

// The seconds of "TESSARO_PROVA_AGGIORNAMENTO" when it is a decimal number
// above 0 (at most a year).
std::optional<std::chrono::milliseconds> attesaDiProva() {
    const char* valore = getenv("TESSARO_PROVA_AGGIORNAMENTO");
    if (valore == nullptr) return std::nullopt;
    const std::string_view testo = valore;
    double secondi = 0;
    // from_chars ignores the locale, so the decimal sign is a point everywhere. It also accepts
    // "inf" and "nan", hence the isfinite test below.
    auto [fine, errore] = std::from_chars(testo.data(), testo.data() + testo.size(), secondi);
    // The whole text must be consumed: "5s" parses as 5 but leaves the "s", so it is refused.
    if (errore != std::errc() || fine != testo.data() + testo.size() || !std::isfinite(secondi) ||
        secondi <= 0 || secondi > 365.0 * 86400)
        return std::nullopt;
    // Rounded up so that a tiny positive value never becomes zero: 0.0004 seconds gives 1
    // millisecond, and 1.5 gives 1500.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(secondi * 1000)));
}

}  // namespace

Aggiornamenti::Impostazioni Aggiornamenti::dallaBuild() {
    return {BREVANO_FEED_AGGIORNAMENTI, std::chrono::seconds(BREVANO_INTERVALLO_AGGIORNAMENTI),
            Versione::numero};
}

void Aggiornamenti::scriviNelRegistro(const std::string& riga) {
    // The text goes in as an argument and not as the format, so a percent sign in it is written
    // literally.
    syslog(LOG_USER | LOG_NOTICE, "Brevano: %s", riga.c_str());
}

Aggiornamenti::Aggiornamenti(Impostazioni impostazioni, Dipendenze dipendenze, Prelievo& prelievo,
                             Registro registro)
    : impostazioni_(std::move(impostazioni)),
      dipendenze_(dipendenze),
      prelievo_(prelievo),
      registro_(std::move(registro)) {
    // An address that is not https is no feed: nothing is ever fetched
    // without TLS.
    if (!FeedAggiornamenti::indirizzoHttps(impostazioni_.feed)) impostazioni_.feed.clear();
    // A shorter interval is raised to one hour: 600 seconds becomes 3600. pianifica and frequenza
    // both read the adjusted value, so the texts state the interval in use.
    impostazioni_.intervallo = std::max(impostazioni_.intervallo, std::chrono::seconds(3600));
}

Aggiornamenti::~Aggiornamenti() = default;

std::string Aggiornamenti::dominio() const {
    if (!attivi()) return {};
    std::string_view resto =
        std::string_view(impostazioni_.feed).substr(std::string_view("https://").size());
    return std::string(resto.substr(0, resto.find_first_of(":/?#")));
}

std::string Aggiornamenti::testoSenzaFeed() {
    return L(
        "Questa copia di Brevano non controlla gli aggiornamenti: aggiornala come l'hai "
        "installata, per esempio con il gestore dei pacchetti.",
        "This copy of Brevano doesn't check for updates: update it the way you installed it, "
        "for example with your package manager.");
}

std::string Aggiornamenti::frequenza() const {
    using namespace std::chrono;
    const seconds intervallo = impostazioni_.intervallo;
    // The exact intervals come before the multiples: a week is also a multiple of a day and would
    // otherwise read "every 7 days". After them the largest whole unit wins: 172800 seconds gives
    // 2 days, 43200 gives 12 hours, and 5400 falls through to 90 minutes.
    if (intervallo == days(1)) return L("una volta al giorno", "once a day");
    if (intervallo == weeks(1)) return L("una volta alla settimana", "once a week");
    if (intervallo == hours(1)) return L("una volta all'ora", "once an hour");
    if (intervallo % days(1) == seconds(0)) {
        const std::string n = std::to_string(duration_cast<days>(intervallo).count());
        return L("ogni " + n + " giorni", "every " + n + " days");
    }
    if (intervallo % hours(1) == seconds(0)) {
        const std::string n = std::to_string(duration_cast<hours>(intervallo).count());
        return L("ogni " + n + " ore", "every " + n + " hours");
    }
    const std::string n = std::to_string(round<minutes>(intervallo).count());
    return L("ogni " + n + " minuti", "every " + n + " minutes");
}

std::string Aggiornamenti::testoCasella() const {
    return L("Controlla gli aggiornamenti ", "Check for updates ") + frequenza();
}

void Aggiornamenti::avvia(bool configurazioneFatta) {
    // A second call does nothing, so neither the timers nor the question are set up twice.
    if (avviato_ || !attivi()) return;
    avviato_ = true;
    if (controlloAutomatico()) pianifica();
    // The test check does not depend on the automatic-check preference, and it runs beside the
    // normal schedule.
    if (std::optional<std::chrono::milliseconds> attesa = attesaDiProva())
        dipendenze_.pianificatore->dopo(
            *attesa, [this] { controllaInSottofondo(); }, vita_);
    if (configurazioneFatta && !domandaFatta())
        dipendenze_.pianificatore->dopo(
            attesaDomanda, [this] { domanda(); }, vita_);
}

bool Aggiornamenti::domandaFatta() const {
    return dipendenze_.preferenze->booleano(chiaveDomanda).value_or(false);
}

bool Aggiornamenti::controlloAutomatico() const {
    // A preference never set counts as off, so no automatic check is scheduled before the user
    // agrees.
    return attivi() && dipendenze_.preferenze->booleano(chiaveAutomatici).value_or(false);
}

void Aggiornamenti::impostaControlloAutomatico(bool acceso) {
    // Without a feed only the question is marked as answered; the switch itself is not stored.
    if (attivi()) dipendenze_.preferenze->imposta(chiaveAutomatici, acceso);
    dipendenze_.preferenze->imposta(chiaveDomanda, true);
    registro_(std::string("aggiornamenti automatici: ") + (acceso ? "accesi" : "spenti"));
    // Disarms a check that is already scheduled. This matters when switching off then on again, as
    // the old timer would otherwise find the preference on and run beside the new one.
    ++generazione_;
    // Reads the preference written above, so it has to come after it. Before avvia nothing is
    // scheduled; avvia will do it.
    if (avviato_ && controlloAutomatico()) pianifica();
}

void Aggiornamenti::controllaOra() {
    if (!attivi()) {
        dipendenze_.dialoghi->avvisa(
            {L("Questa copia di Brevano non controlla gli aggiornamenti",
               "This copy of Brevano doesn't check for updates"),
             L("Aggiornala come l'hai installata, per esempio con il gestore dei pacchetti.",
               "Update it the way you installed it, for example with your package manager."),
             {"OK"},
             Avviso::Stile::informativo});
        return;
    }
    // Repeated requests while an answer is pending are ignored, so one answer opens one dialog.
    if (interattivo_) return;
    interattivo_ = true;
    preleva([this](std::optional<FeedAggiornamenti::Offerta> offerta, std::string errore) {
        interattivo_ = false;
        // Done before any dialog opens, so the observers have already been told while the user is
        // reading.
        pubblica(std::nullopt);
        const std::string& attuale = impostazioni_.versione;
        if (!offerta) {
            dipendenze_.dialoghi->avvisa({L("Non sono riuscito a controllare gli aggiornamenti",
                                            "Couldn't check for updates"),
                                          errore,
                                          {"OK"},
                                          Avviso::Stile::attenzione});
        } else if (FeedAggiornamenti::confronta(offerta->versione, attuale).value_or(0) > 0) {
            const int scelta = dipendenze_.dialoghi->avvisa(
                {L("È disponibile Brevano " + offerta->versione,
                   "Brevano " + offerta->versione + " is available"),
                 L("Questa è la versione " + attuale +
                       ". La pagina di download spiega come installare la nuova: Brevano non "
                       "scarica "
                       "e non installa niente da sé.",
                   "This is version " + attuale +
                       ". The download page tells how to install the new one: Brevano never "
                       "downloads or installs anything by itself."),
                 {L("Apri la pagina di download", "Open the download page"),
                  L("Più tardi", "Later")},
                 Avviso::Stile::informativo});
            // avvisa returns the position of the chosen button: 0 is the download page, and any
            // other value leaves the browser closed.
            if (scelta == 0) dipendenze_.desktop->apriIndirizzo(offerta->pagina);
        } else {
            dipendenze_.dialoghi->avvisa({L("Brevano è aggiornato", "Brevano is up to date"),
                                          L("La versione " + attuale + " è la più recente.",
                                            "Version " + attuale + " is the latest."),
                                          {"OK"},
                                          Avviso::Stile::informativo});
        }
    });
}

int Aggiornamenti::osserva(std::function<void()> osservatore) {
    osservatori_.emplace(prossimoOsservatore_, std::move(osservatore));
    // Numbers only go up and are not reused, so removing with an old number cannot hit a later
    // observer.
    return prossimoOsservatore_++;
}

void Aggiornamenti::smettiDiOsservare(int numero) {
    osservatori_.erase(numero);
}

void Aggiornamenti::pianifica() {
    // The timer keeps the number current at this call. Any later scheduling or change of the
    // switch raises the counter, and the older timer then finds a mismatch and does nothing.
    const std::uint64_t generazione = ++generazione_;
    std::chrono::milliseconds attesa = attesaMinima;
    // With a daily interval, a last check 20 hours ago waits 4 hours; one 3 days ago gives a
    // negative remainder and waits the minimum 30 seconds. With no recorded check the minimum
    // applies too.
    if (std::optional<Date::Istante> ultimo = dipendenze_.preferenze->data(chiaveUltimo)) {
        const auto scadenza = *ultimo + impostazioni_.intervallo;
        const auto mancante = std::chrono::duration_cast<std::chrono::milliseconds>(
            scadenza - dipendenze_.orologio->adesso());
        // A last check in the future (a clock set back) waits one interval.
        attesa = std::max(attesa,
                          std::min<std::chrono::milliseconds>(mancante, impostazioni_.intervallo));
    }
    dipendenze_.pianificatore->dopo(
        attesa,
        [this, generazione] {
            // The preference is read again when the timer fires, since it may have changed during
            // the wait.
            if (generazione == generazione_ && controlloAutomatico()) controllaInSottofondo();
        },
        vita_);
}

void Aggiornamenti::controllaInSottofondo() {
    // The scheduled check and the test check share this flag, so only one background fetch is
    // pending at a time.
    if (inSottofondo_) return;
    inSottofondo_ = true;
    preleva([this](std::optional<FeedAggiornamenti::Offerta> offerta, std::string) {
        inSottofondo_ = false;
        // Recorded on failure as well: otherwise pianifica would find the old, expired time and
        // retry every 30 seconds while the feed is down.
        dipendenze_.preferenze->imposta(chiaveUltimo, dipendenze_.orologio->adesso());
        if (offerta) {
            const bool nuova =
                FeedAggiornamenti::confronta(offerta->versione, impostazioni_.versione)
                    .value_or(0) > 0;
            // An offer that is not newer withdraws a version published earlier, while a failed
            // fetch leaves it in place. A comparison without a result counts as not newer.
            pubblica(nuova ? std::optional<std::string>(offerta->versione) : std::nullopt);
        }
        // Comes after the time is stored, because pianifica computes the next wait from it. It
        // also replaces any timer still pending, as when the test check finishes first.
        if (controlloAutomatico()) pianifica();
    });
}

void Aggiornamenti::domanda() {
    // The user may have set the switch during the two-second delay, which already counts as an
    // answer.
    if (domandaFatta()) return;
    const std::string sito = dominio();
    std::string quando = frequenza();
    // The phrase opens a sentence here: "una volta al giorno" becomes "Una volta al giorno".
    // Changing one byte is enough because each text from frequenza starts with a plain ASCII
    // letter.
    quando.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(quando.front())));
    const int scelta = dipendenze_.dialoghi->avvisa(
        {L("Vuoi che Brevano controlli gli aggiornamenti?", "Should Brevano check for updates?"),
         L(quando + " Brevano guarda su " + sito +
               " se c'è una versione nuova e, se c'è, te la propone: decidi tu se installarla. Non "
               "invia dati personali né statistiche. Puoi cambiare idea quando vuoi da "
               "Impostazioni › "
               "Aggiornamenti.",
           quando + " Brevano checks " + sito +
               " for a new version and, if there is one, offers it to you: you decide whether to "
               "install it. It sends no personal data or statistics. You can change your mind "
               "anytime in Settings › Updates."),
         {L("Sì, controlla", "Yes, check"), L("No, grazie", "No, thanks")},
         Avviso::Stile::informativo});
    // Any result other than the first button is stored as a no and marks the question answered, so
    // it is asked once.
    impostaControlloAutomatico(scelta == 0);
}

void Aggiornamenti::pubblica(std::optional<std::string> versione) {
    // Observers hear about changes only; finding the same version again on the next check tells
    // nobody.
    if (versione == versioneDisponibile_) return;
    versioneDisponibile_ = std::move(versione);
    // An observer may remove itself (or others) while being told.
    const auto osservatori = osservatori_;
    // Walks the copy but asks the live map before each call: an observer removed by an earlier one
    // is skipped, and one added meanwhile waits for the next change.
    for (const auto& [numero, osservatore] : osservatori)
        if (osservatori_.contains(numero)) osservatore();
}

// Both kinds of check get their result here, either an offer with an empty reason or no offer with
// a reason fit to show. If the object is destroyed before the answer arrives, fatto is not called
// at all.
void Aggiornamenti::preleva(
    std::function<void(std::optional<FeedAggiornamenti::Offerta>, std::string)> fatto) {
    std::weak_ptr<const void> vita = vita_;
    prelievo_.preleva(impostazioni_.feed, [this, vita,
                                           fatto = std::move(fatto)](Prelievo::Esito esito) {
        // Must stay ahead of everything that uses this, since the fetch may finish after the
        // object has been destroyed.
        if (vita.expired()) return;
        if (!esito.corpo) {
            fatto(std::nullopt, esito.errore);
            return;
        }
        // A document that arrives but cannot be read as a feed is reported like a network failure,
        // with the host named in the reason.
        std::optional<FeedAggiornamenti::Offerta> offerta = FeedAggiornamenti::leggi(*esito.corpo);
        if (!offerta)
            fatto(std::nullopt,
                  L("La risposta di " + dominio() + " non è un elenco di versioni valido.",
                    "The answer from " + dominio() + " is not a valid version feed."));
        else
            fatto(std::move(offerta), {});
    });
}
