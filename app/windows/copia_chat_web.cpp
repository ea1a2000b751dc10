/*
 * Shows a project's copy button and the confirmation of a copy, both as views of the model in
 * `ambiente_.progetti`. A click looks the project up by its id and hands it to the model to copy;
 * it changes nothing on the button itself. The model's `cambiato` signal is what brings the
 * widgets in line: the button reads the copied mark and whether a copy is possible, the
 * confirmation reads the copied length. Painting then works from the symbol kept by the last
 * refresh.
 */
#include "app/windows/copia_chat_web.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/windows/componenti.hpp"
#include "app/windows/mostra_se.hpp"
#include "app/windows/numeri.hpp"
#include "app/windows/simboli.hpp"
#include "app/windows/testi_chat_web.hpp"
#include "core/links/chat_web.hpp"
#include "core/notebook/lingua.hpp"

using Stile::Colore;
using Stile::Testo;

// --- PulsanteCopiaWeb ------------------------------------------------------

PulsanteCopiaWeb::PulsanteCopiaWeb(Ambiente ambiente, std::string progetto, QWidget* genitore)
    : QAbstractButton(genitore), ambiente_(ambiente), progetto_(std::move(progetto)) {
    setObjectName(QStringLiteral("copiaWeb"));
    setToolTip(QString::fromStdString(TestiChatWeb::suggerimento()));
    setAccessibleName(QString::fromStdString(TestiChatWeb::voce()));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The id is looked up at the click, so a project gone since the last refresh makes it do
    // nothing. The optional holds its own `Progetto`, which stays valid for the whole call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (std::optional<Progetto> progetto = ambiente_.progetti.progetto(progetto_)) {
            ambiente_.progetti.copiaPerChatWeb(*progetto);
        }
    });
    // Cheap enough to follow every change that touches the project at once:
    // one lookup, one file test.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this](const Progetti::Cambio& cambio) {
                if (cambio.tocca(progetto_)) aggiorna();
            });
    // The signal tells of later changes only, so the first state has to be read here.
    aggiorna();
}

// With no mark in force `copiato()` is empty and equals no id, which gives the clipboard. A
// repaint is asked for only when the symbol differs from the kept one.
void PulsanteCopiaWeb::aggiorna() {
    const Progetti& progetti = ambiente_.progetti;
    const Progetto* progetto = progetti.cerca(progetto_);
    const bool copiato = progetti.copiato() == progetto_;
    const std::string simbolo = copiato ? "checkmark.circle.fill" : "doc.on.clipboard";
    if (simbolo != simbolo_) {
        simbolo_ = simbolo;
        update();
    }
    // The null test comes first: a project the model no longer has hides its button and is never
    // dereferenced.
    mostraSe(this, progetto && progetti.puoCopiare(*progetto));
}

void PulsanteCopiaWeb::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    // The colour is chosen from the same string that is drawn, so symbol and colour cannot
    // disagree.
    const bool copiato = simbolo_ == "checkmark.circle.fill";
    QColor colore = Stile::tinta(copiato ? Colore::verde : Colore::accento, palette());
    if (isDown()) colore = colore.darker(130);
    constexpr int lato = 17;
    // At the 26-pixel size hint the margin is (26 - 17) / 2 = 4, rounded down.
    pittore.drawPixmap((width() - lato) / 2, (height() - lato) / 2,
                       Simboli::disegna(simbolo_, colore, lato, devicePixelRatioF()));
    if (hasFocus()) disegnaFuoco(pittore, QRectF(rect()), 5, palette());
}

// `click()` runs the same handler as the mouse. The other keys go on to the base class, which
// handles Space.
void PulsanteCopiaWeb::keyPressEvent(QKeyEvent* evento) {
    if (tastoInvio(*evento)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(evento);
}

// --- ConfermaCopia ---------------------------------------------------------

ConfermaCopia::ConfermaCopia(Ambiente ambiente, QWidget* genitore)
    : QWidget(genitore),
      ambiente_(ambiente),
      ricostruzione_(this, [this] { ricostruisci(); }),
      lungo_(new Scritta("", Testo::richiamo, Colore::arancio)) {
    setObjectName(QStringLiteral("confermaCopia"));
    auto* fatto = new Scritta(TestiChatWeb::fatto(), Testo::richiamo, Colore::verde);
    fatto->setObjectName(QStringLiteral("fatto"));
    lungo_->setObjectName(QStringLiteral("lungo"));
    auto* ricordo = new Scritta(TestiChatWeb::ricordo(), Testo::richiamo, Colore::secondario);
    ricordo->setObjectName(QStringLiteral("ricordo"));

    auto* prima = new QHBoxLayout;
    prima->setSpacing(4);
    prima->addWidget(new Simbolo("checkmark.circle.fill", Colore::verde, 14), 0, Qt::AlignTop);
    prima->addWidget(fatto, 1);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(2);
    colonna->addLayout(prima);
    colonna->addWidget(lungo_);
    colonna->addWidget(ricordo);

    // The copied length is no notebook's.
    connect(&ambiente_.segnale, &SegnaleProgetti::cambiato, this,
            [this](const Progetti::Cambio& cambio) {
                if (cambio.altri != 0) ricostruzione_.chiedi();
            });
    ricostruisci();
}

// The comparison is strict: a length equal to the limit gives no warning. The text is set before
// the label is shown; below the limit the label is just hidden and keeps its old text.
void ConfermaCopia::ricostruisci() {
    const int lunghezza = ambiente_.progetti.lunghezzaCopiata();
    const bool lungo = lunghezza > static_cast<int>(ChatWeb::limiteProgetto);
    if (lungo) {
        const std::string n = numeroRaggruppato(lunghezza);
        lungo_->imposta(L("È lungo (" + n + " caratteri): nella chat va bene, nelle istruzioni di un Progetto "
                          "potrebbe non starci tutto. Accorcia le direttive del quaderno.",
                          "It's long (" + n + " characters): fine for the chat, but it may not all fit in "
                          "a Project's instructions. Shorten the notebook's directives."));
    }
    lungo_->setVisible(lungo);
}
