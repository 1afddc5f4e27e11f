#pragma once
// The points counter: its amount cross-fades on every set.

#include <string>

#include "ui/crownsobject.h"

namespace tarvenon::ui {

class PointsObject : public Counter {
  public:
    PointsObject(const UiContext& ui, platform::DisplayObject parent, CounterOptions options = {});

    // The old text fades out and goes; the new one fades in.
    void set(const CounterAmount& amount) override;
    // The width the counter would have with that text as its amount.
    double getWidthIfItHadThisText(const std::string& text);
};

}  // namespace tarvenon::ui
