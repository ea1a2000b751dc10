/*
 * Puts together the windows that the pictures draw, each call building a new one that the caller
 * owns. The menu and notebook get their care views from CuraFinestre::metti after they are built;
 * settings and welcome are given the update and login owners held by the scene. The views are
 * built on the scene's own `ambiente`, and nothing here puts a window on screen.
 */
#include "app/showcase/scena.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/setup/benvenuto_view.hpp"
#include "app/setup/cura_finestre.hpp"
#include "app/setup/impostazioni_view.hpp"
#include "app/setup/procedura.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/icona_brevano.hpp"
#include "app/windows/menu_view.hpp"
#include "app/windows/quaderno_view.hpp"

namespace {

// The tray icon's side, in pixels.
constexpr int latoIcona = 22;

// The icon sample: a row holding the icon's room and its text. The icon is
// drawn by the row, twice as large about the centre of its room, over the
// margins around it.
class CampioneIcona : public QWidget {
  public:
    // `posto_` only keeps 22 by 22 pixels free in the row. The drawing is 44 wide and so reaches
    // 11 pixels past it on each side, which the margins and spacing of 14 leave room for.
    explicit CampioneIcona(bool attiva) : attiva_(attiva) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* riga = new QHBoxLayout(this);
        riga->setContentsMargins(14, 14, 14, 14);
        riga->setSpacing(14);
        riga->addStretch(1);
        posto_ = new QWidget;
        posto_->setFixedSize(latoIcona, latoIcona);
        riga->addWidget(posto_, 0, Qt::AlignVCenter);
        riga->addWidget(new Scritta(attiva ? "attiva" : "nessuna AI", Stile::Testo::richiamo), 0,
                        Qt::AlignVCenter);
        riga->addStretch(1);
    }

  protected:
    // The centre is read at each paint because the layout decides where `posto_` lies. Painting
    // from the row rather than from `posto_` keeps the icon from being clipped to 22 pixels.
    void paintEvent(QPaintEvent*) override {
        QPainter pittore(this);
        pittore.setRenderHint(QPainter::SmoothPixmapTransform);
        QRect doppio(0, 0, 2 * latoIcona, 2 * latoIcona);
        doppio.moveCenter(posto_->geometry().center());
        iconaBrevano(attiva_).paint(&pittore, doppio);
    }

  private:
    bool attiva_;
    QWidget* posto_;
};

}  // namespace

std::unique_ptr<MenuView> Scena::menu() const {
    auto menu = std::make_unique<MenuView>(ambiente);
    CuraFinestre::metti(*menu, ambiente);
    return menu;
}

std::unique_ptr<QWidget> Scena::quaderno(const std::string& id) const {
    auto quaderno = std::make_unique<QuadernoView>(ambiente, id);
    CuraFinestre::metti(*quaderno, ambiente);
    return quaderno;
}

std::unique_ptr<QWidget> Scena::impostazioni() const {
    return std::make_unique<ImpostazioniView>(ambiente, aggiornamenti, accensione);
}

std::unique_ptr<QWidget> Scena::benvenuto(std::int64_t passo,
                                          const std::optional<std::map<std::string, bool>>& scelte) const {
    auto finestra = std::make_unique<QWidget>();
    auto* procedura = new Procedura(progetti());
    // Set before the view is built, so it starts out on this step and these choices.
    procedura->impostaPasso(passo);
    if (scelte) procedura->impostaScelte(*scelte);
    auto* colonna = new QVBoxLayout(finestra.get());
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(new BenvenutoView(ambiente, *procedura, aggiornamenti, accensione, [] {}));
    // Owned by the window, it goes after the view that uses it.
    procedura->setParent(finestra.get());
    return finestra;
}

std::unique_ptr<QWidget> campioneIcona(bool attiva) {
    return std::make_unique<CampioneIcona>(attiva);
}
