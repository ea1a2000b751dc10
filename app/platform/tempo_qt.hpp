// The system clock and delayed work on Qt's event loop.
#pragma once

#include "app/model/piattaforma.hpp"

// The system clock.
class OrologioSistema : public Orologio {
  public:
    Date::Istante adesso() const override;
};

// Delayed work on the main thread's event loop, through single-shot timers.
// Work whose owner has expired when its time comes is dropped. Delays longer
// than a timer holds are waited out in steps.
class PianificatoreQt : public Pianificatore {
  public:
    void dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
              std::weak_ptr<const void> proprietario) override;
};
