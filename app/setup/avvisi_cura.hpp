// The care notices at the top of the menu window: one red box per notebook
// that lost entries (restore, open, it's fine), the archiving log, one box
// per notebook whose directives are too long, and the log of removed work
// lines. Everything comes from the model at each rebuild; with nothing to
// report the view is hidden and takes no room.
#pragma once

#include <QWidget>

#include "app/windows/ambiente.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"

class AvvisiCura : public QWidget {
    Q_OBJECT

  public:
    explicit AvvisiCura(Ambiente ambiente, QWidget* genitore = nullptr);

  private:
    void ricostruisci();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    // The boxes by key: "perdita:<id>", "archivio", "direttive:<id>", "tolte".
    ElencoPerChiave riquadri_;
};
