/*
 * Draws and drives the small widgets that windows are put together from: texts, symbols, boxes,
 * counters, buttons and a slot that hides itself when it has nothing to show. Colours are kept as
 * Stile names and turned into real ones from the palette at painting time; Scritta instead stores
 * its tint in its own palette and renews it when the palette changes. Scritta also leaves layout,
 * painting and selection to QLabel until aCapoOvunque() is called, and from then on does all three
 * itself. Return is shared out by event order: a focused Pulsante uses it up, otherwise it can
 * reach the window and PulsantePrincipale's filter.
 */
#include "app/windows/componenti.hpp"

#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/windows/ordine_tab.hpp"
#include "app/windows/simboli.hpp"
#include "app/windows/testo_impaginato.hpp"
#include "core/notebook/lingua.hpp"

namespace {

// The side of a symbol shown beside text in `font`.
int latoSimbolo(const QFont& font) { return QFontInfo(font).pixelSize() + 2; }

}  // namespace

// --- Scritta -------------------------------------------------------------

Scritta::Scritta(const std::string& testo, Stile::Testo stile, Stile::Colore colore,
                 QWidget* genitore)
    : QLabel(genitore), colore_(colore) {
    // A label paints with its foreground role, which it would otherwise take
    // from its parent: inside a button that is the button's text colour, not
    // the colour set here.
    setForegroundRole(QPalette::WindowText);
    // QLabel would otherwise guess the format, and a text with tags in it could be shown as rich
    // text instead of as written.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Stile::carattere(stile));
    setText(QString::fromStdString(testo));
    applicaColore();
}

// Defined here, where TestoImpaginato is a complete type: the unique_ptr needs that to delete it.
Scritta::~Scritta() = default;

// The same text again changes nothing, so a view that refreshes itself does not lose the user's
// selection. A new text drops it, since the two offsets counted characters of the old one.
void Scritta::imposta(const std::string& testo) {
    const QString nuovo = QString::fromStdString(testo);
    if (text() == nuovo) return;
    setText(nuovo);
    ancora_ = fine_ = 0;
}

void Scritta::impostaColore(Stile::Colore colore) {
    if (colore_ == colore) return;
    colore_ = colore;
    applicaColore();
}

// The layout may now make the label narrower than its text, down to nothing (see
// minimumSizeHint()); paintEvent() then ends the line with an ellipsis.
void Scritta::tagliaSuUnaRiga() {
    unaRiga_ = true;
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

void Scritta::aCapoOvunque() {
    unaRiga_ = false;
    setWordWrap(true);
    // This object is also the switch: while it is null the methods below hand over to QLabel, and
    // once it exists they measure, paint and select through it.
    ovunque_ = std::make_unique<TestoImpaginato>();
    updateGeometry();
}

void Scritta::selezionabile() {
    // With this flag QLabel also takes the focus on a click, which is what lets the copy and
    // select-all keys reach keyPressEvent().
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCursor(Qt::IBeamCursor);
}

QString Scritta::selezionato() const {
    if (ovunque_ == nullptr) return selectedText();
    const auto [inizio, fine] = tratto();
    return text().mid(inizio, fine - inizio);
}

// The selected range in ascending order, whichever way the mouse was dragged: pressed at 8 and
// released at 3 gives {3, 8}. The ends are cut to the present length because QLabel::setText() can
// change the text without resetting them.
std::pair<int, int> Scritta::tratto() const {
    const int lunghezza = static_cast<int>(text().size());
    const auto [inizio, fine] = std::minmax(ancora_, fine_);
    return {std::min(inizio, lunghezza), std::min(fine, lunghezza)};
}

// Text and font are handed over at each use, so the layout cannot lag behind a change of either.
// Call it only when ovunque_ is set.
TestoImpaginato& Scritta::impaginato() const {
    ovunque_->imposta(text(), font());
    return *ovunque_;
}

QSize Scritta::sizeHint() const {
    if (ovunque_ == nullptr) return QLabel::sizeHint();
    // As wide as the text on one line, up to about eighty characters.
    const QMargins margini = contentsMargins();
    const int larghezza = std::min(fontMetrics().horizontalAdvance(text()) + 1,
                                   80 * fontMetrics().averageCharWidth());
    // The margins are added here because heightForWidth() takes them off again: with 4 on each
    // side, a text 200 wide gives 208, and the height is worked out for 200.
    const int larga = larghezza + margini.left() + margini.right();
    return {larga, heightForWidth(larga)};
}

QSize Scritta::minimumSizeHint() const {
    // A wrapping text never widens its window: a word longer than the width
    // given is cut (or wrapped, by one that wraps anywhere) rather than
    // pushing everything else out of view.
    if (unaRiga_ || wordWrap()) return {0, fontMetrics().height()};
    return QLabel::minimumSizeHint();
}

int Scritta::heightForWidth(int larghezza) const {
    if (ovunque_ == nullptr) return QLabel::heightForWidth(larghezza);
    const QMargins margini = contentsMargins();
    const int alta = impaginato().altezza(larghezza - margini.left() - margini.right());
    // An empty text still gets the height of one line, so the label does not collapse when its
    // text goes away.
    return std::max(alta, fontMetrics().height()) + margini.top() + margini.bottom();
}

void Scritta::changeEvent(QEvent* evento) {
    QLabel::changeEvent(evento);
    // The tint depends on the palette, so it is worked out again when the theme changes.
    // applicaColore() sets the palette itself and so brings on this same event; without the flag
    // the two would call each other without end.
    if (evento->type() == QEvent::PaletteChange && !applicando_) applicaColore();
}

void Scritta::paintEvent(QPaintEvent* evento) {
    if (ovunque_ != nullptr) {
        QPainter pittore(this);
        pittore.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        QList<QTextLayout::FormatRange> selezioni;
        // An empty range, as a plain click leaves, adds no format. The selected characters take
        // the palette's highlight colours over the pen set above.
        if (const auto [inizio, fine] = tratto(); inizio != fine) {
            QTextCharFormat formato;
            formato.setBackground(palette().color(QPalette::Highlight));
            formato.setForeground(palette().color(QPalette::HighlightedText));
            selezioni.append({inizio, fine - inizio, formato});
        }
        // origine() and the width of the contents are also what posizione() uses, so a click falls
        // on the character drawn there. Change them together.
        impaginato().disegna(pittore, origine(), area.width(), selezioni);
        return;
    }
    if (!unaRiga_) {
        QLabel::paintEvent(evento);
        return;
    }
    QPainter pittore(this);
    pittore.setPen(palette().color(QPalette::WindowText));
    const QString tagliato = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    pittore.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, tagliato);
}

// A text that wraps anywhere is laid out here, not by the label: so is its
// selection. Any other goes to the label.

bool Scritta::selezionaIo() const {
    return ovunque_ != nullptr && (textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The text's top left corner, centred in height: in an area 50 high, a text 20 high starts 15
// down. A text taller than the area starts at its top, so the beginning stays in view.
QPoint Scritta::origine() const {
    const QRect area = contentsRect();
    const int scarto = std::max(0, (area.height() - impaginato().altezza(area.width())) / 2);
    return area.topLeft() + QPoint(0, scarto);
}

int Scritta::posizione(QPoint punto) const {
    return impaginato().posizione(QPointF(punto - origine()), contentsRect().width());
}

void Scritta::selezionaTutto() {
    ancora_ = 0;
    fine_ = static_cast<int>(text().size());
    update();
}

// Nothing selected leaves the clipboard as it was. The Selection mode is the one pasted with the
// middle button on X11, and is skipped on platforms without it.
void Scritta::copia(QClipboard::Mode modo) const {
    const QString testo = selezionato();
    if (testo.isEmpty()) return;
    QClipboard* appunti = QGuiApplication::clipboard();
    if (modo == QClipboard::Selection && !appunti->supportsSelection()) return;
    appunti->setText(testo, modo);
}

void Scritta::mousePressEvent(QMouseEvent* evento) {
    if (!selezionaIo()) return QLabel::mousePressEvent(evento);
    if (evento->button() != Qt::LeftButton) return;
    // Both ends at the same point: a click drops the old selection, and a drag then moves fine_
    // alone.
    ancora_ = fine_ = posizione(evento->position().toPoint());
    trascina_ = true;
    update();
}

void Scritta::mouseMoveEvent(QMouseEvent* evento) {
    if (!selezionaIo()) return QLabel::mouseMoveEvent(evento);
    if (!trascina_) return;
    fine_ = posizione(evento->position().toPoint());
    update();
}

void Scritta::mouseReleaseEvent(QMouseEvent* evento) {
    if (!selezionaIo()) return QLabel::mouseReleaseEvent(evento);
    if (evento->button() != Qt::LeftButton) return;
    // After a plain click the range is empty and copia() returns, so what was last selected
    // elsewhere is not overwritten.
    trascina_ = false;
    copia(QClipboard::Selection);
}

void Scritta::mouseDoubleClickEvent(QMouseEvent* evento) {
    if (!selezionaIo()) return QLabel::mouseDoubleClickEvent(evento);
    if (evento->button() != Qt::LeftButton) return;
    // The word under the pointer: from the boundary before to the one after.
    const QString& testo = text();
    const int punto = posizione(evento->position().toPoint());
    // In "ciao mondo" a double click at position 7 finds the boundaries 5 and 10 and takes
    // "mondo". At 5, already a boundary, the start stays there instead of going back to the space.
    QTextBoundaryFinder parole(QTextBoundaryFinder::Word, testo);
    parole.setPosition(punto);
    const qsizetype inizio = parole.isAtBoundary() ? punto : parole.toPreviousBoundary();
    // Set again because looking backwards has moved the finder; without it the search would start
    // from the word's beginning.
    parole.setPosition(punto);
    const qsizetype fine = parole.toNextBoundary();
    ancora_ = static_cast<int>(std::max<qsizetype>(inizio, 0));
    // A negative answer means that there is no boundary further on, so the end of the text is
    // taken. trascina_ has been false since the release before, so moving the mouse now does not
    // change the word.
    fine_ = static_cast<int>(fine < 0 ? testo.size() : fine);
    update();
    copia(QClipboard::Selection);
}

void Scritta::keyPressEvent(QKeyEvent* evento) {
    if (!selezionaIo()) return QLabel::keyPressEvent(evento);
    if (evento->matches(QKeySequence::Copy)) {
        copia(QClipboard::Clipboard);
    } else if (evento->matches(QKeySequence::SelectAll)) {
        selezionaTutto();
    } else {
        // Key events arrive accepted. Unless this one is ignored it stops here, and the parents
        // and the window never see keys such as Return.
        evento->ignore();
    }
}

void Scritta::contextMenuEvent(QContextMenuEvent* evento) {
    if (!selezionaIo()) return QLabel::contextMenuEvent(evento);
    // The menu takes the focus with the popup reason, which focusOutEvent() lets through;
    // otherwise the selection would be gone before Copy could run.
    QMenu menu(this);
    QAction* copiaVoce = menu.addAction(QString::fromStdString(L("Copia", "Copy")), this,
                                        [this] { copia(QClipboard::Clipboard); });
    copiaVoce->setEnabled(!selezionato().isEmpty());
    menu.addAction(QString::fromStdString(L("Seleziona tutto", "Select All")), this,
                   [this] { selezionaTutto(); });
    menu.exec(evento->globalPos());
}

void Scritta::focusOutEvent(QFocusEvent* evento) {
    QLabel::focusOutEvent(evento);
    // The selection goes with the focus, but not to the selection's own menu.
    if (selezionaIo() && evento->reason() != Qt::PopupFocusReason && ancora_ != fine_) {
        ancora_ = fine_ = 0;
        update();
    }
}

void Scritta::applicaColore() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Stile::tinta(colore_, p));
    // setPalette() calls changeEvent() before it returns, so the flag has to be up around it.
    // Starting from the present palette keeps its other colours.
    applicando_ = true;
    setPalette(p);
    applicando_ = false;
}

// --- Simbolo -------------------------------------------------------------

Simbolo::Simbolo(const std::string& nome, Stile::Colore colore, int lato, QWidget* genitore)
    : QWidget(genitore), nome_(nome), colore_(colore), lato_(lato) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Simbolo::imposta(const std::string& nome, Stile::Colore colore) {
    if (nome_ == nome && colore_ == colore) return;
    nome_ = nome;
    colore_ = colore;
    update();
}

QSize Simbolo::sizeHint() const { return {lato_, lato_}; }

void Simbolo::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    // Tinted and drawn at each painting, with the screen's present pixel ratio, so a new theme or
    // another screen needs no more than a repaint.
    const QPixmap immagine = Simboli::disegna(nome_, Stile::tinta(colore_, palette()), lato_,
                                              devicePixelRatioF());
    const QPoint angolo((width() - lato_) / 2, (height() - lato_) / 2);
    pittore.drawPixmap(angolo, immagine);
}

// --- Riquadro ------------------------------------------------------------

Riquadro::Riquadro(Stile::Colore colore, double opacita, int raggio, QWidget* genitore)
    : QWidget(genitore), colore_(colore), opacita_(opacita), raggio_(raggio) {}

void Riquadro::impostaRiempimento(Stile::Colore colore, double opacita) {
    colore_ = colore;
    opacita_ = opacita;
    update();
}

void Riquadro::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(Qt::NoPen);
    pittore.setBrush(Stile::tinta(colore_, palette(), opacita_));
    pittore.drawRoundedRect(QRectF(rect()), raggio_, raggio_);
    // interno_ is empty until segnaFuocoDi() is called, hence the check. The ring goes around the
    // whole box when the widget inside has the focus.
    if (hasFocus() || (interno_ && interno_->hasFocus()))
        disegnaFuoco(pittore, QRectF(rect()), raggio_, palette());
}

// A focus change repaints the inner widget, not this box, so the box listens for it. One widget is
// followed at a time: after a second call, the first one's events no longer match interno_.
void Riquadro::segnaFuocoDi(QWidget& interno) {
    interno_ = &interno;
    interno.installEventFilter(this);
}

bool Riquadro::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == interno_ && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(oggetto, evento);
}

QPushButton* pulsanteStandard(const std::string& testo, const QFont& font, QWidget* genitore) {
    // The font is set before the button measures itself: a font inherited
    // later would leave it measured for another one.
    auto* pulsante = new QPushButton(genitore);
    pulsante->setFont(font);
    pulsante->setText(QString::fromStdString(testo));
    pulsante->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With a fixed size policy the layout uses the size hint, and a larger minimum overrides it: a
    // hint of 80 by 24 becomes 92 by 28.
    pulsante->setMinimumSize(pulsante->sizeHint() + QSize(12, 4));  // room around the text
    return pulsante;
}

// A box with square corners, kept one pixel high by the fixed height while its width is left to
// the layout.
QWidget* divisore(QWidget* genitore) {
    auto* linea = new Riquadro(Stile::Colore::primario, 0.15, 0, genitore);
    linea->setFixedHeight(1);
    return linea;
}

// --- Posto ---------------------------------------------------------------

Posto::Posto(const QString& nome, QWidget* genitore)
    : QWidget(genitore), disposizione_(new QVBoxLayout(this)) {
    setObjectName(nome);
    disposizione_->setContentsMargins(0, 0, 0, 0);
    disposizione_->setSpacing(0);
    // Hidden from the start, so an empty slot takes no room in its parent's layout until metti()
    // gives it something to show.
    hide();
}

void Posto::metti(QWidget* vista) {
    disposizione_->addWidget(vista);
    ordinaTab(*this, {vista});
    vista->installEventFilter(this);
    // Last, when the view is in the layout and is counted: a view hidden before it was put here
    // keeps the slot closed.
    aggiornaVisibilita();
}

// The condition alone does not open the slot: at least one of its views must want to be shown too.
void Posto::mostraSe(bool condizione) {
    condizione_ = condizione;
    aggiornaVisibilita();
}

bool Posto::eventFilter(QObject* oggetto, QEvent* evento) {
    // These two events tell of a view shown or hidden on its own account. The plain Show and Hide
    // events also come when a parent changes, so hiding the slot would call back into this method.
    if (evento->type() == QEvent::ShowToParent || evento->type() == QEvent::HideToParent) aggiornaVisibilita();
    return QWidget::eventFilter(oggetto, evento);
}

void Posto::aggiornaVisibilita() {
    bool vista = false;
    for (int i = 0; i < disposizione_->count(); ++i) {
        const QWidget* tenuta = disposizione_->itemAt(i)->widget();
        // A widget never shown counts as hidden for Qt, yet it will appear with its parent. So a
        // view is left out only when it was hidden explicitly. isVisible() would not do: it is
        // false while the slot is closed, and the slot could never open again.
        vista = vista || (tenuta && !(tenuta->isHidden() && tenuta->testAttribute(Qt::WA_WState_ExplicitShowHide)));
    }
    setVisible(condizione_ && vista);
}

// --- Contatore -----------------------------------------------------------

Contatore::Contatore(const std::string& titolo, std::int64_t valore, bool evidenzia,
                     QWidget* genitore)
    : Riquadro(Stile::Colore::primario, 0.05, 8, genitore),
      titolo_(new Scritta(titolo, Stile::Testo::richiamo, Stile::Colore::secondario)),
      numero_(new Scritta("", Stile::Testo::titolo)) {
    numero_->setFont(Stile::carattere(Stile::Testo::titolo, QFont::Medium));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(10, 10, 10, 10);
    colonna->setSpacing(2);
    colonna->addWidget(titolo_);
    colonna->addWidget(numero_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The number was created empty: this call fills it in and sets the colours, so the first look
    // and later changes come from the same code.
    imposta(valore, evidenzia);
}

// Title, number and background change together. The two texts skip values they already have, so
// calling this at each refresh keeps the layout still when the figure is the same.
void Contatore::imposta(std::int64_t valore, bool evidenzia) {
    valore_ = valore;
    evidenzia_ = evidenzia;
    numero_->imposta(std::to_string(valore));
    titolo_->impostaColore(evidenzia ? Stile::Colore::accento : Stile::Colore::secondario);
    numero_->impostaColore(evidenzia ? Stile::Colore::accento : Stile::Colore::primario);
    impostaRiempimento(evidenzia ? Stile::Colore::accento : Stile::Colore::primario,
                       evidenzia ? 0.12 : 0.05);
}

std::string Contatore::titolo() const { return titolo_->text().toStdString(); }

void disegnaFuoco(QPainter& pittore, const QRectF& bordo, qreal raggio, const QPalette& palette,
                  Stile::Colore colore) {
    pittore.save();
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(QPen(Stile::tinta(colore, palette), 2));
    pittore.setBrush(Qt::NoBrush);
    pittore.drawRoundedRect(bordo.adjusted(1, 1, -1, -1), std::max(raggio - 1, 0.0),
                            std::max(raggio - 1, 0.0));
    pittore.restore();
}

// The Enter key of the number pad comes with KeypadModifier set, so that one is disregarded. Any
// other modifier, as in Ctrl+Return, makes the answer false.
bool tastoInvio(const QKeyEvent& tasto) {
    const bool invio = tasto.key() == Qt::Key_Return || tasto.key() == Qt::Key_Enter;
    return invio && (tasto.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// --- Pulsante ------------------------------------------------------------

Pulsante::Pulsante(const std::string& testo, const std::string& icona, std::function<void()> azione,
                   QWidget* genitore)
    : QAbstractButton(genitore), icona_(icona) {
    setText(QString::fromStdString(testo));
    setFont(Stile::carattere(Stile::Testo::corpo));
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() relies on it, as
    // it asks underMouse() only while painting.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tied to clicked(), so mouse, keyboard and click() all end here. The action must not be
    // empty: calling an empty std::function throws.
    connect(this, &QAbstractButton::clicked, this, [azione = std::move(azione)] { azione(); });
}

QSize Pulsante::sizeHint() const {
    const int lato = latoSimbolo(font());
    // Margin, symbol, gap, text, margin. With a font of 13 pixels the symbol is 15, so a text 80
    // wide gives 6 + 15 + 6 + 80 + 6 = 113. paintEvent() starts the text at the same 27; keep the
    // two in step.
    const int larghezza = 6 + lato + 6 + fontMetrics().horizontalAdvance(text()) + 6;
    return {larghezza, qMax(lato, fontMetrics().height()) + 10};
}

void Pulsante::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        pittore.setPen(Qt::NoPen);
        pittore.setBrush(Stile::tinta(Stile::Colore::primario, palette(), isDown() ? 0.12 : 0.06));
        pittore.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const int lato = latoSimbolo(font());
    const QColor colore = Stile::tinta(Stile::Colore::primario, palette());
    pittore.drawPixmap(6, (height() - lato) / 2,
                       Simboli::disegna(icona_, colore, lato, devicePixelRatioF()));
    pittore.setPen(colore);
    const QRect area = rect().adjusted(6 + lato + 6, 0, -6, 0);
    // The layout may give less than the hint, and the text then ends in an ellipsis rather than
    // running past the edge.
    pittore.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    if (hasFocus()) disegnaFuoco(pittore, QRectF(rect()), 5, palette());
}

void Pulsante::keyPressEvent(QKeyEvent* evento) {
    if (!tastoInvio(*evento)) return QAbstractButton::keyPressEvent(evento);
    // Holding the key down gives one click and not a series. The repeats are used up all the same,
    // so they do not go on to the window and press its main button.
    if (!evento->isAutoRepeat()) click();
}

// --- Etichetta -----------------------------------------------------------

Etichetta::Etichetta(const std::string& testo, Stile::Colore colore, QWidget* genitore)
    : QWidget(genitore), testo_(QString::fromStdString(testo)), colore_(colore) {
    setFont(Stile::carattere(Stile::Testo::richiamo));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Etichetta::sizeHint() const {
    // The extra 14 leaves room for the round ends, whose radius is half the height.
    return {fontMetrics().horizontalAdvance(testo_) + 14, fontMetrics().height() + 2};
}

void Etichetta::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    const QRectF bordo = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pittore.setPen(QPen(Stile::tinta(colore_, palette(), 0.6), 1));
    pittore.setBrush(Qt::NoBrush);
    pittore.drawRoundedRect(bordo, bordo.height() / 2, bordo.height() / 2);
    pittore.setPen(Stile::tinta(colore_, palette()));
    pittore.drawText(rect(), Qt::AlignCenter, testo_);
}

// --- PulsantePrincipale --------------------------------------------------

PulsantePrincipale::PulsantePrincipale(const std::string& testo, std::function<void()> azione,
                                       Invio invio, QWidget* genitore)
    : QAbstractButton(genitore), invio_(invio) {
    setText(QString::fromStdString(testo));
    setFont(Stile::carattere(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [azione = std::move(azione)] { azione(); });
}

QSize PulsantePrincipale::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 36, fontMetrics().height() + 16};
}

void PulsantePrincipale::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so background and text fade together.
    if (!isEnabled()) pittore.setOpacity(0.45);
    QColor fondo = Stile::tinta(Stile::Colore::accentoPieno, palette());
    if (isDown()) fondo = fondo.darker(115);
    pittore.setPen(Qt::NoPen);
    pittore.setBrush(fondo);
    pittore.drawRoundedRect(QRectF(rect()), 7, 7);
    pittore.setPen(Qt::white);
    pittore.drawText(rect(), Qt::AlignCenter, text());
    // White on the accent, a little inside the edge.
    if (hasFocus()) disegnaFuoco(pittore, QRectF(rect()).adjusted(2, 2, -2, -2), 5, palette(),
                                 Stile::Colore::bianco);
}

void PulsantePrincipale::showEvent(QShowEvent* evento) {
    QAbstractButton::showEvent(evento);
    // The window is looked up when the button is shown, because before that it may not yet be in
    // its final one. Shown again in the same window it keeps its filter; moved to another, it
    // leaves the old one first, so that Return there no longer clicks it.
    if (invio_ == Invio::lascia || finestra_ == window()) return;
    if (finestra_) finestra_->removeEventFilter(this);
    finestra_ = window();
    finestra_->installEventFilter(this);
}

bool PulsantePrincipale::eventFilter(QObject* oggetto, QEvent* evento) {
    // Key presses reach the window only when the focused widget left them.
    if (oggetto == finestra_ && evento->type() == QEvent::KeyPress && isVisible() && isEnabled()) {
        if (tastoInvio(*static_cast<QKeyEvent*>(evento))) {
            click();
            // Stops the key here, so that the window or a further filter does not act on it as
            // well.
            return true;
        }
    }
    return QAbstractButton::eventFilter(oggetto, evento);
}

// --- PulsanteCollegamento -----------------------------------------------

PulsanteCollegamento::PulsanteCollegamento(const std::string& testo, Stile::Testo stile,
                                           std::function<void()> azione, QWidget* genitore)
    : QAbstractButton(genitore) {
    setText(QString::fromStdString(testo));
    setFont(Stile::carattere(stile));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [azione = std::move(azione)] { azione(); });
}

QSize PulsanteCollegamento::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()};
}

void PulsanteCollegamento::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    QColor colore = Stile::tinta(Stile::Colore::accento, palette());
    if (isDown()) colore = colore.darker(130);
    if (hasFocus()) {
        // Underlined, as a link with the keyboard on it.
        QFont sottolineato = font();
        sottolineato.setUnderline(true);
        pittore.setFont(sottolineato);
    }
    pittore.setPen(colore);
    pittore.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- SezioneFinestra -----------------------------------------------------

SezioneFinestra::SezioneFinestra(const std::string& titolo, QWidget* contenuto, QWidget* genitore)
    : QWidget(genitore) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(10);
    auto* intestazione = new Scritta(titolo, Stile::Testo::corpo);
    // Replaces the font that the style chose; the layout then makes both widgets children of the
    // section, which deletes them with itself.
    intestazione->setFont(Stile::carattere(16, QFont::DemiBold));
    colonna->addWidget(intestazione);
    colonna->addWidget(contenuto);
}
