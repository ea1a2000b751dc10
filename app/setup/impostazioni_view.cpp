/*
 * Builds the settings window as one scrolling column of sections and keeps its changing parts in
 * step with the model, the updater and the login setting. The sections are made once, in the
 * constructor; later updates touch only the checkboxes, the error lines and the visibility of the
 * tools section. Model changes come through SegnaleProgetti and ricostruzione_ to ricostruisci(),
 * login changes through Accensione::cambiata to mostraAvvio(), and showEvent() rereads both along
 * with the update setting. Buttons that concern the whole application go through
 * ambiente_.applicazione, which may be null.
 */
#include "app/setup/impostazioni_view.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/platform/aggiornamenti.hpp"
#include "app/setup/accensione.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/elenco_agenti.hpp"
#include "app/setup/sezione_altri_tool.hpp"
#include "app/windows/componenti.hpp"
#include "core/notebook/lingua.hpp"
#include "core/notebook/versione.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// A wrapping explanation in the secondary style.
Scritta* spiegazione(const std::string& testo) {
    // Created without a parent: the layout it is added to hands it to the section's widget, which
    // then owns it.
    return new Scritta(testo, Testo::finestra, Colore::secondario);
}

// A column for a section's content.
QVBoxLayout* colonna(QWidget* contenuto) {
    // Passing the widget to the constructor installs the layout on it, so whatever is added later
    // becomes that widget's child.
    auto* disposizione = new QVBoxLayout(contenuto);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSpacing(10);
    return disposizione;
}

// A column for a section's content that opens with its explanation.
QVBoxLayout* colonna(QWidget* contenuto, const std::string& testo) {
    QVBoxLayout* disposizione = colonna(contenuto);
    disposizione->addWidget(spiegazione(testo));
    return disposizione;
}

QPushButton* pulsante(const std::string& testo, const char* nome) {
    auto* nuovo = new QPushButton(QString::fromStdString(testo));
    // The object name is what findChild() looks for; the text would not do, since it changes with
    // the language.
    nuovo->setObjectName(QString::fromLatin1(nome));
    return nuovo;
}

}  // namespace

// --- SezioneAggiornamenti ------------------------------------------------

SezioneAggiornamenti::SezioneAggiornamenti(Aggiornamenti& aggiornamenti, QWidget* genitore)
    : QWidget(genitore),
      aggiornamenti_(aggiornamenti),
      automatico_(new Casella(aggiornamenti_.testoCasella())) {
    setObjectName(QStringLiteral("sezioneAggiornamenti"));
    QVBoxLayout* disposizione = colonna(this);
    automatico_->setObjectName(QStringLiteral("casellaAggiornamenti"));
    // A build without an update feed never checks: the checkbox stays off.
    automatico_->setEnabled(aggiornamenti_.attivi());
    connect(automatico_, &Casella::cambiata, this, [this](bool acceso) {
        aggiornamenti_.impostaControlloAutomatico(acceso);
        // Reads the setting back after writing it, so the box shows what the updater holds rather
        // than what was clicked.
        rileggi();
    });
    disposizione->addWidget(automatico_);
    const std::string sito = aggiornamenti_.dominio();
    // The text is chosen once, at construction; rileggi() refreshes only the checkbox.
    disposizione->addWidget(spiegazione(aggiornamenti_.attivi()
                                            ? L("Brevano si collega solo a " + sito +
                                                    " per sapere se c'è una versione nuova. Non "
                                                    "invia dati personali né statistiche, "
                                                    "e l'aggiornamento lo installi tu.",
                                                "Brevano only connects to " + sito +
                                                    " to find out if there's a new version. It "
                                                    "sends no personal data or statistics, "
                                                    "and you choose when to install an update.")
                                            : Aggiornamenti::testoSenzaFeed()));
    QPushButton* ora = pulsante(L("Controlla adesso", "Check now"), "controllaAdesso");
    connect(ora, &QPushButton::clicked, this, [this] { aggiornamenti_.controllaOra(); });
    disposizione->addWidget(ora, 0, Qt::AlignLeft);
    rileggi();
}

void SezioneAggiornamenti::rileggi() {
    automatico_->mostra(aggiornamenti_.controlloAutomatico());
}

// --- ImpostazioniView ----------------------------------------------------

ImpostazioniView::ImpostazioniView(Ambiente ambiente, Aggiornamenti& aggiornamenti,
                                   Accensione& accensione, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      aggiornamenti_(aggiornamenti),
      accensione_(accensione),
      ricostruzione_(this, [this] { ricostruisci(); }) {
    setObjectName(QStringLiteral("impostazioni"));
    setFont(Stile::carattereFinestra());
    resize(larghezza, altezza);

    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("contenutoImpostazioni"));
    auto* pila = new QVBoxLayout(contenuto);
    pila->setContentsMargins(24, 24, 24, 24);
    pila->setSpacing(22);
    // Kept in a member because showEvent() calls its rileggi() at each opening.
    sezioneAggiornamenti_ = new SezioneAggiornamenti(aggiornamenti_);
    pila->addWidget(creaAgenti());
    pila->addWidget(creaRegole());
    pila->addWidget(creaAltriTool());
    pila->addWidget(new SezioneFinestra(L("Aggiornamenti", "Updates"), sezioneAggiornamenti_));
    pila->addWidget(creaAvvio());
    pila->addWidget(creaGuida());
    pila->addWidget(creaDisinstalla());
    // Must exist before ricostruisci() runs at the end of the constructor, which sets its text and
    // visibility.
    errore_ = new ScrittaRossa;
    errore_->setObjectName(QStringLiteral("errore"));
    pila->addWidget(errore_);
    auto* piede =
        new Scritta("Brevano " + std::string(Versione::numero) + " · " +
                        L("tutto resta su questo computer", "everything stays on this computer"),
                    Testo::richiamo, Colore::terziario);
    piede->setObjectName(QStringLiteral("piede"));
    pila->addWidget(piede);
    // Takes up any spare height, so the sections stay together at the top when the window is
    // taller than the column.
    pila->addStretch(1);

    QScrollArea* area = areaCheScorre(contenuto, "areaImpostazioni");
    // A bar that is always there keeps the text width constant, so wrapped paragraphs do not
    // reflow when the content grows past the window.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Together with the margin-free layout this limits shrinking: from the starting 640 by 600 the
    // window can lose 40 pixels of width and 80 of height.
    area->setMinimumSize(600, 520);
    auto* disposizione = new QVBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->addWidget(area);

    // With this as context Qt drops the connection when the view is destroyed, so a later signal
    // cannot reach a dead view.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    // The welcome changes it too, while this window may be open.
    connect(&accensione_, &Accensione::cambiata, this, [this] { mostraAvvio(); });
    // The signals connected above report only later changes, so the first state is filled in by
    // hand. Both calls need the widgets made by creaAvvio() and the error line to exist already.
    mostraAvvio();
    ricostruisci();
}

QWidget* ImpostazioniView::creaAgenti() {
    auto* contenuto = new QWidget;
    QVBoxLayout* disposizione = colonna(
        contenuto,
        L("Accendi o spegni il collegamento per ciascuna AI. Brevano salva prima una copia delle "
          "sue "
          "impostazioni e aggiunge solo la sua voce, senza toccare il resto. Le modifiche valgono "
          "dalla prossima sessione.",
          "Turn the link on or off for each AI. Brevano first saves a copy of its settings and "
          "only "
          "adds its own entry, without touching the rest. Changes apply from the next session."));
    disposizione->addWidget(new ElencoAgenti(ambiente_));
    return new SezioneFinestra(L("AI collegate", "Connected AIs"), contenuto);
}

QWidget* ImpostazioniView::creaRegole() {
    auto* contenuto = new QWidget;
    QVBoxLayout* disposizione = colonna(
        contenuto,
        L("Le regole valide ovunque (lingua, tono, file, backup, cose da non fare mai) stanno nel "
          "quaderno generale: le AI le seguono in tutti i progetti e in tutte le chat. Quando dai "
          "una "
          "regola in chat, l'AI ti chiede se vale solo per quel progetto o per tutti.",
          "Rules that apply everywhere (language, tone, files, backups, things never to do) live "
          "in "
          "the general notebook: your AIs follow them in every project and every chat. When you "
          "give "
          "a rule in chat, your AI asks whether it applies to that project only or to all."));
    QPushButton* apri =
        pulsante(L("Apri le regole per tutti i progetti…", "Open the rules for all projects…"),
                 "apriRegole");
    connect(apri, &QPushButton::clicked, this, [this] {
        // Without an application the click does nothing. The notebook's id is looked up at the
        // click, not when the button is made.
        if (ambiente_.applicazione)
            ambiente_.applicazione->apriQuaderno(ambiente_.progetti.generale().id());
    });
    disposizione->addWidget(apri, 0, Qt::AlignLeft);
    return new SezioneFinestra(L("Regole per tutti i progetti", "Rules for all projects"),
                               contenuto);
}

QWidget* ImpostazioniView::creaAltriTool() {
    altriTool_ = new Posto(QStringLiteral("altriTool"));
    sezioneAltriTool_ = new SezioneFinestra(L("Gli altri tool", "Other tools"), altriTool_);
    sezioneAltriTool_->setObjectName(QStringLiteral("sezioneAltriTool"));
    // The section shows once its place holds the tools' view.
    sezioneAltriTool_->hide();
    // Installed before metti(), so that showing the place while it is being filled is already
    // noticed; installed afterwards, the filter could miss that event and the section would stay
    // hidden.
    altriTool_->installEventFilter(this);
    altriTool_->metti(new SezioneAltriTool(ambiente_));
    return sezioneAltriTool_;
}

QWidget* ImpostazioniView::creaAvvio() {
    auto* contenuto = new QWidget;
    QVBoxLayout* disposizione = colonna(contenuto);
    avvio_ =
        new Casella(L("Apri Brevano quando accedi al computer", "Open Brevano when you log in"));
    avvio_->setObjectName(QStringLiteral("casellaAvvio"));
    connect(avvio_, &Casella::cambiata, this, [this](bool acceso) { cambiaAvvio(acceso); });
    disposizione->addWidget(avvio_);
    // Starts empty; mostraAvvio() gives it text and shows it only while Accensione holds an error.
    erroreAvvio_ = new Scritta("", Testo::finestra, Colore::arancio);
    erroreAvvio_->setObjectName(QStringLiteral("erroreAvvio"));
    disposizione->addWidget(erroreAvvio_);
    return new SezioneFinestra(L("Avvio", "Startup"), contenuto);
}

QWidget* ImpostazioniView::creaGuida() {
    auto* contenuto = new QWidget;
    auto* riga = new QHBoxLayout(contenuto);
    riga->setContentsMargins(0, 0, 0, 0);
    QPushButton* guida = pulsante(L("Apri la guida", "Open the guide"), "apriGuida");
    connect(guida, &QPushButton::clicked, this, [this] {
        if (ambiente_.applicazione) ambiente_.applicazione->apriGuida();
    });
    QPushButton* benvenuto =
        pulsante(L("Rifai la procedura guidata", "Run the setup again"), "rifaiProcedura");
    connect(benvenuto, &QPushButton::clicked, this, [this] {
        // Passing true asks for the welcome from its first step, with the choices worked out again
        // from the agents installed now.
        if (ambiente_.applicazione) ambiente_.applicazione->apriBenvenuto(true);
    });
    riga->addWidget(guida, 0, Qt::AlignVCenter);
    riga->addWidget(benvenuto, 0, Qt::AlignVCenter);
    riga->addStretch(1);
    return new SezioneFinestra(L("Guida e procedura guidata", "Guide and setup"), contenuto);
}

QWidget* ImpostazioniView::creaDisinstalla() {
    auto* contenuto = new QWidget;
    QVBoxLayout* disposizione = colonna(
        contenuto,
        L("Scollega Brevano da tutte le AI, che tornano come prima, toglie l'apertura all'accesso "
          "e "
          "sposta nel Cestino i file del programma; se Brevano è installato come pacchetto del "
          "sistema, ti dice come toglierlo. I quaderni restano nelle cartelle dei progetti; le "
          "copie "
          "e le preferenze restano dove sono.",
          "Disconnects Brevano from every AI, which go back to how they were, stops it opening at "
          "login and moves the program's files to the Trash; if Brevano was installed as a system "
          "package, it tells you how to remove it. Notebooks stay in your project folders; backups "
          "and preferences stay where they are."));
    QPushButton* disinstalla =
        pulsante(L("Scollega e disinstalla…", "Disconnect and uninstall…"), "disinstalla");
    connect(disinstalla, &QPushButton::clicked, this, [this] {
        // Only hands the request over: this view neither asks for confirmation nor removes
        // anything itself.
        if (ambiente_.applicazione) ambiente_.applicazione->disinstalla();
    });
    disposizione->addWidget(disinstalla, 0, Qt::AlignLeft);
    return new SezioneFinestra(L("Disinstallare", "Uninstall"), contenuto);
}

// Despite its name it rebuilds no section: it copies the model's error into the line near the
// foot. Without an error the line is emptied and hidden, and a hidden widget takes no room in the
// column.
void ImpostazioniView::ricostruisci() {
    const std::optional<std::string>& errore = ambiente_.progetti.errore();
    errore_->imposta(errore.value_or(""));
    errore_->setVisible(errore.has_value());
}

// By now the click has already flipped the box. If the change fails, mostraAvvio() puts it back to
// attiva() and shows the reason: with login opening off and its entry blocked, a click ends with
// the box off and an orange message.
void ImpostazioniView::cambiaAvvio(bool acceso) {
    accensione_.imposta(acceso);  // shown again by its signal
}

// Takes both the state and the error from the shared Accensione, so a failure that happened in the
// welcome shows here too. It runs from the constructor, the signal and showEvent(), and so only
// copies state, changing nothing in Accensione.
void ImpostazioniView::mostraAvvio() {
    avvio_->mostra(accensione_.attiva());
    erroreAvvio_->imposta(accensione_.errore().value_or(""));
    erroreAvvio_->setVisible(accensione_.errore().has_value());
}

void ImpostazioniView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only showings requested by the program go on to the refresh.
    if (evento->spontaneous()) return;
    // A window that is already open gets no show event; for that case apriImpostazioni() does its
    // own refresh.
    ambiente_.progetti.aggiorna();
    // The login entry can change outside the program while the window is hidden, and then no
    // signal tells the view.
    mostraAvvio();
    sezioneAggiornamenti_->rileggi();
    // Requested explicitly, so the error line does not depend on whether aggiorna() has signalled
    // a change.
    ricostruzione_.chiedi();
}

bool ImpostazioniView::eventFilter(QObject* oggetto, QEvent* evento) {
    // ShowToParent and HideToParent are sent when the place is explicitly shown or hidden, even
    // inside a hidden section. A plain Show event would not do: it comes only once the widget is
    // really visible, which cannot happen until this very filter has shown the section.
    if (oggetto == altriTool_ &&
        (evento->type() == QEvent::ShowToParent || evento->type() == QEvent::HideToParent)) {
        sezioneAltriTool_->setVisible(evento->type() == QEvent::ShowToParent);
    }
    // The base class returns false, so the place still receives the event after the section has
    // followed it.
    return QWidget::eventFilter(oggetto, evento);
}
