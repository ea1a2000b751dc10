/*
 * Takes the program from launch to exit: outdated agent entries are linked again, secondary
 * windows are made on demand, and uninstalling undoes the links before it moves the program away.
 * What may be linked or trashed follows from the Luogo given at construction, since a build tree
 * and an install layout are treated differently. Requests for a notebook come through the
 * Applicazione interface or through the callback set on the project model, and both end in one map
 * of windows. Quitting first looks through that map for unsaved text, and uninstalling ends by the
 * same route.
 */
#include "app/delegato.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <exception>
#include <optional>
#include <utility>

#include "app/model/installazione.hpp"
#include "app/model/testo_errore.hpp"
#include "app/platform/aggiornamenti.hpp"
#include "app/platform/avvio.hpp"
#include "app/setup/cura_finestre.hpp"
#include "app/setup/finestre_setup.hpp"
#include "app/windows/finestra.hpp"
#include "app/windows/quaderno_view.hpp"
#include "app/windows/ricerca_view.hpp"
#include "core/base/file.hpp"
#include "core/base/percorsi.hpp"
#include "core/links/agente.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegamenti.hpp"
#include "core/links/collegati_contesto.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// The guide in the sources, for a program run from its build tree.
constexpr const char* guidaSorgente = BREVANO_GUIDA_SORGENTE;

// Whether the user running this program owns the file or folder.
bool dellUtente(const std::string& percorso) {
    struct stat dati {};
    // lstat looks at a symbolic link itself, not at its target, so the link's own owner counts. A
    // path that cannot be read counts as not the user's.
    return lstat(percorso.c_str(), &dati) == 0 && dati.st_uid == geteuid();
}

// The name a notebook goes by in its window: the project's, the general
// notebook's, or "Brevano" for an id that matches no project.
std::string nomeDelQuaderno(const std::optional<Progetto>& progetto) {
    // The empty case must be ruled out before the dereference. Only the general notebook's label
    // follows the interface language; a project's name is shown as it is.
    if (progetto && progetto->generale)
        return L("Regole per tutti i progetti", "Rules for all projects");
    return progetto ? progetto->nome() : "Brevano";
}

}  // namespace

// Works on the path alone and checks nothing on disk. For "/usr/local/bin/brevano" the two steps
// up give "/usr/local", so the hook becomes "/usr/local/libexec/brevano/brevano-hook" and the
// guide "/usr/local/share/brevano/guida/index.html".
Luogo Luogo::installatoIn(const std::string& programma) {
    Luogo luogo;
    luogo.installato = true;
    luogo.programma = programma;
    const std::string prefisso = Percorsi::cartellaDi(Percorsi::cartellaDi(programma));
    const std::string share = Percorsi::unisci(prefisso, "share");
    luogo.hook = Percorsi::unisci(prefisso, "libexec/brevano/brevano-hook");
    luogo.guida = Percorsi::unisci(share, "brevano/guida/index.html");
    // This is also the order of removal in togliProgramma(): the two folders go whole, with what
    // they hold, and the executable goes last. The first entry that cannot be moved is the one
    // shown to the user.
    luogo.installati = {
        Percorsi::unisci(prefisso, "libexec/brevano"),
        Percorsi::unisci(share, "brevano"),
        Percorsi::unisci(share, "applications/brevano.desktop"),
        Percorsi::unisci(share, "icons/hicolor/scalable/apps/brevano.svg"),
        programma,
    };
    return luogo;
}

Luogo Luogo::attuale() {
    const std::string programma = Installazione::programma();
    if (Installazione::installato()) return installatoIn(programma);
    // `installato` stays false and `installati` empty here, which is what keeps avvia() from
    // rewriting entries and togliProgramma() from trashing a build.
    Luogo luogo;
    luogo.programma = programma;
    luogo.hook = Installazione::programmaHook();
    luogo.guida = guidaSorgente;
    return luogo;
}

Delegato::Delegato(Progetti& progetti, SegnaleProgetti& segnale, Dipendenze piattaforma,
                   Aggiornamenti& aggiornamenti, Luogo luogo, QObject* genitore)
    : QObject(genitore),
      progetti_(progetti),
      segnale_(segnale),
      piattaforma_(piattaforma),
      aggiornamenti_(aggiornamenti),
      luogo_(std::move(luogo)) {
    // The callback holds a bare `this`, while the model outlives the shell. The destructor
    // therefore has to take it back, or a later search result would call into a destroyed object.
    progetti_.impostaApriQuaderno([this](const std::string& id) { apriQuaderno(id); });
}

Delegato::~Delegato() {
    progetti_.impostaApriQuaderno(nullptr);
}

FinestreSetup& Delegato::setup() {
    // Made on first use, like the other windows. It is never reset afterwards, so the returned
    // reference holds as long as the shell.
    if (!setup_) setup_ = std::make_unique<FinestreSetup>(ambiente(), aggiornamenti_, luogo_.programma);
    return *setup_;
}

void Delegato::avvia() {
    Preferenze& preferenze = *piattaforma_.preferenze;
    // From a build tree the entries would name a hook program that is not
    // installed: they are never rewritten at launch.
    if (progetti_.configurazioneCompletata() && luogo_.installato) {
        const Date::Istante adesso = piattaforma_.orologio->adesso();
        // Only the agents that come back from the call get a new link time; entries that were
        // already up to date keep theirs.
        for (const Agente& agente : Collegamenti::aggiornaVecchi(luogo_.hook, adesso))
            progetti_.segnaCollegato(agente.id);
    }
    // Called from a build tree too: the flag goes along, and no login entry is written for a
    // program that is not installed.
    Avvio::controllaAllAvvio(preferenze, luogo_.installato, luogo_.programma);
    aggiornamenti_.avvia(progetti_.configurazioneCompletata());
    setup().apriSeDaConfigurare();
}

void Delegato::apriQuaderno(const std::string& id) {
    // The lookup inserts an empty slot for a new id, filled below. Ids are not checked against the
    // model: an unknown one gets a window as well.
    std::unique_ptr<QuadernoView>& finestra = quaderni_[id];
    if (!finestra) {
        const std::optional<Progetto> progetto = progetti_.progetto(id);
        // Worked out once, when the window is made. Project "orto" gives "Brevano — Quaderno di
        // orto"; the general notebook drops the "Quaderno di" part, as its label already reads as
        // a title.
        const std::string titolo =
            progetto && progetto->generale
                ? "Brevano — " + nomeDelQuaderno(progetto)
                : L("Brevano — Quaderno di ", "Brevano — Notebook of ") + nomeDelQuaderno(progetto);
        // The last notebook window still open, before this one is made.
        const QuadernoView* precedente = nullptr;
        // The map is sorted by id, so the order of creation comes from this list, where the last
        // visible window wins. With "orto" made first and "sito" made second but closed, the new
        // window is placed against "orto".
        for (const QuadernoView* aperta : ordineQuaderni_)
            if (aperta->isVisible()) precedente = aperta;
        finestra = std::make_unique<QuadernoView>(ambiente(), id);
        CuraFinestre::metti(*finestra, ambiente());
        finestra->setWindowTitle(QString::fromStdString(titolo));
        finestra->resize(720, 680);
        // Never on top of that one: with only a tray, no window list would
        // tell it is there.
        if (precedente != nullptr)
            Finestra::aCascata(*finestra, *precedente);
        else
            Finestra::centra(*finestra);
        // A bare pointer to a window the map owns. It stays valid because no entry is ever erased;
        // code that erased one would have to drop it here too.
        ordineQuaderni_.push_back(finestra.get());
    }
    Finestra::portaDavanti(*finestra);
}

void Delegato::apriRicerca() {
    // Centred only when made, so a search window the user has moved comes back where it was left.
    if (!ricerca_) {
        ricerca_ = std::make_unique<RicercaView>(ambiente(), "");
        Finestra::centra(*ricerca_);
    }
    Finestra::portaDavanti(*ricerca_);
}

void Delegato::apriImpostazioni() {
    setup().apriImpostazioni();
}

void Delegato::apriBenvenuto(bool daCapo) {
    setup().apriBenvenuto(daCapo);
}

void Delegato::apriGuida() {
    if (luogo_.guida.empty()) return;
    // The English interface opens the guide's English page, beside it.
    const std::string inglese = Percorsi::unisci(Percorsi::cartellaDi(luogo_.guida), "en.html");
    const std::string& guida =
        !Lingua::italiano() && File::esiste(inglese) ? inglese : luogo_.guida;
    // Checked again because the Italian page, or the fallback when the English one is missing, may
    // not be there either; then nothing opens.
    if (File::esiste(guida)) piattaforma_.desktop->apriFile(guida);
}

void Delegato::controllaAggiornamenti() {
    aggiornamenti_.controllaOra();
}

void Delegato::esci() {
    if (lasciaUscire()) QCoreApplication::quit();
}

bool Delegato::lasciaUscire() {
    std::vector<QuadernoView*> bozze;
    std::string nomi;
    // A closed window is only hidden and keeps its text, so every window made so far is asked,
    // visible or not.
    for (const auto& [id, finestra] : quaderni_) {
        if (!finestra->testoNonSalvato()) continue;
        bozze.push_back(finestra.get());
        nomi += (nomi.empty() ? "" : ", ") + nomeDelQuaderno(progetti_.progetto(id));
    }
    if (bozze.empty()) return true;
    const int risposta = piattaforma_.dialoghi->avvisa(
        {L("Salvare le modifiche prima di uscire?", "Save your changes before quitting?"),
         L("Nel quaderno c'è testo non salvato: ", "A notebook holds unsaved text: ") + nomi +
             L(". Se esci senza salvare, va perso.", ". If you quit without saving, it is lost."),
         {L("Salva ed esci", "Save and quit"), L("Esci senza salvare", "Quit without saving"),
          L("Annulla", "Cancel")},
         Avviso::Stile::attenzione,
         2});
    if (risposta == 1) return true;
    // Both "Cancel" (2) and a dialog closed without an answer (-1) end here: anything but an
    // explicit choice means staying.
    if (risposta != 0) return false;
    // Stops at the first failure. Notebooks saved before it stay saved, and the ones after it are
    // left with their text for the next attempt.
    for (QuadernoView* bozza : bozze) {
        if (bozza->salvaTesto()) continue;
        Finestra::portaDavanti(*bozza);
        return false;
    }
    return true;
}

void Delegato::disinstalla() {
    Dialoghi& dialoghi = *piattaforma_.dialoghi;
    const int risposta = dialoghi.avvisa(
        {L("Scollegare e disinstallare Brevano?", "Disconnect and uninstall Brevano?"),
         L("Brevano toglie la sua voce da ogni AI, che torna esattamente com'era, e si sposta nel "
           "Cestino. I quaderni restano nelle cartelle dei progetti.",
           "Brevano removes its entry from every AI, which goes back exactly as it was, and moves "
           "itself to the Trash. Notebooks stay in your project folders."),
         {L("Scollega e disinstalla", "Disconnect and uninstall"), L("Annulla", "Cancel")},
         Avviso::Stile::attenzione,
         1});  // a Return pressed by habit must not take everything away
    if (risposta != 0) return;

    const Date::Istante adesso = piattaforma_.orologio->adesso();
    // Every agent holding any entry of ours, also one left half-linked:
    // otherwise "disconnected from every AI" could be untrue.
    std::string falliti;
    // The try stands inside the loop so that one refused file does not keep the other agents
    // linked. Entries go before the program is moved, or they would start a hook that is no longer
    // there.
    for (const Agente& agente : Agente::tutti()) {
        try {
            Collegamenti::disattivaTutto(agente, adesso);
        } catch (const std::exception& fallimento) {
            falliti += (falliti.empty() ? "" : "\n") + agente.nome + ": " + testoErrore(fallimento);
        }
    }
    Avvio::togli();
    AltriTool::togliFileDiBrevano();
    Desktop* desktop = piattaforma_.desktop;
    // Turns the answer round: the desktop's call gives a true value when the move failed, while
    // the rule code expects true when it worked.
    const Collegati::Cestino cestino = [desktop](const std::string& percorso) {
        return !desktop->cestina(percorso);
    };
    for (const Progetto& progetto : progetti_.elenco()) {
        try {
            Collegati::aggiornaRegolaCursor(progetto.cartella, false, adesso, cestino);
        } catch (const std::exception&) {
            // A rule file that cannot be removed stays; the others go on.
        }
    }

    Avviso fine{falliti.empty() ? L("Brevano è scollegato da tutte le AI.",
                                    "Brevano is disconnected from every AI.")
                                : L("Alcune AI non sono state scollegate:",
                                    "Some AIs weren't disconnected:"),
                falliti, {"OK"}, Avviso::Stile::informativo};
    // The program is moved here, before the last alert is shown. Each note starts with two line
    // breaks that set it apart from the list of failed agents; with no list above it, substr(2)
    // drops them.
    if (std::string nota = togliProgramma(); !nota.empty())
        fine.testo += fine.testo.empty() ? nota.substr(2) : nota;
    dialoghi.avvisa(fine);
    esci();
}

std::string Delegato::togliProgramma() {
    Desktop& desktop = *piattaforma_.desktop;
    const std::string nonSpostato =
        L("\n\nNon sono riuscito a spostarmi nel Cestino: trascinami tu, ti apro la cartella.",
          "\n\nI couldn't move myself to the Trash: please drag me there, I'll open the folder.");
    if (!luogo_.installato) {
        desktop.mostraNelFileManager(luogo_.programma);
        return nonSpostato;
    }
    std::vector<std::string> presenti;
    // Missing pieces are left out first: dellUtente() is false for a path that does not exist, and
    // one absent icon would pass for a system-wide install.
    for (const std::string& percorso : luogo_.installati)
        if (File::esiste(percorso)) presenti.push_back(percorso);
    // Every owner is checked before the first move, so an install with mixed owners is left whole
    // and not half removed.
    for (const std::string& percorso : presenti) {
        if (dellUtente(percorso)) continue;
        // Installed for the whole system: only its package manager (or
        // whoever installed it) may take it away.
        desktop.mostraNelFileManager(luogo_.programma);
        return L("\n\nBrevano è installato per tutto il sistema e non posso spostarlo nel "
                 "Cestino: toglilo con il gestore dei pacchetti (per esempio «sudo apt remove "
                 "brevano») o come è stato installato. Ti apro la cartella.",
                 "\n\nBrevano is installed for the whole system and I can't move it to the "
                 "Trash: remove it with your package manager (for example “sudo apt remove "
                 "brevano”) or the way it was installed. I'll open the folder.");
    }
    std::optional<std::string> rimasto;
    // The move comes first in the condition on purpose: with the operands swapped, the first
    // failure would keep all later paths from being tried.
    for (const std::string& percorso : presenti)
        if (desktop.cestina(percorso) && !rimasto) rimasto = percorso;
    if (!rimasto) return "";
    desktop.mostraNelFileManager(*rimasto);
    return nonSpostato;
}
