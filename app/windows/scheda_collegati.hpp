// The card "Progetti collegati" of a project's notebook window: every link
// whose derived folder belongs to this notebook, with the reference's news
// still undecided there and a button per decision; every reference folder
// of this notebook, with the folders that derive from it and where its
// latest news are still undecided; and the button that links a folder. It
// keeps nothing: each rebuild reads the links and the notebooks again, and
// changes go through the model.
#pragma once

#include <string>

#include "app/windows/ambiente.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"

class QPushButton;

class SchedaCollegati : public Riquadro {
    Q_OBJECT

public:
    // The card of the project `progetto` (an id).
    SchedaCollegati(Ambiente ambiente, std::string progetto, QWidget* genitore = nullptr);

    // The most news lines a reference block shows: the latest ones.
    static constexpr std::size_t novitaMostrate = 5;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void ricostruisci();
    // How a folder is named in this card: "Questo progetto" for the project
    // folder itself where `questo` allows it, else as the model names it.
    std::string nome(const std::string& cartella, const Progetto& progetto, bool questo) const;

    Ambiente ambiente_;
    const std::string progetto_;
    Ricostruzione ricostruzione_;

    Scritta* esempio_;
    ElencoPerChiave collegamenti_;
    QPushButton* collega_;
    ElencoPerChiave riferimenti_;
};
