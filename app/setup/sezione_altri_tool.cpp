/*
 * Lists the companion tools in rows that are built once and then updated in place. The constructor
 * reads the stored switches, creates the rows and fills them through ricostruisci, which takes the
 * installed tools from the model and the switches from interruttori_. The projects signal asks for
 * the same update again through ricostruzione_. A click on a checkbox travels the other way: the
 * row's callback reaches cambia, which records the switch, stores it and has the model look at the
 * tools again.
 */
#include "app/setup/sezione_altri_tool.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>

#include "app/platform/voce_desktop.hpp"
#include "app/setup/controlli.hpp"
#include "app/setup/scritta_con_simbolo.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/simboli.hpp"
#include "core/base/file.hpp"
#include "core/base/indirizzo.hpp"
#include "core/links/altri_tool.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

constexpr int latoIcona = 36;

// The same list fills interruttori_ in the section's constructor, so the tools that get a checkbox
// are the ones that have a switch there.
bool mandaRisultati(const std::string& id) {
    return std::find(AltriTool::propri.begin(), AltriTool::propri.end(), id) !=
           AltriTool::propri.end();
}

// A tool's icon: the application's own when it has one, else the tool's
// symbol on a faint rounded square.
class IconaTool : public QWidget {
  public:
    explicit IconaTool(std::string simbolo) : simbolo_(std::move(simbolo)) {
        setObjectName(QStringLiteral("icona"));
        setFixedSize(latoIcona, latoIcona);
    }

    // A null icon is valid and brings the symbol back, which happens when a tool is no longer
    // installed. Without update() the old picture would stay until something else caused a
    // repaint.
    void imposta(const QIcon& icona) {
        icona_ = icona;
        update();
    }
    bool propria() const { return !icona_.isNull(); }

  protected:
    // Colours are taken from the current palette at each paint rather than stored, so the fallback
    // symbol follows a change of palette.
    void paintEvent(QPaintEvent*) override {
        QPainter pittore(this);
        pittore.setRenderHint(QPainter::Antialiasing);
        if (!icona_.isNull()) {
            icona_.paint(&pittore, rect());
            return;
        }
        pittore.setPen(Qt::NoPen);
        pittore.setBrush(Stile::tinta(Colore::secondario, palette(), 0.12));
        pittore.drawRoundedRect(QRectF(rect()), 8, 8);
        // Centres the symbol: with a 36 pixel square and an 18 pixel symbol, the offset is (36 -
        // 18) / 2 = 9 on both axes.
        const int lato = 18;
        pittore.drawPixmap((width() - lato) / 2, (height() - lato) / 2,
                           Simboli::disegna(simbolo_, Stile::tinta(Colore::secondario, palette()),
                                            lato, devicePixelRatioF()));
    }

  private:
    std::string simbolo_;
    QIcon icona_;
};

// Ids not named here, pannoro among them, get the magnifying glass.
std::string simboloDi(const std::string& id) {
    if (id == "morsello") return "shield.lefthalf.filled";
    if (id == "vescolo") return "checklist";
    return "magnifyingglass";
}

}  // namespace

// One tool: its icon, name and description, whether it is installed, and
// for a tool that sends results, the checkbox that takes them.
class RigaTool : public QWidget {
  public:
    // The two callbacks belong to the section: cambia receives the new state of the checkbox,
    // scopri runs on a click of the button. For a tool that sends no results cambia is dropped
    // unused.
    RigaTool(const AltriTool::Tool& tool, std::function<void(bool)> cambia,
             std::function<void()> scopri)
        : id_(tool.id),
          icona_(new IconaTool(simboloDi(tool.id))),
          installato_(new ScrittaConSimbolo("checkmark.circle", L("Installato", "Installed"),
                                            Testo::richiamo, Colore::verde)),
          scopri_(pulsanteStandard(L("Scopri", "Learn more"), Stile::carattereFinestra())) {
        setObjectName(QString::fromStdString("tool-" + tool.id));
        auto* nome = new Scritta(tool.nome, Testo::corpo);
        nome->setObjectName(QStringLiteral("nome"));
        nome->setFont(Stile::carattere(Testo::corpo, QFont::DemiBold));
        auto* frase = new Scritta(tool.frase, Testo::richiamo, Colore::secondario);
        frase->setObjectName(QStringLiteral("frase"));
        auto* testi = new QVBoxLayout;
        testi->setSpacing(2);
        testi->addWidget(nome);
        testi->addWidget(frase);
        installato_->setObjectName(QStringLiteral("installato"));
        installato_->scritta()->setWordWrap(false);
        // The fixed width and the lack of wrapping keep this label on one line at its own size, so
        // the spare width goes to the texts, which have stretch 1.
        installato_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        scopri_->setObjectName(QStringLiteral("scopri"));
        connect(scopri_, &QPushButton::clicked, this, std::move(scopri));

        auto* alto = new QHBoxLayout;
        alto->setSpacing(12);
        alto->addWidget(icona_, 0, Qt::AlignVCenter);
        alto->addLayout(testi, 1);
        alto->addWidget(installato_, 0, Qt::AlignVCenter);
        alto->addWidget(scopri_, 0, Qt::AlignVCenter);
        // The widgets above were made without a parent. This layout belongs to the row, so adding
        // alto to it makes them children of the row, which then owns them.
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 0, 0, 0);
        colonna->setSpacing(8);
        colonna->addLayout(alto);
        // For the other tools risultati_ and casella_ stay null, which is why aggiorna tests
        // risultati_ before touching either.
        if (mandaRisultati(tool.id)) colonna->addWidget(creaRisultati(std::move(cambia)));
    }

    const std::string& id() const { return id_; }

    // Shows the tool installed (its entry's path) or not, and its switch.
    void aggiorna(const std::optional<std::string>& voce, bool acceso) {
        // Without an entry the icon is cleared, so the row falls back to the symbol; exactly one
        // of installato_ and scopri_ is left showing.
        icona_->imposta(voce ? SezioneAltriTool::icona(*voce) : QIcon());
        installato_->setVisible(voce.has_value());
        scopri_->setVisible(!voce);
        if (risultati_) {
            // The box is set even when its block is about to be hidden, so it is already right if
            // the tool gets installed later.
            casella_->mostra(acceso);
            risultati_->setVisible(voce.has_value());
        }
    }

  private:
    // Sets both risultati_ and casella_, so one is non-null exactly when the other is. There are
    // two wordings: one for vescolo and one, about Pannoro, for any other id that sends results.
    QWidget* creaRisultati(std::function<void(bool)> cambia) {
        const bool vescolo = id_ == "vescolo";
        risultati_ = new QWidget;
        risultati_->setObjectName(QStringLiteral("risultati"));
        casella_ = new Casella(
            vescolo ? L("Ricevi gli esiti di Vescolo", "Receive results from Vescolo")
                    : L("Ricevi decisioni da Pannoro", "Receive decisions from Pannoro"));
        casella_->setObjectName(QStringLiteral("casella"));
        connect(casella_, &Casella::cambiata, this, std::move(cambia));
        auto* didascalia = new Scritta(
            vescolo
                ? L("Dopo il controllo di fine lavoro, una riga in «Stato» nel quaderno del "
                    "progetto.",
                    "After the end-of-work check, one line under «Status» in the project's "
                    "notebook.")
                : L("Le frasi che mandi con «Manda al quaderno» vanno in «Decisioni» nel quaderno "
                    "del "
                    "progetto.",
                    "The sentences you send with «Send to notebook» go under «Decisions» in the "
                    "project's notebook."),
            Testo::richiamo, Colore::terziario);
        didascalia->setObjectName(QStringLiteral("didascalia"));
        // Indented by the icon and the space after it.
        auto* colonna = new QVBoxLayout(risultati_);
        // 36 + 12 = 48 pixels; the 12 must stay equal to the spacing of alto, or the checkbox no
        // longer lines up with the name.
        colonna->setContentsMargins(latoIcona + 12, 0, 0, 0);
        colonna->setSpacing(4);
        colonna->addWidget(casella_);
        colonna->addWidget(didascalia);
        return risultati_;
    }

    const std::string id_;
    IconaTool* icona_;
    ScrittaConSimbolo* installato_;
    QPushButton* scopri_;
    QWidget* risultati_ = nullptr;
    Casella* casella_ = nullptr;
};

SezioneAltriTool::SezioneAltriTool(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore), ambiente_(ambiente), ricostruzione_(this, [this] { ricostruisci(); }) {
    setObjectName(QStringLiteral("elencoAltriTool"));
    for (std::string_view id : AltriTool::propri)
        interruttori_[std::string(id)] = AltriTool::interruttore(id);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(16);
    for (const AltriTool::Tool& tool : AltriTool::altri()) {
        // The callbacks run long after the loop has ended, so they capture a copy of the id and
        // not the loop's reference.
        const std::string id = tool.id;
        auto* riga = new RigaTool(
            tool, [this, id](bool acceso) { cambia(id, acceso); },
            [this, id] {
                // The page is looked up at the click, and it is opened only if Indirizzo::web
                // accepts it; otherwise the click does nothing.
                const std::string pagina = AltriTool::pagina(id);
                if (Indirizzo::web(pagina)) ambiente_.piattaforma.desktop->apriIndirizzo(pagina);
            });
        righe_.push_back(riga);
        colonna->addWidget(riga);
    }
    colonna->addStretch(1);

    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    // Fills the rows at once, without waiting for a first signal; the rows and interruttori_ must
    // both be complete by now.
    ricostruisci();
}

// appTool maps a tool's id to the path of its desktop entry, so an id missing from it means not
// installed. An id missing from interruttori_ passes true, which has no effect because its row has
// no checkbox.
void SezioneAltriTool::ricostruisci() {
    const std::map<std::string, std::string>& app = ambiente_.progetti.appTool();
    for (RigaTool* riga : righe_) {
        const auto trovata = app.find(riga->id());
        const auto interruttore = interruttori_.find(riga->id());
        riga->aggiorna(
            trovata != app.end() ? std::optional<std::string>(trovata->second) : std::nullopt,
            interruttore == interruttori_.end() || interruttore->second);
    }
}

// The map is changed before the model is asked to refresh, so an update set off by that refresh
// reads the new value and does not put the box back to the old one.
void SezioneAltriTool::cambia(const std::string& id, bool acceso) {
    interruttori_[id] = acceso;
    AltriTool::imposta(id, acceso);
    ambiente_.progetti.aggiornaTool();
}

// Only asks the model to look again; the rows change later, when the signal leads to ricostruisci.
void SezioneAltriTool::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    ambiente_.progetti.aggiornaTool();
}

// Each failed step returns a null icon: an unreadable entry, a missing or empty Icon key, a
// missing file, an unknown name or a picture that cannot be drawn. The row then paints its symbol
// instead.
QIcon SezioneAltriTool::icona(const std::string& voceDesktop) {
    const File::Contenuto voce = File::leggi(voceDesktop);
    if (!voce.letto()) return {};
    const auto chiavi = VoceDesktop::chiavi(voce.testo);
    const auto nome = chiavi.find("Icon");
    if (nome == chiavi.end() || nome->second.empty()) return {};
    const QString valore = QString::fromStdString(nome->second);
    QIcon trovata;
    // A value such as /opt/x/icon.png is loaded as a file, while a plain name such as vescolo goes
    // to the icon theme. A relative path also takes the theme branch.
    if (QFileInfo(valore).isAbsolute()) {
        if (QFileInfo(valore).isFile()) trovata = QIcon(valore);
    } else {
        trovata = QIcon::fromTheme(valore);
    }
    // A file that is no image, or a name the theme lacks, draws nothing.
    if (trovata.isNull() || trovata.pixmap(QSize(latoIcona, latoIcona)).isNull()) return {};
    return trovata;
}
