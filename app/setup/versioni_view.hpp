// The previous versions of one notebook: its backup copies, newest first,
// with date and number of entries, the whole text of the chosen copy, and
// its restore after a question. The notebook window shows it as a sheet and
// passes the action that closes the sheet; a confirmed restore closes it
// too, whether or not it succeeded (the window then shows the model's
// message).
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/elenco_per_chiave.hpp"
#include "app/windows/ricostruzione.hpp"
#include "core/notebook/copie.hpp"

class PulsantePrincipale;
class QPlainTextEdit;
class QScrollArea;
class Scritta;

class VersioniView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int larghezza = 720;
    static constexpr int altezza = 520;

    // The versions of the notebook with id `id`; `copieFisse`, when given,
    // are listed instead of the notebook's backup copies.
    VersioniView(Ambiente ambiente, std::string id, std::function<void()> chiudi,
                 std::optional<std::vector<Copie::Copia>> copieFisse = std::nullopt,
                 QWidget* genitore = nullptr);

    // The selected copy: the one picked while it is still listed, else the
    // one before the current notebook: the second while the first is the
    // notebook as it is now (`primaAttuale`), else the first.
    static std::optional<std::size_t> selezionata(const std::vector<Copie::Copia>& copie,
                                                  const std::optional<std::string>& scelta,
                                                  bool primaAttuale);

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void ricostruisci();
    QWidget* creaCorpo();
    std::vector<Copie::Copia> copie() const;
    // Whether the first copy is the notebook as it is now: it is there.
    bool primaAttuale() const;
    // Asks first; a yes restores the selected copy and closes the view.
    void conferma();

    Ambiente ambiente_;
    const std::string id_;
    std::function<void()> chiudi_;
    const std::optional<std::vector<Copie::Copia>> copieFisse_;
    Ricostruzione ricostruzione_;
    std::optional<std::string> scelta_;  // the path of the copy the user picked

    Scritta* titolo_ = nullptr;
    Scritta* spiegazione_ = nullptr;
    Scritta* cartellaSparita_ = nullptr;
    Scritta* nessunaCopia_ = nullptr;
    QWidget* corpo_ = nullptr;
    QScrollArea* areaElenco_ = nullptr;
    std::unique_ptr<ElencoPerChiave> righe_;  // by copy path
    QPlainTextEdit* anteprima_ = nullptr;
    std::string testoMostrato_;
    PulsantePrincipale* ripristina_ = nullptr;
};
