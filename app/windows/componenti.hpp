// The small widgets every window is built from: plain-text labels and
// symbols in the shared colours, rounded boxes, the counter box, the menu
// button, the outlined badge, the prominent button and the titled section.
#pragma once

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/windows/stile.hpp"

class QKeyEvent;
class QPainter;
class QPushButton;
class QVBoxLayout;

class TestoImpaginato;

// A label in a text style and a shared colour. Its text is always plain
// (text from a notebook or another program shows literally) and wraps over
// as many lines as it needs, unless it is cut to one line.
class Scritta : public QLabel {
    Q_OBJECT

public:
    Scritta(const std::string& testo, Stile::Testo stile, Stile::Colore colore = Stile::Colore::primario,
            QWidget* genitore = nullptr);
    ~Scritta() override;

    void imposta(const std::string& testo);
    void impostaColore(Stile::Colore colore);
    Stile::Colore colore() const { return colore_; }
    // One line, cut at its end with an ellipsis where the width ends.
    void tagliaSuUnaRiga();
    // Wraps also inside a word that is wider than the width given (a long
    // identifier, hash or path), which would otherwise be cut.
    void aCapoOvunque();
    // The user can select the text with the mouse and copy it.
    void selezionabile();
    // The text the user selected; empty when none.
    QString selezionato() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int larghezza) const override;

  protected:
    void changeEvent(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    // Selecting and copying, for a text that wraps anywhere.
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

  private:
    void applicaColore();
    // The text laid out for the current text and font.
    TestoImpaginato& impaginato() const;
    bool selezionaIo() const;
    // The selection's start and end, in order, within the text.
    std::pair<int, int> tratto() const;
    // Where the laid-out text starts: centred in a taller label.
    QPoint origine() const;
    int posizione(QPoint punto) const;
    void copia(QClipboard::Mode modo) const;
    void selezionaTutto();

    Stile::Colore colore_;
    bool unaRiga_ = false;
    bool applicando_ = false;
    // Only for a text that wraps anywhere: its layout and its selection
    // (anchor and end, as text positions).
    std::unique_ptr<TestoImpaginato> ovunque_;
    int ancora_ = 0;
    int fine_ = 0;
    bool trascina_ = false;
};

// A system symbol drawn in a shared colour, in a square.
class Simbolo : public QWidget {
    Q_OBJECT

public:
    Simbolo(const std::string& nome, Stile::Colore colore, int lato, QWidget* genitore = nullptr);

    void imposta(const std::string& nome, Stile::Colore colore);
    const std::string& nome() const { return nome_; }
    Stile::Colore colore() const { return colore_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    std::string nome_;
    Stile::Colore colore_;
    int lato_;
};

// A box: a rounded rectangle filled with a shared colour at low opacity,
// behind whatever layout it is given. A box that takes the keyboard's focus
// shows the focus outline along its edge.
class Riquadro : public QWidget {
    Q_OBJECT

public:
    Riquadro(Stile::Colore colore, double opacita, int raggio, QWidget* genitore = nullptr);
    void impostaRiempimento(Stile::Colore colore, double opacita);
    // Shows the focus outline also while `interno`, a widget inside the box
    // that marks its focus no other way (a read-only text with its caret),
    // has the focus. The box's layout leaves room for the outline.
    void segnaFuocoDi(QWidget& interno);

protected:
    void paintEvent(QPaintEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    Stile::Colore colore_;
    double opacita_;
    int raggio_;
    QPointer<QWidget> interno_;
};

// The place of a view that another module supplies (notices, cards). It is
// shown while it holds a view that has not hidden itself and its host's
// condition holds, so a view with nothing to show takes no room.
class Posto : public QWidget {
    Q_OBJECT

public:
    Posto(const QString& nome, QWidget* genitore = nullptr);
    // Puts `vista` in the place, after any earlier one.
    void metti(QWidget* vista);
    // The host's condition for showing the place (true at first).
    void mostraSe(bool condizione);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void aggiornaVisibilita();

    QVBoxLayout* disposizione_;
    bool condizione_ = true;
};

// A counter box: a title over a number, highlighted in the accent colour.
class Contatore : public Riquadro {
    Q_OBJECT

public:
    Contatore(const std::string& titolo, std::int64_t valore, bool evidenzia = false,
              QWidget* genitore = nullptr);

    void imposta(std::int64_t valore, bool evidenzia);
    std::string titolo() const;
    std::int64_t valore() const { return valore_; }
    bool evidenziato() const { return evidenzia_; }

private:
    Scritta* titolo_;
    Scritta* numero_;
    std::int64_t valore_ = 0;
    bool evidenzia_ = false;
};

// The mark of the keyboard focus on a widget that draws itself: a 2-pixel
// outline in `colore` (the accent unless said) just inside `bordo`, a
// rounded rectangle of corner radius `raggio`.
void disegnaFuoco(QPainter& pittore, const QRectF& bordo, qreal raggio, const QPalette& palette,
                  Stile::Colore colore = Stile::Colore::accento);

// Return or Enter (the keypad's too) with no other modifier: the key that,
// like Space, presses a focused self-drawn button where the window has no
// default action of its own.
bool tastoInvio(const QKeyEvent& tasto);

// A borderless menu button: a symbol and a text, the whole width clickable.
// Return and Enter press it too, as they open the menu's rows.
class Pulsante : public QAbstractButton {
    Q_OBJECT

public:
    Pulsante(const std::string& testo, const std::string& icona, std::function<void()> azione,
             QWidget* genitore = nullptr);

    const std::string& icona() const { return icona_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    std::string icona_;
};

// An outlined badge: a short text in a capsule of its colour.
class Etichetta : public QWidget {
    Q_OBJECT

public:
    Etichetta(const std::string& testo, Stile::Colore colore, QWidget* genitore = nullptr);

    QString testo() const { return testo_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString testo_;
    Stile::Colore colore_;
};

// The prominent button, white on the accent colour; Return in its window
// presses it when no focused field takes the key, unless it leaves Return
// alone (a card's button whose action must never follow a stray key: a click,
// or Space while it has the focus, presses it).
class PulsantePrincipale : public QAbstractButton {
    Q_OBJECT

public:
    enum class Invio { prende, lascia };

    PulsantePrincipale(const std::string& testo, std::function<void()> azione,
                       Invio invio = Invio::prende, QWidget* genitore = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    Invio invio_;
    QPointer<QWidget> finestra_;
};

// A titled section of a secondary window: a 16-pixel semibold title over its
// content.
class SezioneFinestra : public QWidget {
    Q_OBJECT

public:
    SezioneFinestra(const std::string& titolo, QWidget* contenuto, QWidget* genitore = nullptr);
};

// A borderless button whose text looks like a link, in the accent colour.
class PulsanteCollegamento : public QAbstractButton {
    Q_OBJECT

public:
    PulsanteCollegamento(const std::string& testo, Stile::Testo stile, std::function<void()> azione,
                         QWidget* genitore = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* evento) override;
};

// A standard push button in `font`, at its natural size: never shrunk or cut.
QPushButton* pulsanteStandard(const std::string& testo, const QFont& font, QWidget* genitore = nullptr);

// A thin horizontal line between parts of a window.
QWidget* divisore(QWidget* genitore = nullptr);
