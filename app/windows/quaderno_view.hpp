// The notebook window's content: a header with the notebook's name, path and
// buttons, then either the full-text editor or the list of notices and
// section cards. One view per project id; it keeps no notebook data of its
// own and changes the notebook only through the model.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"
#include "core/notebook/quaderno.hpp"
#include "core/notebook/ricerca.hpp"

class Posto;
class PulsantePrincipale;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class SchedaSezione;
class Scritta;
class Simbolo;

// What the card of one visible section is given.
struct DatiSezione {
    Quaderno::Sezione sezione;
    std::vector<std::string> righe;          // the section's entries, empty when none
    std::optional<std::string> cartellaGit;  // «Rami» of a project in a repository only
    std::optional<std::size_t> evidenziata;  // the search hit's line in `righe`
    // Why no line can be added now; nothing when one can.
    std::optional<std::string> nonScrivibile;
};

// The place of one section's card in the list, kept by section id. The card
// gives each of its line rows the object name "<section id>-<index>", the
// row identifier the scroll to a search hit looks for.
class PostoSezione : public QWidget {
    Q_OBJECT

public:
    // Holds the card of `dati` in the notebook of the project `progetto`.
    PostoSezione(Ambiente ambiente, const std::string& progetto, const DatiSezione& dati,
                 QWidget* genitore = nullptr);
    void imposta(const DatiSezione& dati);
    const DatiSezione& dati() const { return dati_; }
    SchedaSezione& scheda() const { return *scheda_; }

  private:
    DatiSezione dati_;
    SchedaSezione* scheda_;
};

class QuadernoView : public QWidget {
    Q_OBJECT

public:
    QuadernoView(Ambiente ambiente, std::string id, QWidget* genitore = nullptr);

    // The index of the hit's line among a section's lines: its stored
    // position while that line still holds its text, else the first line with
    // that text, else nothing.
    static std::optional<std::size_t> indice(const std::optional<Ricerca::Risultato>& risultato,
                                             const std::vector<std::string>& righe);

    const std::string& id() const { return id_; }
    bool inModifica() const { return modifica_; }
    // Whether the window holds text the notebook does not: an edit that
    // differs from the notebook it was opened on, or a line typed in a
    // card's add field and not added.
    bool testoNonSalvato() const;
    // Saves the edit as Save does, then adds the typed lines as Add does;
    // whether all of it went in (else what is left stays, saying why).
    bool salvaTesto();
    // The sections' places in the list, in order.
    std::vector<PostoSezione*> sezioni() const;

    // The places later views fill.
    Posto* postoConfermaCopia() const { return confermaCopia_; }
    Posto* postoSchedeCura() const { return schedeCura_; }
    Posto* postoSchedeRegole() const { return schedeRegole_; }
    Posto* postoSchedaCollegati() const { return schedaCollegati_; }

    // Whether the previous-versions sheet is asked for; its close action
    // sets it back.
    bool versioniAperte() const { return versioni_; }
    void chiudiVersioni();

signals:
    // "Versioni precedenti…" was pressed.
    void versioniChieste();

protected:
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void ricostruisci();
    QWidget* creaIntestazione();
    QWidget* creaEditor();
    QWidget* creaLista();
    // `nonScrivibile`: why the notebook cannot be written now, if so.
    void aggiornaIntestazione(const Progetto& progetto,
                              const std::optional<std::string>& nonScrivibile);
    // The copy button's symbol, in the text colour of the palette in use.
    void mettiSimboloCopia();
    void aggiornaLista(const Progetto& progetto, const std::optional<std::string>& nonScrivibile);
    void aggiornaSezioni(const Progetto& progetto,
                         const std::optional<Ricerca::Risultato>& risultato,
                         const std::optional<std::string>& nonScrivibile);

    // The editor's text differs from the notebook it was opened on.
    bool bozzaNonSalvata() const;
    void modifica();
    void annulla();
    void salva();
    // Scrolls to the hit's line 0.2 s from now and clears the hit 6 s from
    // now unless a newer one took its place.
    void vaiAllaRiga(const Ricerca::Risultato& risultato, const Quaderno::Voci& righe);
    // Centres the row of line `indice` of `sezione`, built first if need be.
    void scorriA(const std::string& sezione, std::size_t indice);
    // Builds the cards' line rows that came into view.
    void costruisciVisibili();

    Ambiente ambiente_;
    const std::string id_;
    Ricostruzione ricostruzione_;
    Ricostruzione visibili_;  // the rows in view, once laid out

    bool modifica_ = false;
    std::string base_;
    bool versioni_ = false;
    // The header's copy button was pressed: its confirmation is brought
    // into sight at the next rebuild.
    bool mostraConferma_ = false;
    // The hit the list last scrolled to, while it stays the same.
    std::optional<std::string> rigaGestita_;

    QStackedLayout* pagine_ = nullptr;
    Simbolo* icona_ = nullptr;
    Scritta* nome_ = nullptr;
    Scritta* percorso_ = nullptr;
    QPushButton* modificaTesto_ = nullptr;
    QPushButton* copia_ = nullptr;
    QPushButton* versioniPrecedenti_ = nullptr;
    QPushButton* mostraNelFileManager_ = nullptr;
    QPushButton* annulla_ = nullptr;
    PulsantePrincipale* salva_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    Scritta* erroreSalvataggio_ = nullptr;
    QScrollArea* lista_ = nullptr;
    QWidget* contenutoLista_ = nullptr;
    Scritta* avvisoMancante_ = nullptr;
    Scritta* avvisoIlleggibile_ = nullptr;
    Scritta* avvisoSoloLettura_ = nullptr;
    Scritta* errore_ = nullptr;
    Posto* confermaCopia_ = nullptr;
    Posto* schedeCura_ = nullptr;
    Posto* schedeRegole_ = nullptr;
    Scritta* spiegazioneGenerale_ = nullptr;
    Scritta* eta_ = nullptr;
    Posto* schedaCollegati_ = nullptr;
    std::unique_ptr<ElencoPerChiave> sezioni_;  // by section id

    // Delayed work holds this weakly: it never runs after the view is gone.
    std::shared_ptr<const void> vita_ = std::make_shared<int>(0);
};
