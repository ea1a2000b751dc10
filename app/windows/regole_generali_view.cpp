/*
 * Shows the directives that might hold for every project, as a one-line notice and as a column of
 * cards. Each view draws itself once in its constructor and again whenever the model's signal asks
 * its Ricostruzione for a rebuild. A card's buttons just call the model and leave the widgets
 * alone, so a card goes away only when a rebuild finds its proposal gone from the model.
 */
#include "app/windows/regole_generali_view.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windows/mostra_se.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// One proposal's card: the project, the directive and the two decisions.
class SchedaRegola : public Riquadro {
public:
    SchedaRegola(Progetti& progetti, const RegoleGenerali::Proposta& proposta)
        : Riquadro(Colore::accento, 0.07, 8) {
        setObjectName(QStringLiteral("schedaRegola"));
        // The project's name comes from the notebook's path: the folder that holds the notebook,
        // then that folder's name. A notebook at Alfa/BREVANO.md gives "Project Alfa".
        auto* progetto = new Scritta(L("Progetto ", "Project ") + Percorsi::nome(Percorsi::cartellaDi(proposta.quaderno)),
                                     Testo::richiamo, Colore::secondario);
        progetto->setObjectName(QStringLiteral("progetto"));
        progetto->setFont(Stile::carattere(Testo::richiamo, QFont::DemiBold));
        // testo() is the directive without its date: "2026-11-02 · rispondi sempre in italiano"
        // shows as "rispondi sempre in italiano".
        auto* direttiva = new Scritta(proposta.direttiva.testo(), Testo::finestra);
        direttiva->setObjectName(QStringLiteral("direttiva"));
        direttiva->selezionabile();

        // Both click handlers keep this pointer and a copy of the proposal. The copy is needed
        // because the reference points into a vector local to SchedeRegole::ricostruisci, which is
        // gone by the time of a click; the model itself must outlive the card.
        Progetti* modello = &progetti;
        // One stray Return in the window must never move a directive.
        auto* sposta = new PulsantePrincipale(L("Sposta nelle regole per tutti", "Move to rules for all"),
                                              [modello, proposta] { modello->spostaRegola(proposta); },
                                              PulsantePrincipale::Invio::lascia);
        sposta->setObjectName(QStringLiteral("sposta"));
        auto* lascia = new QPushButton(QString::fromStdString(L("Lascia nel progetto", "Keep in the project")));
        lascia->setObjectName(QStringLiteral("lascia"));
        // The card stays on screen until the next rebuild, so a quick second click can reach the
        // model with the same proposal.
        connect(lascia, &QPushButton::clicked, this, [modello, proposta] { modello->lasciaRegola(proposta); });
        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(10);
        pulsanti->addWidget(sposta, 0, Qt::AlignVCenter);
        pulsanti->addWidget(lascia, 0, Qt::AlignVCenter);
        pulsanti->addStretch(1);

        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(10, 10, 10, 10);
        colonna->setSpacing(6);
        colonna->addWidget(progetto);
        colonna->addWidget(direttiva);
        colonna->addLayout(pulsanti);
    }
};

}  // namespace

// --- AvvisoRegole ----------------------------------------------------------

AvvisoRegole::AvvisoRegole(Ambiente ambiente, QWidget* genitore)
    : Riquadro(Colore::accento, 0.08, 8, genitore),
      ambiente_(ambiente),
      ricostruzione_(this, [this] { ricostruisci(); }),
      testo_(new Scritta("", Testo::richiamo)) {
    setObjectName(QStringLiteral("avvisoProposte"));
    testo_->setObjectName(QStringLiteral("testo"));
    auto* guarda = new QPushButton(QString::fromStdString(L("Guarda e decidi…", "Review…")));
    guarda->setObjectName(QStringLiteral("guarda"));
    guarda->setFont(Stile::carattere(Testo::richiamo));
    guarda->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The shell may be absent, and then the click does nothing. The general notebook's id is read
    // at the click, not when the notice is built.
    connect(guarda, &QPushButton::clicked, this, [this] {
        if (ambiente_.applicazione) ambiente_.applicazione->apriQuaderno(ambiente_.progetti.generale().id());
    });

    // The symbol and the button stand on the text's first line.
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(9, 9, 9, 9);
    riga->setSpacing(4);
    riga->addWidget(new Simbolo("globe", Colore::primario, 14), 0, Qt::AlignTop);
    riga->addWidget(testo_, 1, Qt::AlignTop);
    riga->addSpacing(4);
    riga->addWidget(guarda, 0, Qt::AlignTop);

    // The signal asks for a rebuild instead of calling ricostruisci itself, so the text may change
    // a little after the model does.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] { ricostruzione_.chiedi(); });
    // The first pass runs directly, so with no proposals the notice is already hidden when its
    // host is first shown.
    ricostruisci();
}

// Picks the wording by count: 1 has a sentence of its own, while 2 gives "2 rules in your projects
// might apply to all." With 0 the old text stays in place, unseen, because the whole notice is
// hidden.
void AvvisoRegole::ricostruisci() {
    const std::size_t n = ambiente_.progetti.numeroProposteRegole();
    if (n == 1) {
        testo_->imposta(L("Una regola di un progetto potrebbe valere per tutti.", "A rule in one project might apply to all."));
    } else if (n > 1) {
        testo_->imposta(std::to_string(n) + L(" regole dei progetti potrebbero valere per tutti.",
                                              " rules in your projects might apply to all."));
    }
    mostraSe(this, n > 0);
}

// --- SchedeRegole ----------------------------------------------------------

SchedeRegole::SchedeRegole(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      ricostruzione_(this, [this] { ricostruisci(); }),
      schede_(new QVBoxLayout) {
    setObjectName(QStringLiteral("schedeRegole"));
    auto* titolo = new Scritta(L("Dai tuoi progetti: valgono per tutti?", "From your projects: do they apply to all?"),
                               Testo::titoletto, Colore::accento);
    titolo->setFont(Stile::carattere(Testo::titoletto));
    auto* spiegazione = new Scritta(
        L("Queste direttive stanno nel quaderno di un progetto, ma sembrano valere ovunque. Se le sposti "
          "qui, le AI le seguono in tutti i progetti e in tutte le chat, e non devi ripeterle. Niente si "
          "sposta senza il tuo clic.",
          "These directives sit in one project's notebook, but they look like they apply everywhere. If "
          "you move them here, your AIs follow them in every project and every chat, and you don't have "
          "to repeat them. Nothing moves without your click."),
        Testo::richiamo, Colore::secondario);
    // schede_ wraps the layout made in the initialiser list. It gets its place in the window only
    // when it is added to colonna below.
    schede_.disposizione()->setContentsMargins(0, 0, 0, 0);
    schede_.disposizione()->setSpacing(10);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(10);
    colonna->addWidget(titolo);
    colonna->addWidget(spiegazione);
    colonna->addLayout(schede_.disposizione());

    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] { ricostruzione_.chiedi(); });
    ricostruisci();
}

// Keys and proposals share their order, so position i in the builder means the same proposal in
// both. The builder refers to the local vector and must run before this function returns. The
// update step is empty because a card's content is fixed by its constructor.
void SchedeRegole::ricostruisci() {
    const std::vector<RegoleGenerali::Proposta> proposte = ambiente_.progetti.proposteRegole();
    std::vector<std::string> chiavi;
    for (const RegoleGenerali::Proposta& proposta : proposte) chiavi.push_back(proposta.id());
    schede_.allinea(
        chiavi, [&](std::size_t i) { return new SchedaRegola(ambiente_.progetti, proposte[i]); },
        [](QWidget*, std::size_t) {});
    // Hides the whole block, so the heading and the explanation go together with the last card.
    mostraSe(this, !proposte.empty());
}
