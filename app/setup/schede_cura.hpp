// The care cards of one notebook in its window: the loss card with the
// restore of the copy taken before the loss, the warning about long
// directives, and, for a project, the way to its archive file. Everything
// is read from the model and the disk at each rebuild; with no card to show
// the view is hidden.
#pragma once

#include <QWidget>
#include <string>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"

class PulsantePrincipale;
class QPushButton;
class Riquadro;
class Scritta;
class ScrittaConSimbolo;

class SchedeCura : public QWidget {
    Q_OBJECT

  public:
    // The cards of the project (or general notebook) with id `id`.
    SchedeCura(Ambiente ambiente, std::string id, QWidget* genitore = nullptr);

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void ricostruisci();
    QWidget* creaPerdita();
    QWidget* creaArchivio();

    Ambiente ambiente_;
    const std::string id_;
    Ricostruzione ricostruzione_;

    Riquadro* perdita_ = nullptr;
    ScrittaConSimbolo* titoloPerdita_ = nullptr;
    Scritta* testoPerdita_ = nullptr;
    PulsantePrincipale* ripristina_ = nullptr;
    ScrittaConSimbolo* direttive_ = nullptr;
    QWidget* archivio_ = nullptr;
    ScrittaConSimbolo* testoArchivio_ = nullptr;
};
