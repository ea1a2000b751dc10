/*
 * Builds and refreshes the card that shows a project's links in both directions. A model signal or
 * a show event asks ricostruzione_ for a pass; ricostruisci then reads the model and lines up two
 * keyed lists of boxes, one per link and one per reference folder, and each box lines up its own
 * news in turn. Buttons call Progetti and leave the widgets alone, so what they change appears
 * with a later rebuild. Texts picked with L in the constructors keep the language they were built
 * with.
 */
#include "app/windows/scheda_collegati.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/windows/testi_finestre.hpp"
#include "core/base/testo.hpp"
#include "core/links/collegati.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;

namespace {

// The layout comes back without a parent; the caller has to add it to another layout, which then
// takes it over. Zero margins keep nested columns flush with the box around them.
QVBoxLayout* colonnaVuota(int spaziatura) {
    auto* colonna = new QVBoxLayout;
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spaziatura);
    return colonna;
}

QPushButton* pulsante(const std::string& testo, const QString& nome) {
    auto* p = new QPushButton(QString::fromStdString(testo));
    p->setObjectName(nome);
    p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return p;
}

// One pending news line of a link: its text and the three decisions.
class RiquadroNovita : public Riquadro {
public:
    RiquadroNovita(Progetti& progetti, const std::string& novita, const std::string& derivato)
        : Riquadro(Colore::arancio, 0.1, 6) {
        setObjectName(QStringLiteral("novita"));
        auto* testo = new Scritta(novita, Stile::Testo::finestra);
        testo->setObjectName(QStringLiteral("testoNovita"));
        testo->aCapoOvunque();
        testo->selezionabile();
        auto* pulsanti = new QHBoxLayout;
        for (const Collegati::Esito esito : Collegati::casiEsito) {
            QPushButton* p = pulsante(Collegati::titolo(esito),
                                      QString::fromStdString(std::string(Collegati::valore(esito))));
            // The strings are copied into the lambda because the constructor's references may be
            // gone by the time of the click; the model is held by pointer and must outlive the
            // box. The box stays until a rebuild no longer finds its line pending.
            connect(p, &QPushButton::clicked, this, [modello = &progetti, esito, novita, derivato] {
                modello->segna(esito, novita, derivato);
            });
            pulsanti->addWidget(p);
        }
        pulsanti->addStretch(1);
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(8, 8, 8, 8);
        colonna->setSpacing(6);
        colonna->addWidget(testo);
        colonna->addLayout(pulsanti);
    }
};

// The box of one link: the derived folder, its reference, the unlink button
// and the news still to decide.
class RiquadroCollegamento : public Riquadro {
public:
    // The names start empty and the news column without boxes; aggiorna fills them. The derived
    // folder is fixed for the box's life, as the unlink button keeps its own copy.
    RiquadroCollegamento(Progetti& progetti, const std::string& derivato)
        : Riquadro(Colore::primario, 0.04, 6),
          derivato_(new Scritta("", Stile::Testo::finestra)),
          riferimento_(new Scritta("", Stile::Testo::finestra)),
          tutte_(new QWidget),
          novita_(colonnaVuota(6)),
          elencoNovita_(novita_) {
        setObjectName(QStringLiteral("collegamento"));
        derivato_->setObjectName(QStringLiteral("derivato"));
        riferimento_->setObjectName(QStringLiteral("riferimento"));
        tutte_->setObjectName(QStringLiteral("tutteLeNovita"));
        // A long folder name wraps rather than pushing the row out of the card.
        for (Scritta* nome : {derivato_, riferimento_}) {
            nome->setFont(Stile::carattere(Stile::Testo::finestra, QFont::Medium));
            nome->aCapoOvunque();
        }
        auto* deriva = new Scritta(L("deriva da", "derives from"), Stile::Testo::finestra, Colore::secondario);
        deriva->setWordWrap(false);
        QPushButton* scollega = pulsante(L("Scollega", "Unlink"), QStringLiteral("scollega"));
        connect(scollega, &QPushButton::clicked, this, [modello = &progetti, derivato] {
            modello->imposta(derivato, std::nullopt);
        });
        auto* prima = new QHBoxLayout;
        prima->addWidget(derivato_);
        prima->addWidget(deriva);
        prima->addWidget(riferimento_);
        prima->addStretch(1);
        prima->addWidget(scollega);

        auto* tutte = new QHBoxLayout(tutte_);
        tutte->setContentsMargins(0, 0, 0, 0);
        tutte->setSpacing(4);
        tutte->addWidget(new Simbolo("checkmark.circle", Colore::verde, 14), 0, Qt::AlignTop);
        tutte->addWidget(new Scritta(L("Ha tutte le novità.", "Has every update."), Stile::Testo::richiamo, Colore::verde), 1);

        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(8, 8, 8, 8);
        colonna->setSpacing(6);
        colonna->addLayout(prima);
        colonna->addWidget(tutte_);
        colonna->addLayout(novita_);
    }

    // Sets the names again and matches the boxes to novita. With two pending lines there are two
    // boxes and no check mark; with none the boxes go and tutte_ takes their place.
    void aggiorna(Progetti& progetti, const std::string& derivato, const std::string& nomeDerivato,
                  const std::string& nomeRiferimento, const std::vector<std::string>& novita) {
        derivato_->imposta(nomeDerivato);
        riferimento_->imposta(nomeRiferimento);
        tutte_->setVisible(novita.empty());
        // A line's text is its key and decides what its box shows, so the refresh step has nothing
        // to do.
        elencoNovita_.allinea(
            novita, [&](std::size_t i) { return new RiquadroNovita(progetti, novita[i], derivato); },
            [](QWidget*, std::size_t) {});
    }

private:
    Scritta* derivato_;
    Scritta* riferimento_;
    QWidget* tutte_;
    // Must stay declared before elencoNovita_: members are initialised in declaration order and
    // that list is built on this column.
    QVBoxLayout* novita_;
    ElencoPerChiave elencoNovita_;
};

// One of a reference's latest news lines, and where it is still undecided.
class RigaNovitaRiferimento : public QWidget {
public:
    // The text is set once, being the row's key; the state is left empty for aggiorna to fill.
    explicit RigaNovitaRiferimento(const std::string& novita)
        : testo_(new Scritta(novita, Stile::Testo::finestra)), stato_(new Scritta("", Stile::Testo::richiamo)) {
        setObjectName(QStringLiteral("rigaNovita"));
        testo_->setObjectName(QStringLiteral("testo"));
        stato_->setObjectName(QStringLiteral("stato"));
        testo_->aCapoOvunque();
        stato_->aCapoOvunque();
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(2);
        colonna->addWidget(testo_);
        colonna->addWidget(stato_);
    }

    // `daDecidere`: the names of the derived folders where it is pending.
    void aggiorna(const std::vector<std::string>& daDecidere) {
        // A line postponed today is not pending either, so it reads as decided until it comes back
        // the next day.
        if (daDecidere.empty()) {
            stato_->imposta(L("Decisa ovunque", "Decided everywhere"));
            stato_->impostaColore(Colore::verde);
        } else {
            stato_->imposta(L("Ancora da decidere in: ", "Still to decide in: ") + Testo::unisci(daDecidere, ", "));
            stato_->impostaColore(Colore::arancio);
        }
    }

private:
    Scritta* testo_;
    Scritta* stato_;
};

// The block of one reference folder: who derives from it and its latest news.
class BloccoRiferimento : public QWidget {
public:
    BloccoRiferimento()
        : frase_(new Scritta("", Stile::Testo::finestra)),
          vuota_(new Scritta(L("Quando una novità riguarda anche loro, l'AI che lavora qui ti propone una "
                               "riga per «Novità per i progetti collegati».",
                               "When an update concerns them too, the AI working here suggests a line "
                               "for «News for linked projects»."),
                             Stile::Testo::richiamo, Colore::secondario)),
          righe_(colonnaVuota(8)),
          elencoRighe_(righe_) {
        setObjectName(QStringLiteral("bloccoRiferimento"));
        frase_->setObjectName(QStringLiteral("frase"));
        frase_->setFont(Stile::carattere(Stile::Testo::finestra, QFont::Medium));
        frase_->aCapoOvunque();
        vuota_->setObjectName(QStringLiteral("vuotaNovita"));
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 4, 0, 0);
        colonna->setSpacing(4);
        colonna->addWidget(frase_);
        colonna->addWidget(vuota_);
        colonna->addLayout(righe_);
    }

    // `novita`: the lines shown, each with the names of the derived folders
    // where it is still pending.
    void aggiorna(const std::string& frase,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& novita) {
        frase_->imposta(frase);
        vuota_->setVisible(novita.empty());
        std::vector<std::string> chiavi;
        for (const auto& riga : novita) chiavi.push_back(riga.first);
        elencoRighe_.allinea(
            chiavi, [&](std::size_t i) { return new RigaNovitaRiferimento(novita[i].first); },
            [&](QWidget* vista, std::size_t i) {
                // The cast holds because this list is filled by the function above alone, which
                // makes rows of this type.
                static_cast<RigaNovitaRiferimento*>(vista)->aggiorna(novita[i].second);
            });
    }

private:
    Scritta* frase_;
    Scritta* vuota_;
    // Declared before elencoRighe_, which is built on it.
    QVBoxLayout* righe_;
    ElencoPerChiave elencoRighe_;
};

}  // namespace

// ricostruzione_ takes this while later members are still unbuilt; that works because its function
// does not run before a request, and requests come from the connection and the show event set up
// later. The two lists each get an empty column, placed above and below the button through
// disposizione.
SchedaCollegati::SchedaCollegati(Ambiente ambiente, std::string progetto, QWidget* genitore)
    : Riquadro(Colore::primario, 0.05, 8, genitore),
      ambiente_(ambiente),
      progetto_(std::move(progetto)),
      ricostruzione_(this, [this] { ricostruisci(); }),
      esempio_(new Scritta(L("Per esempio: più siti che nascono dallo stesso core. Collega ogni sito al "
                             "core, anche se sta in una sottocartella di questo progetto.",
                             "For example: several sites built from the same core. Link each site to "
                             "the core, even if it sits in a subfolder of this project."),
                           Stile::Testo::richiamo, Colore::secondario)),
      collegamenti_(colonnaVuota(10)),
      collega_(pulsante(L("Collega una cartella…", "Link a folder…"), QStringLiteral("collega"))),
      riferimenti_(colonnaVuota(10)) {
    setObjectName(QStringLiteral("schedaCollegati"));
    esempio_->setObjectName(QStringLiteral("esempio"));

    auto* titolo = new Scritta(L("Progetti collegati", "Linked projects"), Stile::Testo::corpo);
    titolo->setFont(Stile::carattere(16, QFont::DemiBold));
    titolo->setWordWrap(false);
    auto* sottotitolo = new Scritta(L("Quando cambia la base comune, lo sanno anche gli altri",
                                      "When the shared base changes, the others know too"),
                                    Stile::Testo::richiamo, Colore::secondario);
    auto* testata = new QHBoxLayout;
    testata->setSpacing(8);
    testata->addWidget(new Simbolo("arrow.triangle.branch", Colore::accento, 17), 0, Qt::AlignVCenter);
    testata->addWidget(titolo, 0, Qt::AlignVCenter);
    testata->addWidget(sottotitolo, 1, Qt::AlignVCenter);

    // The choosers are modal: the model runs them, and the card changes
    // only once the link is stored.
    connect(collega_, &QPushButton::clicked, this, [this] {
        // The project is looked up by id at each click, since its data may have changed after the
        // card was built; if it is no longer there the click does nothing.
        if (std::optional<Progetto> progetto = ambiente_.progetti.progetto(progetto_)) {
            ambiente_.progetti.collegaCartella(*progetto);
        }
    });

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(12, 12, 12, 12);
    colonna->setSpacing(10);
    colonna->addLayout(testata);
    colonna->addWidget(esempio_);
    colonna->addLayout(collegamenti_.disposizione());
    colonna->addWidget(collega_, 0, Qt::AlignLeft);
    colonna->addLayout(riferimenti_.disposizione());

    // Hidden, the card reads nothing: showing it rebuilds it.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] {
        if (isVisible()) ricostruzione_.chiedi();
    });
    // Called directly, not queued, so the card has its content before it is first shown.
    ricostruisci();
}

// Also the moment when a new day is noticed: postponed news return with time alone, and reopening
// the window reads them again.
void SchedaCollegati::showEvent(QShowEvent* evento) {
    Riquadro::showEvent(evento);
    ricostruzione_.chiedi();
}

// Both paths are normalised first, so that different spellings of one folder can match. `questo`
// is true for the derived side of a link and for the subject of a reference block. A subfolder
// sito linked to its own project prodotto thus reads as sito deriving from prodotto, while the
// block below says that this project is the reference for sito.
std::string SchedaCollegati::nome(const std::string& cartella, const Progetto& progetto, bool questo) const {
    if (questo && Collegati::normalizza(cartella) == Collegati::normalizza(progetto.cartella)) {
        return L("Questo progetto", "This project");
    }
    return ambiente_.progetti.nome(cartella, progetto);
}

// The lambdas here reach the local vectors by index, so the keys given to each list must keep the
// order of the data they stand for.
void SchedaCollegati::ricostruisci() {
    Progetti& progetti = ambiente_.progetti;
    const std::optional<Progetto> progetto = progetti.progetto(progetto_);
    // With the project gone the card keeps its last content.
    if (!progetto) return;

    // Nothing in a folder that is gone can be linked.
    collega_->setEnabled(!progetto->cartellaSparita);
    collega_->setToolTip(
        QString::fromStdString(progetto->cartellaSparita ? TestiFinestre::cartellaSparita() : ""));

    const std::vector<Progetti::Collegamento> collegamenti = progetti.collegamentiDi(*progetto);
    const std::vector<std::string> riferimenti = progetti.riferimenti(*progetto);
    // Both lists count: a core that derives from nothing but has followers needs no example.
    esempio_->setVisible(collegamenti.empty() && riferimenti.empty());

    const std::vector<Progetti::Pendente> pendenti = progetti.pendenti(*progetto);
    auto aggiornaCollegamento = [&](QWidget* vista, std::size_t i) {
        const Progetti::Collegamento& collegamento = collegamenti[i];
        // A link without an entry here gets an empty list, which turns on the check mark.
        auto pendente = std::find_if(pendenti.begin(), pendenti.end(), [&](const Progetti::Pendente& p) {
            return p.collegamento == collegamento;
        });
        static_cast<RiquadroCollegamento*>(vista)->aggiorna(
            progetti, collegamento.derivato, nome(collegamento.derivato, *progetto, true),
            nome(collegamento.riferimento, *progetto, false),
            pendente == pendenti.end() ? std::vector<std::string>{} : pendente->novita);
    };
    std::vector<std::string> chiavi;
    // A folder derives from at most one reference, so its path is enough as the key; a changed
    // reference is just a new name in aggiornaCollegamento.
    for (const Progetti::Collegamento& collegamento : collegamenti) chiavi.push_back(collegamento.derivato);
    collegamenti_.allinea(
        chiavi, [&](std::size_t i) { return new RiquadroCollegamento(progetti, collegamenti[i].derivato); },
        aggiornaCollegamento);

    // One instant serves all the derived folders of the blocks, so midnight passing during the
    // loop cannot make them disagree.
    const Date::Istante oggi = ambiente_.adesso();
    auto aggiornaRiferimento = [&](QWidget* vista, std::size_t i) {
        const std::string& riferimento = riferimenti[i];
        const std::vector<std::string> derivati = Collegati::derivati(riferimento);
        std::vector<std::string> nomi;
        std::vector<std::vector<std::string>> pendentiDi;
        // nomi and pendentiDi grow together: entry d of both belongs to derivati[d].
        for (const std::string& derivato : derivati) {
            nomi.push_back(nome(derivato, *progetto, false));
            pendentiDi.push_back(Collegati::pendenti(derivato, oggi));
        }
        const std::vector<std::string> novita = Collegati::novita(riferimento);
        std::vector<std::pair<std::string, std::vector<std::string>>> ultime;
        // Starts at the last five lines and keeps their order. With 7 lines it runs from 7 - 5 = 2
        // to 6; with 3 it starts at 3 - 3 = 0. Without the min the unsigned subtraction would wrap
        // round to a huge index and nothing would be shown.
        for (std::size_t n = novita.size() - std::min(novita.size(), novitaMostrate); n < novita.size(); ++n) {
            std::vector<std::string> daDecidere;
            for (std::size_t d = 0; d < derivati.size(); ++d) {
                const std::vector<std::string>& suoi = pendentiDi[d];
                // Lines are matched by their whole text. If just alfa still has this one pending,
                // daDecidere becomes {alfa}; if no folder has, it stays empty and the row turns
                // green.
                if (std::find(suoi.begin(), suoi.end(), novita[n]) != suoi.end()) daDecidere.push_back(nomi[d]);
            }
            ultime.emplace_back(novita[n], std::move(daDecidere));
        }
        static_cast<BloccoRiferimento*>(vista)->aggiorna(
            nome(riferimento, *progetto, true) + L(" è il riferimento di: ", " is the reference for: ") +
                Testo::unisci(nomi, ", "),
            ultime);
    };
    riferimenti_.allinea(riferimenti, [](std::size_t) { return new BloccoRiferimento; }, aggiornaRiferimento);
}
