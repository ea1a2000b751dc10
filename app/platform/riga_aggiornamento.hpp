// The update's marks: the tray icon with a dot while a newer version waits,
// and the menu window's row offering it ("È disponibile la versione …" and
// an "Installa…" button that starts the check the user sees).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <optional>

class Aggiornamenti;
class QLabel;

// A copy of `icona` with a dot of `colore` at its top right corner, a
// transparent ring around the dot. The dot's side is 34% of the icon's
// width, at least 5 device-independent pixels. With `tinta` the icon is
// first drawn in that colour (a mask icon, as the desktop would tint it).
QPixmap iconaConPuntino(const QPixmap& icona, const QColor& colore,
                        const std::optional<QColor>& tinta = std::nullopt);

// The menu's update row: hidden while no version waits. `aggiornamenti`
// must outlive it.
class RigaAggiornamento : public QWidget {
    Q_OBJECT

  public:
    // `icona` is the "arrow.down.circle.fill" symbol in `colore`.
    RigaAggiornamento(Aggiornamenti& aggiornamenti, const QColor& colore, const QPixmap& icona,
                      QWidget* genitore = nullptr);
    ~RigaAggiornamento() override;

  protected:
    void paintEvent(QPaintEvent* evento) override;

  private:
    void aggiorna();

    Aggiornamenti& aggiornamenti_;
    QColor colore_;
    QLabel* testo_;
    int osservatore_;
};
