// The controls of the welcome and settings windows: a switch without a
// label, a checkbox whose label wraps over as many lines as it needs, and
// the red line of an error.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <string>

class QCheckBox;
class QScrollArea;
class Scritta;

// A switch: a capsule with a knob, accent-coloured while on. Space toggles
// it when it has the focus.
class Interruttore : public QAbstractButton {
    Q_OBJECT

  public:
    explicit Interruttore(QWidget* genitore = nullptr);

    // Shows `acceso` without announcing a change.
    void mostra(bool acceso);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* evento) override;
};

// A checkbox with a wrapping label; a click on the label toggles it too.
class Casella : public QWidget {
    Q_OBJECT

  public:
    explicit Casella(const std::string& testo, QWidget* genitore = nullptr);

    bool accesa() const;
    // Shows `accesa` without announcing a change.
    void mostra(bool accesa);
    QCheckBox* casella() const { return casella_; }
    Scritta* etichetta() const { return etichetta_; }

  signals:
    // The user changed it.
    void cambiata(bool accesa);

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void changeEvent(QEvent* evento) override;

  private:
    QCheckBox* casella_;
    Scritta* etichetta_;
};

// A frameless area that scrolls `contenuto` vertically over the window's
// own background and keeps the keyboard's focus in view.
QScrollArea* areaCheScorre(QWidget* contenuto, const char* nome);

// An error message in the standard red for the appearance in use: plain
// text, wrapping, never cut.
class ScrittaRossa : public QLabel {
    Q_OBJECT

  public:
    explicit ScrittaRossa(QWidget* genitore = nullptr);

    void imposta(const std::string& testo);

  protected:
    void changeEvent(QEvent* evento) override;

  private:
    void applicaColore();
    bool applicando_ = false;
};
