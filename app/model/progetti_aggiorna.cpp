// The refresh cycle: one call of aggiorna() every 2 seconds, and after the
// operations that change something.
#include "app/model/progetti.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "core/base/percorsi.hpp"
#include "core/links/altri_tool.hpp"
#include "core/links/collegati_contesto.hpp"
#include "core/links/configurazione.hpp"

namespace {

// The periods of the slower steps, in calls.
constexpr std::int64_t ogniCura = 30;
constexpr std::int64_t ogniTool = 15;
constexpr std::int64_t ogniPulizia = 1800;

}  // namespace

void Progetti::aggiorna() {
    // Nothing in a refresh ends the program: it runs from the timer, where
    // an exception would abort it.
    try {
        giro();
    } catch (const std::system_error& errore) {
        impostaErrore(errore.code().message());
    } catch (const std::exception& errore) {
        impostaErrore(errore.what());
    }
}

void Progetti::giro() {
    finisciAvvio();
    riprendiPreferenze();
    // Reload the notebooks whose files changed: projects, then the general
    // one. The list is reloaded in place and published once; the care works
    // on copies, since an observer may change the list meanwhile.
    // A notebook whose loss waits to be confirmed is checked again, changed
    // or not. At the start its check is a step of its own, which needs no copy.
    std::vector<Progetto> daCurare;
    Cambio cambio;
    // The kernel tells which notebooks may have changed. Every notebook is
    // looked at on the periodic passes' calls all the same, for the changes
    // it does not tell (a file system mounted over a folder, say); after
    // such a change no watch is trusted.
    const std::int64_t n = giri_;
    const bool tutti = n % ogniCura == 0;
    sorveglianza_.raccogli();
    auto ricaricaECura = [&](Progetto& progetto, Campo campo) {
        const std::string quaderno = progetto.quaderno();
        const bool forse = sorveglianza_.forseCambiato(quaderno);
        const std::optional<Impronta> prima = progetto.impronta;
        const bool guarda = forse || tutti || !prima || progetto.illeggibile;
        const bool cambiato = guarda && ricarica(progetto);
        if (!forse && prima && progetto.impronta != prima) sorveglianza_.ricomincia();
        if (cambiato) {
            cambio.campi |= campo;
            cambio.riletti.insert(progetto.id());
        }
        if (!cambiato && (inDubbio_.empty() || !inDubbio_.contains(quaderno))) return;
        if (!caricando_)
            daCurare.push_back(progetto);
        else if (!vetrina_)
            avvio_.push_back({PassoAvvio::Cosa::perdita, progetto.generale, progetto.cartella});
    };
    for (Progetto& progetto : elenco_) ricaricaECura(progetto, campoElenco);
    ricaricaECura(generale_, campoGenerale);
    if (cambio.campi != 0) avvisa(cambio);
    for (const Progetto& progetto : daCurare) cura(progetto);
    prendi(std::exchange(lasciate_, {}));
    if (Tenuta::tiene()) prendi(Tenuta::giudica(adesso()));

    if (tutti && caricando_) {
        if (!vetrina_) {
            avvio_.push_back({PassoAvvio::Cosa::periodica, true, {}});
            for (const Progetto& progetto : elenco_)
                avvio_.push_back({PassoAvvio::Cosa::periodica, false, progetto.cartella});
        }
    } else if (tutti) {
        // The general notebook, then the list by position, without copying
        // the texts: a pass uses no entry once it has told the observers,
        // who may change the list.
        togliRigheVecchie(generale_);
        ordinaEArchivia(generale_, adesso());
        for (std::size_t i = 0; i < elenco_.size(); ++i) {
            togliRigheVecchie(elenco_[i]);
            if (i < elenco_.size()) ordinaEArchivia(elenco_[i], adesso());
        }
        if (!vetrina_) {
            ricordaQuiete();
            Copie::ricordaUltime();
        }
    }
    salvaTolte();
    salvaDirettive();
    if (n > 0 && n % ogniPulizia == 0 && !vetrina_) Copie::pulisci(adesso());
    aggiornaLetture();
    aggiornaCollegamenti();
    if (n % ogniTool == 0) {
        aggiornaTool();
        if (!caricando_) aggiornaRegoleCursor();  // at the start, after its care
    }
    giri_ = n + 1;
    riceviMessaggi();
}

void Progetti::aggiornaLetture() {
    const std::string& percorso = Letture::percorso();
    LettureLette lette{percorso, Impronta::di(percorso), Impronta::di(Letture::giornale())};
    if (lettureLette_ == lette) return;
    lettureLette_ = std::move(lette);
    pubblicaSeDiverso(letture_, Letture::leggi(), campoLetture);
}

void Progetti::aggiornaCollegamenti() {
    std::map<std::string, bool> collegamenti;
    if (vetrina_) {
        collegamenti = vetrina_->collegamenti;
    } else {
        for (const Agente& agente : Agente::tutti()) {
            std::optional<Impronta> impronta = Impronta::di(agente.file);
            auto letto = collegamentiLetti_.find(agente.file);
            if (letto == collegamentiLetti_.end() || letto->second.impronta != impronta)
                letto =
                    collegamentiLetti_
                        .insert_or_assign(agente.file,
                                          CollegamentoLetto{impronta, Collegamenti::attivo(agente)})
                        .first;
            collegamenti[agente.id] = letto->second.attivo;
        }
    }
    pubblicaSeDiverso(collegamenti_, std::move(collegamenti), campoCollegamenti);
}

void Progetti::aggiornaTool() {
    std::map<std::string, std::string> app;
    for (const AltriTool::Tool& tool : AltriTool::altri())
        if (std::optional<std::string> percorso = AltriTool::app(tool.id))
            app.emplace(tool.id, std::move(*percorso));
    pubblicaSeDiverso(appTool_, std::move(app), campoAppTool);
    pubblicaSeDiverso(toolAccesi_, AltriTool::nomiAccesi(), campoToolAccesi);
}

void Progetti::aggiornaRegoleCursor() {
    if (vetrina_) return;
    auto cursor = collegamenti_.find("cursor");
    const bool attiva = cursor != collegamenti_.end() && cursor->second;
    Desktop* desktop = dipendenze_.desktop;
    Collegati::Cestino cestino = [desktop](const std::string& percorso) {
        return desktop != nullptr && !desktop->cestina(percorso);
    };
    // One reading of the links and their notebooks for the whole pass.
    Collegati::Istantanea collegati;
    for (const Progetto& progetto : elenco_) {
        if (!progetto.esiste()) continue;
        try {
            Collegati::aggiornaRegolaCursor(collegati, progetto.cartella, attiva, adesso(),
                                            cestino);
        } catch (const std::exception&) {
            // The rule file stays as it is until a later call.
        }
    }
}

void Progetti::riceviMessaggi() {
    if (vetrina_) return;
    for (const std::string& quaderno : AltriTool::ricevi(adesso())) {
        std::string cartella = Percorsi::cartellaDi(quaderno);
        const std::string risolta = Percorsi::risolvi(cartella);
        bool registrata = std::any_of(elenco_.begin(), elenco_.end(), [&](const Progetto& p) {
            return Percorsi::risolvi(p.cartella) == risolta;
        });
        if (registrata) continue;
        elenco_.emplace_back();
        elenco_.back().cartella = std::move(cartella);
        avvisa(campoElenco);
        salva();
    }
}
