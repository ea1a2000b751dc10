// The menu window, the application's home: whether agents are connected, a
// waiting update, three counters, the Codex warning, the notices and the
// project list in a part that scrolls when the screen is short, the error
// box, seven buttons and a note about quitting. It is 460 pixels wide and
// works as the tray's popup content and as a window of its own: as a window
// it takes its content's height by itself; a host gives it
// heightForWidth(460).
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"

class Contatore;
class ParteCheScorre;
class Posto;
class QPushButton;
class Riquadro;
class Scritta;
class Simbolo;

// The height limit of the scrolling part, in pixels (infinity: none). In the
// showcase the simulated screen height of "BREVANO_PROVA_SCHERMO" decides
// (`variabileSchermo`, null when unset); otherwise the visible height of the
// menu's screen, or the room its window is kept to where that is less, 800
// without either, with less room while the Codex warning shows. Either way
// the whole menu fits that height: the limit leaves room for `resto`, the
// height of everything else in the menu, and for `cornice`, the height the
// window's frame adds. It never goes under 220, except where that height is
// too short for the whole menu with 220: then under the room left, down to
// 100.
double limiteParteCheScorre(bool vetrina, bool codexInAttesa, std::optional<double> altezzaSchermo,
                            const char* variabileSchermo, double resto, double cornice = 0);

class MenuView : public QWidget {
    Q_OBJECT

public:
    explicit MenuView(Ambiente ambiente, QWidget* genitore = nullptr);

    // The places other modules fill: the update row, the care notices and the
    // general-rules notice.
    Posto* postoRigaAggiornamento() const { return rigaAggiornamento_; }
    Posto* postoAvvisiCura() const { return avvisiCura_; }
    Posto* postoAvvisoRegole() const { return avvisoRegole_; }
    ParteCheScorre* parteCheScorre() const { return parte_; }
    // Leaves the project list whole, whatever the screen: for a picture of
    // the menu, which has no screen.
    void senzaSchermo();

  protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    bool event(QEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void ricostruisci();
    QWidget* creaTestata();
    QWidget* creaContatori();
    QWidget* creaAvvisoCodex();
    QWidget* creaParteCheScorre();
    QWidget* creaPulsanti();
    // The scrolling part's limit for the screen and what else the menu shows.
    void aggiornaLimite();
    // A window of its own takes its content's height.
    void adattaAltezza();
    // The notices shown now, in order: each box of the care notices (the
    // view in their place is a column of boxes), the general-rules notice
    // and the error box.
    std::vector<QWidget*> avvisi() const;
    // Scrolls to the first notice that came since the menu was last shown.
    void mostraAvvisiNuovi();

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;

    Simbolo* iconaTestata_ = nullptr;
    Scritta* titoloTestata_ = nullptr;
    Scritta* collegati_ = nullptr;
    QPushButton* scegliAgenti_ = nullptr;
    Posto* rigaAggiornamento_ = nullptr;
    Contatore* contatoreProgetti_ = nullptr;
    Contatore* contatoreChat_ = nullptr;
    Contatore* contatoreOggi_ = nullptr;
    QWidget* avvisoCodex_ = nullptr;
    Scritta* testoCodex_ = nullptr;
    ParteCheScorre* parte_ = nullptr;
    Posto* avvisiCura_ = nullptr;
    Posto* avvisoRegole_ = nullptr;
    bool senzaSchermo_ = false;
    // The height of its window's frame the limit was last worked out with.
    int cornice_ = 0;
    Riquadro* riquadroErrore_ = nullptr;
    Scritta* testoErrore_ = nullptr;
    // The notices when the menu was last hidden; null for one deleted since.
    std::vector<QPointer<QWidget>> avvisiVisti_;
};
