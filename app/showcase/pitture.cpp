#include "app/showcase/pitture.hpp"

#include <QtGlobal>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <utility>

#include "app/model/preferenze.hpp"
#include "app/model/progetti.hpp"
#include "app/modi.hpp"
#include "app/platform/aggiornamenti.hpp"
#include "app/platform/desktop_qt.hpp"
#include "app/platform/dialoghi_qt.hpp"
#include "app/platform/prelievo_rete.hpp"
#include "app/platform/segnale_progetti.hpp"
#include "app/setup/accensione.hpp"
#include "app/showcase/istantanea.hpp"
#include "app/showcase/scatti_vetrina.hpp"
#include "app/showcase/tempo_fermo.hpp"
#include "app/showcase/vetrina.hpp"

namespace Pitture {

namespace {

// Qt's own diagnostics (an off-screen window cannot pass on its size hints,
// say) are dropped while it lives: the picture modes print nothing.
class Silenzio {
  public:
    Silenzio() : prima_(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    ~Silenzio() { qInstallMessageHandler(prima_); }
    Silenzio(const Silenzio&) = delete;
    Silenzio& operator=(const Silenzio&) = delete;

  private:
    QtMessageHandler prima_;
};

// Builds the model and what the views need around it, then hands the scene
// to `foto`. The update owner is never started: nothing is fetched.
void scatta(Preferenze& preferenze, std::optional<Progetti::Vetrina> vetrina, Date::Istante adesso,
            const std::function<void(const Scena&)>& foto) {
    const Silenzio silenzio;
    Istantanea::preparaApplicazione();
    OrologioFermo orologio(adesso);
    PianificatoreFermo pianificatore;
    DialoghiQt dialoghi;
    DesktopQt desktop(dialoghi);
    const Dipendenze dipendenze{&orologio, &pianificatore, &dialoghi, &desktop, &preferenze};
    Progetti progetti(dipendenze, std::move(vetrina));
    SegnaleProgetti segnale(progetti);
    PrelievoRete prelievo;
    Aggiornamenti aggiornamenti(Aggiornamenti::dallaBuild(), dipendenze, prelievo);
    // Open at login is only read: the program it would start does not matter.
    Accensione accensione(preferenze, "");
    foto(Scena{Ambiente{progetti, segnale, dipendenze, nullptr}, aggiornamenti, accensione});
}

}  // namespace

void vetrina(const std::string& cartella, Date::Istante adesso, const std::optional<std::string>& ricerca) {
    std::optional<Progetti::Vetrina> impostazioni = Vetrina::prepara(adesso);
    if (!impostazioni) return;
    PreferenzeMemoria preferenze;
    scatta(preferenze, std::move(impostazioni), adesso,
           [&](const Scena& scena) { Vetrina::scatta(cartella, scena, ricerca); });
}

void istantanea(const std::string& cartella, Preferenze& preferenze, Date::Istante adesso) {
    scatta(preferenze, std::nullopt, adesso, [&](const Scena& scena) { Istantanea::salva(cartella, scena); });
}

}  // namespace Pitture

namespace Modi {

void vetrina(const std::string& cartella) {
    const char* ricerca = std::getenv("BREVANO_PROVA_RICERCA");
    Pitture::vetrina(cartella, std::chrono::system_clock::now(),
                     ricerca != nullptr ? std::optional<std::string>(ricerca) : std::nullopt);
}

void istantanea(const std::string& cartella) {
    PreferenzeFile preferenze;
    Pitture::istantanea(cartella, preferenze, std::chrono::system_clock::now());
}

}  // namespace Modi
