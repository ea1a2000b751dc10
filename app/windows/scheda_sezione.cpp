/*
 * Shows the lines of one notebook section as a column of rows and lets the user append a line.
 * imposta() takes new data into dati_ and sets the labels, the rows and the add field from it.
 * Rows are kept by index in righe_, and after a refresh there are no more of them than lines;
 * resto_, last in the same layout, holds the height of the lines without a row.
 * costruisciVisibili() turns part of that blank into rows once it shows on screen. Adding goes
 * from the field through aggiungi() to the model, and aggiungi() itself creates no row.
 */
#include "app/windows/scheda_sezione.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/testo.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/rami.hpp"

using Stile::Colore;

SchedaSezione::SchedaSezione(Ambiente ambiente, std::string progetto, const DatiSezione& dati,
                             QWidget* genitore)
    : Riquadro(Colore::primario, 0.05, 8, genitore),
      ambiente_(ambiente),
      progetto_(std::move(progetto)),
      dati_(dati),
      simbolo_(new Simbolo(dati.sezione.simbolo, Colore::accento, 17)),
      titolo_(new Scritta("", Stile::Testo::corpo)),
      spiegazione_(new Scritta("", Stile::Testo::richiamo, Colore::secondario)),
      numero_(new Scritta("", Stile::Testo::richiamo, Colore::secondario)),
      vuota_(new Scritta(L("Ancora niente.", "Nothing yet."), Stile::Testo::finestra, Colore::terziario)),
      elencoRighe_(new QVBoxLayout),
      resto_(new QWidget),
      spiegazioneRami_(new Scritta(L("Ogni AI scrive qui il suo ramo quando finisce un lavoro: cosa ha "
                                     "fatto e cosa resta.",
                                     "Each AI writes its branch here when it finishes a job: what it "
                                     "did and what is left."),
                                   Stile::Testo::richiamo, Colore::secondario)),
      rigaAggiunta_(new QWidget),
      campo_(new QLineEdit),
      aggiungi_(new QPushButton(QString::fromStdString(L("Aggiungi", "Add")))),
      erroreAggiunta_(new Scritta("", Stile::Testo::richiamo, Colore::arancio)) {
    setObjectName(QString::fromStdString("scheda-" + dati.sezione.id));
    titolo_->setObjectName(QStringLiteral("titolo"));
    titolo_->setFont(Stile::carattere(16, QFont::DemiBold));
    titolo_->setWordWrap(false);
    spiegazione_->setObjectName(QStringLiteral("spiegazione"));
    numero_->setObjectName(QStringLiteral("numero"));
    numero_->setFont(Stile::carattere(Stile::Testo::richiamo, QFont::Medium));
    numero_->setWordWrap(false);
    vuota_->setObjectName(QStringLiteral("vuota"));
    spiegazioneRami_->setObjectName(QStringLiteral("spiegazioneRami"));
    rigaAggiunta_->setObjectName(QStringLiteral("rigaAggiunta"));
    campo_->setObjectName(QStringLiteral("campo"));
    campo_->setPlaceholderText(QString::fromStdString(L("Aggiungi una riga…", "Add a line…")));
    campo_->installEventFilter(this);
    aggiungi_->setObjectName(QStringLiteral("aggiungi"));
    erroreAggiunta_->setObjectName(QStringLiteral("erroreAggiunta"));
    erroreAggiunta_->hide();

    auto* testata = new QHBoxLayout;
    testata->setSpacing(8);
    testata->addWidget(simbolo_, 0, Qt::AlignVCenter);
    testata->addWidget(titolo_, 0, Qt::AlignVCenter);
    testata->addWidget(spiegazione_, 1, Qt::AlignVCenter);
    testata->addWidget(numero_, 0, Qt::AlignVCenter);

    elencoRighe_->setContentsMargins(0, 0, 0, 0);
    elencoRighe_->setSpacing(8);
    resto_->setObjectName(QStringLiteral("resto"));
    // The blank must stay the last item: aggiungiRighe() inserts each row just before it, at
    // count() - 1.
    elencoRighe_->addWidget(resto_);

    auto* aggiunta = new QHBoxLayout(rigaAggiunta_);
    aggiunta->setContentsMargins(0, 0, 0, 0);
    aggiunta->addWidget(campo_, 1);
    aggiunta->addWidget(aggiungi_);
    // Also runs when aggiungi() clears the field, so a successful add removes an earlier error and
    // disables the button.
    connect(campo_, &QLineEdit::textChanged, this, [this] {
        erroreAggiunta_->hide();
        aggiornaPulsante();
    });
    connect(aggiungi_, &QPushButton::clicked, this, [this] { aggiungi(); });

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(12, 12, 12, 12);
    colonna->setSpacing(8);
    colonna->addLayout(testata);
    colonna->addWidget(vuota_);
    colonna->addLayout(elencoRighe_);
    colonna->addWidget(spiegazioneRami_);
    colonna->addWidget(rigaAggiunta_);
    colonna->addWidget(erroreAggiunta_);

    // Comes last because it sets the widgets and activates the card's layout, which must exist by
    // now. With righe_ still empty, at most the first 20 lines get rows.
    imposta(dati);
}

bool SchedaSezione::conAggiunta(const std::string& sezione) {
    return sezione != "lavoro" && sezione != "esiti" && sezione != "rami";
}

void SchedaSezione::imposta(const DatiSezione& dati) {
    // Taken before dati_ is replaced, since it compares the rows with the old lines. With 30 rows
    // for 30 lines, new data of 31 lines gets all 31 rows; with 20 rows for 30 lines the card
    // stays partial. No rows counts as partial too, so going from 0 to 500 lines builds 20.
    const bool intera = righe_.size() >= dati_.righe.size() && !righe_.empty();
    dati_ = dati;
    const Quaderno::Sezione& sezione = dati_.sezione;
    simbolo_->imposta(sezione.simbolo, Colore::accento);
    titolo_->imposta(sezione.titolo);
    spiegazione_->imposta(sezione.spiegazione);
    numero_->imposta(std::to_string(dati_.righe.size()));
    vuota_->setVisible(dati_.righe.empty());
    aggiornaRighe(intera);
    spiegazioneRami_->setVisible(sezione.id == "rami" && dati_.righe.empty());
    rigaAggiunta_->setVisible(conAggiunta(sezione.id));
    // A notebook that cannot be written takes no line: the field keeps what
    // was typed before, and says why.
    campo_->setEnabled(!dati_.nonScrivibile);
    campo_->setToolTip(QString::fromStdString(dati_.nonScrivibile.value_or("")));
    aggiungi_->setToolTip(campo_->toolTip());
    aggiornaPulsante();
}

// The row has no parent until aggiungiRighe() puts it in the list, and no text until
// impostaRighe() fills it.
SchedaSezione::Riga SchedaSezione::creaRiga() {
    Riga riga{new Riquadro(Colore::accento, 0, 6), new Scritta("", Stile::Testo::finestra),
              new Scritta(L("ramo eliminato o unito", "branch deleted or merged"), Stile::Testo::richiamo,
                          Colore::arancio)};
    riga.testo->setObjectName(QStringLiteral("testo"));
    riga.testo->aCapoOvunque();
    riga.testo->selezionabile();
    riga.nota->setObjectName(QStringLiteral("nota"));
    riga.nota->setWordWrap(false);
    // The note's baseline meets the text's first one.
    const int scarto = QFontMetrics(riga.testo->font()).ascent() - QFontMetrics(riga.nota->font()).ascent();
    // A top margin pushes the smaller font down: ascents of 14 and 11 give 3 pixels. If the note
    // had the larger ascent the difference would be negative, and counts as 0.
    riga.nota->setContentsMargins(0, std::max(scarto, 0), 0, 0);
    auto* punto = new Scritta("•", Stile::Testo::finestra, Colore::secondario);
    punto->setWordWrap(false);
    auto* disposizione = new QHBoxLayout(riga.riquadro);
    disposizione->setSpacing(6);
    disposizione->addWidget(punto, 0, Qt::AlignTop);
    disposizione->addWidget(riga.testo, 1, Qt::AlignTop);
    disposizione->addWidget(riga.nota, 0, Qt::AlignTop);
    return riga;
}

// Surplus rows go from the end, so the row at each remaining index stays the same widget. This has
// to come before impostaRighe(), which reads testi[i] for every row it sets.
void SchedaSezione::aggiornaRighe(bool intera) {
    const std::vector<std::string>& testi = dati_.righe;
    while (righe_.size() > testi.size()) {
        Riquadro* vecchio = righe_.back().riquadro;
        righe_.pop_back();
        elencoRighe_->removeWidget(vecchio);
        // deleteLater() leaves the widget alive until the event loop runs, so it is hidden at
        // once.
        vecchio->hide();
        vecchio->deleteLater();
    }
    // A partial card keeps the rows it had: 35 built of 100 stay 35. After a cut to 10 lines this
    // asks for 20, and aggiungiRighe() limits it to 10.
    aggiungiRighe(intera ? testi.size() : std::max(righe_.size(), primeRighe));
    impostaRighe(0);
}

void SchedaSezione::costruisciFinoA(std::size_t numero) {
    const std::size_t prima = righe_.size();
    if (numero <= prima) return;
    aggiungiRighe(numero);
    impostaRighe(prima);
}

void SchedaSezione::aggiungiRighe(std::size_t numero) {
    numero = std::min(numero, dati_.righe.size());
    while (righe_.size() < numero) {
        righe_.push_back(creaRiga());
        elencoRighe_->insertWidget(elencoRighe_->count() - 1, righe_.back().riquadro);
        // A hidden widget takes no room in a layout, so the row is shown now for activate() in
        // impostaRighe() to count it.
        righe_.back().riquadro->show();
    }
}

void SchedaSezione::impostaRighe(std::size_t da) {
    const std::vector<std::string>& testi = dati_.righe;
    // Every branch is looked up again: packed-refs is read at most once here.
    std::optional<Rami::Riferimenti> rami;
    if (dati_.cartellaGit) rami.emplace(*dati_.cartellaGit);
    for (std::size_t i = da; i < righe_.size(); ++i) {
        const Riga& riga = righe_[i];
        riga.riquadro->setObjectName(QString::fromStdString(dati_.sezione.id + "-" + std::to_string(i)));
        riga.testo->imposta(testi[i]);
        riga.nota->setVisible(rami && !rami->esiste(Rami::ramoDiRiga(testi[i])));
        const bool evidenziata = dati_.evidenziata == i;
        // Fill and margins are set for the plain rows too, because a reused row may still carry
        // the tint and padding of an earlier hit.
        riga.riquadro->impostaRiempimento(Colore::accento, evidenziata ? 0.22 : 0);
        riga.riquadro->layout()->setContentsMargins(evidenziata ? QMargins(6, 4, 6, 4) : QMargins());
    }

    // Both sizes are unsigned; the subtraction relies on there being no more rows than lines.
    const int attese = static_cast<int>(testi.size() - righe_.size());
    resto_->setVisible(attese > 0);
    // The spacing between the rows it stands for, not the one before it.
    if (attese > 0) {
        const int spazio = elencoRighe_->spacing();
        // 80 waiting lines of 16 pixels with a spacing of 8 give 80 * 24 - 8 = 1912; the layout
        // itself adds the gap above the blank.
        resto_->setFixedHeight(attese * (altezzaStimata() + spazio) - spazio);
    }
    // Places the rows now rather than at the next event loop pass, so code that looks at positions
    // afterwards finds the new ones.
    layout()->activate();
}

int SchedaSezione::altezzaStimata() const { return QFontMetrics(Stile::carattere(Stile::Testo::finestra)).height(); }

bool SchedaSezione::costruisciVisibili() {
    if (!resto_->isVisible()) return false;
    // The region is in the blank's own coordinates, so its bottom tells how far below the last
    // built row the view reaches.
    const QRect visto = resto_->visibleRegion().boundingRect();
    if (visto.isEmpty()) return false;
    // A screenful further down, so that scrolling finds rows already there.
    constexpr int oltre = 400;
    const int passo = altezzaStimata() + elencoRighe_->spacing();
    // With steps of 24 pixels and a bottom at 199, (199 + 400) / 24 + 1 asks for 25 rows. Lines
    // that wrap are taller than the estimate, so the rows may reach further down than that.
    const std::size_t nuove = static_cast<std::size_t>((visto.bottom() + oltre) / passo + 1);
    const std::size_t prima = righe_.size();
    costruisciFinoA(prima + nuove);
    return righe_.size() > prima;
}

std::string SchedaSezione::rigaNonAggiunta() const {
    return std::string(Testo::rifila(campo_->text().toStdString()));
}

void SchedaSezione::aggiornaPulsante() {
    aggiungi_->setEnabled(!dati_.nonScrivibile && !rigaNonAggiunta().empty());
}

bool SchedaSezione::eventFilter(QObject* oggetto, QEvent* evento) {
    // Return in the field adds the line and goes no further: the window's
    // prominent button never sees it.
    if (oggetto == campo_ && evento->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            // The result is ignored: the key is consumed even when the field is blank or the add
            // fails.
            aggiungi();
            return true;
        }
    }
    return Riquadro::eventFilter(oggetto, evento);
}

bool SchedaSezione::aggiungi() {
    const std::string riga = rigaNonAggiunta();
    if (riga.empty()) return true;
    Progetti& progetti = ambiente_.progetti;
    // Looked up by id at each add, so the line goes to the project as the model has it now.
    const std::optional<Progetto> progetto = progetti.progetto(progetto_);
    if (!progetto) return false;
    if (progetti.aggiungiRiga(riga, dati_.sezione.id, *progetto)) {
        campo_->clear();
        return true;
    }
    // The text stays in the field, and the card says why, beside it.
    erroreAggiunta_->imposta(progetti.errore().value_or(
        L("Non ho aggiunto la riga: il quaderno non è cambiato.", "The line wasn't added: the notebook was left as it was.")));
    erroreAggiunta_->show();
    return false;
}
