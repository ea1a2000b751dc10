// The list of AI agents, one row each with its switch, its badge, what the
// user still has to do by hand, its last read and, in the settings, the
// Cursor row's fallback rule. It serves two hosts: in the settings window a
// switch links or unlinks its agent at once; in the welcome procedure it
// only records the user's choice, which the procedure applies later.
#pragma once

#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"
#include "app/windows/stile.hpp"

class Procedura;
class QPushButton;
class QVBoxLayout;
class RigaAgente;
class Scritta;

// The badge of an agent's row.
struct Distintivo {
    std::string testo;
    Stile::Colore colore;
    bool operator==(const Distintivo&) const = default;
};

// The badge for an agent: not installed, waiting for Codex's approval,
// connected or not connected, decided in that order.
Distintivo distintivo(bool installato, bool inAttesa, bool collegato);

// The fallback for Cursor: a rule file in every project asking it to read
// the notebook, with the number of projects still without one.
class RegolaCursor : public QWidget {
    Q_OBJECT

  public:
    explicit RegolaCursor(Ambiente ambiente, QWidget* genitore = nullptr);

    // Counts the projects without the rule again.
    void ricostruisci();

  private:
    void aggiungi();

    Ambiente ambiente_;
    QPushButton* pulsante_;
    QWidget* tutti_;
    Scritta* testoEsito_;
    // The result of the last press, kept while the block lives.
    std::optional<std::string> esito_;
};

class ElencoAgenti : public QWidget {
    Q_OBJECT

  public:
    // Settings mode without `scelte`: each switch links its agent at once.
    // Welcome mode with them: each switch records the choice there.
    explicit ElencoAgenti(Ambiente ambiente, Procedura* scelte = nullptr,
                          QWidget* genitore = nullptr);
    ~ElencoAgenti() override;

    bool inBenvenuto() const { return scelte_ != nullptr; }

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    friend class RigaAgente;
    void ricostruisci();

    Ambiente ambiente_;
    Procedura* scelte_;
    Ricostruzione ricostruzione_;
    QVBoxLayout* colonna_;
    std::map<std::string, RigaAgente*> righe_;  // by agent id
};
