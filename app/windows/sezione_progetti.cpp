#include "app/windows/sezione_progetti.hpp"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/windows/componenti.hpp"
#include "app/windows/copia_chat_web.hpp"
#include "app/windows/numeri.hpp"
#include "app/windows/parte_che_scorre.hpp"
#include "app/windows/tempo_fa.hpp"
#include "app/windows/testi_chat_web.hpp"
#include "app/windows/testi_finestre.hpp"
#include "core/links/agente.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// The name and the age on one line: the name cut with an ellipsis where
// the whole line would not fit, and the age right after the name as drawn,
// whether it was cut or not.
class NomeEdEta : public QWidget {
  public:
    NomeEdEta(Scritta* nome, Scritta* eta) : nome_(nome), eta_(eta) {
        nome_->setParent(this);
        eta_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        return {nome_->sizeHint().width() + spazio + eta_->sizeHint().width(), altezza()};
    }
    QSize minimumSizeHint() const override { return {eta_->sizeHint().width(), altezza()}; }

  protected:
    bool event(QEvent* evento) override {
        // A text that changes asks its parent for a new layout.
        if (evento->type() == QEvent::LayoutRequest) {
            updateGeometry();
            disponi();
        }
        return QWidget::event(evento);
    }
    void resizeEvent(QResizeEvent*) override { disponi(); }
    void showEvent(QShowEvent*) override { disponi(); }  // texts may have changed while hidden

  private:
    static constexpr int spazio = 6;

    int altezza() const { return std::max(nome_->sizeHint().height(), eta_->sizeHint().height()); }

    void disponi() {
        const int eta = eta_->sizeHint().width();
        const int resto = std::max(0, width() - spazio - eta);
        const QFontMetrics misure = nome_->fontMetrics();
        const QString nome = misure.elidedText(nome_->text(), Qt::ElideRight, resto);
        const int larghezza = std::min(resto, misure.horizontalAdvance(nome) + 1);
        nome_->setGeometry(0, 0, larghezza, height());
        eta_->setGeometry(larghezza + spazio, 0, eta, height());
    }

    Scritta* nome_;
    Scritta* eta_;
};

}  // namespace

// --- RigaProgetto --------------------------------------------------------

RigaProgetto::RigaProgetto(Ambiente ambiente, const DatiRiga& dati, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      dati_(dati),
      pulsante_(new Riquadro(Colore::accento, 0.1, 8)),
      icona_(new Simbolo("book.closed", Colore::accento, 16)),
      nome_(new Scritta("", Testo::corpo)),
      eta_(new Scritta("", Testo::corpo, Colore::secondario)),
      descrizione_(new Scritta("", Testo::richiamo, Colore::secondario)),
      lettura_(new Scritta("", Testo::richiamo, Colore::secondario)),
      novita_(new QWidget),
      testoNovita_(new Scritta("", Testo::richiamo, Colore::arancio)),
      lavoro_(new Scritta("", Testo::richiamo, Colore::accento)),
      riserva_(new QWidget),
      copiaWeb_(new Posto(QStringLiteral("postoCopiaWeb"), pulsante_)),
      conferma_(new Posto(QStringLiteral("postoConfermaCopia"))) {
    setObjectName(QStringLiteral("rigaProgetto"));
    pulsante_->setObjectName(QStringLiteral("pulsanteRiga"));
    pulsante_->setCursor(Qt::PointingHandCursor);
    pulsante_->setFocusPolicy(Qt::TabFocus);  // a box that takes the focus outlines it
    pulsante_->installEventFilter(this);
    copiaWeb_->installEventFilter(this);
    icona_->setObjectName(QStringLiteral("icona"));
    nome_->setObjectName(QStringLiteral("nome"));
    eta_->setObjectName(QStringLiteral("eta"));
    descrizione_->setObjectName(QStringLiteral("descrizione"));
    lettura_->setObjectName(QStringLiteral("lettura"));
    novita_->setObjectName(QStringLiteral("novita"));
    lavoro_->setObjectName(QStringLiteral("lavoro"));
    riserva_->setObjectName(QStringLiteral("riserva"));

    nome_->setFont(Stile::carattere(Testo::corpo, QFont::Medium));
    nome_->tagliaSuUnaRiga();
    eta_->setWordWrap(false);
    descrizione_->tagliaSuUnaRiga();
    icona_->setFixedWidth(18);

    auto* rigaNovita = new QHBoxLayout(novita_);
    rigaNovita->setContentsMargins(0, 0, 0, 0);
    rigaNovita->setSpacing(4);
    rigaNovita->addWidget(new Simbolo("arrow.down.circle", Colore::arancio, 13), 0, Qt::AlignTop);
    rigaNovita->addWidget(testoNovita_, 1);
    testoNovita_->setObjectName(QStringLiteral("testoNovita"));

    auto* colonna = new QVBoxLayout;
    colonna->setSpacing(2);
    colonna->addWidget(new NomeEdEta(nome_, eta_));
    colonna->addWidget(descrizione_);
    colonna->addWidget(lettura_);
    colonna->addWidget(novita_);
    colonna->addWidget(lavoro_);

    auto* riga = new QHBoxLayout(pulsante_);
    riga->setContentsMargins(8, 8, 8, 8);
    riga->setSpacing(10);
    riga->addWidget(icona_, 0, Qt::AlignVCenter);
    riga->addLayout(colonna, 1);
    riga->addWidget(riserva_);
    riga->addWidget(new Simbolo("chevron.right", Colore::terziario, 11), 0, Qt::AlignVCenter);

    auto* disposizione = new QVBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(4);
    disposizione->addWidget(pulsante_);
    auto* sottoRiga = new QHBoxLayout;
    sottoRiga->setContentsMargins(8, 0, 0, 0);
    sottoRiga->addWidget(conferma_);
    disposizione->addLayout(sottoRiga);
    copiaWeb_->metti(new PulsanteCopiaWeb(ambiente_, dati.id));
    conferma_->metti(new ConfermaCopia(ambiente_));
    // The row's widgets joined the row after the web-copy button: it is put
    // back on top of them, so the reserve under it never takes its clicks.
    copiaWeb_->raise();

    aggiorna(dati);
}

DatiRiga DatiRiga::di(const Progetti& progetti, const Progetto& progetto) {
    DatiRiga dati;
    dati.id = progetto.id();
    dati.generale = progetto.generale;
    dati.nome = progetto.nome();
    dati.quaderno = progetto.quaderno();
    dati.esiste = progetto.esiste();
    dati.modificato = progetto.modificato;
    if (progetto.generale) {
        dati.descrizione = progetti.generaleInUso()
                               ? L("Direttive valide in ogni chat, anche fuori dai progetti",
                                   "Directives valid in every chat, even outside projects")
                               : L("Vuoto: scrivi qui le direttive valide ovunque",
                                   "Empty: write here the directives valid everywhere");
    } else {
        dati.descrizione = progetto.derivati.primoStato;
        dati.lettura = progetti.ultimaLettura(progetto);
    }
    dati.pendenti = progetti.numeroPendenti(progetto);
    dati.chat = progetto.derivati.chat;
    dati.puoCopiare = progetti.puoCopiare(progetto);
    dati.copiato = progetti.copiato() == progetto.id();
    return dati;
}

void RigaProgetto::aggiorna(const DatiRiga& dati) {
    dati_ = dati;
    const char* simbolo = dati.generale ? "globe" : dati.esiste ? "book.closed" : "questionmark.folder";
    icona_->imposta(simbolo, dati.esiste ? Colore::accento : Colore::arancioSistema);
    nome_->imposta(dati.nome);
    pulsante_->setAccessibleName(QString::fromStdString(dati.nome));
    aggiornaEta();

    descrizione_->imposta(dati.descrizione.value_or(""));
    descrizione_->setVisible(dati.descrizione.has_value());

    if (dati.lettura) {
        const auto agente = Agente::agente(dati.lettura->agente);
        lettura_->imposta(L("letto da ", "read by ") + (agente ? agente->nome : dati.lettura->agente) +
                          " · " + tempoTrascorso(dati.lettura->data, ambiente_.adesso()));
    }
    lettura_->setVisible(dati.lettura.has_value());

    if (dati.pendenti >= 1) {
        testoNovita_->imposta(quanti(static_cast<std::size_t>(dati.pendenti),
                                        L("1 novità dal riferimento da decidere",
                                          "1 update from the reference to decide"),
                                        L(" novità dal riferimento da decidere",
                                          " updates from the reference to decide")));
    }
    novita_->setVisible(dati.pendenti >= 1);

    if (dati.chat >= 1) {
        lavoro_->imposta(quanti(dati.chat, L("1 chat al lavoro", "1 chat working"),
                                   L(" chat al lavoro", " chats working")));
    }
    lavoro_->setVisible(dati.chat >= 1);

    riserva_->setFixedSize(dati.puoCopiare ? 26 : 0, 1);
    conferma_->mostraSe(dati.copiato);
}

void RigaProgetto::aggiornaEta() {
    eta_->imposta(tempoFa(dati_.modificato, ambiente_.adesso()));
}

std::vector<RigaProgetto::Voce> RigaProgetto::vociMenu() const {
    // Each action holds copies, never the row: the row may be gone by the
    // time the menu closes.
    // The project is looked up when the action runs, as the model holds it
    // then.
    Progetti* progetti = &ambiente_.progetti;
    Desktop* desktop = ambiente_.piattaforma.desktop;
    const std::string id = dati_.id;
    std::vector<Voce> voci;
    const Progetto* progetto = progetti->cerca(id);
    if (progetto && progetti->puoCopiare(*progetto)) {
        voci.emplace_back(TestiChatWeb::voce(), [progetti, id] {
            if (const Progetto* progetto = progetti->cerca(id)) progetti->copiaPerChatWeb(*progetto);
        });
    }
    // A folder that is gone has nothing to show.
    if (progetto && progetto->cartellaSparita) {
        voci.emplace_back(TestiFinestre::mostraNelFileManager(), nullptr,
                          TestiFinestre::cartellaSparita());
    } else {
        voci.emplace_back(
            TestiFinestre::mostraNelFileManager(),
            [desktop, quaderno = dati_.quaderno] { desktop->mostraNelFileManager(quaderno); });
    }
    if (!dati_.generale) {
        voci.emplace_back(L("Togli dall'elenco (il quaderno resta)", "Remove from list (the notebook stays)"),
                          [progetti, id] {
                              if (const Progetto* progetto = progetti->cerca(id)) progetti->togli(Progetto(*progetto));
                          });
    }
    return voci;
}

void RigaProgetto::apri() const {
    if (ambiente_.applicazione) ambiente_.applicazione->apriQuaderno(dati_.id);
}

void RigaProgetto::mostraMenu(const QPoint& dove) {
    const std::vector<Voce> voci = vociMenu();
    QMenu menu;
    menu.setToolTipsVisible(true);
    for (std::size_t i = 0; i < voci.size(); ++i) {
        QAction* azione = menu.addAction(QString::fromStdString(voci[i].testo));
        azione->setData(static_cast<int>(i));
        azione->setEnabled(static_cast<bool>(voci[i].azione));
        azione->setToolTip(QString::fromStdString(voci[i].perche));
    }
    // The chosen action runs once the menu has closed, outside its own
    // event loop, and touches nothing of this row.
    const QAction* scelta = menu.exec(dove);
    if (scelta) voci[static_cast<std::size_t>(scelta->data().toInt())].azione();
}

void RigaProgetto::posizionaCopiaWeb() {
    const QSize misura = copiaWeb_->sizeHint();
    copiaWeb_->setGeometry(pulsante_->width() - 24 - misura.width(),
                           (pulsante_->height() - misura.height()) / 2, misura.width(), misura.height());
}

bool RigaProgetto::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == copiaWeb_) {
        if (evento->type() == QEvent::LayoutRequest || evento->type() == QEvent::Show) posizionaCopiaWeb();
        return false;
    }
    if (oggetto != pulsante_) return QWidget::eventFilter(oggetto, evento);
    switch (evento->type()) {
        case QEvent::MouseButtonPress:
            return static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(evento);
            if (mouse->button() == Qt::LeftButton && pulsante_->rect().contains(mouse->position().toPoint())) {
                apri();
            }
            return true;
        }
        case QEvent::KeyPress: {
            // The copy icon's keys reach the row when the icon leaves them:
            // only the row's own open it.
            const auto* tasto = static_cast<QKeyEvent*>(evento);
            const bool spazio =
                tasto->key() == Qt::Key_Space && tasto->modifiers() == Qt::NoModifier;
            if (!pulsante_->hasFocus() || !(spazio || tastoInvio(*tasto))) return false;
            if (!tasto->isAutoRepeat()) apri();
            return true;
        }
        case QEvent::ContextMenu:
            mostraMenu(static_cast<QContextMenuEvent*>(evento)->globalPos());
            return true;
        case QEvent::Resize:
            posizionaCopiaWeb();
            return false;
        default:
            return false;
    }
}

// --- PostoRiga -----------------------------------------------------------

// The place of one row in the list. Until the row is built in it, it takes
// the height a row usually has and stands in the row's place in the Tab
// order: the keyboard reaching it builds the row and moves on into it.
class PostoRiga : public QWidget {
  public:
    PostoRiga(std::string id, std::function<void(PostoRiga*)> costruisci)
        : id_(std::move(id)), costruisci_(std::move(costruisci)), disposizione_(new QVBoxLayout(this)) {
        setObjectName(QStringLiteral("postoRiga"));
        disposizione_->setContentsMargins(0, 0, 0, 0);
        setFocusPolicy(Qt::TabFocus);
    }

    const std::string& id() const { return id_; }
    RigaProgetto* riga() const { return riga_; }

    void metti(RigaProgetto* riga) {
        riga_ = riga;
        setFocusPolicy(Qt::NoFocus);  // the row's own widgets take the stops
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        disposizione_->addWidget(riga);
        riga->show();
    }
    void impostaAltezzaVuota(int altezza) {
        if (!riga_) setFixedHeight(altezza);
    }
    // Where Tab stops in this place, in order: the place itself while empty,
    // else the row's widgets that take focus, in the order they are laid out.
    std::vector<QWidget*> fermate() {
        if (!riga_) return {this};
        std::vector<QWidget*> risultato;
        for (QWidget* w : riga_->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus) risultato.push_back(w);
        return risultato;
    }

  protected:
    void focusInEvent(QFocusEvent* evento) override {
        QWidget::focusInEvent(evento);
        if (riga_) return;
        costruisci_(this);
        const bool indietro = evento->reason() == Qt::BacktabFocusReason;
        std::vector<QWidget*> dentro;
        for (QWidget* fermata : fermate())
            if ((fermata->focusPolicy() & Qt::TabFocus) && fermata->isVisibleTo(window()) && fermata->isEnabled())
                dentro.push_back(fermata);
        if (!dentro.empty())
            (indietro ? dentro.back() : dentro.front())->setFocus(evento->reason());
        else
            focusNextPrevChild(!indietro);
    }

  private:
    std::string id_;
    std::function<void(PostoRiga*)> costruisci_;
    QVBoxLayout* disposizione_;
    RigaProgetto* riga_ = nullptr;
};

// --- SezioneProgetti -----------------------------------------------------

SezioneProgetti::SezioneProgetti(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      ricostruzione_(this, [this] { ricostruisci(); }),
      suggerimento_(new Scritta("", Testo::richiamo, Colore::secondario)),
      righe_(new QVBoxLayout) {
    setObjectName(QStringLiteral("sezioneProgetti"));
    suggerimento_->setObjectName(QStringLiteral("suggerimento"));
    auto* titolo = new Scritta(L("I tuoi progetti", "Your projects"), Testo::titolo3, Colore::accento);
    titolo->setFont(Stile::carattere(Testo::titolo3, QFont::DemiBold));
    righe_.disposizione()->setContentsMargins(0, 0, 0, 0);
    righe_.disposizione()->setSpacing(8);
    auto* disposizione = new QVBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(8);
    disposizione->addWidget(titolo);
    disposizione->addWidget(suggerimento_);
    disposizione->addLayout(righe_.disposizione());
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this](const Progetti::Cambio& cambio) {
                daRifare_.unisci(cambio);
                ricostruzione_.chiedi();
            });
    // The rows wait for the host: what can be seen depends on where the
    // list lies.
    ricostruzione_.chiedi();
}

void SezioneProgetti::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    costruisciVisibili();
    daRifare_ = Progetti::Cambio::tutto();  // files may have changed while hidden
    ricostruzione_.chiedi();
}

void SezioneProgetti::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Rows built at another height than their places moved the others.
    costruisciVisibili();
}

bool SezioneProgetti::eventFilter(QObject* oggetto, QEvent* evento) {
    if (parte_ && oggetto == parte_->area()->viewport() && evento->type() == QEvent::Resize)
        costruisciVisibili();
    return QWidget::eventFilter(oggetto, evento);
}

void SezioneProgetti::ricostruisci() {
    const Progetti& progetti = ambiente_.progetti;
    const Progetti::Cambio cambio = std::exchange(daRifare_, {});
    // A project's pending news come from its reference's notebook too: while
    // some folder follows a reference, a notebook read again may touch any
    // row.
    const bool tutte = cambio.altri != 0 || (!cambio.riletti.empty() && progetti.ciSonoCollegati());
    if (!tutte) {
        // Only notebooks were read again: the list is the same.
        for (RigaProgetto* riga : righe()) {
            const Progetto* progetto =
                cambio.riletti.contains(riga->id()) ? progetti.cerca(riga->id()) : nullptr;
            if (progetto)
                riga->aggiorna(DatiRiga::di(progetti, *progetto));
            else
                riga->aggiornaEta();
        }
        return;
    }
    suggerimento_->imposta(
        progetti.elenco().empty()
            ? L("Aggiungi la cartella di un progetto: Brevano ci crea il quaderno che le AI leggono "
                "all'inizio di ogni sessione.",
                "Add a project folder: Brevano creates the notebook there, which your AIs read at "
                "the start of every session.")
            : L("Ogni progetto ha il suo quaderno: stato, decisioni e direttive che le AI leggono da "
                "sole. Aprilo per leggerlo o aggiungere una riga.",
                "Each project has its notebook: status, decisions and directives your AIs read on "
                "their own. Open it to read it or add a line."));

    std::vector<const Progetto*> mostrati;
    for (const Progetto& progetto : progetti.elenco()) mostrati.push_back(&progetto);
    mostrati.push_back(&progetti.generale());

    // Places are matched by project id: a kept row keeps its widgets.
    std::vector<std::string> chiavi;
    for (const Progetto* progetto : mostrati) chiavi.push_back(progetto->id());
    bool nuovi = false;
    righe_.allinea(
        chiavi,
        [&](std::size_t i) {
            nuovi = true;
            auto* posto = new PostoRiga(chiavi[i], [this](PostoRiga* p) {
                costruisci(p);
                ordinaTab();
            });
            posto->impostaAltezzaVuota(altezzaTipica_);
            return posto;
        },
        [&](QWidget* vista, std::size_t i) {
            if (RigaProgetto* riga = static_cast<PostoRiga*>(vista)->riga())
                riga->aggiorna(DatiRiga::di(progetti, *mostrati[i]));
        });
    if (nuovi) ordinaTab();
    if (nuovi && isVisible()) {
        // New places stand anywhere until the layout puts them in their turn:
        // what can be seen is known once it has.
        QMetaObject::invokeMethod(this, &SezioneProgetti::costruisciVisibili, Qt::QueuedConnection);
        return;
    }
    costruisciVisibili();
}

std::vector<PostoRiga*> SezioneProgetti::posti() const {
    std::vector<PostoRiga*> risultato;
    for (QWidget* posto : righe_.viste()) risultato.push_back(static_cast<PostoRiga*>(posto));
    return risultato;
}

void SezioneProgetti::costruisciVisibili() {
    if (!parte_) {
        for (QWidget* antenato = parentWidget(); antenato && !parte_; antenato = antenato->parentWidget())
            parte_ = qobject_cast<ParteCheScorre*>(antenato);
        if (parte_) {
            connect(parte_->area()->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &SezioneProgetti::costruisciVisibili);
            parte_->area()->viewport()->installEventFilter(this);
        }
    }
    const std::vector<PostoRiga*> tutti = posti();
    bool costruiti = false;
    auto costruisciSeVuoto = [&](PostoRiga* posto) {
        if (posto->riga()) return;
        costruisci(posto);
        costruiti = true;
    };
    if (!parte_ || std::isinf(parte_->limite())) {
        // Outside a part that scrolls, every row can be seen.
        for (PostoRiga* posto : tutti) costruisciSeVuoto(posto);
    } else if (isVisible() && altezzaTipica_ > 0) {
        // The rows in the part's view where it is scrolled to now, and half
        // a view on either side, ready for the next steps of the wheel.
        QWidget* vista = parte_->area()->viewport();
        const QRect visibile = QRect(mapFrom(vista, QPoint(0, 0)), vista->size())
                                   .adjusted(0, -vista->height() / 2, 0, vista->height() / 2);
        for (PostoRiga* posto : tutti)
            if (posto->geometry().intersects(visibile)) costruisciSeVuoto(posto);
    } else {
        // Hidden, or no row built yet to give the places a height: the rows
        // from the top that fill the part's height, which is all a first
        // look can show.
        const int larghezza = width() > 0 ? width() : sizeHint().width();
        int altezza = 0;
        for (PostoRiga* posto : tutti) {
            if (altezza >= parte_->limite()) break;
            costruisciSeVuoto(posto);
            altezza += (posto->hasHeightForWidth() ? posto->heightForWidth(larghezza)
                                                   : posto->sizeHint().height()) +
                       righe_.disposizione()->spacing();
        }
    }
    if (costruiti) ordinaTab();
}

void SezioneProgetti::costruisci(PostoRiga* posto) {
    const Progetto* progetto = ambiente_.progetti.cerca(posto->id());
    if (!progetto) return;  // gone: its place goes at the rebuild already asked for
    auto* riga = new RigaProgetto(ambiente_, DatiRiga::di(ambiente_.progetti, *progetto));
    posto->metti(riga);
    if (altezzaTipica_ == 0 && !progetto->generale) {
        // The height a row usually has: the places still empty take it.
        altezzaTipica_ = riga->hasHeightForWidth() && width() > 0 ? riga->heightForWidth(width())
                                                                  : riga->sizeHint().height();
        for (PostoRiga* altro : posti()) altro->impostaAltezzaVuota(altezzaTipica_);
    }
}

void SezioneProgetti::ordinaTab() {
    // A widget built after the window joins its focus chain at the end: the
    // rows' stops are linked again in the list's order, after the section.
    // Qt links only widgets that take focus, the section for the time of it.
    const Qt::FocusPolicy politica = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget* prima = this;
    for (PostoRiga* posto : posti()) {
        for (QWidget* fermata : posto->fermate()) {
            if (prima->nextInFocusChain() != fermata) QWidget::setTabOrder(prima, fermata);
            prima = fermata;
        }
    }
    setFocusPolicy(politica);
}

std::vector<RigaProgetto*> SezioneProgetti::righe() const {
    std::vector<RigaProgetto*> risultato;
    for (PostoRiga* posto : posti())
        if (posto->riga()) risultato.push_back(posto->riga());
    return risultato;
}
