// The search window: a word or a phrase in every notebook at once (the
// general notebook, every registered project's notebook and their
// archives) as the user types, the hits grouped by notebook with the
// matched words highlighted, a hit opening its notebook at the line (or the
// archive file), and the hand-off of the query to the companion tool
// Pannoro. It searches again when the text changes and when the model
// publishes a change, never while painting.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"
#include "app/windows/riga_evidenziata.hpp"

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class Scritta;

class RicercaView : public QWidget {
    Q_OBJECT

public:
    // A window of its own, 640 × 560, holding the query `iniziale`.
    explicit RicercaView(Ambiente ambiente, const std::string& iniziale = "", QWidget* genitore = nullptr);

    // The stretches of the entry where the query's folded parts occur,
    // overlapping ones merged, as UTF-16 positions of the entry; ranges that
    // do not fit the entry are skipped.
    static std::vector<RigaEvidenziata::Tratto> evidenziato(const std::string& riga,
                                                            const std::vector<std::string>& parti);

    QLineEdit* campo() const { return campo_; }
    bool copiataPerPannoro() const { return copiataPerPannoro_; }

  protected:
    void changeEvent(QEvent* evento) override;
    // In the field, Down goes to the first hit and Return opens it.
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    // Closed, the window lets the model free what its searches keep, and
    // searches again only when it is shown again.
    void hideEvent(QHideEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    void ricostruisci();
    // The first hit's button for the query as typed now, or null.
    QAbstractButton* primoRisultato();
    QWidget* creaPassaggioPannoro();
    void aggiornaPassaggioPannoro();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    bool copiataPerPannoro_ = false;
    bool chiusa_ = false;  // hidden by the program or the user, not minimised

    QLineEdit* campo_;
    QScrollArea* area_;
    QWidget* risultati_;
    Scritta* riepilogo_;
    ElencoPerChiave gruppi_;
    Scritta* altri_;
    QWidget* cercaConPannoro_ = nullptr;
    // The query the hits shown were found for.
    QString cercato_;
    Scritta* spiegazionePannoro_ = nullptr;
};
