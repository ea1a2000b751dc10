// The proposed rules for all projects: directives of a project notebook that
// look valid everywhere. AvvisoRegole is the menu window's one-line notice
// of how many wait, with a button that opens the general notebook's window;
// SchedeRegole is the block of cards in that window, one per proposal, to
// move the directive into the general notebook or keep it in its project.
// Both read the proposals from the model at each rebuild and take no room
// while there is none.
#pragma once

#include "app/windows/ambiente.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"

class QPushButton;

class AvvisoRegole : public Riquadro {
    Q_OBJECT

public:
    explicit AvvisoRegole(Ambiente ambiente, QWidget* genitore = nullptr);

private:
    void ricostruisci();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    Scritta* testo_;
};

class SchedeRegole : public QWidget {
    Q_OBJECT

public:
    explicit SchedeRegole(Ambiente ambiente, QWidget* genitore = nullptr);

    // The cards in order, one per proposal.
    std::vector<QWidget*> schede() const { return schede_.viste(); }

private:
    void ricostruisci();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    ElencoPerChiave schede_;
};
