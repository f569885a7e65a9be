#include "processing/cursor/CursorClickClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quillorbit {

namespace {

// Asks for the frames a little ahead of `i` to be fetched: long tracks do not fit in the
// cache, and a read pass over them otherwise waits on memory for each line.
void prefetchAhead(const CursorFrame* data, qsizetype i, qsizetype n) {
    constexpr qsizetype kAhead = 32;
    if (i + kAhead < n) {
        __builtin_prefetch(data + i + kAhead);
    }
}

// Follows the button state frame by frame and collects the presses.
class PressTracker {
  public:
    void visit(const CursorFrame& f) {
        using Type = CursorFrame::ClickType;
        const auto type = f.clickType;
        if (type == Type::leftDown || type == Type::rightDown) {
            presses_.append(f);
            pressed_ = true;
        } else if (type == Type::leftUp || type == Type::rightUp) {
            pressed_ = false;
        } else {
            if (f.isClicking && !pressed_) {
                presses_.append(f);
            }
            pressed_ = f.isClicking;
        }
    }
    QList<CursorFrame> take() { return std::move(presses_); }

  private:
    QList<CursorFrame> presses_;
    bool pressed_ = false;
};

}  // namespace

QList<CursorFrame> CursorClickClassifier::clickDownFrames(const QList<CursorFrame>& frames) {
    // Recorded tracks are in time order: one pass over the frames, in place, finds the presses
    // while checking that order.
    PressTracker inOrder;
    double lastTime = -std::numeric_limits<double>::infinity();
    bool sorted = true;
    const CursorFrame* const data = frames.constData();
    const qsizetype n = frames.size();
    for (qsizetype i = 0; i < n; ++i) {
        const CursorFrame& f = data[i];
        prefetchAhead(data, i, n);
        if (!f.isUsable()) {
            continue;
        }
        if (f.timestamp < lastTime) {
            sorted = false;
            break;
        }
        lastTime = f.timestamp;
        inOrder.visit(f);
    }
    if (sorted) {
        return inOrder.take();
    }

    // Out of order: visit the usable frames through a stable sort of their addresses.
    std::vector<const CursorFrame*> order;
    order.reserve(static_cast<std::size_t>(frames.size()));
    for (const CursorFrame& f : frames) {
        if (f.isUsable()) {
            order.push_back(&f);
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const CursorFrame* a, const CursorFrame* b) {
        return a->timestamp < b->timestamp;
    });
    PressTracker tracker;
    for (const CursorFrame* f : order) {
        tracker.visit(*f);
    }
    return tracker.take();
}

QList<double> CursorClickClassifier::debouncedClickTimes(const QList<CursorFrame>& frames,
                                                         double minimumInterval) {
    QList<double> times;
    for (const CursorFrame& press : clickDownFrames(frames)) {
        if (times.isEmpty() || press.timestamp - times.last() >= minimumInterval) {
            times.append(press.timestamp);
        }
    }
    return times;
}

}  // namespace quillorbit
