/*
 * Matches a layout's widgets to a list of keys by moving each surviving view from the old map to a
 * new one and creating the rest. The layout is touched again only if its order differs, so an
 * unchanged list leaves its widgets in place.
 */
#include "app/windows/elenco_per_chiave.hpp"

#include <QVBoxLayout>
#include <QWidget>
#include <utility>

ElencoPerChiave::ElencoPerChiave(QVBoxLayout* disposizione) : disposizione_(disposizione) {}

void ElencoPerChiave::allinea(const std::vector<std::string>& chiavi, const Crea& crea,
                              const Aggiorna& aggiorna) {
    std::map<std::string, QWidget*> nuove;
    std::vector<QWidget*> ordine;
    std::vector<QWidget*> create;
    for (std::size_t i = 0; i < chiavi.size(); ++i) {
        // Keys a, b, a give two views: index 2 is neither created nor updated.
        if (nuove.count(chiavi[i])) continue;
        QWidget* vista = nullptr;
        if (auto tenuta = viste_.find(chiavi[i]); tenuta != viste_.end()) {
            vista = tenuta->second;
            // Taking kept views out leaves in `viste_` exactly those to delete below.
            viste_.erase(tenuta);
        } else {
            vista = crea(i);
            create.push_back(vista);
        }
        aggiorna(vista, i);
        nuove[chiavi[i]] = vista;
        ordine.push_back(vista);
    }
    for (auto& [chiave, vecchia] : viste_) {
        disposizione_->removeWidget(vecchia);
        vecchia->hide();
        // Deferred, so a view may be dropped from within its own event handler.
        vecchia->deleteLater();
    }
    viste_ = std::move(nuove);

    // New views are not in the layout yet, so any of them makes this comparison fail and brings on
    // the reordering.
    bool inOrdine = disposizione_->count() == static_cast<int>(ordine.size());
    for (int i = 0; inOrdine && i < disposizione_->count(); ++i) {
        inOrdine = disposizione_->itemAt(i)->widget() == ordine[static_cast<std::size_t>(i)];
    }
    if (!inOrdine) {
        for (QWidget* vista : ordine) disposizione_->removeWidget(vista);
        for (QWidget* vista : ordine) disposizione_->addWidget(vista);
    }
    // A new view shows at once, unless it hid itself.
    for (QWidget* vista : create) {
        if (!vista->testAttribute(Qt::WA_WState_ExplicitShowHide)) vista->show();
    }
}

std::vector<QWidget*> ElencoPerChiave::viste() const {
    std::vector<QWidget*> risultato;
    for (int i = 0; i < disposizione_->count(); ++i) {
        if (QWidget* vista = disposizione_->itemAt(i)->widget()) risultato.push_back(vista);
    }
    return risultato;
}

QWidget* ElencoPerChiave::vista(const std::string& chiave) const {
    auto trovata = viste_.find(chiave);
    return trovata == viste_.end() ? nullptr : trovata->second;
}
