// The notice that tells the user how to approve Codex's hook entries: the
// sentence, a drawing of the approved entry as Codex's /hooks screen shows
// it, and the box that joins them under a title. It holds no state and acts
// on nothing; its hosts decide when it stands.
#pragma once

#include <QWidget>
#include <string>

#include "app/windows/componenti.hpp"

namespace AvvisoCodex {

// The approval sentence for the product `nome`, in the interface language.
std::string testo(const std::string& nome);

}  // namespace AvvisoCodex

// Codex's hook row with our entry approved: fixed colours, the same in both
// appearances, at most 320 pixels wide.
class DisegnoCodex : public QWidget {
    Q_OBJECT

  public:
    explicit DisegnoCodex(QWidget* genitore = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* evento) override;
};

// The title, the sentence, the drawing and what happens until the user does
// it, on a lightly tinted box.
class PassiCodex : public Riquadro {
    Q_OBJECT

  public:
    explicit PassiCodex(QWidget* genitore = nullptr);
};
