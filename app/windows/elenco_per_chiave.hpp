// Child views kept by key in a vertical layout of their own. Bringing the
// list in line with new keys keeps the widget of every key still there (and
// with it any selection, focus or typed text), makes one for each new key,
// deletes the others on a later turn of the event loop and puts them all in
// the order given.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QVBoxLayout;
class QWidget;

class ElencoPerChiave {
public:
    // `disposizione` holds nothing but the kept views.
    explicit ElencoPerChiave(QVBoxLayout* disposizione);

    // A new view for the key at `indice`.
    using Crea = std::function<QWidget*(std::size_t indice)>;
    // Shows the data of the key at `indice` in its view, new or kept.
    using Aggiorna = std::function<void(QWidget* vista, std::size_t indice)>;

    // One view per distinct key, in order; a repeated key keeps its first
    // place. `aggiorna` runs on every view, new ones included.
    void allinea(const std::vector<std::string>& chiavi, const Crea& crea, const Aggiorna& aggiorna);

    QVBoxLayout* disposizione() const { return disposizione_; }
    // The views in order.
    std::vector<QWidget*> viste() const;
    // The view of a key, or null.
    QWidget* vista(const std::string& chiave) const;

private:
    QVBoxLayout* disposizione_;
    std::map<std::string, QWidget*> viste_;
};
