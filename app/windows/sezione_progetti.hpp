// The menu's project list: a title, a hint, one row per registered project in
// the user's order and, last, the general notebook's row. Rows are kept by
// project id across rebuilds.
#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/progetti.hpp"
#include "app/model/progetto.hpp"
#include "app/windows/ambiente.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"

class Posto;
class QVBoxLayout;
class Riquadro;
class Scritta;
class Simbolo;

// What a project's row shows, read from the model when the row is built or
// the model changes: never the notebook's text.
struct DatiRiga {
    std::string id;  // the project's folder
    bool generale = false;
    std::string nome;
    std::string quaderno;  // the notebook's path
    bool esiste = false;
    std::optional<Date::Istante> modificato;
    std::optional<std::string> descrizione;  // the first status entry, or the general's text
    std::optional<Lettura> lettura;
    int pendenti = 0;      // news from the reference to decide
    std::size_t chat = 0;  // entries of the work section
    bool puoCopiare = false;
    bool copiato = false;

    static DatiRiga di(const Progetti& progetti, const Progetto& progetto);
};

// One project's row: icon, name and age, first status line, last read,
// pending news and working chats. The row is a Tab stop: a click, or Return
// or Space while it has the focus, opens the notebook window; the context
// menu copies for a web chat, shows the notebook in the file manager (not
// while the folder is gone) or removes the project from the list.
class RigaProgetto : public QWidget {
    Q_OBJECT

public:
    RigaProgetto(Ambiente ambiente, const DatiRiga& dati, QWidget* genitore = nullptr);

    // Shows what the model holds now.
    void aggiorna(const DatiRiga& dati);
    // Shows the age of the notebook as of now.
    void aggiornaEta();
    const std::string& id() const { return dati_.id; }

    // One item of the context menu. An item without an action is shown
    // disabled, with why as its tooltip.
    struct Voce {
        Voce(std::string testo, std::function<void()> azione, std::string perche = "")
            : testo(std::move(testo)), azione(std::move(azione)), perche(std::move(perche)) {}
        std::string testo;
        std::function<void()> azione;
        std::string perche;
    };
    // The context menu's items in order.
    std::vector<Voce> vociMenu() const;

    // What a click on the row, or Return or Space on it, does.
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
    DatiRiga dati_;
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

class PostoRiga;
class ParteCheScorre;

// Rows are built only once they can be seen: those in view in the menu's
// scrolling part (while the menu is hidden, those that fill its height from
// the top), the others as they scroll into view or the keyboard reaches
// them. Until then a row's place takes the height a row usually has. Outside
// a scrolling part every row is built.
class SezioneProgetti : public QWidget {
    Q_OBJECT

public:
    explicit SezioneProgetti(Ambiente ambiente, QWidget* genitore = nullptr);

    // The rows built so far, in their order; the general notebook's last.
    std::vector<RigaProgetto*> righe() const;

protected:
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // Brings the list in line with the model.
    void ricostruisci();
    // Builds the rows that can be seen now.
    void costruisciVisibili();
    // Builds the row of one place.
    void costruisci(PostoRiga* posto);
    // Tab goes through the rows in their order, built late or not.
    void ordinaTab();
    std::vector<PostoRiga*> posti() const;

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    // What changed since the last rebuild: the rows it touches are shown
    // again, the others only get their age.
    Progetti::Cambio daRifare_ = Progetti::Cambio::tutto();
    Scritta* suggerimento_;
    ElencoPerChiave righe_;  // a place per project id
    ParteCheScorre* parte_ = nullptr;  // the scrolling part it lies in, once found
    int altezzaTipica_ = 0;  // of the first project row built
};
