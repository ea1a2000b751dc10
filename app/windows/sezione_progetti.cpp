#include "app/windows/sezione_progetti.hpp"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/windows/componenti.hpp"
#include "app/windows/copia_chat_web.hpp"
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

// "1 novità…" for one, "N novità…" for more.
std::string conteggio(std::size_t n, const std::string& uno, const std::string& piu) {
    return n == 1 ? uno : std::to_string(n) + piu;
}

}  // namespace

// --- RigaProgetto --------------------------------------------------------

RigaProgetto::RigaProgetto(Ambiente ambiente, const Progetto& progetto, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      progetto_(progetto),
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
    copiaWeb_->metti(new PulsanteCopiaWeb(ambiente_, progetto.id()));
    conferma_->metti(new ConfermaCopia(ambiente_));
    // The row's widgets joined the row after the web-copy button: it is put
    // back on top of them, so the reserve under it never takes its clicks.
    copiaWeb_->raise();

    aggiorna(progetto);
}

void RigaProgetto::aggiorna(const Progetto& progetto) {
    progetto_ = progetto;
    Progetti& progetti = ambiente_.progetti;
    const bool esiste = progetto.esiste();

    const char* simbolo = progetto.generale ? "globe" : esiste ? "book.closed" : "questionmark.folder";
    icona_->imposta(simbolo, esiste ? Colore::accento : Colore::arancioSistema);
    nome_->imposta(progetto.nome());
    eta_->imposta(tempoFa(progetto.modificato, ambiente_.adesso()));

    std::optional<std::string> descrizione;
    if (progetto.generale) {
        descrizione = progetti.generaleInUso()
                          ? L("Direttive valide in ogni chat, anche fuori dai progetti",
                              "Directives valid in every chat, even outside projects")
                          : L("Vuoto: scrivi qui le direttive valide ovunque",
                              "Empty: write here the directives valid everywhere");
    }
    const Quaderno::Voci voci = progetto.righe();
    if (!progetto.generale) {
        auto stato = voci.find("stato");
        if (stato != voci.end() && !stato->second.empty()) descrizione = stato->second.front();
    }
    descrizione_->imposta(descrizione.value_or(""));
    descrizione_->setVisible(descrizione.has_value());

    std::optional<Lettura> lettura;
    if (!progetto.generale) lettura = progetti.ultimaLettura(progetto);
    if (lettura) {
        const auto agente = Agente::agente(lettura->agente);
        lettura_->imposta(L("letto da ", "read by ") + (agente ? agente->nome : lettura->agente) +
                          " · " + tempoTrascorso(lettura->data, ambiente_.adesso()));
    }
    lettura_->setVisible(lettura.has_value());

    const int pendenti = progetti.numeroPendenti(progetto);
    if (pendenti >= 1) {
        testoNovita_->imposta(
            conteggio(pendenti, L("1 novità dal riferimento da decidere", "1 update from the reference to decide"),
                      L(" novità dal riferimento da decidere", " updates from the reference to decide")));
    }
    novita_->setVisible(pendenti >= 1);

    auto lavoro = voci.find("lavoro");
    const std::size_t chat = lavoro == voci.end() ? 0 : lavoro->second.size();
    if (chat >= 1) {
        lavoro_->imposta(conteggio(chat, L("1 chat al lavoro", "1 chat working"),
                                   L(" chat al lavoro", " chats working")));
    }
    lavoro_->setVisible(chat >= 1);

    riserva_->setFixedSize(progetti.puoCopiare(progetto) ? 26 : 0, 1);
    conferma_->mostraSe(progetti.copiato() == progetto.id());
}

std::vector<RigaProgetto::Voce> RigaProgetto::vociMenu() const {
    // Each action holds copies, never the row: the row may be gone by the
    // time the menu closes.
    Progetti* progetti = &ambiente_.progetti;
    Desktop* desktop = ambiente_.piattaforma.desktop;
    const Progetto progetto = progetto_;
    std::vector<Voce> voci;
    if (progetti->puoCopiare(progetto)) {
        voci.emplace_back(TestiChatWeb::voce(), [progetti, progetto] { progetti->copiaPerChatWeb(progetto); });
    }
    voci.emplace_back(TestiFinestre::mostraNelFileManager(),
                      [desktop, quaderno = progetto.quaderno()] { desktop->mostraNelFileManager(quaderno); });
    if (!progetto.generale) {
        voci.emplace_back(L("Togli dall'elenco (il quaderno resta)", "Remove from list (the notebook stays)"),
                          [progetti, progetto] { progetti->togli(progetto); });
    }
    return voci;
}

void RigaProgetto::apri() const {
    if (ambiente_.applicazione) ambiente_.applicazione->apriQuaderno(progetto_.id());
}

void RigaProgetto::mostraMenu(const QPoint& dove) {
    const std::vector<Voce> voci = vociMenu();
    QMenu menu;
    for (std::size_t i = 0; i < voci.size(); ++i) {
        menu.addAction(QString::fromStdString(voci[i].first))->setData(static_cast<int>(i));
    }
    // The chosen action runs once the menu has closed, outside its own
    // event loop, and touches nothing of this row.
    const QAction* scelta = menu.exec(dove);
    if (scelta) voci[static_cast<std::size_t>(scelta->data().toInt())].second();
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
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] { ricostruzione_.chiedi(); });
    ricostruisci();
}

void SezioneProgetti::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    ricostruzione_.chiedi();  // ages and files may have changed while hidden
}

void SezioneProgetti::ricostruisci() {
    const Progetti& progetti = ambiente_.progetti;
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

    std::vector<Progetto> mostrati = progetti.elenco();
    mostrati.push_back(progetti.generale());

    // Rows are matched by project id: a kept row keeps its widgets.
    std::vector<std::string> chiavi;
    for (const Progetto& progetto : mostrati) chiavi.push_back(progetto.id());
    righe_.allinea(
        chiavi, [&](std::size_t i) { return new RigaProgetto(ambiente_, mostrati[i], this); },
        [&](QWidget* riga, std::size_t i) { static_cast<RigaProgetto*>(riga)->aggiorna(mostrati[i]); });
}

std::vector<RigaProgetto*> SezioneProgetti::righe() const {
    std::vector<RigaProgetto*> risultato;
    for (QWidget* riga : righe_.viste()) risultato.push_back(static_cast<RigaProgetto*>(riga));
    return risultato;
}
