// The copy of a notebook for a web chat: the icon button of a project row,
// and the confirmation shown after a copy (under the row and at the top of
// the notebook window, while the model's copied mark names that project).
// The copy itself and its 8-second mark are the model's.
#pragma once

#include <QAbstractButton>
#include <string>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"

class Scritta;
class Simbolo;

// The icon button of one project: the clipboard in the accent colour, a
// green check while that project is the one just copied. It takes no room
// while the notebook file is missing.
class PulsanteCopiaWeb : public QAbstractButton {
    Q_OBJECT

public:
    // The button of the project `progetto` (an id).
    PulsanteCopiaWeb(Ambiente ambiente, std::string progetto, QWidget* genitore = nullptr);

    // The symbol shown now: "doc.on.clipboard" or "checkmark.circle.fill".
    const std::string& simbolo() const { return simbolo_; }

    QSize sizeHint() const override { return {26, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* evento) override;
    // Return and Enter copy, as Space does.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void aggiorna();

    Ambiente ambiente_;
    const std::string progetto_;
    std::string simbolo_ = "doc.on.clipboard";
};

// The confirmation of the last copy: done, the length warning above the
// digest limit, and the reminder about secrets. The host shows it only
// while the copied mark names its project.
class ConfermaCopia : public QWidget {
    Q_OBJECT

public:
    explicit ConfermaCopia(Ambiente ambiente, QWidget* genitore = nullptr);

private:
    void ricostruisci();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    Scritta* lungo_;
};
