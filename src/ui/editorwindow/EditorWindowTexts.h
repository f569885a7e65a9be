#pragma once

#include "editor/ProductionReadiness.h"

#include <QString>

#include <optional>
#include <utility>

namespace quillorbit {

// The editor window's texts and the range its selection commands act on. Qt Core only.
class EditorWindowTexts {
  public:
    using Range = std::pair<double, double>;

    // The timeline's range in order, cut to 0...duration (an end below 0 or not a number
    // counts as 0); nothing when an end is missing or it is shorter than 0.05 s.
    static std::optional<Range> normalizedRange(std::optional<double> a, std::optional<double> b,
                                                double duration);
    // "A - B" in positional time.
    static QString rangeText(const Range& range);
    // The toolbar's status line: the message when there is one, else "current / duration".
    static QString statusLine(const std::optional<QString>& message, double currentTime,
                              double duration);
    // "Smart Finish applied: 2 cards, captions, brand."
    static QString finishSummaryText(const ProductionFinishSummary& summary);
    // The "Speed Up Typing" outcome for `count` typing segments.
    static QString speedUpText(int count);
    // The raw-asset outcome: "Raw assets extracted to <folder name>.", naming how many files
    // outside the recording were skipped when there were any.
    static QString rawAssetsText(const QString& folderName, int skipped);
};

}  // namespace quillorbit
