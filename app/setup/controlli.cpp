/*
 * Implements the setup windows' small controls: a painted switch, a checkbox with a separate
 * wrapping label, a scrolling area and a red error line. The switch and the checkbox keep their
 * state in Qt's own checked flag; their mostra() methods set it with signals blocked, so code can
 * display a value without triggering the handlers meant for the user's changes. Colours come from
 * the current palette through Stile, and the error line derives its red again when the palette
 * changes.
 */
#include "app/setup/controlli.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>

#include "app/windows/componenti.hpp"
#include "app/windows/fuoco_in_vista.hpp"

using Stile::Colore;

// --- Interruttore --------------------------------------------------------

Interruttore::Interruttore(QWidget* genitore) : QAbstractButton(genitore) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Takes the focus from Tab as well as from a click, so the switch can be reached without a
    // mouse.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Interruttore::mostra(bool acceso) {
    // setChecked would emit toggled; the blocker silences it until the end of this method, and the
    // switch is still repainted.
    const QSignalBlocker silenzio(this);
    setChecked(acceso);
}

QSize Interruttore::sizeHint() const {
    // The capsule, and room around it for the focus mark.
    return {40, 24};
}

void Interruttore::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) pittore.setOpacity(0.45);
    // At the hinted 40 by 24 the capsule is 34 by 18, from x 3 to 37, with a radius of 9; the 3
    // pixels around it hold the focus mark.
    const QRectF capsula = QRectF(rect()).adjusted(3, 3, -3, -3);
    const qreal raggio = capsula.height() / 2;
    pittore.setPen(Qt::NoPen);
    pittore.setBrush(isChecked() ? Stile::tinta(Colore::accento, palette())
                                 : Stile::tinta(Colore::primario, palette(), 0.18));
    pittore.drawRoundedRect(capsula, raggio, raggio);
    if (!isChecked()) {
        pittore.setPen(QPen(Stile::tinta(Colore::bordo, palette()), 1));
        pittore.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half a pixel inwards keeps the one-pixel border
        // inside the capsule.
        pittore.drawRoundedRect(capsula.adjusted(0.5, 0.5, -0.5, -0.5), raggio - 0.5, raggio - 0.5);
        pittore.setPen(Qt::NoPen);
    }
    // Apart from the capsule, so it shows on an accent capsule too.
    if (hasFocus()) disegnaFuoco(pittore, QRectF(rect()), raggio + 3, palette());
    // The knob keeps 2 pixels from the capsule's edge: at the hinted size it is 18 - 4 = 14 wide
    // and starts at x 37 - 2 - 14 = 21 when on, 3 + 2 = 5 when off.
    const qreal lato = capsula.height() - 4;
    const qreal x = isChecked() ? capsula.right() - 2 - lato : capsula.left() + 2;
    pittore.setBrush(Qt::white);
    pittore.drawEllipse(QRectF(x, capsula.top() + 2, lato, lato));
}

// --- Casella -------------------------------------------------------------

Casella::Casella(const std::string& testo, QWidget* genitore)
    : QWidget(genitore),
      casella_(new QCheckBox),
      etichetta_(new Scritta(testo, Stile::Testo::finestra)) {
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(6);
    // Top alignment keeps the box beside the first line when the label wraps. Adding both widgets
    // to the layout also makes this one their parent and owner.
    riga->addWidget(casella_, 0, Qt::AlignTop);
    riga->addWidget(etichetta_, 1, Qt::AlignTop);
    // The box has no text of its own, so a screen reader needs the label's text as its name.
    casella_->setAccessibleName(QString::fromStdString(testo));
    etichetta_->installEventFilter(this);
    connect(casella_, &QCheckBox::toggled, this, &Casella::cambiata);
}

bool Casella::accesa() const {
    return casella_->isChecked();
}

void Casella::mostra(bool accesa) {
    // Blocks the box, not this widget: cambiata is fired by the box's toggled signal.
    const QSignalBlocker silenzio(casella_);
    casella_->setChecked(accesa);
}

bool Casella::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == etichetta_ && evento->type() == QEvent::MouseButtonRelease && isEnabled() &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        // Goes through the box, so cambiata is emitted just as for a click on the box itself.
        casella_->toggle();
        return true;
    }
    return QWidget::eventFilter(oggetto, evento);
}

void Casella::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // A disabled label reads as disabled too.
    if (evento->type() == QEvent::EnabledChange)
        etichetta_->impostaColore(isEnabled() ? Colore::primario : Colore::secondario);
}

// --- areaCheScorre -------------------------------------------------------

QScrollArea* areaCheScorre(QWidget* contenuto, const char* nome) {
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(nome));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the area's width, so labels wrap to fit; the horizontal bar is off.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    contenuto->setAutoFillBackground(false);
    // The area takes ownership of `contenuto` here; the caller receives the area without a parent
    // and has to place it.
    area->setWidget(contenuto);
    seguiIlFuoco(*area);
    return area;
}

// --- ScrittaRossa --------------------------------------------------------

ScrittaRossa::ScrittaRossa(QWidget* genitore) : QLabel(genitore) {
    // Messages may contain file names or characters such as "<", which must appear as written and
    // not be read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Stile::carattereFinestra());
    applicaColore();
}

void ScrittaRossa::imposta(const std::string& testo) {
    const QString nuovo = QString::fromStdString(testo);
    if (text() != nuovo) setText(nuovo);
}

void ScrittaRossa::changeEvent(QEvent* evento) {
    QLabel::changeEvent(evento);
    // setPalette in applicaColore sends this same event before it returns; without the flag the
    // two methods would call each other.
    if (evento->type() == QEvent::PaletteChange && !applicando_) applicaColore();
}

void ScrittaRossa::applicaColore() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Stile::tinta(Stile::Colore::rosso, p));
    applicando_ = true;
    setPalette(p);
    applicando_ = false;
}
