// The menu's project list: a title, a hint, one row per registered project in
// the user's order and, last, the general notebook's row. Rows are kept by
// project id across rebuilds.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/progetto.hpp"
#include "app/windows/ambiente.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"

class Posto;
class QVBoxLayout;
class Riquadro;
class Scritta;
class Simbolo;

// One project's row: icon, name and age, first status line, last read,
// pending news and working chats. A click opens the notebook window; the
// context menu copies for a web chat, shows the notebook in the file manager
// or removes the project from the list.
class RigaProgetto : public QWidget {
    Q_OBJECT

public:
    RigaProgetto(Ambiente ambiente, const Progetto& progetto, QWidget* genitore = nullptr);

    // Shows `progetto` as the model holds it now.
    void aggiorna(const Progetto& progetto);
    const Progetto& progetto() const { return progetto_; }

    // The context menu's items in order: text and action.
    using Voce = std::pair<std::string, std::function<void()>>;
    std::vector<Voce> vociMenu() const;

    // What a click on the row does.
    void apri() const;

    // The places of the web-copy button (over the row, at its trailing edge)
    // and of the copy confirmation (under the row).
    Posto* postoCopiaWeb() const { return copiaWeb_; }
    Posto* postoConferma() const { return conferma_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void mostraMenu(const QPoint& dove);
    // Puts the web-copy button's place over the row's trailing edge.
    void posizionaCopiaWeb();

    Ambiente ambiente_;
    Progetto progetto_;
    Riquadro* pulsante_;
    Simbolo* icona_;
    Scritta* nome_;
    Scritta* eta_;
    Scritta* descrizione_;
    Scritta* lettura_;
    QWidget* novita_;
    Scritta* testoNovita_;
    Scritta* lavoro_;
    QWidget* riserva_;
    Posto* copiaWeb_;
    Posto* conferma_;
};

class SezioneProgetti : public QWidget {
    Q_OBJECT

public:
    explicit SezioneProgetti(Ambiente ambiente, QWidget* genitore = nullptr);

    // The rows in their order, the general notebook's last.
    std::vector<RigaProgetto*> righe() const;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // Brings the list in line with the model.
    void ricostruisci();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    Scritta* suggerimento_;
    ElencoPerChiave righe_;  // by project id
};
