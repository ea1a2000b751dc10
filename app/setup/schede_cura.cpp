/*
 * Builds the widgets of three care cards once, then only changes their texts and visibility. The
 * constructor lays them out and fills them straight away; later the model's signal and showEvent
 * ask ricostruzione_ for a new run of ricostruisci. The buttons change no card themselves: they
 * act on the model or the desktop, and the cards follow at the next rebuild. Only the id is kept,
 * so the project is looked up again at each rebuild and each click.
 */
#include "app/setup/schede_cura.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/setup/ripristino.hpp"
#include "app/setup/scritta_con_simbolo.hpp"
#include "app/setup/testi_cura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/mostra_se.hpp"
#include "app/windows/numeri.hpp"
#include "core/notebook/archivio.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

namespace {

// Used both to decide whether the link shows and to open the file, so the two cannot disagree
// about the path.
std::string archivioDi(const Progetto& progetto) {
    return Archivio::percorso(progetto.quaderno());
}

}  // namespace

SchedeCura::SchedeCura(Ambiente ambiente, std::string id, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      id_(std::move(id)),
      ricostruzione_(this, [this] { ricostruisci(); }) {
    setObjectName(QStringLiteral("schedeCura"));
    direttive_ =
        new ScrittaConSimbolo("text.badge.checkmark", "", Testo::finestra, Colore::arancio);
    direttive_->setObjectName(QStringLiteral("direttiveLunghe"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(12);
    colonna->addWidget(creaPerdita());
    colonna->addWidget(direttive_);
    colonna->addWidget(creaArchivio());
    // Passing this as the context object makes Qt drop the connection when the view is destroyed,
    // so the lambda never runs on a dead view.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this] { ricostruzione_.chiedi(); });
    // Called directly, so the cards are right before the first show. It must come last, because it
    // uses widgets that the lines above create.
    ricostruisci();
}

// Creates the card without a parent; adding it to the constructor's layout makes this view its
// owner. The title and the explanation start empty because they depend on the notice, which
// ricostruisci reads.
QWidget* SchedeCura::creaPerdita() {
    perdita_ = new Riquadro(Colore::rosso, 0.08, 8);
    perdita_->setObjectName(QStringLiteral("perdita"));
    titoloPerdita_ = new ScrittaConSimbolo("exclamationmark.triangle.fill", "", Testo::titolo3,
                                           Colore::rosso, QFont::DemiBold);
    titoloPerdita_->setObjectName(QStringLiteral("titolo"));
    testoPerdita_ = new Scritta("", Testo::finestra);
    testoPerdita_->setObjectName(QStringLiteral("spiegazione"));
    // A key pressed for something else must never put back an old version.
    ripristina_ = new PulsantePrincipale(
        L("Ripristina la versione di prima", "Restore the previous version"),
        [this] { ripristinaAvviso(ambiente_.progetti, id_); }, PulsantePrincipale::Invio::lascia);
    ripristina_->setObjectName(QStringLiteral("ripristina"));
    QPushButton* vaBene =
        pulsanteStandard(L("Va bene così", "It's fine"), Stile::carattereFinestra());
    vaBene->setObjectName(QStringLiteral("vaBene"));
    connect(vaBene, &QPushButton::clicked, this, [this] {
        // The project may have left the model since the card was drawn; the click then does
        // nothing.
        if (auto progetto = ambiente_.progetti.progetto(id_))
            ambiente_.progetti.ignoraAvviso(*progetto);
    });

    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(8);
    pulsanti->addWidget(ripristina_, 0, Qt::AlignVCenter);
    pulsanti->addWidget(vaBene, 0, Qt::AlignVCenter);
    pulsanti->addStretch(1);
    auto* colonna = new QVBoxLayout(perdita_);
    colonna->setContentsMargins(12, 12, 12, 12);
    colonna->setSpacing(6);
    colonna->addWidget(titoloPerdita_);
    colonna->addWidget(testoPerdita_);
    colonna->addLayout(pulsanti);
    return perdita_;
}

// Unlike the loss card, its text never changes, so ricostruisci only shows or hides it.
QWidget* SchedeCura::creaArchivio() {
    archivio_ = new QWidget;
    archivio_->setObjectName(QStringLiteral("archivio"));
    testoArchivio_ = new ScrittaConSimbolo(
        "archivebox",
        L("Le righe vecchie sono in ", "The old lines are in ") + std::string(Archivio::nomeFile),
        Testo::richiamo, Colore::secondario);
    testoArchivio_->setObjectName(QStringLiteral("testoArchivio"));
    // A short line that keeps its words together, the link right after it.
    testoArchivio_->scritta()->setWordWrap(false);
    auto* apri = new PulsanteCollegamento(L("Apri", "Open"), Testo::finestra, [this] {
        if (auto progetto = ambiente_.progetti.progetto(id_)) {
            ambiente_.piattaforma.desktop->apriFile(archivioDi(*progetto));
        }
    });
    apri->setObjectName(QStringLiteral("apriArchivio"));
    auto* riga = new QHBoxLayout(archivio_);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(8);
    riga->addWidget(testoArchivio_, 0, Qt::AlignVCenter);
    riga->addWidget(apri, 0, Qt::AlignVCenter);
    riga->addStretch(1);
    return archivio_;
}

// Decides each card on its own, so several can show together, then shows the view if at least one
// is left. Without the project there is no name or path to fill the cards with, so the whole view
// is hidden first and the rest is skipped.
void SchedeCura::ricostruisci() {
    const Progetti& progetti = ambiente_.progetti;
    const std::optional<Progetto> progetto = progetti.progetto(id_);
    if (!progetto) {
        mostraSe(this, false);
        return;
    }

    const auto avviso = progetti.avvisi().find(id_);
    const bool perdita = avviso != progetti.avvisi().end();
    if (perdita) {
        const Copie::Copia& copia = avviso->second.copia;
        titoloPerdita_->imposta(TestiCura::perdita(avviso->second, progetto->nome()));
        // A notebook gone with its folder has nowhere to be restored.
        ripristina_->setVisible(!avviso->second.cartellaSparita);
        if (avviso->second.cartellaSparita) {
            testoPerdita_->imposta(TestiCura::cartellaSparita(progetto->cartella));
        } else {
            const std::string data = TestiCura::data(copia.data);
            // The count is not the raw number of text lines: the notebook with ten entries used in
            // the tests has 13, with its headings and blank line, and shows as "10 righe".
            const std::string righe =
                quanti(Copie::numeroRighe(copia.testo()), L("1 riga", "1 line"), L(" righe", " lines"));
            testoPerdita_->imposta(
                L("Se non l'hai voluto tu, rimetti la versione di prima (" + data + ", " + righe +
                      "). Quella di adesso resta fra le versioni precedenti.",
                  "If you didn't mean to, put back the previous version (" + data + ", " + righe +
                      "). The current one stays among the previous versions."));
        }
    }
    // A hidden card keeps its last texts. They are not seen again, because a card that returns
    // gets new ones before it is made visible.
    perdita_->setVisible(perdita);

    const std::optional<std::size_t> caratteri = progetti.direttiveLunghe(*progetto);
    if (caratteri) direttive_->imposta(TestiCura::direttiveLunghe(*caratteri, progetto->nome()));
    direttive_->setVisible(caratteri.has_value());

    std::error_code errore;
    // The general notebook is ruled out before the disk is touched. With the error code argument
    // exists does not throw; a failed check counts as no file and hides the link.
    const bool archivio =
        !progetto->generale && std::filesystem::exists(archivioDi(*progetto), errore);
    archivio_->setVisible(archivio);

    // caratteri counts by having a value, not by its size. When this makes the view visible,
    // showEvent asks for one more rebuild.
    mostraSe(this, perdita || caratteri || archivio);
}

// A second trigger beside the model's signal, for changes that happen only on disk. A window that
// stays open keeps its cards until one of the two comes.
void SchedeCura::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The archive file may have appeared while the window was hidden.
    ricostruzione_.chiedi();
}
