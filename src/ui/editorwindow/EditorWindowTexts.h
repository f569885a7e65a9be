#pragma once

#include "editor/ProductionReadiness.h"
#include "ui/commands/ActionSurface.h"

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

    // The outcomes of the frame save and the raw-asset copy, worded for the place that started
    // them: the window names the file or folder, the inspector's card does not. A failure is
    // the place's prefix followed by the error's description (`reason`).
    //
    // "Saved current frame: <file name>." / "Frame saved."
    static QString frameSavedText(const QString& fileName,
                                  ActionSurface from = ActionSurface::window);
    // "Could not save frame: <reason>" / "Frame save failed: <reason>"
    static QString frameSaveFailedText(const QString& reason,
                                       ActionSurface from = ActionSurface::window);
    // "Raw assets extracted to <folder name>." / "Raw assets exported.", naming how many files
    // outside the recording were skipped when there were any ("...; skipped 2 files outside the
    // recording.").
    static QString rawAssetsText(const QString& folderName, int skipped,
                                 ActionSurface from = ActionSurface::window);
    // "Could not extract raw assets: <reason>" / "Raw export failed: <reason>"
    static QString rawAssetsFailedText(const QString& reason,
                                       ActionSurface from = ActionSurface::window);
};

}  // namespace quillorbit
