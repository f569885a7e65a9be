#pragma once

#include <optional>

namespace quillorbit {

// The moving value of one slider row, apart from any widget. The row's bound value is written
// only through what press/change/release return: once per gesture, clamped into the range.
//
// A pointer gesture: press seeds the draft from the bound value (unclamped), changes replace
// the draft with the clamped position, release returns the clamped draft to commit and empties
// the draft. A change that arrives without a press (arrow and Page keys, the mouse wheel, a
// click on the groove) is a whole gesture of its own: it is returned to commit at once and
// leaves no draft, so what the row shows is what is stored.
class SliderDraft {
  public:
    // v within [lower, upper]; a value that is not finite gives `lower`.
    static double clamp(double v, double lower, double upper);

    // The value the row shows: the draft while there is one, else `bound` unclamped.
    double shown(double bound) const { return draft_.value_or(bound); }
    const std::optional<double>& draft() const { return draft_; }
    bool isPressed() const { return pressed_; }

    void press(double bound);
    // The value to commit now, or nothing while a press holds the gesture open.
    [[nodiscard]] std::optional<double> change(double v, double lower, double upper);
    // The value to commit at the end of a gesture (nothing when there was no draft).
    [[nodiscard]] std::optional<double> release(double lower, double upper);

  private:
    std::optional<double> draft_;
    bool pressed_ = false;
};

}  // namespace quillorbit
