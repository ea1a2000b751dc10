// The tray application's entry: the move from the former name (not in the
// showcase), then either a command-line mode, which ends the process, or
// the one running copy with its model, tray icon and windows.
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/delegato.hpp"
#include "app/etichetta_barra.hpp"
#include "app/model/migrazione.hpp"
#include "app/model/preferenze.hpp"
#include "app/model/progetti.hpp"
#include "app/modi.hpp"
#include "app/platform/aggiornamenti.hpp"
#include "app/platform/cerca_vassoio.hpp"
#include "app/platform/desktop_qt.hpp"
#include "app/platform/dialoghi_qt.hpp"
#include "app/platform/istanza_unica.hpp"
#include "app/platform/prelievo_rete.hpp"
#include "app/platform/riga_aggiornamento.hpp"
#include "app/platform/segnale_progetti.hpp"
#include "app/platform/segnali_uscita.hpp"
#include "app/platform/tempo_qt.hpp"
#include "app/platform/traduzioni_qt.hpp"
#include "app/platform/vassoio.hpp"
#include "app/setup/cura_finestre.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/menu_view.hpp"
#include "app/windows/simboli.hpp"
#include "app/windows/stile.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/tenuta.hpp"

namespace {

// The model's refresh period.
constexpr std::chrono::milliseconds periodo{2000};

// The picture modes render off-screen unless told where, and print nothing,
// not even Qt's own warnings.
int serviPitture(const Modi::Scelta& scelta, int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication applicazione(argc, argv);
    TraduzioniQt::installa(Lingua::italiano());
    if (scelta.modo == Modi::Modo::vetrina)
        Modi::vetrina(scelta.cartella);
    else
        Modi::istantanea(scelta.cartella);
    return 0;
}

// The tray application needs a graphical session: without one, Qt would
// abort while starting (a display that is set but does not answer included).
bool sessioneGrafica() {
    for (const char* via : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(via)) return true;
    return false;
}

int esciSenzaSessione() {
    std::cerr << L("Brevano ha bisogno di una sessione grafica: avvialo dal desktop.",
                   "Brevano needs a graphical session: start it from your desktop.")
              << std::endl;
    return 1;
}

// While the application object starts, Qt's messages are left out: its
// fatal one (no display could be opened) ends the process with the one
// line above instead of an abort.
void senzaDisplay(QtMsgType tipo, const QMessageLogContext&, const QString&) {
    if (tipo == QtFatalMsg) std::_Exit(esciSenzaSessione());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> argomenti(argv, argv + argc);
    const Modi::Scelta scelta = Modi::scegli(argomenti);
    // The showcase never opens the user's preferences.
    if (scelta.modo == Modi::Modo::vetrina) return serviPitture(scelta, argc, argv);
    PreferenzeFile preferenze;
    if (Modi::migra(argomenti)) Migrazione::daFendro(preferenze);
    // A mode that ends here judges what the migration's writes held now; the
    // tray application's model does so at every refresh and when it quits.
    if (scelta.modo != Modi::Modo::normale) Tenuta::chiudi(std::chrono::system_clock::now());

    switch (scelta.modo) {
        case Modi::Modo::collega:
            Modi::collega(scelta.agenti, Progetti::programmaHook(), preferenze,
                          std::chrono::system_clock::now(), std::cout);
            return 0;
        case Modi::Modo::istantanea:
            return serviPitture(scelta, argc, argv);
        case Modi::Modo::vetrina:
        case Modi::Modo::normale:
            break;
    }

    if (!sessioneGrafica()) return esciSenzaSessione();
    const QtMessageHandler messaggi = qInstallMessageHandler(senzaDisplay);
    QApplication applicazione(argc, argv);
    qInstallMessageHandler(messaggi);
    QApplication::setApplicationName(QStringLiteral("Brevano"));
    QGuiApplication::setDesktopFileName(QStringLiteral("brevano"));
    Stile::applica(applicazione);
    TraduzioniQt::installa(Lingua::italiano());

    // One copy per user: a later launch shows the first one's menu and ends,
    // so two refresh loops never run at once.
    IstanzaUnica istanza;
    if (!istanza.prima()) {
        if (istanza.chiediDiMostrare()) return 0;
        std::cerr << L("Brevano è già aperto ma non risponde.",
                       "Brevano is already running but doesn't answer.")
                  << std::endl;
        return 1;
    }

    // The session's end (logout, shutdown, a closed terminal) quits as "Esci"
    // does, through the event loop and every destructor, so that the socket
    // goes; without a question, since nobody is there to answer.
    SegnaliUscita segnali;
    QObject::connect(&segnali, &SegnaliUscita::richiesta, &applicazione, &QCoreApplication::quit);

    OrologioSistema orologio;
    PianificatoreQt pianificatore;
    DialoghiQt dialoghi;
    DesktopQt desktop(dialoghi);
    const Dipendenze dipendenze{&orologio, &pianificatore, &dialoghi, &desktop, &preferenze};
    Progetti progetti(dipendenze);
    SegnaleProgetti segnale(progetti);
    PrelievoRete prelievo;
    Aggiornamenti aggiornamenti(Aggiornamenti::dallaBuild(), dipendenze, prelievo);
    Delegato delegato(progetti, segnale, dipendenze, aggiornamenti, Luogo::attuale());

    auto* menu = new MenuView(delegato.ambiente());
    const QColor accento = Stile::tinta(Stile::Colore::accento, QApplication::palette());
    menu->postoRigaAggiornamento()->metti(new RigaAggiornamento(
        aggiornamenti, accento, Simboli::disegna("arrow.down.circle.fill", accento, 16)));
    CuraFinestre::metti(*menu, delegato.ambiente());

    EtichettaBarra etichetta(segnale, aggiornamenti);
    CercaVassoio cerca;
    Vassoio vassoio(menu, etichetta.icona(), etichetta.suggerimento(), cerca);
    QObject::connect(&etichetta, &EtichettaBarra::cambiata, &vassoio, [&] {
        vassoio.impostaIcona(etichetta.icona());
        vassoio.impostaSuggerimento(etichetta.suggerimento());
    });
    QObject::connect(&istanza, &IstanzaUnica::mostraRichiesto, &vassoio, &Vassoio::mostra);
    QObject::connect(&vassoio, &Vassoio::esciChiesto, &delegato, &Delegato::esci);

    // Qt runs a nested event loop inside a modal dialog: the refresh waits
    // for it to close. Operations still refresh on their own.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        if (dialoghi.aperti() == 0) progetti.aggiorna();
    });
    timer.start(periodo);

    vassoio.avvia();
    QTimer::singleShot(0, &delegato, &Delegato::avvia);
    return applicazione.exec();
}
