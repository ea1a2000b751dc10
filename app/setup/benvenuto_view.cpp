/*
 * Runs the five-step setup window and keeps it in line with the state of the procedure and the
 * projects. The constructor builds all the pages once, in one scrolling column between a header
 * and a button bar; ricostruisci then shows one page and refreshes the header, lists, Codex
 * notices, message and buttons. Clicks don't alter the pages directly: they call Procedura or
 * Progetti, and the change signals ask for a rebuild through ricostruzione_. The last page's
 * checkboxes take effect in inizia, which applies them, marks setup as completed and then calls
 * chiudi_.
 */
#include "app/setup/benvenuto_view.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

#include "app/platform/aggiornamenti.hpp"
#include "app/setup/accensione.hpp"
#include "app/setup/avviso_codex.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/elenco_agenti.hpp"
#include "app/setup/procedura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/tempo_fa.hpp"
#include "core/base/percorsi.hpp"
#include "core/links/agente.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/quaderno.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// Position is the step number, in both lists: ricostruisci compares a title's index with
// procedura_.passo(). Keep them equal in length and in the same order as passi_.
const std::vector<std::string> titoliItaliani = {"Benvenuto", "AI", "Progetti", "Prova", "Fatto"};
const std::vector<std::string> titoliInglesi = {"Welcome", "AIs", "Projects", "Test", "Done"};

// A vertical stack for one step: leading-aligned, spacing 14.
QVBoxLayout* colonnaPasso(QWidget* passo, const char* nome) {
    passo->setObjectName(QString::fromLatin1(nome));
    auto* colonna = new QVBoxLayout(passo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(14);
    colonna->setAlignment(Qt::AlignTop);
    return colonna;
}

// A text in the window font.
Scritta* testo(const std::string& testo, Colore colore = Colore::primario) {
    return new Scritta(testo, Testo::finestra, colore);
}

// A title in the system font at `pixel`, semibold.
Scritta* titolo(const std::string& testo, int pixel) {
    auto* scritta = new Scritta(testo, Testo::finestra);
    scritta->setFont(Stile::carattere(pixel, QFont::DemiBold));
    return scritta;
}

// A step's column that opens with its 20-pixel title and its explanation.
QVBoxLayout* colonnaPasso(QWidget* passo, const char* nome, const std::string& intestazione,
                          const std::string& spiegazione) {
    QVBoxLayout* colonna = colonnaPasso(passo, nome);
    colonna->addWidget(titolo(intestazione, 20));
    colonna->addWidget(testo(spiegazione, Colore::secondario));
    return colonna;
}

// A large symbol beside a large title, for the first and last steps.
QWidget* intestazione(int lato, const std::string& testo) {
    auto* riga = new QWidget;
    auto* disposizione = new QHBoxLayout(riga);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(12);
    disposizione->addWidget(new Simbolo("location.north.circle", Colore::accento, lato), 0,
                            Qt::AlignVCenter);
    disposizione->addWidget(titolo(testo, 22), 1, Qt::AlignVCenter);
    return riga;
}

// An explanatory row: a symbol in `colore`, 22 pixels wide, then the title
// in semibold, a blank and the text, wrapping.
QWidget* punto(const std::string& simbolo, const std::string& titolo,
               const std::string& spiegazione, Colore colore) {
    auto* riga = new QWidget;
    auto* disposizione = new QHBoxLayout(riga);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(10);
    auto* icona = new Simbolo(simbolo, colore, 18);
    // The fixed width makes the text of stacked rows start at the same place, 22 + 10 = 32 pixels
    // in, whatever the shape of each symbol.
    icona->setFixedWidth(22);
    disposizione->addWidget(icona, 0, Qt::AlignTop);
    auto* scritta = new Scritta("", Testo::finestra);
    scritta->setTextFormat(Qt::RichText);
    // Both texts are escaped because the label reads HTML: a "<" in them would otherwise start a
    // tag. The two values go into a single arg call, which fills both places in one pass, so a
    // "%2" inside the title is not taken for a placeholder.
    scritta->setText(QStringLiteral("<span style=\"font-weight:600\">%1</span> %2")
                         .arg(QString::fromStdString(titolo).toHtmlEscaped(),
                              QString::fromStdString(spiegazione).toHtmlEscaped()));
    disposizione->addWidget(scritta, 1, Qt::AlignTop);
    return riga;
}

// A symbol and a text in one colour (a project of step 2, a read of step 3).
struct Voce {
    std::string simbolo;
    std::string testo;
    Colore colore;
    bool operator==(const Voce&) const = default;
};

// The row is created without a parent; adding it to a column in mostraVoci gives it to the widget
// that holds the column.
QWidget* rigaVoce(const Voce& voce) {
    auto* riga = new QWidget;
    auto* disposizione = new QHBoxLayout(riga);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(6);
    disposizione->addWidget(new Simbolo(voce.simbolo, voce.colore, 16), 0, Qt::AlignTop);
    disposizione->addWidget(new Scritta(voce.testo, Testo::finestra, voce.colore), 1);
    return riga;
}

// Replaces the rows of `colonna` with `voci`, unless they are what it shows.
void mostraVoci(QVBoxLayout* colonna, std::vector<std::string>& mostrate,
                const std::vector<Voce>& voci) {
    // Each row is reduced to one string of symbol, text and colour number, so a change in any of
    // the three, even the colour alone, counts as a difference. `mostrate` is the caller's memory
    // of one column and must not be shared between two, or one column's rows would hide a change
    // in the other.
    std::vector<std::string> chiavi;
    for (const Voce& voce : voci)
        chiavi.push_back(voce.simbolo + '\n' + voce.testo + '\n' +
                         std::to_string(int(voce.colore)));
    // Rebuilds come with every change signal, including ones that don't concern this list;
    // stopping here keeps the existing widgets. Two empty lists are equal too, and leave the
    // column empty.
    if (chiavi == mostrate) return;
    mostrate = std::move(chiavi);
    // takeAt returns null once the column is empty, which ends the loop. Taking from index 0 is
    // right each time because the remaining items move up.
    while (QLayoutItem* elemento = colonna->takeAt(0)) {
        if (QWidget* vecchia = elemento->widget()) {
            // deleteLater waits for the event loop, so the old row is hidden now; otherwise it
            // could still be seen among the new ones, no longer placed by any layout.
            vecchia->hide();
            vecchia->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it frees the layout's wrapper and not
        // the widget, which deleteLater takes care of.
        delete elemento;
    }
    for (const Voce& voce : voci) colonna->addWidget(rigaVoce(voce));
}

}  // namespace

// A read counts as "All chats" when its notebook equals `generale`, so both must be written the
// same way; any other is labelled with a name derived from the notebook's folder. The current time
// comes in as `adesso`, which lets the same read give the same text for a fixed clock.
std::string testoLettura(const std::string& nomeAgente, const Lettura& lettura,
                         const std::string& generale, Date::Istante adesso) {
    const std::string luogo = lettura.quaderno == generale
                                  ? L("Tutte le chat", "All chats")
                                  : Percorsi::nome(Percorsi::cartellaDi(lettura.quaderno));
    return nomeAgente + L(" ha letto il quaderno di ", " read the notebook of ") + luogo + " · " +
           tempoTrascorso(lettura.data, adesso);
}

// True while Codex still needs the user's attention. Waiting is enough by itself, whatever the
// other two say; without it, Codex must be connected and have no recorded read. Connected with a
// read gives false, and so does not connected and not waiting.
bool condizioneCodex(bool codexInAttesa, bool codexCollegato, bool codexHaLetto) {
    return codexInAttesa || (codexCollegato && !codexHaLetto);
}

// The order of construction matters: the crea methods fill the member pointers that ricostruisci
// dereferences, so the signals are connected and the first rebuild runs after header, pages,
// message and bar all exist. `procedura` is kept by reference and has to outlive the view, whose
// buttons and rebuilds go on calling it.
BenvenutoView::BenvenutoView(Ambiente ambiente, Procedura& procedura, Aggiornamenti& aggiornamenti,
                             Accensione& accensione, std::function<void()> chiudi,
                             QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      procedura_(procedura),
      aggiornamenti_(aggiornamenti),
      accensione_(accensione),
      chiudi_(std::move(chiudi)),
      titoli_(Lingua::italiano() ? titoliItaliani : titoliInglesi),
      ricostruzione_(this, [this] { ricostruisci(); }) {
    setObjectName(QStringLiteral("benvenuto"));
    setFont(Stile::carattereFinestra());
    // As tall as the screen allows: on a short one the step area scrolls
    // between the header and the bar.
    setFixedWidth(larghezza);
    setMaximumHeight(altezza);
    resize(larghezza, altezza);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(28, 28, 28, 28);
    colonna->setSpacing(0);
    colonna->addWidget(creaTestata());
    colonna->addSpacing(18);

    auto* contenuto = new QWidget;
    auto* passi = new QVBoxLayout(contenuto);
    passi->setContentsMargins(0, 0, 0, 0);
    passi->setSpacing(0);
    // The place in this list is the step number that ricostruisci shows. A step added or moved
    // here must also be added or moved in both title lists and in Procedura's constants.
    passi_ = {creaBenvenuto(), creaAgenti(), creaProgetti(), creaProva(), creaFatto()};
    for (QWidget* passo : passi_) passi->addWidget(passo);
    // Hidden pages take no room in the column, so this stretch receives the height that the
    // visible one leaves free and keeps it at the top.
    passi->addStretch(1);
    // A step taller than the window scrolls; the frame stays put.
    colonna->addWidget(areaCheScorre(contenuto, "areaPasso"), 1);
    colonna->addSpacing(16);

    messaggio_ = new ScrittaRossa;
    messaggio_->setObjectName(QStringLiteral("messaggio"));
    // The gap above the bar belongs to the message itself and not to the column, so it disappears
    // when the message is hidden.
    messaggio_->setContentsMargins(0, 0, 0, 10);
    colonna->addWidget(messaggio_);
    colonna->addWidget(creaBarra());

    // Both sources ask for a rebuild instead of running it themselves. Passing `this` as the
    // context ends the connections when the view is destroyed, so the lambdas cannot run on a dead
    // object.
    connect(&procedura_, &Procedura::cambiata, this, [this] { ricostruzione_.chiedi(); });
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    // The pages start out all together and without live data; this first pass picks the current
    // step before any signal arrives.
    ricostruisci();
}

// Reads the tick as it stands at the moment of the call. inizia also requires the updates to be
// active before it turns the automatic check on.
bool BenvenutoView::controllaAggiornamenti() const {
    return casellaAggiornamenti_->accesa();
}

bool BenvenutoView::apriAllAccensione() const {
    return casellaAccensione_->accesa();
}

// Reads titoli_, which the initialiser list has already set in the interface language. The labels
// are kept in titoliTestata_ so that ricostruisci can restyle them without building the header
// again.
QWidget* BenvenutoView::creaTestata() {
    auto* testata = new QWidget;
    testata->setObjectName(QStringLiteral("testataPassi"));
    auto* riga = new QHBoxLayout(testata);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(8);
    for (std::size_t i = 0; i < titoli_.size(); ++i) {
        auto* titolo = new Scritta(std::to_string(i + 1) + ". " + titoli_[i], Testo::richiamo);
        // The object name counts from 0 and the visible text from 1: the first label is
        // "titoloPasso0" and reads "1. Welcome".
        titolo->setObjectName(QStringLiteral("titoloPasso%1").arg(i));
        titolo->setWordWrap(false);
        titoliTestata_.push_back(titolo);
        riga->addWidget(titolo);
        // Separators stand between titles only, so five titles get four of them.
        if (i + 1 < titoli_.size()) {
            auto* separatore = new Scritta("›", Testo::richiamo, Colore::terziario);
            separatore->setObjectName(QStringLiteral("separatore"));
            separatore->setWordWrap(false);
            riga->addWidget(separatore);
        }
    }
    riga->addStretch(1);
    return testata;
}

// Nothing on this page is kept in a member: ricostruisci shows or hides it whole. As on the other
// pages, the language is chosen while the page is built, and a rebuild does not translate it
// again.
QWidget* BenvenutoView::creaBenvenuto() {
    auto* passo = new QWidget;
    QVBoxLayout* colonna = colonnaPasso(passo, "passoBenvenuto");
    colonna->addWidget(intestazione(40, L("Le tue AI riprendono da dove eravate rimasti",
                                          "Your AIs pick up where you left off")));
    colonna->addWidget(testo(L(
        "Ogni chat nuova con un'AI riparte da zero: regole, decisioni e punto del lavoro vanno "
        "rispiegati, e passando da Claude a Codex o a Grok Build (ex Cursor) si perde il filo. "
        "Brevano fa tre cose:",
        "Every new AI chat starts from scratch: rules, decisions and where the work stands must be "
        "explained again, and moving from Claude to Codex or Grok Build (ex Cursor) loses the "
        "thread. Brevano does three things:")));
    colonna->addWidget(punto("book.closed",
                             L("Un quaderno per progetto", "One notebook per project"),
                             L("con stato, decisioni, direttive e cose da fare, più un quaderno "
                               "generale per le regole valide ovunque.",
                               "with status, decisions, directives and to-dos, plus a general "
                               "notebook for rules that apply everywhere."),
                             Colore::accento));
    colonna->addWidget(punto(
        "arrow.triangle.branch", L("Le AI lo leggono da sole", "Your AIs read it on their own"),
        L("all'inizio di ogni sessione, qualunque AI tu usi: non devi incollare "
          "niente.",
          "at the start of every session, whichever AI you use: nothing to "
          "paste."),
        Colore::accento));
    colonna->addWidget(punto("pencil.line", L("Lo tengono aggiornato", "They keep it up to date"),
                             L("quando finiscono un lavoro o quando dai una direttiva nuova. Puoi "
                               "leggerlo e correggerlo quando vuoi.",
                               "when they finish a task or when you give a new directive. You can "
                               "read and fix it whenever you like."),
                             Colore::accento));
    colonna->addWidget(
        testo(L("Tutto resta sul tuo computer: niente account, niente invii a nessuno. "
                "La configurazione richiede un paio di minuti.",
                "Everything stays on your computer: no account, nothing sent to "
                "anyone. Setup takes a couple of minutes."),
              Colore::secondario));
    return passo;
}

QWidget* BenvenutoView::creaAgenti() {
    auto* passo = new QWidget;
    QVBoxLayout* colonna = colonnaPasso(
        passo, "passoAgenti", L("Quali AI vuoi collegare?", "Which AIs do you want to connect?"),
        L("Ho cercato le AI installate su questo computer e ho già acceso quelle che ho trovato. "
          "Premendo il pulsante, Brevano si collega a ciascuna: prima salva una copia delle sue "
          "impostazioni, poi aggiunge solo la sua voce, senza toccare il resto.",
          "I looked for the AIs installed on this computer and switched on the ones I found. When "
          "you press the button, Brevano connects to each one: first it saves a copy of its "
          "settings, then it adds only its own entry, without touching anything else."));
    // The list receives the same Procedura that the main button acts on through collega, so both
    // work on one object.
    colonna->addWidget(new ElencoAgenti(ambiente_, &procedura_));
    // Kept in a member because its visibility is decided at each rebuild, from whether Codex is
    // installed.
    codexAgenti_ = new PassiCodex;
    colonna->addWidget(codexAgenti_);
    return passo;
}

QWidget* BenvenutoView::creaProgetti() {
    auto* passo = new QWidget;
    QVBoxLayout* colonna = colonnaPasso(
        passo, "passoProgetti", L("Su quali progetti lavori?", "Which projects do you work on?"),
        L("Un progetto è una cartella: un sito, un'app, un libro, un cliente. Brevano ci mette il "
          "quaderno BREVANO.md, che le AI leggono quando lavorano in quella cartella.",
          "A project is a folder: a website, an app, a book, a client. Brevano puts the BREVANO.md "
          "notebook in it, which your AIs read when they work in that folder."));
    // The rows have a container of their own because mostraVoci empties the whole layout it is
    // given; in the page's column it would remove the title and the button as well.
    auto* elenco = new QWidget;
    elenco->setObjectName(QStringLiteral("elencoProgetti"));
    righeProgetti_ = new QVBoxLayout(elenco);
    righeProgetti_->setContentsMargins(0, 0, 0, 0);
    righeProgetti_->setSpacing(6);
    colonna->addWidget(elenco);
    auto* aggiungi =
        new QPushButton(QString::fromStdString(L("Aggiungi un progetto…", "Add a project…")));
    aggiungi->setObjectName(QStringLiteral("aggiungiProgetto"));
    // The click adds no row itself. The list is read again from progetti.elenco() at the next
    // rebuild.
    connect(aggiungi, &QPushButton::clicked, this, [this] { ambiente_.progetti.scegliCartella(); });
    colonna->addWidget(aggiungi, 0, Qt::AlignLeft);
    colonna->addWidget(punto(
        "globe", L("Regole che valgono ovunque?", "Rules that apply everywhere?"),
        L("Vanno nelle regole per tutti i progetti (nel menu: «Regole per tutti i progetti…»). "
          "Quando dai una regola in chat, l'AI ti chiede se vale solo per quel progetto o per "
          "tutti.",
          "They go in the rules for all projects (in the menu: “Rules for all projects…”). When "
          "you "
          "give a rule in chat, your AI asks whether it applies to that project only or to all."),
        Colore::secondario));
    return passo;
}

QWidget* BenvenutoView::creaProva() {
    auto* passo = new QWidget;
    QVBoxLayout* colonna = colonnaPasso(
        passo, "passoProva", L("Prova che funziona", "Check that it works"),
        L("Apri una chat nuova con un'AI collegata, dentro la cartella di un progetto, e chiedi: "
          "«A "
          "che punto siamo?». Se risponde senza che tu spieghi niente, Brevano funziona. Qui sotto "
          "vedi in diretta chi ha letto il quaderno.",
          "Open a new chat with a connected AI, inside a project folder, and ask: “Where are we?”. "
          "If it answers without you explaining anything, Brevano works. Below you can see live "
          "who "
          "has read the notebook."));
    auto* letture = new QWidget;
    letture->setObjectName(QStringLiteral("letture"));
    // Filled by ricostruisciProva with one row for each connected AI; empty until the first
    // rebuild.
    righeProva_ = new QVBoxLayout(letture);
    righeProva_->setContentsMargins(0, 0, 0, 0);
    righeProva_->setSpacing(6);
    colonna->addWidget(letture);

    // Wraps the box and the note about chats without a project, so that a single setVisible
    // governs both.
    codexProva_ = new QWidget;
    codexProva_->setObjectName(QStringLiteral("codexProva"));
    auto* codex = new QVBoxLayout(codexProva_);
    codex->setContentsMargins(0, 0, 0, 0);
    codex->setSpacing(14);
    // A second box, separate from the one in the AI step: a widget has one parent, and the two
    // follow different conditions, here condizioneCodex and there the installation alone.
    codex->addWidget(new PassiCodex);
    codex->addWidget(
        new Scritta(L("Le chat di Codex senza progetto ricevono solo il quaderno generale.",
                      "Codex chats without a project only get the general notebook."),
                    Testo::richiamo, Colore::secondario));
    colonna->addWidget(codexProva_);
    return passo;
}

QWidget* BenvenutoView::creaFatto() {
    auto* passo = new QWidget;
    QVBoxLayout* colonna = colonnaPasso(passo, "passoFatto");
    colonna->addWidget(intestazione(36, L("Brevano è al lavoro", "Brevano is at work")));
    colonna->addWidget(testo(L(
        "Lo trovi tra le icone della barra del desktop, nell'area di notifica: è il cerchio con la "
        "freccia del nord. Se il desktop non ha quell'area, Brevano si apre in una finestra.",
        "You'll find it among the icons of your desktop's panel, in the notification area: it's "
        "the circle with the north arrow. If your desktop has no such area, Brevano opens in a "
        "window.")));
    colonna->addWidget(
        punto("location.north.circle", L("Icona come l'orologio:", "Icon like the clock:"),
              L("le AI collegate ricevono il quaderno.", "connected AIs receive the notebook."),
              Colore::accento));
    colonna->addWidget(punto("location.slash.circle",
                             L("Icona arancione barrata:", "Orange crossed-out icon:"),
                             L("nessuna AI collegata. Cliccala › Impostazioni.",
                               "no AI connected. Click it › Settings."),
                             Colore::arancio));
    colonna->addWidget(
        punto("book.closed",
              L("Vuoi leggere o correggere un quaderno?", "Want to read or fix a notebook?"),
              L("Clicca l'icona e apri il progetto.", "Click the icon and open the project."),
              Colore::secondario));
    // Shown only while progetti.codexInAttesa() is true. This is narrower than the test step's
    // condition, which also covers a connected Codex with no recorded read.
    promemoriaCodex_ =
        testo(L("Ricorda: Codex non legge il quaderno finché non approvi le voci di "
                "Brevano in Codex: scrivi /hooks.",
                "Remember: Codex doesn't read the notebook until you trust Brevano's "
                "entries in Codex: type /hooks."),
              Colore::arancio);
    promemoriaCodex_->setObjectName(QStringLiteral("promemoriaCodex"));
    colonna->addWidget(promemoriaCodex_);

    // With updates active the label names the domain they come from; otherwise it carries the text
    // for a missing feed, and the box below is disabled.
    const std::string aggiornamenti =
        aggiornamenti_.attivi() ? aggiornamenti_.testoCasella() +
                                      L(" (solo su " + aggiornamenti_.dominio() +
                                            ", senza inviare dati personali né statistiche)",
                                        " (only on " + aggiornamenti_.dominio() +
                                            ", without sending personal data or statistics)")
                                : Aggiornamenti::testoSenzaFeed();
    casellaAggiornamenti_ = new Casella(aggiornamenti);
    casellaAggiornamenti_->setObjectName(QStringLiteral("casellaAggiornamenti"));
    // Tick and availability both follow attivi(): when it is false the box starts unticked and the
    // user cannot tick it.
    casellaAggiornamenti_->mostra(aggiornamenti_.attivi());
    casellaAggiornamenti_->setEnabled(aggiornamenti_.attivi());
    colonna->addWidget(casellaAggiornamenti_);
    casellaAccensione_ = new Casella(
        L("Apri Brevano quando accedi al computer (così l'icona resta nella barra anche dopo un "
          "riavvio)",
          "Open Brevano when you log in (so the icon stays in the panel after a restart)"));
    casellaAccensione_->setObjectName(QStringLiteral("casellaAccensione"));
    // Starts ticked as a proposal; nothing is set on the system until inizia passes the choice to
    // accensione_.
    casellaAccensione_->mostra(true);
    colonna->addWidget(casellaAccensione_);
    colonna->addWidget(
        testo(L("Puoi cambiare tutto quando vuoi da: Brevano › Impostazioni.",
                "You can change everything whenever you like from: Brevano › Settings."),
              Colore::secondario));
    return passo;
}

QWidget* BenvenutoView::creaBarra() {
    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("barra"));
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(0, 0, 0, 0);
    indietro_ = new QPushButton(QString::fromStdString(L("Indietro", "Back")));
    indietro_->setObjectName(QStringLiteral("indietro"));
    // The handler changes the step in Procedura and no widget; the page follows when the change
    // signal brings a rebuild.
    connect(indietro_, &QPushButton::clicked, this, [this] { procedura_.indietro(); });
    riga->addWidget(indietro_, 0, Qt::AlignVCenter);
    riga->addStretch(1);
    // Created without text because its label depends on the step and is written by ricostruisci.
    // One button serves the whole procedure, and principale decides what a press does.
    avanti_ = new PulsantePrincipale("", [this] { principale(); });
    avanti_->setObjectName(QStringLiteral("avanti"));
    riga->addWidget(avanti_, 0, Qt::AlignVCenter);
    return barra;
}

// Brings every changing part of the window up to date from the current state. It keeps no record
// of what changed, so it can be repeated at any time once the constructor has built the widgets.
void BenvenutoView::ricostruisci() {
    const std::int64_t passo = procedura_.passo();
    for (std::size_t i = 0; i < titoliTestata_.size(); ++i) {
        const bool attuale = static_cast<std::int64_t>(i) == passo;
        titoliTestata_[i]->setFont(
            Stile::carattere(Testo::richiamo, attuale ? QFont::DemiBold : QFont::Normal));
        titoliTestata_[i]->impostaColore(attuale ? Colore::primario : Colore::secondario);
    }
    // A step outside the range, such as -1, shows the last page, so the window is not left blank;
    // 2 stays 2. The test for a negative comes before the conversion to an unsigned index, where
    // -1 would become a huge number.
    const std::size_t mostrato = passo >= 0 && passo < Procedura::fatto ? passo : Procedura::fatto;
    for (std::size_t i = 0; i < passi_.size(); ++i) passi_[i]->setVisible(i == mostrato);

    // Looked up at each rebuild, so an installation made while the window is open is noticed at
    // the next one. The result is optional: the first half of the condition below guards the
    // access to it.
    const std::optional<Agente> codex = Agente::agente("codex");
    codexAgenti_->setVisible(codex && codex->installato());
    ricostruisciProgetti();
    ricostruisciProva();
    promemoriaCodex_->setVisible(ambiente_.progetti.codexInAttesa());

    // Without a message the text is emptied and the label hidden, so an earlier error does not
    // linger.
    messaggio_->imposta(procedura_.messaggio().value_or(""));
    messaggio_->setVisible(procedura_.messaggio().has_value());
    // No way back from the first page, which has nothing before it, nor from the last one.
    indietro_->setVisible(passo >= Procedura::agenti && passo <= Procedura::prova);
    // These labels must match the cases in principale, because the button promises here what the
    // switch does there.
    avanti_->setText(QString::fromStdString(
        passo == Procedura::agenti  ? L("Collega le AI scelte", "Connect the selected AIs")
        : passo == Procedura::fatto ? L("Inizia", "Start")
                                    : L("Avanti", "Next")));
}

// Rows follow the order of elenco(). progettiMostrati_ remembers what was drawn, so an unchanged
// list costs no new widgets.
void BenvenutoView::ricostruisciProgetti() {
    std::vector<Voce> voci;
    for (const Progetto& progetto : ambiente_.progetti.elenco())
        voci.push_back({"book.closed", progetto.nome(), Colore::accento});
    mostraVoci(righeProgetti_, progettiMostrati_, voci);
}

void BenvenutoView::ricostruisciProva() {
    const Progetti& progetti = ambiente_.progetti;
    const auto& perAgente = progetti.letture().perAgente;
    std::vector<Voce> voci;
    // The loop runs over the connected AIs and not over the recorded reads: one that has read but
    // is no longer connected gets no row, and one that is connected but has not read gets the
    // waiting row.
    for (const Agente& agente : progetti.agentiCollegati()) {
        auto lettura = perAgente.find(agente.id);
        if (lettura != perAgente.end()) {
            // The text contains the time elapsed, worked out at this rebuild. When its wording
            // changes, mostraVoci sees a different key and draws the rows again.
            voci.push_back({"checkmark.circle",
                            testoLettura(agente.nome, lettura->second, Quaderno::percorsoGenerale(),
                                         ambiente_.adesso()),
                            Colore::verde});
        } else {
            voci.push_back(
                {"clock",
                 agente.nome + L(": in attesa della prima chat", ": waiting for the first chat"),
                 Colore::secondario});
        }
    }
    mostraVoci(righeProva_, provaMostrata_, voci);

    // A missing "codex" entry counts as not connected, and the end test must come before
    // codex->second. Iterator and end() come from separate calls, so collegamenti() has to return
    // a reference to the same map each time.
    const auto codex = progetti.collegamenti().find("codex");
    codexProva_->setVisible(condizioneCodex(progetti.codexInAttesa(),
                                            codex != progetti.collegamenti().end() && codex->second,
                                            perAgente.contains("codex")));
}

// In the AI step the press starts the connection and does not call avanti, so moving on from there
// is left to Procedura. The default covers the steps whose button reads "Next".
void BenvenutoView::principale() {
    switch (procedura_.passo()) {
        case Procedura::agenti:
            procedura_.collega();
            break;
        case Procedura::fatto:
            inizia();
            break;
        default:
            procedura_.avanti();
            break;
    }
}

void BenvenutoView::inizia() {
    // The tick alone is not enough: if updates are not active at this moment, the automatic check
    // is turned off.
    aggiornamenti_.impostaControlloAutomatico(aggiornamenti_.attivi() && controllaAggiornamenti());
    // A failure does not stop the start: the settings window shows it.
    accensione_.imposta(apriAllAccensione());
    // Set after both choices have been passed on, so setup is not marked as completed before they
    // are.
    ambiente_.progetti.impostaConfigurazioneCompletata(true);
    // Keep this last: the callback belongs to the host, which may dispose of the view, and no
    // member is used after it.
    chiudi_();
}
