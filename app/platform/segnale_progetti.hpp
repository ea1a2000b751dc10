// The model's change notices as one Qt signal: every notice the model gives
// while the event loop is busy with one event is gathered, and the signal
// comes once, queued, carrying what they told together: the changed fields
// and the notebooks read again. Views rebuild on it, so a rebuild never runs
// inside the handler that changed the model.
#pragma once

#include <QObject>
#include <memory>

#include "app/model/progetti.hpp"

class SegnaleProgetti : public QObject {
    Q_OBJECT

public:
    // Observes `progetti`, which must outlive this object.
    explicit SegnaleProgetti(Progetti& progetti, QObject* genitore = nullptr);
    ~SegnaleProgetti() override;

    Progetti& progetti() const { return progetti_; }
    // Expires with this object, which goes before the model does: delayed
    // work on the model that outlives a window holds it.
    std::weak_ptr<const void> vita() const { return vita_; }

signals:
    // What changed since the last signal.
    void cambiato(const Progetti::Cambio& cambio);

private:
    void invia();

    Progetti& progetti_;
    int osservatore_ = 0;
    Progetti::Cambio inAttesa_;
    std::shared_ptr<const void> vita_ = std::make_shared<int>(0);
};
