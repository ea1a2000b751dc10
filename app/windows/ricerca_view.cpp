/*
 * Searches the notebooks as the user types and shows the hits grouped by notebook, each with the
 * matching words highlighted. Typing, a change in the model and reopening the window all lead to
 * ricostruisci, which splits the text into words, queries the model and lines up groups and
 * buttons with the answer. cercato_ remembers the text the shown hits belong to, so a key pressed
 * before the pending rebuild can force one first. While chiusa_ is set nothing is searched, and
 * the next show asks for a fresh pass.
 */
#include "app/windows/ricerca_view.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>

#include "app/windows/componenti.hpp"
#include "app/windows/fuoco_in_vista.hpp"
#include "app/windows/numeri.hpp"
#include "app/windows/testi_ricerca.hpp"
#include "core/base/testo.hpp"
#include "core/links/altri_tool.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/ricerca.hpp"

using Stile::Colore;

namespace {

// The key looked up in the model's appTool() to tell whether Pannoro is installed.
constexpr std::string_view pannoro = "pannoro";

// One hit: the section and date over the highlighted entry; a click opens
// the notebook at the line, or the archive file.
class PulsanteRisultato : public QAbstractButton {
public:
    // The line is copied into riga_ because aggiorna highlights it again for later searches, and
    // the click handler keeps its own copy of the hit. The reference passed in belongs to
    // containers that last only for one rebuild.
    PulsanteRisultato(Progetti& progetti, const Ricerca::Risultato& risultato)
        : riga_(risultato.riga), testo_(new RigaEvidenziata) {
        setObjectName(QStringLiteral("risultato"));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the mouse enters or leaves; paintEvent needs that, as
        // its colour depends on underMouse().
        setAttribute(Qt::WA_Hover);
        // A click leaves the keyboard in the search field; Tab reaches a hit.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setToolTip(QString::fromStdString(risultato.sezione == "archivio"
                                              ? L("Apri l'archivio", "Open the archive")
                                              : L("Apri il quaderno su questa riga", "Open the notebook at this line")));
        Progetti* modello = &progetti;
        connect(this, &QAbstractButton::clicked, this, [modello, risultato] { modello->mostraRisultato(risultato); });

        auto* sezione = new Scritta(Ricerca::titoloSezione(risultato.sezione), Stile::Testo::richiamo, Colore::secondario);
        sezione->setObjectName(QStringLiteral("sezione"));
        sezione->setFont(Stile::carattere(Stile::Testo::richiamo, QFont::Medium));
        sezione->setWordWrap(false);
        auto* testata = new QHBoxLayout;
        testata->setSpacing(6);
        testata->addWidget(sezione);
        // An entry without a date gets no label, and so no stray "·" after the section.
        if (std::optional<std::string> data = risultato.data()) {
            auto* quando = new Scritta("· " + *data, Stile::Testo::richiamo, Colore::secondario);
            quando->setObjectName(QStringLiteral("data"));
            quando->setWordWrap(false);
            testata->addWidget(quando);
        }
        testata->addStretch(1);

        // The entry comes from a file: it is shown as plain text, and no
        // part of it reacts to the mouse.
        testo_->setObjectName(QStringLiteral("riga"));
        testo_->setFont(Stile::carattereFinestra());

        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(8, 8, 8, 8);
        colonna->setSpacing(2);
        colonna->addLayout(testata);
        colonna->addWidget(testo_);
        // Lets clicks and hovering over the labels reach the button itself. This has to come after
        // the layouts are in place, because only then are the labels children of the button and
        // found here.
        for (QWidget* figlio : findChildren<QWidget*>()) figlio->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Sets the text and the highlights together. The constructor leaves the entry blank, so this
    // must run once for a new button, and again whenever the searched words change.
    void aggiorna(const std::vector<std::string>& parti) {
        testo_->imposta(QString::fromStdString(riga_), RicercaView::evidenziato(riga_, parti));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter pittore(this);
        pittore.setRenderHint(QPainter::Antialiasing);
        pittore.setPen(Qt::NoPen);
        // Pressed wins over hovered, and hovered over idle, since the mouse is usually over a
        // button that is being pressed.
        const double opacita = isDown() ? 0.18 : underMouse() ? 0.12 : 0.08;
        pittore.setBrush(Stile::tinta(Colore::accento, palette(), opacita));
        pittore.drawRoundedRect(QRectF(rect()), 8, 8);
        if (hasFocus()) disegnaFuoco(pittore, QRectF(rect()), 8, palette());
    }

    // Return and Enter open a focused hit, as Space does.
    void keyPressEvent(QKeyEvent* evento) override {
        if (tastoInvio(*evento)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(evento);
    }

private:
    std::string riga_;
    RigaEvidenziata* testo_;
};

// The hits of one notebook under its name.
class GruppoRisultati : public QWidget {
public:
    // Creates an empty group; the name, symbol and hits arrive with aggiorna, so one group can
    // serve a whole series of searches.
    GruppoRisultati()
        : simbolo_(new Simbolo("book.closed", Colore::accento, 15)),
          titolo_(new Scritta("", Stile::Testo::titoletto, Colore::accento)),
          righe_(new QVBoxLayout) {
        setObjectName(QStringLiteral("gruppo"));
        titolo_->setObjectName(QStringLiteral("titolo"));
        simbolo_->setObjectName(QStringLiteral("simbolo"));
        auto* testata = new QHBoxLayout;
        testata->setSpacing(6);
        testata->addWidget(simbolo_, 0, Qt::AlignVCenter);
        testata->addWidget(titolo_, 1);
        righe_.disposizione()->setContentsMargins(0, 0, 0, 0);
        righe_.disposizione()->setSpacing(6);
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(6);
        colonna->addLayout(testata);
        colonna->addLayout(righe_.disposizione());
    }

    // `quaderno`: the notebook path the hits belong to.
    void aggiorna(Progetti& progetti, const std::string& quaderno,
                  const std::vector<Ricerca::Risultato>& risultati, const std::vector<std::string>& parti) {
        // A notebook that belongs to no known project is still listed, with its path as the title.
        // The general notebook has a fixed title and the globe; any other shows its project's
        // name.
        const std::optional<Progetto> progetto = progetti.progettoDelQuaderno(quaderno);
        const bool generale = progetto && progetto->generale;
        simbolo_->imposta(generale ? "globe" : "book.closed", Colore::accento);
        titolo_->imposta(!progetto ? quaderno
                         : generale ? L("Regole per tutti i progetti", "Rules for all projects")
                                    : progetto->nome());
        std::vector<std::string> chiavi;
        for (const Ricerca::Risultato& risultato : risultati) chiavi.push_back(risultato.id());
        // Buttons are keyed by the hit's id. The update step hands the current words to the
        // buttons, because the same line can match again with different words to highlight. The
        // cast holds because the builder creates nothing but PulsanteRisultato.
        righe_.allinea(
            chiavi, [&](std::size_t i) { return new PulsanteRisultato(progetti, risultati[i]); },
            [&](QWidget* vista, std::size_t) { static_cast<PulsanteRisultato*>(vista)->aggiorna(parti); });
    }

    // The hits' buttons, in their order.
    std::vector<QWidget*> pulsanti() const { return righe_.viste(); }

  private:
    Simbolo* simbolo_;
    Scritta* titolo_;
    ElencoPerChiave righe_;
};

// The domain of the maker's web site, as the texts name it.
std::string dominioProduttore() {
    std::string_view sito = AltriTool::sitoProduttore;
    if (std::size_t schema = sito.find("://"); schema != std::string_view::npos) sito.remove_prefix(schema + 3);
    return std::string(sito.substr(0, sito.find('/')));
}

}  // namespace

// Builds the whole window, then runs the first search directly. That call must stay last:
// ricostruisci uses the groups, the summary and the hand-off link, and the link exists only after
// creaPassaggioPannoro.
RicercaView::RicercaView(Ambiente ambiente, const std::string& iniziale, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      ricostruzione_(this, [this] { ricostruisci(); }),
      campo_(new QLineEdit),
      area_(new QScrollArea),
      risultati_(new QWidget),
      riepilogo_(new Scritta("", Stile::Testo::finestra, Colore::secondario)),
      gruppi_(new QVBoxLayout),
      altri_(new Scritta(L("Ci sono altri risultati: scrivi qualche parola in più.",
                           "There are more results: add a few more words."),
                         Stile::Testo::richiamo, Colore::secondario)) {
    setObjectName(QStringLiteral("ricerca"));
    setWindowTitle(QString::fromStdString(L("Brevano — Cerca nei quaderni", "Brevano — Search notebooks")));
    setFont(Stile::carattereFinestra());
    setMinimumSize(560, 420);
    resize(640, 560);

    campo_->setObjectName(QStringLiteral("campo"));
    campo_->setFont(Stile::carattere(15));
    campo_->setPlaceholderText(QString::fromStdString(TestiRicerca::campo()));
    campo_->setClearButtonEnabled(true);
    // The initial text is set before textChanged is connected, so it asks for no rebuild of its
    // own; the direct call at the end of the constructor searches for it.
    campo_->setText(QString::fromStdString(iniziale));
    connect(campo_, &QLineEdit::textChanged, this, [this] { ricostruzione_.chiedi(); });
    // Lets eventFilter see Down and Return before the field handles them.
    campo_->installEventFilter(this);
    auto* rigaCampo = new QHBoxLayout;
    rigaCampo->setSpacing(10);
    rigaCampo->addWidget(new Simbolo("magnifyingglass", Colore::accento, 20), 0, Qt::AlignVCenter);
    rigaCampo->addWidget(campo_, 1);

    auto* spiegazione = new Scritta(TestiRicerca::spiegazione(), Stile::Testo::richiamo, Colore::secondario);
    spiegazione->setObjectName(QStringLiteral("spiegazione"));

    riepilogo_->setObjectName(QStringLiteral("riepilogo"));
    altri_->setObjectName(QStringLiteral("altri"));
    gruppi_.disposizione()->setContentsMargins(0, 0, 0, 0);
    gruppi_.disposizione()->setSpacing(14);
    // One widget holds the summary, the groups, the notice of more results and the Pannoro link,
    // so hiding it clears everything below the field at once.
    risultati_->setObjectName(QStringLiteral("risultati"));
    auto* elenco = new QVBoxLayout(risultati_);
    elenco->setContentsMargins(0, 0, 0, 0);
    elenco->setSpacing(14);
    elenco->addWidget(riepilogo_);
    elenco->addLayout(gruppi_.disposizione());
    elenco->addWidget(altri_);
    elenco->addWidget(divisore());
    elenco->addWidget(creaPassaggioPannoro());

    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("contenuto"));
    auto* colonnaContenuto = new QVBoxLayout(contenuto);
    colonnaContenuto->setContentsMargins(0, 0, 0, 0);
    colonnaContenuto->addWidget(risultati_);
    colonnaContenuto->addStretch(1);
    area_->setObjectName(QStringLiteral("area"));
    seguiIlFuoco(*area_);
    area_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the area, which lets long entries wrap; with the horizontal
    // bar off, anything wider could not be reached.
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidget(contenuto);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(18, 18, 18, 18);
    colonna->setSpacing(12);
    colonna->addLayout(rigaCampo);
    colonna->addWidget(spiegazione);
    colonna->addWidget(divisore());
    colonna->addWidget(area_, 1);

    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] { ricostruzione_.chiedi(); });
    ricostruisci();
}

// Makes the block with the Pannoro link and sets cercaConPannoro_ and spiegazionePannoro_. The
// block has no parent yet; the layout that the caller adds it to gives it one.
QWidget* RicercaView::creaPassaggioPannoro() {
    auto* blocco = new QWidget;
    blocco->setObjectName(QStringLiteral("passaggioPannoro"));
    cercaConPannoro_ =
        new PulsanteCollegamento(TestiRicerca::pannoro(), Stile::Testo::finestra, [this] {
            // The outcome is kept in a member because the explanation is written again at later
            // rebuilds, which must still know whether the search was copied. The text passed on is
            // what the field holds at the click.
            copiataPerPannoro_ = ambiente_.progetti.cercaConPannoro(campo_->text().toStdString());
            aggiornaPassaggioPannoro();
        });
    cercaConPannoro_->setObjectName(QStringLiteral("cercaConPannoro"));
    spiegazionePannoro_ = new Scritta("", Stile::Testo::richiamo, Colore::secondario);
    spiegazionePannoro_->setObjectName(QStringLiteral("spiegazionePannoro"));
    auto* testi = new QVBoxLayout;
    testi->setSpacing(4);
    testi->addWidget(cercaConPannoro_);
    testi->addWidget(spiegazionePannoro_);
    auto* riga = new QHBoxLayout(blocco);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(8);
    riga->addWidget(new Simbolo("bubble.left.and.text.bubble.right", Colore::accento, 16), 0, Qt::AlignTop);
    riga->addLayout(testi, 1);
    return blocco;
}

// Qt sends ActivationChange both when the window gains and when it loses activation; the
// isActiveWindow() check keeps only the first. Selecting the text lets a typed key replace the old
// query, while an arrow key keeps it.
void RicercaView::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // Each time the window comes forward the user can type a new query at
    // once, or go on with the one there.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow()) {
        campo_->setFocus(Qt::ActiveWindowFocusReason);
        campo_->selectAll();
    }
}

// Takes Down and Return from the field and leaves every other key to it. The two are consumed even
// when there is no hit, so they have no other effect in the field.
bool RicercaView::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto != campo_ || evento->type() != QEvent::KeyPress)
        return QWidget::eventFilter(oggetto, evento);
    const auto& tasto = static_cast<const QKeyEvent&>(*evento);
    // Down counts only without modifiers; with Shift or Ctrl held it goes to the field as usual.
    const bool giu = tasto.key() == Qt::Key_Down && tasto.modifiers() == Qt::NoModifier;
    if (!giu && !tastoInvio(tasto)) return false;
    if (QAbstractButton* primo = primoRisultato()) {
        // Down moves the keyboard to the first hit, Return opens it. Repeats from a held Return
        // are ignored, so holding the key does not open the hit again and again.
        if (giu)
            primo->setFocus(Qt::TabFocusReason);
        else if (!tasto.isAutoRepeat())
            primo->click();
    }
    return true;
}

// Returns the first button of the first group that has one, or null when nothing was found. It may
// rebuild the list, so pointers to buttons obtained before the call may no longer be valid.
QAbstractButton* RicercaView::primoRisultato() {
    // A key typed just before may not have been searched for yet.
    if (campo_->text() != cercato_) ricostruisci();
    for (QWidget* gruppo : gruppi_.viste()) {
        const std::vector<QWidget*> pulsanti = static_cast<GruppoRisultati*>(gruppo)->pulsanti();
        if (!pulsanti.empty()) return static_cast<QAbstractButton*>(pulsanti.front());
    }
    return nullptr;
}

// A spontaneous hide comes from the window system, as when the window is minimised, and leaves the
// search running. Only a hide made by the program counts as closing: it stops the rebuilds and
// tells the model that the search is over.
void RicercaView::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    if (evento->spontaneous()) return;
    chiusa_ = true;
    ambiente_.progetti.lasciaRicerca();
}

// Reads and clears chiusa_ in one step. A rebuild is needed only after a real close, since
// ricostruisci skipped whatever changed in the meantime.
void RicercaView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!std::exchange(chiusa_, false)) return;
    ricostruzione_.chiedi();
}

// Chooses one of three explanations. A missing Pannoro comes first, so the text about the
// clipboard appears only if it is installed and the last click reported success.
void RicercaView::aggiornaPassaggioPannoro() {
    // Whether Pannoro is installed, as the model's refresh last found it:
    // typing never waits on a look for its desktop entry.
    if (!ambiente_.progetti.appTool().count(std::string(pannoro))) {
        spiegazionePannoro_->imposta(L("Pannoro ritrova quello che hai detto nelle chat con le AI: scoprilo su ",
                                       "Pannoro finds what you said in your AI chats: find out more on ") +
                                     dominioProduttore() + ".");
    } else if (copiataPerPannoro_) {
        spiegazionePannoro_->imposta(L("Pannoro è aperto e la ricerca è negli appunti: incollala nel suo campo di ricerca.",
                                       "Pannoro is open and the search is on the clipboard: paste it into its search field."));
    } else {
        spiegazionePannoro_->imposta(L("Pannoro ritrova quello che hai detto nelle chat con le AI.",
                                       "Pannoro finds what you said in your AI chats."));
    }
}

// Brings the whole window in line with the field and the model. The signal stays connected while
// the window is closed, so the check on chiusa_ is what keeps a hidden window from searching.
void RicercaView::ricostruisci() {
    if (chiusa_) return;
    // Recorded before the early return below, so that text without any search word also counts as
    // searched and primoRisultato does not repeat the work.
    cercato_ = campo_->text();
    const std::string testo = cercato_.toStdString();
    const std::vector<std::string> parti = Ricerca::parti(testo);
    risultati_->setVisible(!parti.empty());
    // With no words to look for, the groups are emptied as well as hidden; otherwise Return in the
    // field could still open a hit from the previous search. An empty list of keys has nothing to
    // build or update, hence the null functions.
    if (parti.empty()) {
        gruppi_.allinea({}, nullptr, nullptr);
        return;
    }
    Progetti& progetti = ambiente_.progetti;
    // The model gets the text as typed; the split words serve here to decide whether to search and
    // what to highlight.
    const std::vector<Ricerca::Risultato> risultati = progetti.cercaNeiQuaderni(testo);

    const std::size_t h = risultati.size();
    if (h == 0) {
        riepilogo_->setFont(Stile::carattereFinestra());
        riepilogo_->imposta(L("Nessun quaderno contiene «" + testo + "».", "No notebook contains “" + testo + "”."));
    } else {
        riepilogo_->setFont(Stile::carattere(Stile::Testo::richiamo, QFont::Medium));
        riepilogo_->imposta(
            quanti(h, L("1 riga trovata", "1 line found"), L(" righe trovate", " lines found")));
    }

    // The groups follow the order in which the notebooks were searched.
    std::vector<std::string> quaderni;
    // The map would sort the notebooks by path, so quaderni keeps the order of first appearance
    // beside it. Hits from beta, alfa, beta give quaderni = beta, alfa, with two hits stored under
    // beta.
    std::map<std::string, std::vector<Ricerca::Risultato>> perQuaderno;
    for (const Ricerca::Risultato& risultato : risultati) {
        std::vector<Ricerca::Risultato>& suoi = perQuaderno[risultato.progetto];
        // An empty list means that this is the notebook's first hit, so its path is added to the
        // order just once.
        if (suoi.empty()) quaderni.push_back(risultato.progetto);
        suoi.push_back(risultato);
    }
    // Groups are keyed by the notebook's path and built empty; this step fills them. It refers to
    // local containers, so it is valid only while this function runs.
    auto aggiorna = [&](QWidget* vista, std::size_t i) {
        static_cast<GruppoRisultati*>(vista)->aggiorna(progetti, quaderni[i], perQuaderno[quaderni[i]], parti);
    };
    gruppi_.allinea(quaderni, [](std::size_t) { return new GruppoRisultati; }, aggiorna);

    // Tab goes from the field through the hits as they are shown, then to
    // the hand-off link.
    QWidget* prima = campo_;
    // The order is laid again at each rebuild because buttons come and go. Two hits give field,
    // first hit, second hit, link; with no hits the link follows the field directly.
    for (QWidget* gruppo : gruppi_.viste()) {
        for (QWidget* pulsante : static_cast<GruppoRisultati*>(gruppo)->pulsanti()) {
            setTabOrder(prima, pulsante);
            prima = pulsante;
        }
    }
    setTabOrder(prima, cercaConPannoro_);

    // Reaching Ricerca::massimo is enough to show the notice; one hit fewer hides it.
    altri_->setVisible(h >= Ricerca::massimo);
    aggiornaPassaggioPannoro();
}

// Turns the matches of the words in one line into stretches of start and length for
// RigaEvidenziata. Matches are counted in characters, while a QString is indexed in UTF-16 units,
// so the work is done on characters and converted at the end. An empty line gives no stretches.
std::vector<RigaEvidenziata::Tratto> RicercaView::evidenziato(const std::string& riga,
                                                              const std::vector<std::string>& parti) {
    // Which characters to highlight.
    const std::size_t lunghezza = Testo::caratteri(riga);
    // One flag per character merges matches that overlap or touch: ranges 0 to 3 and 2 to 5, end
    // excluded, mark characters 0 to 4 and come out as a single stretch of length 5.
    std::vector<bool> segnati(lunghezza, false);
    for (const Ricerca::Evidenza& evidenza : Ricerca::evidenze(riga, parti)) {
        // Empty or reversed ranges and those that end past the line are skipped, which keeps the
        // fill inside segnati.
        if (evidenza.inizio >= evidenza.fine || evidenza.fine > lunghezza) continue;
        std::fill(segnati.begin() + static_cast<std::ptrdiff_t>(evidenza.inizio),
                  segnati.begin() + static_cast<std::ptrdiff_t>(evidenza.fine), true);
    }
    // Each run of them, from characters to UTF-16 positions.
    auto posizione = [&](std::size_t caratteri) {
        // Goes from a number of characters to the bytes they take, then to the UTF-16 units of
        // that prefix. After one emoji of four bytes, character 1 is at position 2, because the
        // emoji takes two units.
        return static_cast<int>(Testo::unitaUtf16(std::string_view(riga).substr(0, Testo::byteDeiPrimi(riga, caratteri))));
    };
    std::vector<RigaEvidenziata::Tratto> tratti;
    // Each round covers one run of equal flags, marked or not. The flags 0 1 1 0 on plain ASCII
    // give the runs 0, 1 to 2 and 3, and one stretch with start 1 and length 2.
    for (std::size_t i = 0; i < lunghezza;) {
        std::size_t j = i;
        while (j < lunghezza && segnati[j] == segnati[i]) ++j;
        if (segnati[i]) {
            const int inizio = posizione(i);
            tratti.emplace_back(inizio, posizione(j) - inizio);
        }
        // j has moved at least one step, because segnati[i] equals itself, so the loop ends.
        i = j;
    }
    return tratti;
}
