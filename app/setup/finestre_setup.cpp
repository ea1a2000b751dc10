/*
 * Opens the two setup windows on demand and brings them to the front. Both views share one
 * Accensione, so a login change made in one can reach the other by signal, and one Procedura
 * outlives each closing of the welcome.
 */
#include "app/setup/finestre_setup.hpp"

#include <utility>

#include "app/setup/benvenuto_view.hpp"
#include "app/setup/impostazioni_view.hpp"
#include "app/setup/procedura.hpp"
#include "app/windows/finestra.hpp"
#include "core/notebook/lingua.hpp"

FinestreSetup::FinestreSetup(Ambiente ambiente, Aggiornamenti& aggiornamenti, std::string programma)
    : ambiente_(ambiente),
      aggiornamenti_(aggiornamenti),
      accensione_(*ambiente.piattaforma.preferenze, std::move(programma)),
      procedura_(std::make_unique<Procedura>(ambiente.progetti)) {}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
// Members go in reverse order, so both views are destroyed before the Procedura and Accensione
// they refer to.
FinestreSetup::~FinestreSetup() = default;

void FinestreSetup::apriBenvenuto(bool daCapo) {
    if (daCapo) procedura_->ricomincia();
    if (!benvenuto_) {
        // The callback captures this rather than the view, which does not exist yet while its
        // constructor arguments are evaluated.
        benvenuto_ = std::make_unique<BenvenutoView>(
            ambiente_, *procedura_, aggiornamenti_, accensione_, [this] {
                // Closes once Start has returned.
                QMetaObject::invokeMethod(benvenuto_.get(), &QWidget::close, Qt::QueuedConnection);
            });
        benvenuto_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowCloseButtonHint);
        benvenuto_->setWindowTitle(
            QString::fromStdString(L("Benvenuto in Brevano", "Welcome to Brevano")));
    }
    // Centred on every opening, unlike the settings window, which keeps the position it was left
    // in.
    Finestra::centra(*benvenuto_);
    Finestra::portaDavanti(*benvenuto_);
}

void FinestreSetup::apriImpostazioni() {
    // Comes before the view is built, because its constructor already reads the model's error.
    ambiente_.progetti.aggiorna();
    if (!impostazioni_) {
        impostazioni_ = std::make_unique<ImpostazioniView>(ambiente_, aggiornamenti_, accensione_);
        impostazioni_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
        impostazioni_->setWindowTitle(
            QString::fromStdString(L("Brevano — Impostazioni", "Brevano — Settings")));
        Finestra::centra(*impostazioni_);
    }
    Finestra::portaDavanti(*impostazioni_);
}

void FinestreSetup::apriSeDaConfigurare() {
    if (!ambiente_.progetti.configurazioneCompletata()) apriBenvenuto(true);
}
