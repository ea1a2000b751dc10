// Fakes of the platform interfaces, for tests: a clock that moves only when
// told, delayed work that runs when the clock passes it, scripted dialogs and
// a desktop that records what it was asked.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/piattaforma.hpp"
#include "app/model/preferenze.hpp"
#include "core/base/date.hpp"

// A clock standing still until it is set or moved on.
class OrologioFinto : public Orologio {
public:
    // 2026-12-01 10:00:00 UTC unless told otherwise.
    explicit OrologioFinto(Date::Istante inizio = Date::daSecondi(1796119200));

    Date::Istante adesso() const override { return adesso_; }
    void imposta(Date::Istante adesso) { adesso_ = adesso; }
    // Moves the clock on; delayed work waits for PianificatoreFinto::avanza.
    void avanza(double secondi);

private:
    Date::Istante adesso_;
};

// Delayed work kept until the fake clock passes its time.
class PianificatoreFinto : public Pianificatore {
public:
    explicit PianificatoreFinto(OrologioFinto& orologio) : orologio_(orologio) {}

    void dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
              std::weak_ptr<const void> proprietario) override;

    // Moves the clock on by `secondi`, running each piece of work that falls
    // due, in order of time (then of scheduling) with the clock set to its
    // time; work scheduled meanwhile runs too when it falls within. Work
    // whose owner has expired is dropped without running.
    void avanza(double secondi);
    // The pieces of work still waiting (expired owners included).
    std::size_t inAttesa() const { return lavori_.size(); }

private:
    struct Lavoro {
        Date::Istante quando;
        std::size_t ordine;
        std::function<void()> azione;
        std::weak_ptr<const void> proprietario;
    };
    OrologioFinto& orologio_;
    std::vector<Lavoro> lavori_;
    std::size_t prossimo_ = 0;
};

// Dialogs answered from a script, recording what they were asked.
class DialoghiFinti : public Dialoghi {
public:
    std::optional<std::string> scegliCartella(const SceltaCartella& scelta) override;
    int avvisa(const Avviso& avviso) override;

    // The answers to the folder chooser, in order; none left: cancelled.
    std::deque<std::optional<std::string>> cartelle;
    // The buttons pressed in the alerts, in order; none left: -1 (closed).
    std::deque<int> pulsanti;

    // What was asked, in order.
    std::vector<SceltaCartella> scelte;
    std::vector<Avviso> avvisi;
};

// A desktop that records every call and does nothing else, apart from the
// Trash, which takes the file away when it answers success.
class DesktopFinto : public Desktop {
public:
    struct Chiamata {
        std::string operazione;  // "apriIndirizzo", "apriFile", "mostraNelFileManager",
                                 // "copia", "gestisceSchema", "avviaApplicazione", "cestina"
        std::string argomento;
        bool operator==(const Chiamata&) const = default;
    };

    void apriIndirizzo(const std::string& indirizzo) override;
    void apriFile(const std::string& percorso) override;
    void mostraNelFileManager(const std::string& percorso) override;
    void copia(const std::string& testo) override;
    bool gestisceSchema(const std::string& schema) override;
    void avviaApplicazione(const std::string& percorso) override;
    std::optional<std::string> cestina(const std::string& percorso) override;

    // Every call, in order.
    std::vector<Chiamata> chiamate;
    // The clipboard's text.
    std::string appunti;
    // The schemes some application handles.
    std::set<std::string> schemi;
    // The Trash's answer: nothing for success (the file is then removed),
    // else the error text it gives.
    std::optional<std::string> erroreCestino;

    // The arguments of the calls of one operation, in order.
    std::vector<std::string> argomenti(const std::string& operazione) const;
};

// One of each fake, and the model's dependencies made of them.
struct Finti {
    OrologioFinto orologio;
    PianificatoreFinto pianificatore{orologio};
    DialoghiFinti dialoghi;
    DesktopFinto desktop;
    PreferenzeMemoria preferenze;

    Dipendenze dipendenze() {
        return {&orologio, &pianificatore, &dialoghi, &desktop, &preferenze};
    }
};
