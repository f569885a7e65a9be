#pragma once

#include <QSignalBlocker>
#include <QString>
#include <QWidget>

#include <memory>

namespace quillorbit {

struct InspectorCardContext;
class InspectorSectionCard;

// The controls of one card, made once into the card's column and refreshed from the project
// whenever the panel refreshes (at most once per turn of the event loop). A refresh never
// overwrites a control the user is in: set values through `quietly`.
class InspectorCardControls {
  public:
    virtual ~InspectorCardControls() = default;

    virtual void refresh() = 0;

    // Runs `set(widget)` with the widget's signals blocked, unless the widget has the focus (a
    // field being typed in or a slider being dragged keeps what the user is doing).
    template <class W, class F>
    static void quietly(W* widget, F&& set) {
        if (widget == nullptr || widget->hasFocus()) {
            return;
        }
        const QSignalBlocker blocker(widget);
        set(widget);
    }

    // The controls for the card titled `card.title()` in `context.mode`, every group of the
    // card built into `card.content()` in order; null for a card that has no controls yet.
    static std::unique_ptr<InspectorCardControls> make(InspectorSectionCard& card,
                                                       InspectorCardContext& context);
};

}  // namespace quillorbit
