// The card of one notebook section in the notebook window: the section's
// symbol, title, explanation and number of entries, every entry as a
// selectable line, the note on a branch that is gone, the search hit
// highlighted and, for the sections the user may extend by hand, a field
// that adds one line through the model. It changes no existing line.
#pragma once

#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/quaderno_view.hpp"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

class SchedaSezione : public Riquadro {
    Q_OBJECT

public:
    // The card of `dati` in the notebook of the project `progetto` (an id).
    SchedaSezione(Ambiente ambiente, std::string progetto, const DatiSezione& dati,
                  QWidget* genitore = nullptr);

    // Shows new data. Line rows are kept by index and the add field keeps
    // its text.
    void imposta(const DatiSezione& dati);

    // The line rows are built from the top down: the first ones at once,
    // the others as they come into view. Below the last one built, the rest
    // of the lines wait in a blank of about their height. A card whose rows
    // were all built builds the lines added later too.
    //
    // Builds the rows down to the foot of what is in view of the card and a
    // little further; whether it built any.
    bool costruisciVisibili();
    // Builds the rows of the first `numero` lines.
    void costruisciFinoA(std::size_t numero);

    // Whether a section takes lines added by hand: all but "lavoro", "esiti"
    // and "rami".
    static bool conAggiunta(const std::string& sezione);

    // The add field's text, trimmed: a line typed and not added yet.
    std::string rigaNonAggiunta() const;
    // Adds that line as an entry; the field is emptied only once the line is
    // written, else the card says why beside it. Whether nothing is left to
    // add.
    bool aggiungi();

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    // One entry's row: a bullet, the text and the branch note.
    struct Riga {
        Riquadro* riquadro;
        Scritta* testo;
        Scritta* nota;
    };

    Riga creaRiga();
    // The rows built at once.
    static constexpr std::size_t primeRighe = 20;

    // Sets the built rows from the data, and the blank for the others;
    // `intera`: every line had its row before, and keeps it.
    void aggiornaRighe(bool intera);
    // Builds the rows of the first `numero` lines, without their content.
    void aggiungiRighe(std::size_t numero);
    // Sets the rows from `da` on from the data, and the blank below them.
    void impostaRighe(std::size_t da);
    // The height of a line's row before it is built: one line of text.
    int altezzaStimata() const;
    void aggiornaPulsante();

    Ambiente ambiente_;
    const std::string progetto_;
    DatiSezione dati_;

    Simbolo* simbolo_;
    Scritta* titolo_;
    Scritta* spiegazione_;
    Scritta* numero_;
    Scritta* vuota_;
    QVBoxLayout* elencoRighe_;
    std::vector<Riga> righe_;  // the rows built, of the first lines
    QWidget* resto_;           // the blank of the lines not built yet
    Scritta* spiegazioneRami_;
    QWidget* rigaAggiunta_;
    QLineEdit* campo_;
    QPushButton* aggiungi_;
    Scritta* erroreAggiunta_;
};
