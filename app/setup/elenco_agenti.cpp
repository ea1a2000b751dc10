/*
 * Keeps a column of agent rows in step with the project model. The model's signal, a change in the
 * welcome choices and the list being shown ask ricostruzione_ for a rebuild, which matches rows to
 * the offered agents by id and passes each agent to its row; the row then works out its switch,
 * badge and texts from the model again. A press travels the other way, to the model in the
 * settings and to Procedura in the welcome. Rows use private members of the list through a
 * reference, so they live as its child widgets.
 */
#include "app/setup/elenco_agenti.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/setup/avviso_codex.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/procedura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/tempo_fa.hpp"
#include "core/links/agente.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

// An agent waiting for approval can be linked as well: (true, true, true) gives the orange badge
// because the wait is tested before the link. The other order would call it connected while the
// user still has a step to do.
Distintivo distintivo(bool installato, bool inAttesa, bool collegato) {
    if (!installato) return {L("non installato", "not installed"), Colore::secondario};
    if (inAttesa) return {L("da approvare in Codex", "to approve in Codex"), Colore::arancio};
    if (collegato) return {L("collegato", "connected"), Colore::verde};
    return {L("non collegato", "not connected"), Colore::secondario};
}

// --- RegolaCursor --------------------------------------------------------

RegolaCursor::RegolaCursor(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      pulsante_(new QPushButton),
      tutti_(new QWidget),
      testoEsito_(new Scritta("", Testo::finestra, Colore::secondario)) {
    setObjectName(QStringLiteral("regolaCursor"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(4);
    colonna->addWidget(new Scritta(
        L("Piano B: se Grok Build (ex Cursor) non sembra conoscere il quaderno, Brevano può "
          "aggiungere "
          "ai progetti una regola (.cursor/rules/brevano.mdc) che gli chiede di leggerlo.",
          "Plan B: if Grok Build (ex Cursor) doesn't seem to know the notebook, Brevano can add a "
          "rule "
          "to your projects (.cursor/rules/brevano.mdc) asking it to read it."),
        Testo::finestra, Colore::secondario));

    pulsante_->setObjectName(QStringLiteral("aggiungiRegola"));
    connect(pulsante_, &QPushButton::clicked, this, [this] { aggiungi(); });
    colonna->addWidget(pulsante_, 0, Qt::AlignLeft);

    tutti_->setObjectName(QStringLiteral("tuttiConRegola"));
    auto* riga = new QHBoxLayout(tutti_);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(5);
    riga->addWidget(new Simbolo("checkmark.circle", Colore::verde, 16));
    riga->addWidget(
        new Scritta(L("Tutti i progetti hanno la regola.", "Every project has the rule."),
                    Testo::finestra, Colore::verde),
        1);
    colonna->addWidget(tutti_);

    testoEsito_->setObjectName(QStringLiteral("esitoRegola"));
    colonna->addWidget(testoEsito_);
    ricostruisci();
}

void RegolaCursor::ricostruisci() {
    const Progetti& progetti = ambiente_.progetti;
    const auto senza =
        std::count_if(progetti.elenco().begin(), progetti.elenco().end(),
                      [&](const Progetto& p) { return !progetti.haRegolaCursor(p); });
    const std::string n = std::to_string(senza);
    pulsante_->setText(QString::fromStdString(
        L("Aggiungi la regola a " + n + " progetti", "Add the rule to " + n + " projects")));
    pulsante_->setVisible(senza > 0);
    // An empty project list also gives senza == 0; without the second test the block would claim
    // that every project has the rule when there are none.
    tutti_->setVisible(senza == 0 && !progetti.elenco().empty());
    testoEsito_->imposta(esito_.value_or(""));
    testoEsito_->setVisible(esito_.has_value());
}

// The message takes its number from what the model returned, while the button's number is counted
// afresh. If two projects lack the rule and one cannot be written, the line says 1 added and the
// button still offers 1.
void RegolaCursor::aggiungi() {
    const std::string k = std::to_string(ambiente_.progetti.aggiungiRegoleCursor());
    esito_ = L("Regola aggiunta a " + k + " progetti.", "Rule added to " + k + " projects.");
    ricostruisci();
}

// --- RigaAgente ----------------------------------------------------------

// One agent's row: the switch, then the name and badge, the manual step or
// the Codex notice, the last read, the Cursor rule and the new-link hint.
class RigaAgente : public QWidget {
  public:
    RigaAgente(ElencoAgenti& elenco, const std::string& id);
    void ricostruisci(const Agente& agente);

  private:
    void cambiato(bool acceso);
    void impostaDistintivo(const Distintivo& nuovo);

    ElencoAgenti& elenco_;
    std::string id_;
    Interruttore* interruttore_;
    Scritta* nome_;
    QHBoxLayout* testata_;
    QWidget* etichetta_ = nullptr;
    // What etichetta_ shows now; empty at first, so the first comparison differs and a label gets
    // made.
    std::optional<Distintivo> distintivo_;
    Scritta* nonInstallato_;
    PassiCodex* passiCodex_ = nullptr;
    Scritta* passoManuale_;
    Scritta* lettura_;
    RegolaCursor* regola_ = nullptr;
    Scritta* nuovo_;
    Scritta* errore_;
    // A link change that did not take: the state wanted and why.
    std::optional<bool> voluto_;
};

// Creates the row's lasting parts once; afterwards they are hidden, shown or given new text, and
// just the badge is made anew. The agent's state is not looked at here, so ricostruisci() has to
// follow.
RigaAgente::RigaAgente(ElencoAgenti& elenco, const std::string& id)
    : elenco_(elenco),
      id_(id),
      interruttore_(new Interruttore),
      nome_(new Scritta("", Testo::finestra)),
      testata_(new QHBoxLayout),
      nonInstallato_(new Scritta(
          L("Non è installato su questo computer.", "It isn't installed on this computer."),
          Testo::finestra, Colore::secondario)),
      passoManuale_(new Scritta("", Testo::finestra, Colore::secondario)),
      lettura_(new Scritta("", Testo::finestra, Colore::secondario)),
      nuovo_(new Scritta(
          L("Collegamento nuovo: se l'AI non sembra conoscere il quaderno, scrivici dal "
            "sito.",
            "New link: if the AI doesn't seem to know the notebook, write to us from the "
            "website."),
          Testo::finestra, Colore::secondario)),
      errore_(new Scritta("", Testo::finestra, Colore::arancio)) {
    setObjectName(QString::fromStdString("agente-" + id));
    interruttore_->setObjectName(QStringLiteral("interruttore"));
    nome_->setObjectName(QStringLiteral("nome"));
    nome_->setFont(Stile::carattere(Stile::pixel(Testo::finestra), QFont::DemiBold));
    nome_->setWordWrap(false);
    nonInstallato_->setObjectName(QStringLiteral("nonInstallato"));
    passoManuale_->setObjectName(QStringLiteral("passoManuale"));
    lettura_->setObjectName(QStringLiteral("ultimaLettura"));
    nuovo_->setObjectName(QStringLiteral("collegamentoNuovo"));
    errore_->setObjectName(QStringLiteral("erroreRiga"));

    testata_->setContentsMargins(0, 0, 0, 0);
    testata_->setSpacing(8);
    testata_->addWidget(nome_);
    testata_->addStretch(1);

    auto* colonna = new QVBoxLayout;
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(3);
    colonna->addLayout(testata_);
    colonna->addWidget(nonInstallato_);
    if (id_ == "codex") {
        passiCodex_ = new PassiCodex;
        colonna->addWidget(passiCodex_);
    }
    colonna->addWidget(passoManuale_);
    colonna->addWidget(lettura_);
    if (!elenco_.inBenvenuto() && id_ == "cursor") {
        regola_ = new RegolaCursor(elenco_.ambiente_);
        colonna->addWidget(regola_);
    }
    colonna->addWidget(nuovo_);
    colonna->addWidget(errore_);

    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(12);
    riga->addWidget(interruttore_, 0, Qt::AlignTop);
    riga->addLayout(colonna, 1);

    // Qt emits clicked for a press and not for setChecked(), so a state set from code is not taken
    // for the user's wish.
    connect(interruttore_, &QAbstractButton::clicked, this,
            [this](bool acceso) { cambiato(acceso); });
}

void RigaAgente::cambiato(bool acceso) {
    if (Procedura* scelte = elenco_.scelte_) {
        scelte->impostaScelta(id_, acceso);
        return;
    }
    std::optional<Agente> agente = Agente::agente(id_);
    if (!agente) return;
    Progetti& progetti = elenco_.ambiente_.progetti;
    progetti.imposta(*agente, acceso);
    // The model has refreshed: the switch shows what is really there, and a
    // change that did not take says why.
    voluto_ = acceso;
    // voluto_ has to be set before this call, which compares it with the link found: asking for on
    // while the link stays off shows the error line. Taking away the row of an agent no longer
    // offered is left to the list's own rebuild.
    ricostruisci(*agente);
}

void RigaAgente::impostaDistintivo(const Distintivo& nuovo) {
    if (distintivo_ == nuovo) return;
    distintivo_ = nuovo;
    if (etichetta_ != nullptr) {
        // Taking a widget out of a layout neither hides nor deletes it. Deletion waits for the
        // event loop, so the old label is hidden and loses its name at once; otherwise a search
        // for "distintivo" could still find it.
        testata_->removeWidget(etichetta_);
        etichetta_->setObjectName(QString());
        etichetta_->hide();
        etichetta_->deleteLater();
    }
    etichetta_ = new Etichetta(nuovo.testo, nuovo.colore);
    etichetta_->setObjectName(QStringLiteral("distintivo"));
    testata_->insertWidget(1, etichetta_, 0, Qt::AlignVCenter);
}

void RigaAgente::ricostruisci(const Agente& agente) {
    const Progetti& progetti = elenco_.ambiente_.progetti;
    const bool installato = agente.installato();
    const auto voce = progetti.collegamenti().find(agente.id);
    const bool collegato = voce != progetti.collegamenti().end() && voce->second;
    const bool inAttesa = progetti.inAttesaDiApprovazione(agente);

    // The switch and the badge can disagree in the welcome: the switch follows the choice, the
    // badge keeps following the link.
    interruttore_->mostra(elenco_.scelte_ != nullptr ? elenco_.scelte_->scelta(agente.id)
                                                     : collegato);
    // Disabling leaves the checked state alone, so in the settings an agent that is linked but no
    // longer installed still shows as on.
    interruttore_->setEnabled(installato);
    interruttore_->setAccessibleName(QString::fromStdString(agente.nome));
    nome_->imposta(agente.nome);
    impostaDistintivo(distintivo(installato, inAttesa, collegato));

    nonInstallato_->setVisible(!installato);
    if (passiCodex_ != nullptr) passiCodex_->setVisible(installato && inAttesa);
    // Codex is left out because passiCodex_ shows its manual step; otherwise the step could appear
    // twice while the agent waits for approval.
    const bool passo = installato && collegato && agente.id != "codex" && agente.passoManuale;
    passoManuale_->imposta(agente.passoManuale.value_or(""));
    passoManuale_->setVisible(passo);

    const auto lettura = progetti.letture().perAgente.find(agente.id);
    // An unlinked agent can still have an entry in the log, so the link is required as well.
    const bool letto = lettura != progetti.letture().perAgente.end() && collegato;
    if (letto) {
        lettura_->imposta(L("Ultima lettura del quaderno: ", "Last read the notebook: ") +
                          tempoTrascorso(lettura->second.data, elenco_.ambiente_.adesso()));
    }
    lettura_->setVisible(letto);

    if (regola_ != nullptr) {
        regola_->setVisible(installato);
        regola_->ricostruisci();
    }
    nuovo_->setVisible(installato && agente.daProvare);

    // The wish is dropped once the link matches it, whatever brought that about. Wanted on and
    // found off keeps it, so the error line survives later rebuilds until the link changes or
    // another press replaces the wish.
    if (voluto_ && *voluto_ == collegato) voluto_.reset();
    if (voluto_) {
        errore_->imposta(progetti.errore().value_or(
            L("Non sono riuscito a cambiare il collegamento.", "I couldn't change the link.")));
    }
    errore_->setVisible(voluto_.has_value());
}

// --- ElencoAgenti --------------------------------------------------------

ElencoAgenti::ElencoAgenti(Ambiente ambiente, Procedura* scelte, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      scelte_(scelte),
      ricostruzione_(this, [this] { ricostruisci(); }),
      colonna_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("elencoAgenti"));
    colonna_->setContentsMargins(0, 0, 0, 0);
    colonna_->setSpacing(10);
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    if (scelte_ != nullptr)
        connect(scelte_, &Procedura::cambiata, this, [this] { ricostruzione_.chiedi(); });
    ricostruisci();
}

// The map holds plain pointers; the rows are child widgets and Qt deletes them with the list.
ElencoAgenti::~ElencoAgenti() = default;

void ElencoAgenti::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Installations and ages may have changed while hidden.
    ricostruzione_.chiedi();
}

// Reconciles the rows with the offered agents instead of starting over, so a row keeps its pending
// wish and its last rule result. With a and c in the column and a, b, c offered, a stays at 0, b
// is created and inserted at 1, and that pushes c to 2, where the last pass finds it in place.
void ElencoAgenti::ricostruisci() {
    const std::vector<Agente> agenti = Agente::mostrati();
    // Rows of agents no longer offered go; the others keep their state.
    for (auto voce = righe_.begin(); voce != righe_.end();) {
        const bool offerto = std::any_of(agenti.begin(), agenti.end(),
                                         [&](const Agente& a) { return a.id == voce->first; });
        if (offerto) {
            ++voce;
            continue;
        }
        colonna_->removeWidget(voce->second);
        voce->second->hide();
        voce->second->deleteLater();
        // erase() returns the next entry, so the loop advances by ++ only for rows that stay.
        voce = righe_.erase(voce);
    }
    for (std::size_t i = 0; i < agenti.size(); ++i) {
        // operator[] adds a null pointer for a new id, and the reference stores the new row back
        // into the map.
        RigaAgente*& riga = righe_[agenti[i].id];
        if (riga == nullptr) riga = new RigaAgente(*this, agenti[i].id);
        if (colonna_->indexOf(riga) != static_cast<int>(i)) {
            colonna_->removeWidget(riga);
            colonna_->insertWidget(static_cast<int>(i), riga);
        }
        riga->ricostruisci(agenti[i]);
    }
}
