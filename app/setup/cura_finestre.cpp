#include "app/setup/cura_finestre.hpp"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

#include "app/setup/avvisi_cura.hpp"
#include "app/setup/schede_cura.hpp"
#include "app/setup/versioni_view.hpp"
#include "app/windows/componenti.hpp"
#include "app/windows/menu_view.hpp"
#include "app/windows/quaderno_view.hpp"
#include "core/notebook/lingua.hpp"

namespace CuraFinestre {

namespace {

// The previous versions as a sheet of the notebook window: modal for that
// window only, new at each opening, gone once closed. However it closes,
// the window learns that the sheet is no longer shown.
void apriVersioni(QuadernoView& quaderno, Ambiente ambiente) {
    auto* foglio = new QDialog(&quaderno);
    foglio->setObjectName(QStringLiteral("foglioVersioni"));
    foglio->setAttribute(Qt::WA_DeleteOnClose);
    foglio->setWindowModality(Qt::WindowModal);
    const std::optional<Progetto> progetto = ambiente.progetti.progetto(quaderno.id());
    foglio->setWindowTitle(QString::fromStdString(
        L("Versioni precedenti · ", "Previous versions · ") + (progetto ? progetto->nome() : "")));
    QPointer<QDialog> chiudibile(foglio);
    auto* vista = new VersioniView(ambiente, quaderno.id(), [chiudibile] {
        if (chiudibile) chiudibile->close();
    });
    auto* disposizione = new QVBoxLayout(foglio);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->setSizeConstraint(QLayout::SetFixedSize);
    disposizione->addWidget(vista);
    QPointer<QuadernoView> finestra(&quaderno);
    QObject::connect(foglio, &QDialog::finished, &quaderno, [finestra] {
        if (finestra) finestra->chiudiVersioni();
    });
    foglio->open();
}

}  // namespace

void metti(MenuView& menu, Ambiente ambiente) {
    menu.postoAvvisiCura()->metti(new AvvisiCura(ambiente));
}

void metti(QuadernoView& quaderno, Ambiente ambiente) {
    quaderno.postoSchedeCura()->metti(new SchedeCura(ambiente, quaderno.id()));
    QObject::connect(&quaderno, &QuadernoView::versioniChieste, &quaderno,
                     [&quaderno, ambiente] { apriVersioni(quaderno, ambiente); });
}

}  // namespace CuraFinestre
