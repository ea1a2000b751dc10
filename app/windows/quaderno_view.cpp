/*
 * Shows one notebook in a window, either as a scrolling list of sections or as its whole text in
 * an editor, under a header shared by both. The window keeps the project's id and looks the
 * project up in the model at each rebuild, so a change signal, a click or a new palette only has
 * to ask for a rebuild, which updates the widgets already there. The flag modifica_ picks list or
 * editor, and base_ holds the text an edit started from until the save compares it. Section rows
 * are built as they come into view, so a scroll to a search hit first builds the rows down to it.
 */
#include "app/windows/quaderno_view.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

#include "app/windows/componenti.hpp"
#include "app/windows/copia_chat_web.hpp"
#include "app/windows/fuoco_in_vista.hpp"
#include "app/windows/impaginazione_editor.hpp"
#include "app/windows/regole_generali_view.hpp"
#include "app/windows/scheda_collegati.hpp"
#include "app/windows/scheda_sezione.hpp"
#include "app/windows/simboli.hpp"
#include "app/windows/tempo_fa.hpp"
#include "app/windows/testi_chat_web.hpp"
#include "app/windows/testi_finestre.hpp"
#include "core/base/percorsi.hpp"
#include "core/notebook/quaderno_scrivibile.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/rami.hpp"
#include "core/notebook/tenuta.hpp"

using Stile::Colore;
using Stile::Testo;
using namespace std::chrono_literals;

namespace {

QString nomeOggetto(const std::string& nome) { return QString::fromStdString(nome); }

std::string testoIlleggibile() {
    return L("Non riesco a leggere questo quaderno, quindi non lo modifico: il suo testo resta "
             "com'è. Controlla che il file sia leggibile.",
             "I can't read this notebook, so I won't edit it: its text stays as it is. Check that "
             "the file can be read.");
}

std::string testoMancante() {
    return L("Il quaderno non c'è più in questa cartella.",
             "The notebook is no longer in this folder.");
}

std::string testoCartellaSparita() {
    return TestiFinestre::cartellaSparita() +
           L(" Finché non torna, il quaderno non si può modificare: le sue versioni precedenti "
             "restano da leggere.",
             " Until it comes back, the notebook cannot be changed: its previous versions can "
             "still be read.");
}

// Why the notebook cannot be written from its window now; nothing when it
// can.
std::optional<std::string> nonScrivibile(const Progetto& progetto) {
    // The order decides which reason is shown: a folder that is gone comes before an unreadable
    // file, and the notebook's own check is asked last.
    if (progetto.cartellaSparita) return TestiFinestre::cartellaSparita();
    if (progetto.illeggibile) return testoIlleggibile();
    return Quaderno::nonScrivibile(progetto.quaderno());
}

}  // namespace

// --- PostoSezione --------------------------------------------------------

PostoSezione::PostoSezione(Ambiente ambiente, const std::string& progetto, const DatiSezione& dati,
                           QWidget* genitore)
    : QWidget(genitore), dati_(dati), scheda_(new SchedaSezione(ambiente, progetto, dati)) {
    // The name carries the section's id, so the place can be found by name from outside.
    setObjectName(nomeOggetto("sezione-" + dati.sezione.id));
    auto* disposizione = new QVBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    // The card was made without a parent; adding it to the layout makes this widget its parent and
    // so its owner.
    disposizione->addWidget(scheda_);
}

// Hands the new data to the same card instead of making another, because the card may hold a line
// typed but not yet added, which testoNonSalvato() and salvaTesto() ask it for.
void PostoSezione::imposta(const DatiSezione& dati) {
    dati_ = dati;
    scheda_->imposta(dati);
}

// --- QuadernoView --------------------------------------------------------

QuadernoView::QuadernoView(Ambiente ambiente, std::string id, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      id_(std::move(id)),
      ricostruzione_(this, [this] { ricostruisci(); }),
      visibili_(this, [this] { costruisciVisibili(); }) {
    setObjectName(QStringLiteral("quaderno"));
    pagine_ = new QStackedLayout(this);

    // The page for a missing project goes in first and the notebook's page second: ricostruisci()
    // picks them by index, 0 and 1.
    auto* assente = new QWidget;
    auto* disposizioneAssente = new QVBoxLayout(assente);
    disposizioneAssente->setContentsMargins(20, 20, 20, 20);
    auto* testoAssente = new Scritta(L("Progetto non più nell'elenco.", "Project no longer in the list."),
                                     Testo::finestra);
    testoAssente->setObjectName(QStringLiteral("progettoAssente"));
    disposizioneAssente->addWidget(testoAssente);
    disposizioneAssente->addStretch(1);
    pagine_->addWidget(assente);

    auto* pagina = new QWidget;
    pagina->setFont(Stile::carattereFinestra());
    pagina->setMinimumSize(640, 520);
    auto* colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    colonna->addWidget(creaIntestazione());
    colonna->addWidget(divisore());
    // Here too the order counts: the list is index 0 and the editor index 1, as ricostruisci()
    // expects.
    corpo_ = new QStackedWidget;
    corpo_->addWidget(creaLista());
    corpo_->addWidget(creaEditor());
    colonna->addWidget(corpo_, 1);
    pagine_->addWidget(pagina);

    // Connected once the widgets exist, since a rebuild writes into nearly all of them. With this
    // window as context, Qt drops the connection when the window is destroyed.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this, [this] { ricostruzione_.chiedi(); });
    // The first fill is a direct call, so the texts and the right page are in place when the
    // constructor returns. The list is not visible yet, so no rows are built and no hit is
    // scrolled to; showEvent() asks for that later.
    ricostruisci();
}

// Finds where a hit's line stands now, as the notebook may have changed since the search. The
// remembered position wins if it still holds the same text, which tells equal lines apart: with
// rows a, b, a and a hit on "a" at 2 the answer is 2, where a plain search would say 0. Failing
// that, the first equal line is taken, and nothing if the line is gone.
std::optional<std::size_t> QuadernoView::indice(const std::optional<Ricerca::Risultato>& risultato,
                                                const std::vector<std::string>& righe) {
    if (!risultato) return std::nullopt;
    if (risultato->posizione < righe.size() && righe[risultato->posizione] == risultato->riga) {
        return risultato->posizione;
    }
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (righe[i] == risultato->riga) return i;
    }
    return std::nullopt;
}

QWidget* QuadernoView::creaIntestazione() {
    auto* intestazione = new QWidget;
    icona_ = new Simbolo("book.closed", Colore::accento, 30);
    icona_->setObjectName(QStringLiteral("icona"));
    nome_ = new Scritta("", Testo::titolo3);
    nome_->setObjectName(QStringLiteral("nome"));
    nome_->setFont(Stile::carattere(Testo::titolo3, QFont::DemiBold));
    percorso_ = new Scritta("", Testo::richiamo, Colore::secondario);
    percorso_->setObjectName(QStringLiteral("percorso"));
    percorso_->selezionabile();

    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    testi->addWidget(nome_);
    testi->addWidget(percorso_);
    auto* prima = new QHBoxLayout;
    prima->setSpacing(12);
    prima->addWidget(icona_, 0, Qt::AlignVCenter);
    prima->addLayout(testi, 1);

    // Makes a header button tied to a method without arguments; buttons that need more than one
    // call are connected by hand below.
    auto pulsante = [this](const std::string& testo, const char* nome, void (QuadernoView::*azione)()) {
        QPushButton* p = pulsanteStandard(testo, Stile::carattereFinestra());
        p->setObjectName(QString::fromLatin1(nome));
        connect(p, &QPushButton::clicked, this, azione);
        return p;
    };
    modificaTesto_ = pulsante(L("Modifica il testo", "Edit text"), "modificaTesto", &QuadernoView::modifica);
    copia_ = pulsanteStandard(TestiChatWeb::voceBreve(), Stile::carattereFinestra());
    copia_->setObjectName(QStringLiteral("copia"));
    copia_->setToolTip(QString::fromStdString(TestiChatWeb::suggerimento()));
    // The symbol is measured with the button, which keeps the room the
    // text alone had around it.
    const int senzaSimbolo = copia_->sizeHint().width();
    mettiSimboloCopia();
    // The minimum grows by just what the symbol added: if the hint goes from 90 to 110 pixels, the
    // minimum rises by 20.
    copia_->setMinimumWidth(copia_->minimumWidth() + copia_->sizeHint().width() - senzaSimbolo);
    connect(copia_, &QPushButton::clicked, this, [this] {
        if (auto progetto = ambiente_.progetti.progetto(id_)) {
            // Raised before the copy, so that the rebuild the copy leads to finds it and scrolls
            // to the confirmation.
            mostraConferma_ = true;
            ambiente_.progetti.copiaPerChatWeb(*progetto);
        }
    });
    versioniPrecedenti_ = pulsanteStandard(L("Versioni precedenti…", "Previous versions…"), Stile::carattereFinestra());
    versioniPrecedenti_->setObjectName(QStringLiteral("versioniPrecedenti"));
    connect(versioniPrecedenti_, &QPushButton::clicked, this, [this] {
        // Stays raised until chiudiVersioni() is called.
        versioni_ = true;
        emit versioniChieste();
    });
    mostraNelFileManager_ = pulsanteStandard(TestiFinestre::mostraNelFileManager(), Stile::carattereFinestra());
    mostraNelFileManager_->setObjectName(QStringLiteral("mostraNelFileManager"));
    connect(mostraNelFileManager_, &QPushButton::clicked, this, [this] {
        // The project is looked up at the click, not when the button is made, because it may have
        // left the list since.
        if (auto progetto = ambiente_.progetti.progetto(id_)) {
            ambiente_.piattaforma.desktop->mostraNelFileManager(progetto->quaderno());
        }
    });
    annulla_ = pulsante(L("Annulla", "Cancel"), "annulla", &QuadernoView::annulla);
    salva_ = new PulsantePrincipale(L("Salva", "Save"), [this] { salva(); });
    salva_->setObjectName(QStringLiteral("salva"));

    // One row for both states: the buttons of the other state are hidden.
    auto* seconda = new QHBoxLayout;
    seconda->setSpacing(8);
    seconda->addWidget(modificaTesto_);
    seconda->addWidget(copia_);
    seconda->addWidget(versioniPrecedenti_);
    seconda->addStretch(1);
    seconda->addWidget(mostraNelFileManager_);
    seconda->addWidget(annulla_);
    seconda->addWidget(salva_);

    auto* colonna = new QVBoxLayout(intestazione);
    colonna->setContentsMargins(18, 18, 18, 18);
    colonna->setSpacing(12);
    colonna->addLayout(prima);
    colonna->addLayout(seconda);
    return intestazione;
}

QWidget* QuadernoView::creaEditor() {
    auto* pagina = new QWidget;
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("editor"));
    // The document gets its layout before the editor gets the document: QPlainTextEdit accepts
    // only documents laid out by a QPlainTextDocumentLayout. The editor is the document's parent
    // and deletes it.
    auto* documento = new QTextDocument(editor_);
    documento->setDocumentLayout(new ImpaginazioneEditor(documento));
    editor_->setDocument(documento);
    editor_->setFont(Stile::carattereFisso(Testo::corpo));
    erroreSalvataggio_ = new Scritta("", Testo::finestra, Colore::arancio);
    erroreSalvataggio_->setObjectName(QStringLiteral("erroreSalvataggio"));
    // Hidden until a save fails; salva() fills and shows it, and modifica() hides it again for a
    // new edit.
    erroreSalvataggio_->hide();
    auto* nota = new Scritta(L("Se nel frattempo un'altra chat aggiorna il quaderno, Brevano non "
                               "sovrascrive: te lo dice.",
                               "If another chat updates the notebook meanwhile, Brevano won't "
                               "overwrite it: it tells you."),
                             Testo::richiamo, Colore::secondario);
    auto* colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(18, 18, 18, 18);
    colonna->setSpacing(6);
    colonna->addWidget(editor_, 1);
    colonna->addWidget(erroreSalvataggio_);
    colonna->addWidget(nota);
    return pagina;
}

QWidget* QuadernoView::creaLista() {
    lista_ = new QScrollArea;
    lista_->setObjectName(QStringLiteral("lista"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setWidgetResizable(true);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seguiIlFuoco(*lista_);
    // A long notebook's lines get their rows as they come into view.
    QScrollBar* barra = lista_->verticalScrollBar();
    connect(barra, &QScrollBar::valueChanged, this, [this] { visibili_.chiedi(); });
    // The range changes when the content grows or the window is resized, which can bring new rows
    // into view without any scrolling.
    connect(barra, &QScrollBar::rangeChanged, this, [this] { visibili_.chiedi(); });
    contenutoLista_ = new QWidget;
    contenutoLista_->setObjectName(QStringLiteral("contenutoLista"));

    avvisoMancante_ = new Scritta(testoMancante(), Testo::finestra, Colore::arancio);
    avvisoMancante_->setObjectName(QStringLiteral("avvisoMancante"));
    avvisoIlleggibile_ = new Scritta(testoIlleggibile(), Testo::finestra, Colore::arancio);
    avvisoIlleggibile_->setObjectName(QStringLiteral("avvisoIlleggibile"));
    avvisoSoloLettura_ = new Scritta("", Testo::finestra, Colore::arancio);
    avvisoSoloLettura_->setObjectName(QStringLiteral("avvisoSoloLettura"));
    errore_ = new Scritta("", Testo::finestra, Colore::arancio);
    errore_->setObjectName(QStringLiteral("errore"));
    confermaCopia_ = new Posto(QStringLiteral("postoConfermaCopia"));
    schedeCura_ = new Posto(QStringLiteral("postoSchedeCura"));
    schedeRegole_ = new Posto(QStringLiteral("postoSchedeRegole"));
    spiegazioneGenerale_ = new Scritta(
        L("È il quaderno generale: vale per tutti i progetti e per tutte le chat, anche quelle "
          "aperte fuori da un progetto. Qui vanno le direttive valide ovunque: lingua, tono, file, "
          "backup, cose da non fare mai. Quando dai una regola in chat, l'AI ti chiede se vale solo "
          "per quel progetto o per tutti, e la scrive nel posto giusto. Per correggere: «Modifica "
          "il testo».",
          "This is the general notebook: it applies to every project and every chat, including "
          "chats opened outside a project. Directives valid everywhere go here: language, tone, "
          "files, backups, things never to do. When you give a rule in chat, your AI asks whether "
          "it applies to that project only or to all, and writes it in the right place. To fix "
          "something: «Edit text»."),
        Testo::finestra, Colore::secondario);
    spiegazioneGenerale_->setObjectName(QStringLiteral("spiegazioneGenerale"));
    eta_ = new Scritta("", Testo::richiamo, Colore::secondario);
    eta_->setObjectName(QStringLiteral("eta"));
    schedaCollegati_ = new Posto(QStringLiteral("postoSchedaCollegati"));
    // The confirmation is put in its place once, here; aggiornaLista() only shows or hides it.
    confermaCopia_->metti(new ConfermaCopia(ambiente_));
    // The rules cards belong to the general notebook's window only, the
    // linked-projects card to a project's only.
    if (id_ == ambiente_.progetti.generale().id()) {
        schedeRegole_->metti(new SchedeRegole(ambiente_));
    } else {
        schedaCollegati_->metti(new SchedaCollegati(ambiente_, id_));
    }
    // The layout has no parent yet: adding it to the column further down is what places the
    // sections inside the list's content.
    sezioni_ = std::make_unique<ElencoPerChiave>(new QVBoxLayout);
    sezioni_->disposizione()->setContentsMargins(0, 0, 0, 0);
    sezioni_->disposizione()->setSpacing(12);

    auto* colonna = new QVBoxLayout(contenutoLista_);
    colonna->setContentsMargins(18, 18, 18, 18);
    colonna->setSpacing(12);
    // This is the order on screen from top to bottom, with the warnings ahead of the cards and the
    // sections after them all.
    for (QWidget* parte : std::initializer_list<QWidget*>{
             avvisoMancante_, avvisoIlleggibile_, avvisoSoloLettura_, errore_, confermaCopia_, schedeCura_, schedeRegole_,
             spiegazioneGenerale_, eta_, schedaCollegati_}) {
        colonna->addWidget(parte);
    }
    colonna->addLayout(sezioni_->disposizione());
    // Takes up the spare height, so a short notebook stays at the top instead of spreading its
    // sections apart.
    colonna->addStretch(1);
    lista_->setWidget(contenutoLista_);
    return lista_;
}

// The cast holds because the only views put in this list are the PostoSezione made in
// aggiornaSezioni().
std::vector<PostoSezione*> QuadernoView::sezioni() const {
    std::vector<PostoSezione*> risultato;
    for (QWidget* posto : sezioni_->viste()) risultato.push_back(static_cast<PostoSezione*>(posto));
    return risultato;
}

// Brings the whole window up to date from the model. With the project gone it switches to the
// other page and stops, leaving the notebook's widgets as they were. The reason for not writing is
// worked out once and passed on, so the header and the sections agree on it.
void QuadernoView::ricostruisci() {
    const std::optional<Progetto> progetto = ambiente_.progetti.progetto(id_);
    pagine_->setCurrentIndex(progetto ? 1 : 0);
    if (!progetto) return;
    const std::optional<std::string> motivo = nonScrivibile(*progetto);
    aggiornaIntestazione(*progetto, motivo);
    corpo_->setCurrentIndex(modifica_ ? 1 : 0);
    // The list is refreshed even while the editor covers it, so it is current when the edit ends.
    aggiornaLista(*progetto, motivo);
}

void QuadernoView::aggiornaIntestazione(const Progetto& progetto,
                                        const std::optional<std::string>& nonScrivibile) {
    Progetti& progetti = ambiente_.progetti;
    icona_->imposta(progetto.generale ? "globe" : "book.closed", Colore::accento);
    nome_->imposta(progetto.generale ? L("Regole per tutti i progetti", "Rules for all projects")
                                     : progetto.nome());
    percorso_->imposta(progetti.percorsoDaMostrare(progetto.quaderno()));

    modificaTesto_->setVisible(!modifica_);
    modificaTesto_->setEnabled(!nonScrivibile);
    // The tooltip says why the button is off; an empty one clears an old reason once the notebook
    // can be written again.
    modificaTesto_->setToolTip(QString::fromStdString(nonScrivibile.value_or("")));
    copia_->setVisible(!modifica_ && progetti.puoCopiare(progetto));
    // Drawn again at each rebuild, because its colour comes from the palette and its size in real
    // pixels from the screen's scale.
    mettiSimboloCopia();
    versioniPrecedenti_->setVisible(!modifica_);
    mostraNelFileManager_->setVisible(!modifica_);
    // A folder that is gone has nothing to show.
    mostraNelFileManager_->setEnabled(!progetto.cartellaSparita);
    mostraNelFileManager_->setToolTip(
        QString::fromStdString(progetto.cartellaSparita ? TestiFinestre::cartellaSparita() : ""));
    annulla_->setVisible(modifica_);
    salva_->setVisible(modifica_);
}

void QuadernoView::mettiSimboloCopia() {
    // The style leaves only 4 pixels between a button's symbol and its text:
    // the symbol's picture carries a clear strip on its right to widen that.
    constexpr int lato = 14;
    constexpr int spazio = 3;
    const qreal scala = devicePixelRatioF();
    // At scale 2 the picture is 34 by 28 real pixels, for 17 by 14 in the button's own units.
    QPixmap simbolo(QSize(lato + spazio, lato) * scala);
    simbolo.setDevicePixelRatio(scala);
    // A new pixmap starts with undefined content, so without this the strip on the right could
    // show rubbish.
    simbolo.fill(Qt::transparent);
    QPainter pittore(&simbolo);
    pittore.drawPixmap(0, 0,
                       Simboli::disegna("doc.on.clipboard",
                                        Stile::tinta(Colore::primario, palette()), lato, scala));
    // The painter must let go of the pixmap before the icon takes it.
    pittore.end();
    // The icon size includes the strip; at the bare 14 pixels the picture would be shrunk to fit.
    copia_->setIconSize(QSize(lato + spazio, lato));
    copia_->setIcon(QIcon(simbolo));
}

void QuadernoView::aggiornaLista(const Progetto& progetto,
                                 const std::optional<std::string>& nonScrivibile) {
    const Progetti& progetti = ambiente_.progetti;
    // A missing folder gets the longer text, which adds that earlier versions can still be read.
    // The line below decides whether the warning is seen at all.
    avvisoMancante_->imposta(progetto.cartellaSparita ? testoCartellaSparita() : testoMancante());
    avvisoMancante_->setVisible(!progetto.esiste());
    avvisoIlleggibile_->setVisible(progetto.illeggibile);
    const std::optional<std::string> soloLettura = Tenuta::nonCurato(progetto.quaderno());
    avvisoSoloLettura_->imposta(soloLettura.value_or(""));
    avvisoSoloLettura_->setVisible(soloLettura.has_value());
    errore_->imposta(progetti.errore().value_or(""));
    errore_->setVisible(progetti.errore().has_value());
    // The model remembers which project was copied, so the confirmation appears only in that
    // project's window.
    const bool copiato = progetti.copiato() == progetto.id();
    confermaCopia_->mostraSe(copiato);
    // A copy from the header is confirmed at the list's top: the list
    // scrolls up to it from wherever it was.
    if (std::exchange(mostraConferma_, false) && copiato) {
        // The confirmation may have been shown just now and have no position yet; activating the
        // layout gives it one before the scroll.
        contenutoLista_->layout()->activate();
        lista_->ensureWidgetVisible(confermaCopia_);
    }
    schedeRegole_->mostraSe(progetto.generale);
    spiegazioneGenerale_->setVisible(progetto.generale);
    eta_->imposta(tempoFa(progetto.modificato, ambiente_.adesso()));
    schedaCollegati_->mostraSe(!progetto.generale);

    std::optional<Ricerca::Risultato> risultato;
    auto trovato = progetti.rigaDaMostrare().find(id_);
    if (trovato != progetti.rigaDaMostrare().end()) risultato = trovato->second;
    aggiornaSezioni(progetto, risultato, nonScrivibile);
    // Called directly, after the sections are lined up, so that sections just added get the rows
    // in view at once.
    costruisciVisibili();

    // The list scrolls to a hit once per hit while it is shown.
    const bool listaMostrata = isVisible() && !modifica_;
    if (!risultato) {
        // With no hit in the model the memory is cleared, and the same line found again later
        // scrolls again.
        rigaGestita_.reset();
    } else if (listaMostrata && rigaGestita_ != risultato->id()) {
        // Marked before the scroll is arranged: later rebuilds with the same hit then leave the
        // list where the reader has moved it.
        rigaGestita_ = risultato->id();
        vaiAllaRiga(*risultato, progetto.righe());
    }
}

// Decides which sections are shown, gathers the data for each and lines the views up with them.
void QuadernoView::aggiornaSezioni(const Progetto& progetto,
                                   const std::optional<Ricerca::Risultato>& risultato,
                                   const std::optional<std::string>& nonScrivibile) {
    const Progetti& progetti = ambiente_.progetti;
    const Quaderno::Voci righe = progetto.righe();
    std::optional<Rami::Posizione> git;
    bool riferimento = false;
    bool derivato = false;
    // The general notebook skips these three questions, so its sections appear only if they are
    // basic or have lines.
    if (!progetto.generale) {
        git = Rami::posizione(progetto.cartella, Percorsi::casa());
        riferimento = !progetti.riferimenti(progetto).empty();
        derivato = !progetti.collegamentiDi(progetto).empty();
    }

    std::vector<DatiSezione> visibili;
    std::vector<std::string> chiavi;
    for (const Quaderno::Sezione& sezione : Quaderno::sezioni()) {
        DatiSezione dati{sezione, {}, std::nullopt, std::nullopt, nonScrivibile};
        if (auto trovate = righe.find(sezione.id); trovate != righe.end()) dati.righe = trovate->second;
        // A section with lines is always shown. An empty one needs to be basic or to have a reason
        // of its own: "novita" a project with references, "esiti" one with links, "rami" a folder
        // where a git position was found. So an empty "rami" outside git is left out.
        const bool visibile = Quaderno::sezioniBase().count(sezione.id) > 0 || !dati.righe.empty() ||
                              (sezione.id == "novita" && riferimento) ||
                              (sezione.id == "esiti" && derivato) || (sezione.id == "rami" && git);
        if (!visibile) continue;
        if (sezione.id == "rami" && git) dati.cartellaGit = git->cartellaGit;
        // Marks the line the hit points to; it stays unmarked if that line is no longer there.
        if (risultato && risultato->sezione == sezione.id) dati.evidenziata = indice(risultato, dati.righe);
        // Keys and data are added together, after the sections to skip, so the same index means
        // the same section in both lists and in the two functions below.
        chiavi.push_back(sezione.id);
        visibili.push_back(std::move(dati));
    }
    // The first function makes the view for a key that has none, the second updates one that
    // exists, both from the data at that index.
    sezioni_->allinea(
        chiavi, [&](std::size_t i) { return new PostoSezione(ambiente_, id_, visibili[i], contenutoLista_); },
        [&](QWidget* posto, std::size_t i) { static_cast<PostoSezione*>(posto)->imposta(visibili[i]); });
}

void QuadernoView::modifica() {
    const std::optional<Progetto> progetto = ambiente_.progetti.progetto(id_);
    // An existing notebook that cannot be read is never replaced from here.
    if (!progetto || nonScrivibile(*progetto)) return;
    // Remembers the text the edit starts from. salva() passes it to the model along with the
    // draft, and bozzaNonSalvata() compares the editor against it.
    base_ = progetto->testo;
    editor_->setPlainText(QString::fromStdString(base_));
    erroreSalvataggio_->hide();
    modifica_ = true;
    ricostruzione_.chiedi();
}

// Leaves the edit without asking and without writing. The draft stays in the hidden editor until
// the next modifica() replaces it. Forgetting the handled hit lets the list scroll to one the
// model still holds.
void QuadernoView::annulla() {
    modifica_ = false;
    rigaGestita_.reset();
    ricostruzione_.chiedi();
}

void QuadernoView::salva() {
    Progetti& progetti = ambiente_.progetti;
    const std::optional<Progetto> progetto = progetti.progetto(id_);
    // With the project gone nothing is written and modifica_ stays true, so the draft is kept and
    // salvaTesto() sees that the save did not happen.
    if (!progetto) return;
    if (progetti.scrivi(editor_->toPlainText().toStdString(), *progetto, base_)) {
        erroreSalvataggio_->hide();
        modifica_ = false;
        rigaGestita_.reset();
    } else {
        // The draft stays in the editor, and the editor says why it was not saved.
        erroreSalvataggio_->imposta(progetti.errore().value_or(
            L("Non ho salvato: il quaderno non è cambiato.", "Not saved: the notebook was left as it was.")));
        erroreSalvataggio_->show();
    }
    ricostruzione_.chiedi();
}

bool QuadernoView::bozzaNonSalvata() const {
    // Outside an edit the editor may still hold old text, so the flag is checked first.
    return modifica_ && editor_->toPlainText().toStdString() != base_;
}

// Text can wait in two places: the editor's draft, and a line typed in a section's card but not
// added yet.
bool QuadernoView::testoNonSalvato() const {
    if (bozzaNonSalvata()) return true;
    for (PostoSezione* posto : sezioni())
        if (!posto->scheda().rigaNonAggiunta().empty()) return true;
    return false;
}

bool QuadernoView::salvaTesto() {
    // The edit first: its save compares the file with the text the edit
    // started from, which an added line would change.
    if (bozzaNonSalvata()) {
        salva();
        // salva() returns nothing; being still in the edit is the sign that it failed.
        if (modifica_) return false;
    }
    for (PostoSezione* posto : sezioni())
        if (!posto->scheda().aggiungi()) return false;
    return true;
}

void QuadernoView::chiudiVersioni() { versioni_ = false; }

void QuadernoView::vaiAllaRiga(const Ricerca::Risultato& risultato, const Quaderno::Voci& righe) {
    auto trovate = righe.find(risultato.sezione);
    // An empty list for a section that has no lines, so that the search below simply finds
    // nothing.
    const std::vector<std::string> nessuna;
    const std::optional<std::size_t> i =
        indice(risultato, trovate == righe.end() ? nessuna : trovate->second);
    // Without a line to show, neither the scroll nor the clearing is scheduled.
    if (!i) return;

    Pianificatore& pianificatore = *ambiente_.piattaforma.pianificatore;
    // Section and index are copied, because the hit passed in may be gone when this runs. The
    // scroll uses this window, so it is tied to vita_.
    pianificatore.dopo(200ms, [this, sezione = risultato.sezione, i = *i] { scorriA(sezione, i); }, vita_);

    // The clearing belongs to the model, not to this window: it runs even if
    // the window is gone, and spares a newer hit of the same project.
    Progetti* progetti = &ambiente_.progetti;
    pianificatore.dopo(
        6000ms,
        [progetti, id = id_, idRisultato = risultato.id()] {
            // Looked up afresh after the wait: the entry may have been removed, or replaced by
            // another hit whose id differs.
            auto tenuto = progetti->rigaDaMostrare().find(id);
            if (tenuto != progetti->rigaDaMostrare().end() && tenuto->second.id() == idRisultato) {
                progetti->impostaRigaDaMostrare(id, std::nullopt);
            }
        },
        ambiente_.segnale.vita());
}

void QuadernoView::scorriA(const std::string& sezione, std::size_t indice) {
    auto* posto = static_cast<PostoSezione*>(sezioni_->vista(sezione));
    // The section may have left the list between the request and this call.
    if (posto == nullptr) return;
    // Rows are built late, so the target may not exist yet. The argument is a count: for index 4
    // the first five rows are needed.
    posto->scheda().costruisciFinoA(indice + 1);
    // New rows have no real position until the list is laid out, and the sums below read
    // positions.
    disponi(*lista_);
    QWidget* bersaglio = posto->findChild<QWidget*>(nomeOggetto(sezione + "-" + std::to_string(indice)));
    // If the row cannot be found by name, the whole section is the target.
    if (bersaglio == nullptr) bersaglio = posto;
    const int centro = bersaglio->mapTo(contenutoLista_, QPoint(0, 0)).y() + bersaglio->height() / 2;
    // Puts the target's middle at the middle of the view: a row at y 900, 20 tall, has its centre
    // at 910, and in a view 400 tall the bar goes to 710. Near the ends the scroll bar keeps the
    // value within its range.
    lista_->verticalScrollBar()->setValue(centro - lista_->viewport()->height() / 2);
}

void QuadernoView::costruisciVisibili() {
    // A hidden list has no useful view to measure against; the rebuild asked for by showEvent()
    // comes back here.
    if (!lista_->isVisible()) return;
    // Rows built move what lies below them: what is in view is asked again
    // once they are laid out.
    for (bool costruite = true; costruite;) {
        disponi(*lista_);
        costruite = false;
        for (PostoSezione* posto : sezioni())
            if (posto->scheda().costruisciVisibili()) costruite = true;
    }
}

void QuadernoView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Showing the window again counts as a new visit: a hit the model still holds is scrolled to
    // once more.
    rigaGestita_.reset();
    ricostruzione_.chiedi();
}

// The copy symbol is a picture already painted in the old text colour, so it has to be drawn
// again; the rebuild does this through aggiornaIntestazione().
void QuadernoView::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange) ricostruzione_.chiedi();  // the tinted icons
}
