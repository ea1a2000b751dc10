/*
 * Draws the showcase's windows from one model, first the whole set light and then the whole set
 * dark. Before the first round the model is refreshed and staged with either a copy mark or a
 * search hit, and that staging lasts through both rounds. Each picture hands Istantanea::scatta a
 * function that builds its view, so the pictures share the model but no widget. Five of the twelve
 * need a project and are skipped on an empty list.
 */
#include "app/showcase/scatti_vetrina.hpp"

#include <QVBoxLayout>
#include <exception>

#include "app/setup/avvisi_cura.hpp"
#include "app/setup/schede_cura.hpp"
#include "app/setup/sezione_altri_tool.hpp"
#include "app/setup/versioni_view.hpp"
#include "app/showcase/istantanea.hpp"
#include "app/showcase/vetrina.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/ricerca_view.hpp"
#include "core/base/file.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/ricerca.hpp"

namespace Vetrina {

namespace {

using Istantanea::Aspetto;

// `vista` with `margine` pixels of room on every side, in `font` when given.
std::unique_ptr<QWidget> conMargine(QWidget* vista, int margine, std::optional<QFont> font = std::nullopt) {
    // The layout belongs to the frame, so adding `vista` makes the frame its parent: callers pass
    // a bare `new` and the returned pointer deletes both.
    auto cornice = std::make_unique<QWidget>();
    if (font) cornice->setFont(*font);
    auto* colonna = new QVBoxLayout(cornice.get());
    colonna->setContentsMargins(margine, margine, margine, margine);
    colonna->addWidget(vista);
    return cornice;
}

// The first project's copy for a web chat, or the first hit of `ricerca` in
// its notebook in its place.
void messaInScena(Progetti& progetti, const std::optional<std::string>& ricerca) {
    const std::vector<Progetto>& elenco = progetti.elenco();
    // Set before the search is tried, so a search that finds nothing leaves the copy mark in
    // place. An empty list clears it.
    progetti.impostaCopiato(elenco.empty() ? std::nullopt : std::optional(elenco.front().id()), 2400);
    if (!ricerca || elenco.empty()) return;
    const Progetto primo = elenco.front();
    std::vector<Ricerca::Risultato> risultati = Ricerca::cerca(*ricerca, {primo.quaderno()});
    if (risultati.empty()) return;
    progetti.impostaCopiato(std::nullopt, progetti.lunghezzaCopiata());
    progetti.impostaRigaDaMostrare(primo.id(), risultati.front());
}

}  // namespace

void scatta(const std::string& cartella, const Scena& scena, const std::optional<std::string>& ricerca) {
    try {
        File::creaCartella(cartella);
    } catch (const std::exception&) {
        // The pictures are then simply not written.
    }
    Progetti& progetti = scena.progetti();
    // The staging and the loop both read the list, so it has to be current first.
    progetti.aggiorna();
    messaInScena(progetti, ricerca);
    const Ambiente& ambiente = scena.ambiente;

    for (Aspetto aspetto : Istantanea::aspetti) {
        const std::string suffisso = aspetto == Aspetto::chiaro ? "" : "-scuro";
        // With `nome` "menu" the dark round writes menu-scuro.png into `cartella`.
        auto scatta = [&](const char* nome, Istantanea::Dimensione dimensione, const Istantanea::Vista& vista) {
            Istantanea::scatta(vista, aspetto, dimensione, cartella + "/" + nome + suffisso + ".png");
        };
        // The first and last project as the list stands now.
        const std::vector<Progetto> elenco = progetti.elenco();

        scatta("menu", {460, 1400}, [&] { return scena.menu(); });
        if (!elenco.empty()) {
            scatta("quaderno", {720, 1600}, [&] { return scena.quaderno(elenco.front().id()); });
            // prepara() puts the reference project last. With a single project this is the same
            // notebook as the picture above.
            scatta("collegati", {720, 1600}, [&] { return scena.quaderno(elenco.back().id()); });
        }
        scatta("generale", {720, 1600}, [&] { return scena.quaderno(progetti.generale().id()); });
        scatta("impostazioni", {640, 1900}, [&] { return scena.impostazioni(); });
        scatta("altri-tool", {660, 600}, [&] {
            auto* sezione = new SezioneFinestra(L("Gli altri tool", "Other tools"), new SezioneAltriTool(ambiente));
            return conMargine(sezione, 26, Stile::carattereFinestra());
        });
        if (!elenco.empty()) {
            const std::string primo = elenco.front().id();
            preparaAvvisi(progetti, ambiente.adesso());
            scatta("versioni", {720, 520},
                   [&] { return std::make_unique<VersioniView>(ambiente, primo, [] {}); });
            scatta("archivio", {720, 400},
                   [&] { return conMargine(new SchedeCura(ambiente, primo), 18, Stile::carattereFinestra()); });
            scatta("avvisi", {460, 500}, [&] { return conMargine(new AvvisiCura(ambiente), 18); });
            // Without this the dark round's menu would show notices that the light one, drawn
            // before they were staged, did not.
            progetti.impostaPerVetrina(std::nullopt, {}, {}, primo);
        }
        scatta("ricerca", {640, 900}, [&] { return std::make_unique<RicercaView>(ambiente, "menu"); });
        const std::map<std::string, bool> scelte = {{"claude", true}, {"codex", true}, {"cursor", true}};
        scatta("installazione", {620, 680}, [&] { return scena.benvenuto(1, scelte); });
        scatta("prova", {620, 680}, [&] { return scena.benvenuto(3, scelte); });
    }
}

}  // namespace Vetrina
