/*
 * Turns plain values into the sentences an editor window reports, and tidies a selection into a
 * range that commands can act on. Nothing here holds state, so the functions can be called in any
 * order. Times are formatted by TimecodeFormatter and the range limits come from EffectsToolRules.
 * Where a text depends on the surface, the inspector's wording comes from InspectorMarkTexts,
 * except for the raw-asset success text, which is built here for both.
 */
#include "ui/editorwindow/EditorWindowTexts.h"

#include "model/TimecodeFormatter.h"
#include "ui/inspector/story/InspectorMarkTexts.h"
#include "ui/tools/EffectsToolRules.h"

#include <QStringList>

#include <cmath>

namespace quillorbit {

std::optional<EditorWindowTexts::Range> EditorWindowTexts::normalizedRange(std::optional<double> a,
                                                                           std::optional<double> b,
                                                                           double duration) {
    if (!a || !b) {
        return std::nullopt;
    }
    // An end that is not a number counts as 0, as a negative one does.
    const auto number = [](double v) { return std::isnan(v) ? 0.0 : v; };
    // The finiteness test has to come first: std::max(NaN, 0.0) returns NaN, so the clamp alone
    // would let it through.
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    const auto range = EffectsToolRules::normalizedRange(number(*a), number(*b), d);
    if (!range) {
        return std::nullopt;
    }
    return Range{range->start, range->end};
}

// Prints the ends in the order given, so the range should already have been through
// normalizedRange().
QString EditorWindowTexts::rangeText(const Range& range) {
    return TimecodeFormatter::positional(range.first) + QStringLiteral(" - ") +
           TimecodeFormatter::positional(range.second);
}

QString EditorWindowTexts::statusLine(const std::optional<QString>& message, double currentTime,
                                      double duration) {
    // A message that is present but empty still wins, and the line is then blank.
    if (message) {
        return *message;
    }
    const double d = std::isfinite(duration) && duration > 0 ? duration : 0;
    return TimecodeFormatter::positional(currentTime) + QStringLiteral(" / ") +
           TimecodeFormatter::positional(d);
}

QString EditorWindowTexts::finishSummaryText(const ProductionFinishSummary& summary) {
    // The card count always opens the list, so the sentence has something to name even with every
    // option off. With 3 cards, keyboard and webcam it reads "Smart Finish applied: 3 cards, keys,
    // camera."
    QStringList parts{QString::number(summary.titleCardCount) + QStringLiteral(" cards")};
    if (summary.captionsEnabled) {
        parts << QStringLiteral("captions");
    }
    if (summary.keyboardEnabled) {
        parts << QStringLiteral("keys");
    }
    if (summary.webcamEnabled) {
        parts << QStringLiteral("camera");
    }
    if (summary.watermarkEnabled) {
        parts << QStringLiteral("brand");
    }
    return QStringLiteral("Smart Finish applied: ") + parts.join(QStringLiteral(", ")) +
           QLatin1Char('.');
}

QString EditorWindowTexts::speedUpText(int count) {
    // Zero and negative counts both mean nothing was changed, so the sentence below only sees 1 or
    // more.
    if (count <= 0) {
        return QStringLiteral("No typing clusters were found.");
    }
    return QStringLiteral("Applied speed-up to %1 typing segment%2.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString EditorWindowTexts::frameSavedText(const QString& fileName, ActionSurface from) {
    // The file name is not used for the inspector.
    if (from == ActionSurface::inspector) {
        return InspectorMarkTexts::frameSaved();
    }
    return QStringLiteral("Saved current frame: ") + fileName + QLatin1Char('.');
}

QString EditorWindowTexts::frameSaveFailedText(const QString& reason, ActionSurface from) {
    if (from == ActionSurface::inspector) {
        return InspectorMarkTexts::frameSaveFailed(reason);
    }
    // No full stop is added after a failure, since the reason is shown just as it was passed in.
    return QStringLiteral("Could not save frame: ") + reason;
}

QString EditorWindowTexts::rawAssetsText(const QString& folderName, int skipped,
                                         ActionSurface from) {
    // The full stop waits until the end so that the skipped clause can go before it: one skipped
    // file from the inspector gives "Raw assets exported; skipped 1 file outside the recording."
    QString text = from == ActionSurface::inspector
                       ? QStringLiteral("Raw assets exported")
                       : QStringLiteral("Raw assets extracted to ") + folderName;
    if (skipped > 0) {
        text += QStringLiteral("; skipped %1 file%2 outside the recording")
                    .arg(QString::number(skipped), skipped == 1 ? QString() : QStringLiteral("s"));
    }
    return text + QLatin1Char('.');
}

QString EditorWindowTexts::rawAssetsFailedText(const QString& reason, ActionSurface from) {
    if (from == ActionSurface::inspector) {
        return InspectorMarkTexts::rawExportFailed(reason);
    }
    return QStringLiteral("Could not extract raw assets: ") + reason;
}

}  // namespace quillorbit
