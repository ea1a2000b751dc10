/*
 * Shows a notebook's saved copies in a list beside the text of the chosen one, and puts that one
 * back after a question. The widgets are built once, in the constructor; afterwards ricostruisci()
 * reads the model again and updates them in place. A click on a row, a change signal and a showing
 * of the view all ask for that same pass through ricostruzione_. The choice is kept as a path
 * rather than an index, since positions shift when copies come or go. ricostruisci() and
 * conferma() both turn it into an index through selezionata(), so the list, the preview and the
 * question follow one rule.
 */
#include "app/setup/versioni_view.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/setup/controlli.hpp"
#include "app/setup/testi_cura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/numeri.hpp"
#include "app/windows/testi_finestre.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// One copy in the list: its date over its number of entries, the whole row
// clickable, tinted while it is the selected copy (checked).
class RigaCopia : public QAbstractButton {
  public:
    RigaCopia()
        : data_(new Scritta("", Testo::finestra)),
          righe_(new Scritta("", Testo::richiamo, Colore::secondario)) {
        // A click toggles the button by itself, so a click on the selected row would clear its
        // tint; the pass that the click asks for sets the state again through imposta().
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        data_->setObjectName(QStringLiteral("data"));
        data_->setFont(Stile::carattere(Testo::finestra, QFont::Medium));
        data_->setWordWrap(false);  // the list is as wide as its longest date
        righe_->setObjectName(QStringLiteral("righe"));
        // The labels cover most of the row: with the mouse passing through them, a press lands on
        // the button itself.
        for (QWidget* parte : {static_cast<QWidget*>(data_), static_cast<QWidget*>(righe_)}) {
            parte->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // The labels are created without a parent; this layout, installed on the row, adopts them
        // as they are added.
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(6, 6, 6, 6);
        colonna->setSpacing(1);
        colonna->addWidget(data_);
        colonna->addWidget(righe_);
        // The height stays that of the two labels, so spare room in the list goes to the stretch
        // under the rows.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // `data`: the copy's date as the list shows it.
    void imposta(const Copie::Copia& copia, const std::string& data, bool adesso,
                 bool selezionata) {
        data_->imposta(data);
        const std::string righe =
            quanti(Copie::numeroRighe(copia.testo()), L("1 riga", "1 line"), L(" righe", " lines"));
        // Only the wording marks the current notebook: 4 entries read "now · 4 lines" there and "4
        // lines" in another copy.
        righe_->imposta(adesso ? L("adesso · ", "now · ") + righe : righe);
        setChecked(selezionata);
    }

    // The list's width in ricostruisci() is measured from these hints, so they have to follow the
    // labels' current text.
    QSize sizeHint() const override { return layout()->sizeHint(); }

  protected:
    // QAbstractButton leaves painting to its subclasses. Only the background and the focus mark
    // are drawn here; the labels, being child widgets, paint themselves on top.
    void paintEvent(QPaintEvent*) override {
        QPainter pittore(this);
        pittore.setRenderHint(QPainter::Antialiasing);
        pittore.setPen(Qt::NoPen);
        if (isChecked()) {
            pittore.setBrush(Stile::tinta(Colore::accento, palette(), 0.15));
            pittore.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        if (hasFocus()) disegnaFuoco(pittore, QRectF(rect()), 6, palette());
    }

  private:
    Scritta* data_;
    Scritta* righe_;
};

// The copies' dates as the list and the restore question show them: two
// copies of the same minute differ by their seconds.
std::vector<std::string> date(const std::vector<Copie::Copia>& copie) {
    // All the dates go in one call because whether one needs its seconds depends on the others.
    // Entry i of the result belongs to copy i.
    std::vector<Date::Istante> istanti;
    for (const Copie::Copia& copia : copie) istanti.push_back(copia.data);
    return TestiCura::date(istanti);
}

}  // namespace

// The order matters at the end: creaCorpo() sets corpo_, areaElenco_, righe_ and anteprima_, and
// ricostruisci() writes to all of them, so the first pass comes after every widget exists.
VersioniView::VersioniView(Ambiente ambiente, std::string id, std::function<void()> chiudi,
                           std::optional<std::vector<Copie::Copia>> copieFisse, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      id_(std::move(id)),
      chiudi_(std::move(chiudi)),
      copieFisse_(std::move(copieFisse)),
      ricostruzione_(this, [this] { ricostruisci(); }) {
    setObjectName(QStringLiteral("versioni"));
    setFont(Stile::carattereFinestra());
    setFixedSize(larghezza, altezza);

    titolo_ = new Scritta("", Testo::finestra);
    titolo_->setObjectName(QStringLiteral("titolo"));
    titolo_->setFont(Stile::carattere(18, QFont::DemiBold));
    spiegazione_ = new Scritta("", Testo::finestra, Colore::secondario);
    spiegazione_->setObjectName(QStringLiteral("spiegazione"));
    // This text is set once, here; ricostruisci() just shows or hides the label.
    cartellaSparita_ =
        new Scritta(TestiFinestre::cartellaSparita() +
                        L(" Le copie si possono leggere, ma non ripristinare finché non torna.",
                          " The copies can be read, but not restored until it comes back."),
                    Testo::finestra, Colore::arancio);
    cartellaSparita_->setObjectName(QStringLiteral("cartellaSparita"));
    nessunaCopia_ = new Scritta(L("Ancora nessuna copia.", "No copies yet."), Testo::finestra,
                                Colore::terziario);
    nessunaCopia_->setObjectName(QStringLiteral("nessunaCopia"));

    QPushButton* chiudiPulsante =
        pulsanteStandard(L("Chiudi", "Close"), Stile::carattereFinestra());
    chiudiPulsante->setObjectName(QStringLiteral("chiudi"));
    // In a sheet Return belongs to the prominent button, even while this
    // one has the focus.
    chiudiPulsante->setAutoDefault(false);
    connect(chiudiPulsante, &QPushButton::clicked, this, [this] { chiudi_(); });
    ripristina_ = new PulsantePrincipale(L("Ripristina questa versione", "Restore this version"),
                                         [this] { conferma(); });
    ripristina_->setObjectName(QStringLiteral("ripristina"));
    auto* fondo = new QHBoxLayout;
    fondo->setSpacing(8);
    fondo->addStretch(1);
    fondo->addWidget(chiudiPulsante, 0, Qt::AlignVCenter);
    fondo->addWidget(ripristina_, 0, Qt::AlignVCenter);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(20, 20, 20, 20);
    colonna->setSpacing(12);
    colonna->addWidget(titolo_);
    colonna->addWidget(spiegazione_);
    colonna->addWidget(cartellaSparita_);
    // This label and the body have the same stretch and ricostruisci() shows exactly one of them,
    // so whichever is visible fills the middle and the buttons stay at the bottom.
    colonna->addWidget(nessunaCopia_, 1, Qt::AlignTop);
    colonna->addWidget(creaCorpo(), 1);
    colonna->addLayout(fondo);

    // With this view as the context object, Qt drops the connection when the view is destroyed, so
    // the lambda cannot run on a dead view.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    ricostruisci();
}

// Builds the list and the preview side by side, empty; ricostruisci() fills them. The returned
// widget has no parent until the constructor adds it to its column.
QWidget* VersioniView::creaCorpo() {
    corpo_ = new QWidget;
    corpo_->setObjectName(QStringLiteral("corpo"));

    auto* elenco = new QWidget;
    elenco->setObjectName(QStringLiteral("elenco"));
    auto* colonnaElenco = new QVBoxLayout(elenco);
    colonnaElenco->setContentsMargins(0, 0, 0, 0);
    colonnaElenco->setSpacing(0);
    // The rows get a layout of their own nested in the column, so the stretch that keeps them at
    // the top stays outside the layout righe_ works on.
    righe_ = std::make_unique<ElencoPerChiave>(new QVBoxLayout);
    righe_->disposizione()->setContentsMargins(0, 0, 0, 0);
    righe_->disposizione()->setSpacing(4);
    colonnaElenco->addLayout(righe_->disposizione());
    colonnaElenco->addStretch(1);
    areaElenco_ = areaCheScorre(elenco, "areaElenco");
    // A starting width; ricostruisci() sets it again once the dates are known.
    areaElenco_->setFixedWidth(190);

    auto* fondoAnteprima = new Riquadro(Colore::primario, 0.05, 6);
    anteprima_ = new QPlainTextEdit;
    anteprima_->setObjectName(QStringLiteral("anteprima"));
    anteprima_->setReadOnly(true);
    // Has to follow setReadOnly(), which resets these flags to selection by mouse alone; the
    // keyboard flag lets the caret move and select without a mouse.
    anteprima_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    anteprima_->setFrameShape(QFrame::NoFrame);
    anteprima_->setFont(Stile::carattereFisso(Testo::richiamo));
    anteprima_->document()->setDocumentMargin(6);  // 8 from the box, with its room for the focus
    // Neither the viewport nor the editor paints its own background, so the tint of the box behind
    // shows through.
    anteprima_->viewport()->setAutoFillBackground(false);
    anteprima_->setAutoFillBackground(false);
    // The read-only text shows only a caret where it has the focus: its box
    // marks it, around the text and its scroll bar.
    fondoAnteprima->segnaFuocoDi(*anteprima_);
    auto* colonnaAnteprima = new QVBoxLayout(fondoAnteprima);
    colonnaAnteprima->setContentsMargins(2, 2, 2, 2);
    colonnaAnteprima->addWidget(anteprima_);

    auto* riga = new QHBoxLayout(corpo_);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(12);
    riga->addWidget(areaElenco_);
    riga->addWidget(fondoAnteprima, 1);
    return corpo_;
}

std::optional<std::size_t> VersioniView::selezionata(const std::vector<Copie::Copia>& copie,
                                                     const std::optional<std::string>& scelta,
                                                     bool primaAttuale) {
    // Without a pick the loop does not run; a pick whose path is no longer listed runs through it
    // and falls to the defaults below.
    for (std::size_t i = 0; scelta && i < copie.size(); ++i) {
        if (copie[i].percorso == *scelta) return i;
    }
    // With 3 copies and the notebook in place this gives 1, the latest text that differs in time
    // from now. With a single copy there is nothing before it, so the next line gives 0.
    if (primaAttuale && copie.size() >= 2) return 1;
    if (!copie.empty()) return 0;
    return std::nullopt;
}

// Gives a fresh list at each call, so an index is valid just for the list it was computed from. A
// fixed list wins even when it is empty; an unknown id gives no copies.
std::vector<Copie::Copia> VersioniView::copie() const {
    if (copieFisse_) return *copieFisse_;
    const std::optional<Progetto> progetto = ambiente_.progetti.progetto(id_);
    return progetto ? ambiente_.progetti.versioni(*progetto) : std::vector<Copie::Copia>{};
}

// False both for an id the model does not know and for a known notebook that is not there.
bool VersioniView::primaAttuale() const {
    const Progetto* progetto = ambiente_.progetti.cerca(id_);
    return progetto != nullptr && progetto->esiste();
}

// Derives the whole state of the view from the model and scelta_, so it can run any number of
// times and in any state. One list of copies, read once, serves the selection, the rows and the
// preview, which keeps their indices in step.
void VersioniView::ricostruisci() {
    const std::optional<Progetto> progetto = ambiente_.progetti.progetto(id_);
    const std::string nome = progetto ? progetto->nome() : "";
    titolo_->imposta(L("Versioni precedenti · ", "Previous versions · ") + nome);
    // Without the notebook, the newest copy is its last version, not now.
    const bool attuale = primaAttuale();
    const std::string giorni = std::to_string(Copie::giorni);
    spiegazione_->imposta(
        attuale
            ? L("Brevano salva una copia del quaderno a ogni cambio e la tiene " + giorni +
                    " giorni. La prima è il quaderno di adesso.",
                "Brevano saves a copy of the notebook at every change and keeps it for " + giorni +
                    " days. The first one is the current notebook.")
            : L("Brevano salva una copia del quaderno a ogni cambio e la tiene " + giorni +
                    " giorni. La prima è l'ultima versione del quaderno, che ora non c'è.",
                "Brevano saves a copy of the notebook at every change and keeps it for " + giorni +
                    " days. The first one is the last version of the notebook, "
                    "which is not there now."));
    // Not the opposite of attuale: a notebook deleted from a folder that still exists is not
    // current, yet its folder is there and it can be restored.
    const bool sparita = progetto && progetto->cartellaSparita;
    cartellaSparita_->setVisible(sparita);

    const std::vector<Copie::Copia> copie = this->copie();
    const std::optional<std::size_t> scelta = selezionata(copie, scelta_, attuale);
    nessunaCopia_->setVisible(copie.empty());
    corpo_->setVisible(!copie.empty());

    std::vector<std::string> chiavi;
    for (const Copie::Copia& copia : copie) chiavi.push_back(copia.percorso);
    const std::vector<std::string> etichette = date(copie);
    // Serves new and kept rows alike. The object name follows the position, so it is renewed too:
    // a kept row moves down when a newer copy arrives. An empty scelta equals no index, leaving
    // all rows unselected.
    auto aggiorna = [&](QWidget* vista, std::size_t i) {
        auto* riga = static_cast<RigaCopia*>(vista);
        riga->setObjectName(QStringLiteral("copia%1").arg(i));
        riga->imposta(copie[i], etichette[i], attuale && i == 0, scelta == i);
    };
    righe_->allinea(
        chiavi,
        [&](std::size_t i) {
            auto* riga = new RigaCopia;
            // The path is captured by value because the row can outlive this pass, and by then its
            // index may belong to another copy.
            connect(riga, &QAbstractButton::clicked, this, [this, percorso = copie[i].percorso] {
                scelta_ = percorso;
                ricostruzione_.chiedi();
            });
            aggiorna(riga, i);
            return riga;
        },
        aggiorna);
    // At least 190 wide, and wider when a date would not fit on one line.
    const int elenco = areaElenco_->widget()->sizeHint().width() +
                       areaElenco_->verticalScrollBar()->sizeHint().width();
    areaElenco_->setFixedWidth(std::max(190, elenco));

    // The preview is read anew each time; only a different text replaces
    // the shown one, so the reader's place and selection stay.
    const std::string testo = scelta ? copie[*scelta].testo() : std::string();
    // testoMostrato_ starts empty, like the preview, so the comparison holds from the first pass
    // on.
    if (testo != testoMostrato_) {
        testoMostrato_ = testo;
        anteprima_->setPlainText(QString::fromStdString(testo));
    }
    // Putting back the current notebook would change nothing, so the button goes when copy 0 is
    // selected and is current. With the notebook gone, copy 0 is its last version and keeps the
    // button.
    ripristina_->setVisible(scelta.has_value() && (*scelta != 0 || !attuale));
    // With the folder gone the button stays in sight but disabled, and its tooltip gives the
    // reason.
    ripristina_->setEnabled(!sparita);
    ripristina_->setToolTip(
        QString::fromStdString(sparita ? TestiFinestre::cartellaSparita() : ""));
}

void VersioniView::conferma() {
    // Read before the question and used after it: the copy named in the title is the one restored,
    // even if the list changes while the dialog is open.
    const std::vector<Copie::Copia> copie = this->copie();
    const std::optional<std::size_t> scelta = selezionata(copie, scelta_, primaAttuale());
    const std::string data = scelta ? date(copie)[*scelta] : "";
    Avviso domanda;
    domanda.titolo =
        L("Rimettere la versione del " + data + "?", "Put back the version from " + data + "?");
    domanda.testo =
        L("Il quaderno di adesso resta fra le versioni precedenti: puoi tornarci quando vuoi.",
          "The current notebook stays among the previous versions: you can go back to it "
          "whenever you like.");
    domanda.pulsanti = {L("Ripristina", "Restore"), L("Annulla", "Cancel")};
    domanda.stile = Avviso::Stile::attenzione;
    // Button 0 is Restore. Cancel gives 1 and a dialog closed without an answer another nonzero
    // value, so both leave the notebook and the view as they are.
    if (ambiente_.piattaforma.dialoghi->avvisa(domanda) != 0 || !scelta) return;
    // Looked up again after the dialog, since the project may have left the model meanwhile; then
    // nothing is restored and the view still closes.
    if (const std::optional<Progetto> progetto = ambiente_.progetti.progetto(id_)) {
        ambiente_.progetti.ripristina(copie[*scelta], *progetto);
    }
    chiudi_();
}

// Catches what no signal announced, such as a copy's file removed from disk. It asks for a pass
// rather than running one inside the event.
void VersioniView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Copies may have come or gone while hidden.
    ricostruzione_.chiedi();
}
