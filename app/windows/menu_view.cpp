/*
 * Builds the menu, a column of fixed width with header, counters, a Codex notice, a scrolling part
 * and buttons, and keeps its texts and height in step with the model. The crea functions make the
 * widgets once and store the pointers; ricostruisci() then rewrites them in place from
 * ambiente_.progetti, at construction and whenever ricostruzione_ fires. Every change of content
 * or window frame ends in the same pair of calls: aggiornaLimite() caps the scrolling part by the
 * room left on the screen, then adattaAltezza() resizes the window to the result. Showing and
 * hiding also keep track of which notices the user has had before them, so that a new one can be
 * scrolled into view.
 */
#include "app/windows/menu_view.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/windows/componenti.hpp"
#include "app/windows/fuoco_in_vista.hpp"
#include "app/windows/parte_che_scorre.hpp"
#include "app/windows/regole_generali_view.hpp"
#include "app/windows/sezione_progetti.hpp"
#include "app/windows/testi_ricerca.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// Used twice, and both must agree: as the widget's fixed width and as the width at which
// aggiornaLimite() measures wrapped text. With the side margins of 18, the rows get 460 - 36 = 424
// pixels.
constexpr int larghezzaMenu = 460;

// The whole text as a finite decimal number, or nothing.
std::optional<double> numero(const char* testo) {
    if (testo == nullptr) return std::nullopt;
    const char* fine = testo + std::strlen(testo);
    double valore = 0;
    const auto [dove, errore] = std::from_chars(testo, fine, valore);
    // from_chars stops at the first character it cannot use, so "800px" parses as 800 with `dove`
    // short of the end and is refused. It also accepts "inf" and "nan", hence the check for a
    // finite value.
    if (errore != std::errc() || dove != fine || !std::isfinite(valore)) return std::nullopt;
    return valore;
}

// The height its window's frame adds to `vista`: none for a frameless
// window, nor before a window manager has framed it.
int altezzaCornice(const QWidget& vista) {
    // A widget has no window handle until its native window is created, so a menu not yet shown
    // counts as having no frame.
    const QWindow* finestra = vista.window()->windowHandle();
    if (finestra == nullptr) return 0;
    const QMargins cornice = finestra->frameMargins();
    return cornice.top() + cornice.bottom();
}

// The height `vista`'s window may take: the visible height of the screen, if
// there is one, or less where the window's host caps it (the tray's popup
// takes only the room beside its icon).
std::optional<double> altezzaSchermo(const QWidget& vista) {
    const QScreen* schermo = vista.screen();
    if (schermo == nullptr) schermo = QGuiApplication::primaryScreen();
    // QWIDGETSIZE_MAX is Qt's value for a window without a maximum: it loses to the screen's
    // height in the minimum below, and without a screen it means that nothing is known.
    const int massima = vista.window()->maximumHeight();
    if (schermo == nullptr)
        return massima < QWIDGETSIZE_MAX ? std::optional<double>(massima) : std::nullopt;
    return std::min(schermo->availableGeometry().height(), massima);
}


}  // namespace

// Gives the greatest height of the scrolling part. `resto` is what the rest of the menu takes and
// `cornice` what the window's frame takes. For example, a screen of 1080 with a frame of 30 and a
// rest of 400 leaves 1050, and 1050 - 490 gives 560.
double limiteParteCheScorre(bool vetrina, bool codexInAttesa, std::optional<double> altezzaSchermo,
                            const char* variabileSchermo, double resto, double cornice) {
    double altezza = altezzaSchermo.value_or(800);
    double margine = codexInAttesa ? 550 : 490;
    if (vetrina) {
        // In this mode the real screen and the Codex margin are ignored: the height comes from the
        // variable's text, and text that is absent or not a number means no limit at all.
        const std::optional<double> simulata = numero(variabileSchermo);
        if (!simulata) return std::numeric_limits<double>::infinity();
        altezza = *simulata;
        margine = 490;
    }
    altezza -= cornice;
    // The floor for small screens. With a height of 600 and a rest of 450, the margin of 490 would
    // leave 110, but the real room is 150, so 150 wins. With a rest of 550 the floor stays at 100
    // and the menu comes out 50 taller than the screen: the part is kept usable rather than
    // squeezed to nothing.
    const double minimo = std::clamp(altezza - resto, 100.0, 220.0);
    return std::max(altezza - std::max(margine, resto), minimo);
}

MenuView::MenuView(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore), ambiente_(ambiente), ricostruzione_(this, [this] { ricostruisci(); }) {
    setObjectName(QStringLiteral("menu"));
    setFixedWidth(larghezzaMenu);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(18, 18, 18, 18);
    colonna->setSpacing(14);
    colonna->addWidget(creaTestata());
    rigaAggiornamento_ = new Posto(QStringLiteral("rigaAggiornamento"));
    colonna->addWidget(rigaAggiornamento_);
    colonna->addWidget(creaContatori());
    colonna->addWidget(creaAvvisoCodex());
    colonna->addWidget(creaParteCheScorre());
    colonna->addWidget(divisore());
    colonna->addWidget(creaPulsanti());
    auto* nota = new Scritta(L("Se esci, le AI collegate continuano a leggere il quaderno: non serve "
                               "che l'app resti aperta.",
                               "If you quit, connected AIs keep reading the notebook: the app "
                               "doesn't need to stay open."),
                             Testo::richiamo, Colore::terziario);
    nota->setObjectName(QStringLiteral("notaUscita"));
    colonna->addWidget(nota);
    // Takes up the spare height when a host makes the menu taller than its content, so the rows
    // stay packed at the top.
    colonna->addStretch(1);

    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] { ricostruzione_.chiedi(); });
    // The first fill is made directly, and only here at the end: ricostruisci() uses the pointers
    // set by all the crea functions above, parte_ included.
    ricostruisci();
}

QWidget* MenuView::creaTestata() {
    auto* testata = new QWidget;
    testata->setObjectName(QStringLiteral("testata"));
    iconaTestata_ = new Simbolo("location.north.circle", Colore::accento, 30);
    iconaTestata_->setObjectName(QStringLiteral("iconaTestata"));
    titoloTestata_ = new Scritta("", Testo::titolo3);
    titoloTestata_->setObjectName(QStringLiteral("titoloTestata"));
    titoloTestata_->setFont(Stile::carattere(Testo::titolo3, QFont::DemiBold));
    collegati_ = new Scritta("", Testo::corpo, Colore::secondario);
    collegati_->setObjectName(QStringLiteral("collegati"));
    scegliAgenti_ = pulsanteStandard(L("Scegli quali AI collegare", "Choose which AIs to connect"),
                                     Stile::carattere(Testo::corpo));
    scegliAgenti_->setObjectName(QStringLiteral("scegliAgenti"));
    connect(scegliAgenti_, &QPushButton::clicked, this, [this] {
        // `applicazione` is tested at the click, not when the button is made, so a menu built
        // before it is set starts working without being rebuilt.
        if (ambiente_.applicazione) ambiente_.applicazione->apriImpostazioni();
    });

    auto* testi = new QVBoxLayout;
    testi->setSpacing(1);
    testi->addWidget(titoloTestata_);
    testi->addWidget(collegati_);
    // Shares the place under the title with collegati_: ricostruisci() shows one or the other,
    // depending on whether an AI is connected.
    testi->addWidget(scegliAgenti_, 0, Qt::AlignLeft);
    auto* riga = new QHBoxLayout(testata);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(10);
    riga->addWidget(iconaTestata_, 0, Qt::AlignVCenter);
    riga->addLayout(testi, 1);
    return testata;
}

QWidget* MenuView::creaContatori() {
    auto* contatori = new QWidget;
    contatoreProgetti_ = new Contatore(L("Progetti", "Projects"), 0);
    contatoreProgetti_->setObjectName(QStringLiteral("contatoreProgetti"));
    contatoreChat_ = new Contatore(L("Chat al lavoro", "Chats working"), 0);
    contatoreChat_->setObjectName(QStringLiteral("contatoreChat"));
    contatoreOggi_ = new Contatore(L("Aggiornati oggi", "Updated today"), 0);
    contatoreOggi_->setObjectName(QStringLiteral("contatoreOggi"));
    auto* riga = new QHBoxLayout(contatori);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(6);
    for (Contatore* contatore : {contatoreProgetti_, contatoreChat_, contatoreOggi_}) {
        riga->addWidget(contatore, 1);
    }
    return contatori;
}

QWidget* MenuView::creaAvvisoCodex() {
    avvisoCodex_ = new QWidget;
    avvisoCodex_->setObjectName(QStringLiteral("avvisoCodex"));
    testoCodex_ = new Scritta("", Testo::richiamo, Colore::arancio);
    testoCodex_->setObjectName(QStringLiteral("testoCodex"));
    auto* riga = new QHBoxLayout(avvisoCodex_);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(6);
    riga->addWidget(new Simbolo("exclamationmark.triangle", Colore::arancio, 14), 0, Qt::AlignTop);
    riga->addWidget(testoCodex_, 1);
    return avvisoCodex_;
}

QWidget* MenuView::creaParteCheScorre() {
    auto* contenuto = new QWidget;
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(14);
    avvisiCura_ = new Posto(QStringLiteral("avvisiCura"));
    avvisoRegole_ = new Posto(QStringLiteral("avvisoRegole"));
    avvisoRegole_->metti(new AvvisoRegole(ambiente_));

    colonna->addWidget(avvisiCura_);
    colonna->addWidget(avvisoRegole_);
    colonna->addWidget(new SezioneProgetti(ambiente_));

    riquadroErrore_ = new Riquadro(Colore::arancioSistema, 0.12, 8);
    riquadroErrore_->setObjectName(QStringLiteral("riquadroErrore"));
    testoErrore_ = new Scritta("", Testo::richiamo);
    testoErrore_->setObjectName(QStringLiteral("testoErrore"));
    auto* chiudi = new PulsanteCollegamento(L("Chiudi", "Dismiss"), Testo::richiamo, [this] {
        // Clears the error in the model only. The box itself is hidden by ricostruisci(), which
        // reads errore() again.
        ambiente_.progetti.impostaErrore(std::nullopt);
    });
    chiudi->setObjectName(QStringLiteral("chiudiErrore"));
    auto* riga = new QHBoxLayout(riquadroErrore_);
    riga->setContentsMargins(8, 8, 8, 8);
    riga->addWidget(new Simbolo("exclamationmark.triangle", Colore::arancio, 14), 0, Qt::AlignTop);
    riga->addWidget(testoErrore_, 1, Qt::AlignTop);
    riga->addWidget(chiudi, 0, Qt::AlignTop);
    colonna->addWidget(riquadroErrore_);

    parte_ = new ParteCheScorre(contenuto);
    parte_->setObjectName(QStringLiteral("parteCheScorre"));
    return parte_;
}

QWidget* MenuView::creaPulsanti() {
    auto* pulsanti = new QWidget;
    pulsanti->setObjectName(QStringLiteral("pulsanti"));
    auto* colonna = new QVBoxLayout(pulsanti);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(2);
    // The closures below capture `a` by reference, which binds them to the member ambiente_ and
    // not to this local name, so they stay valid after the function returns.
    Ambiente& a = ambiente_;
    // Each opener does nothing while the application has not finished launching.
    auto conApplicazione = [&a](void (Applicazione::*azione)()) {
        // `azione` is a parameter and must be copied into the closure, which runs long after this
        // call has ended.
        return [&a, azione] {
            if (a.applicazione) (a.applicazione->*azione)();
        };
    };
    // The project added, or chosen again, opens in its notebook's window:
    // its row would be the last, out of view, in a popup the chooser closed.
    colonna->addWidget(
        new Pulsante(L("Aggiungi un progetto…", "Add a project…"), "plus.circle", [&a] {
            // An empty result means that no folder came back, and then nothing is opened.
            const std::optional<std::string> cartella = a.progetti.scegliCartella();
            if (cartella && a.applicazione) a.applicazione->apriQuaderno(*cartella);
        }));
    colonna->addWidget(new Pulsante(TestiRicerca::voce(), "magnifyingglass",
                                        conApplicazione(&Applicazione::apriRicerca)));
    colonna->addWidget(new Pulsante(
        L("Regole per tutti i progetti…", "Rules for all projects…"), "globe", [&a] {
            // The general rules open through the same call as a project, with their own id in
            // place of a folder.
            if (a.applicazione) a.applicazione->apriQuaderno(a.progetti.generale().id());
        }));
    colonna->addWidget(new Pulsante(L("Impostazioni…", "Settings…"), "gearshape",
                                        conApplicazione(&Applicazione::apriImpostazioni)));
    colonna->addWidget(new Pulsante(L("Guida", "Guide"), "questionmark.circle",
                                        conApplicazione(&Applicazione::apriGuida)));
    colonna->addWidget(new Pulsante(L("Controlla aggiornamenti…", "Check for updates…"),
                                        "arrow.down.circle",
                                        conApplicazione(&Applicazione::controllaAggiornamenti)));
    colonna->addWidget(new Pulsante(L("Esci da Brevano", "Quit Brevano"), "power",
                                        conApplicazione(&Applicazione::esci)));
    return pulsanti;
}

// Changes texts, colours and visibility but creates no widget, so it can run any number of times.
// The sizes are measured last, because hidden rows and longer texts change the height that the
// other widgets need.
void MenuView::ricostruisci() {
    const Progetti& progetti = ambiente_.progetti;

    const std::vector<Agente> collegati = progetti.agentiCollegati();
    const bool attivo = !collegati.empty();
    iconaTestata_->imposta("location.north.circle", attivo ? Colore::accento : Colore::arancioSistema);
    titoloTestata_->imposta(attivo ? L("Brevano attivo", "Brevano is active")
                                   : L("Nessuna AI collegata", "No AI connected"));
    std::string nomi;
    // The separator goes before each name but the first: two agents "A" and "B" give "A, B". With
    // no agent the string stays empty, and the line that would show it is hidden.
    for (const Agente& agente : collegati) nomi += (nomi.empty() ? "" : ", ") + agente.nome;
    collegati_->imposta(L("Collegato a: ", "Connected to: ") + nomi);
    collegati_->setVisible(attivo);
    scegliAgenti_->setVisible(!attivo);

    const int chat = progetti.chatAlLavoro();
    contatoreProgetti_->imposta(static_cast<std::int64_t>(progetti.elenco().size()), false);
    contatoreChat_->imposta(chat, chat > 0);
    contatoreOggi_->imposta(progetti.aggiornatiOggi(), false);

    const bool codexInAttesa = progetti.codexInAttesa();
    testoCodex_->imposta(
        progetti.codexSoloAvvisi()
            ? L("Codex non riceve ancora gli avvisi mentre lavora. In Codex scrivi /hooks e "
                "approva le voci di Brevano: il loro interruttore deve essere acceso.",
                "Codex doesn't get the notices while it works yet. In Codex type /hooks and trust "
                "Brevano's entries: their switch must be on.")
            : L("Codex non legge ancora il quaderno: in Codex scrivi /hooks e approva le voci di "
                "Brevano.",
                "Codex doesn't read the notebook yet: in Codex type /hooks and trust Brevano's "
                "entries."));
    avvisoCodex_->setVisible(codexInAttesa);

    testoErrore_->imposta(progetti.errore().value_or(""));
    riquadroErrore_->setVisible(progetti.errore().has_value());

    // The limit must be set before the height: adattaAltezza() asks for the menu's preferred
    // height, which includes the scrolling part as limited here.
    aggiornaLimite();
    adattaAltezza();
}

// From here on aggiornaLimite() sets an infinite limit, and eventFilter() stops reacting to the
// window's frame.
void MenuView::senzaSchermo() {
    senzaSchermo_ = true;
    aggiornaLimite();
}

void MenuView::aggiornaLimite() {
    if (senzaSchermo_) {
        parte_->impostaLimite(std::numeric_limits<double>::infinity());
        return;
    }
    // Wrapped texts make the height depend on the width, so it is asked for at the menu's own
    // width where the layout supports that. Taking away the scrolling part's current hint leaves
    // the rest: a total of 900 with a part of 400 gives 500, whatever limit the part had before.
    const int tutto = hasHeightForWidth() ? heightForWidth(larghezzaMenu) : sizeHint().height();
    const int resto = tutto - parte_->sizeHint().height();
    // Remembers the frame this limit was computed with, so that eventFilter() can tell when it has
    // changed.
    cornice_ = altezzaCornice(*this);
    parte_->impostaLimite(limiteParteCheScorre(
        ambiente_.progetti.inVetrina(), ambiente_.progetti.codexInAttesa(), altezzaSchermo(*this),
        std::getenv("BREVANO_PROVA_SCHERMO"), resto, cornice_));
}

void MenuView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // A window manager tells the frame only once it has framed the window:
    // its next move, or its next painting where it framed it in place.
    window()->removeEventFilter(this);
    // The filter goes on window(), which is the menu itself when it stands alone and otherwise the
    // window that holds it, since the frame belongs to that one.
    window()->installEventFilter(this);
    // Ages and the screen may have changed while hidden.
    ricostruzione_.chiedi();
    // Once that rebuild, and the rebuilds the model asked for meanwhile,
    // have run.
    QMetaObject::invokeMethod(
        this, [this] { mostraAvvisiNuovi(); }, Qt::QueuedConnection);
}

void MenuView::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    // What was there at closing counts as seen at the next opening. Before the first closing the
    // list is empty, so the first notice found then counts as new.
    const std::vector<QWidget*> ora = avvisi();
    avvisiVisti_.assign(ora.begin(), ora.end());
}

std::vector<QWidget*> MenuView::avvisi() const {
    std::vector<QWidget*> risultato;
    auto aggiungi = [&](QWidget* avviso) {
        // isVisibleTo(this) asks whether the notice would show if the menu did. Plain isVisible()
        // depends on the menu being on screen, which fails for the call from hideEvent().
        if (avviso->isVisibleTo(this)) risultato.push_back(avviso);
    };
    // The notices here lie one level deeper than those of avvisoRegole_: each direct child is a
    // view that holds the boxes. The list follows the order on screen, from the top down, with the
    // error box last.
    for (QWidget* vista : avvisiCura_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        for (QWidget* riquadro : vista->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            aggiungi(riquadro);
    for (QWidget* vista : avvisoRegole_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        aggiungi(vista);
    aggiungi(riquadroErrore_);
    return risultato;
}

void MenuView::mostraAvvisiNuovi() {
    // This call was queued by showEvent(), and the menu may have been hidden again before it ran.
    if (!isVisible()) return;
    for (QWidget* avviso : avvisi()) {
        // Notices are told apart by widget, not by text: one whose words changed inside the same
        // widget counts as seen.
        if (std::find(avvisiVisti_.begin(), avvisiVisti_.end(), avviso) == avvisiVisti_.end()) {
            mostraNellArea(*parte_->area(), *avviso);
            // Only the topmost new notice is shown, as scrolling on to a second could push the
            // first out of view.
            return;
        }
    }
}

bool MenuView::event(QEvent* evento) {
    const bool risultato = QWidget::event(evento);
    if (evento->type() == QEvent::LayoutRequest) {
        // What else the menu shows may have grown or shrunk.
        aggiornaLimite();
        adattaAltezza();
    }
    return risultato;
}

bool MenuView::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == window() &&
        (evento->type() == QEvent::Move || evento->type() == QEvent::Paint) && !senzaSchermo_ &&
        altezzaCornice(*this) != cornice_) {
        // Once the event is handled: nothing is resized while it paints.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This also updates cornice_, so later moves and paintings find the frame
                // unchanged and queue nothing more. A frame that goes from 0 to 37 pixels lowers
                // the height available to the limit by 37.
                aggiornaLimite();
                adattaAltezza();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(oggetto, evento);
}

void MenuView::adattaAltezza() {
    // Inside another window the menu leaves its height to the host's layout.
    if (!isWindow()) return;
    const int altezza = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    // Resizing only on a real difference lets the chain settle: a resize can bring another layout
    // request, which comes back here through event() and finds nothing left to do.
    if (altezza > 0 && altezza != height()) resize(width(), altezza);
}
