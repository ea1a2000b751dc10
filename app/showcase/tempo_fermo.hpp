// Time standing still for the pictures: every view of a picture set sees the
// same instant, and only the work a view schedules for its first moments
// happens before it is drawn.
#pragma once

#include "app/model/piattaforma.hpp"

// A clock that always answers the instant it was given.
class OrologioFermo : public Orologio {
  public:
    explicit OrologioFermo(Date::Istante adesso) : adesso_(adesso) {}
    Date::Istante adesso() const override { return adesso_; }

  private:
    Date::Istante adesso_;
};

// Delayed work in a picture: what is due within the first second (a
// notebook window's scroll to its search hit) runs on the event loop's next
// turn, before the picture is drawn; later work (clearing the hit or the
// copy mark) never runs, because the pictures are all taken before it would
// be due. So every run draws the same thing however long it takes.
class PianificatoreFermo : public Pianificatore {
  public:
    static constexpr std::chrono::milliseconds subito{1000};

    void dopo(std::chrono::milliseconds ritardo, std::function<void()> azione,
              std::weak_ptr<const void> proprietario) override;
};
