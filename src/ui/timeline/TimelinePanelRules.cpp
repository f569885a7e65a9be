/*
 * Computes the timeline panel's rows, heights, zoom steps and audio captions from the values
 * passed in, keeping no state. The height functions take one another's results: Rows::of reads the
 * editor, contentHeight adds up the shown rows, scrollHeight limits that sum, and viewportHeight
 * adds the divider and controls. Stored zoom and height settings are brought into range each time
 * they are used, so an odd stored value still gives a usable size.
 */
#include "ui/timeline/TimelinePanelRules.h"

#include "editor/EditorVM.h"
#include "model/TimecodeFormatter.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

TimelinePanelRules::Rows TimelinePanelRules::Rows::of(const EditorVM& editor) {
    const RecordingProject& p = editor.project();
    Rows rows;
    rows.titleCards = !editor.titleCards().isEmpty();
    rows.effectSegments =
        editor.selectedTool() == EditorTool::effects || !editor.effectSegments().isEmpty();
    rows.overlays = !editor.overlays().isEmpty();
    rows.keyPresses = editor.hasKeyboardEvents();
    rows.cameraLayouts = p.webcamFileURL.has_value();
    rows.microphone = p.micAudioFileURL.has_value();
    rows.music = p.style.backgroundMusicURL.has_value();
    return rows;
}

double TimelinePanelRules::effectiveZoomScale(double stored) {
    return std::isfinite(stored) ? std::clamp(stored, kMinZoomScale, kMaxZoomScale)
                                 : kDefaultZoomScale;
}

double TimelinePanelRules::effectiveHeight(double stored) {
    return std::isfinite(stored) ? std::clamp(stored, kMinHeight, kMaxHeight) : kDefaultHeight;
}

// Steps from the effective scale, not the raw one, and stops at the limit: 4 gives 5, and 7 gives
// 8 rather than 8.75.
double TimelinePanelRules::zoomedIn(double stored) {
    return std::min(effectiveZoomScale(stored) * kZoomStep, kMaxZoomScale);
}

// Not an exact undo of zoomedIn at the limit: 7 goes in to 8, and 8 comes out to 6.4.
double TimelinePanelRules::zoomedOut(double stored) {
    return std::max(effectiveZoomScale(stored) / kZoomStep, kMinZoomScale);
}

double TimelinePanelRules::sliderZoomScale(double value) {
    return std::isfinite(value) ? std::clamp(value, kMinZoomScale, kMaxZoomScale) : 1;
}

// Upward travel is negative and makes the panel higher: 320 with a travel of -50 gives 370. Only
// the result is clamped, so startHeight must be the height at the press, not the last dragged one.
double TimelinePanelRules::draggedHeight(double startHeight, double translationY) {
    const double h = startHeight - translationY;
    return std::isfinite(h) ? std::clamp(h, kMinHeight, kMaxHeight) : kDefaultHeight;
}

// With all seven optional rows the full layout needs 226 + 5 × 42 + 2 × 56 = 548; the audio rows
// are the higher ones.
double TimelinePanelRules::contentHeight(const Rows& rows, bool compact) {
    double h = compact ? 190 : 226;
    for (bool shown : {rows.titleCards, rows.keyPresses, rows.overlays, rows.effectSegments,
                       rows.cameraLayouts}) {
        h += shown ? 42 : 0;
    }
    for (bool shown : {rows.microphone, rows.music}) {
        h += shown ? 56 : 0;
    }
    return h;
}

// The stored height is an upper limit: a stored 320 with only 226 of content gives 226, so no
// empty space is left below the rows. The compact layout ignores the stored height.
double TimelinePanelRules::scrollHeight(double contentHeight, bool compact, double storedHeight) {
    return compact ? std::min(contentHeight, kCompactScrollHeight)
                   : std::min(effectiveHeight(storedHeight), contentHeight);
}

// The full layout adds 14 + 34, so a scroll height of 226 makes a panel of 274.
double TimelinePanelRules::viewportHeight(double scrollHeight, bool compact) {
    return compact ? scrollHeight : scrollHeight + kDividerHeight + kControlsHeight;
}

QString TimelinePanelRules::mainAudioTitle(const RecordingProject& project) {
    if (!project.micAudioFileURL) {
        return QStringLiteral("Audio");
    }
    return project.systemAudioEnabled.value_or(false) ? QStringLiteral("System")
                                                      : QStringLiteral("Screen");
}

// System audio is tested first, so it is named whether or not there is a microphone file.
std::optional<QString> TimelinePanelRules::mainAudioTrailingText(const RecordingProject& project) {
    QString base;
    const std::optional<QString> summary = editSummary(project.editActions);
    if (project.systemAudioEnabled.value_or(false)) {
        base = QStringLiteral("system audio");
    } else if (!project.micAudioFileURL) {
        // Neither source applies: only the edits are left to tell, and without edits there is no
        // text.
        return summary;
    } else {
        base = QStringLiteral("no system audio");
    }
    return summary ? base + QStringLiteral(" / ") + *summary : base;
}

// Counts cuts and speed changes only; other edit types add nothing. Two cuts and one speed change
// give "2 cuts / 1 speed", and none of either gives no value rather than an empty string.
std::optional<QString> TimelinePanelRules::editSummary(const QList<EditAction>& editActions) {
    const auto cuts = std::count_if(editActions.begin(), editActions.end(), [](const auto& a) {
        return a.type == EditAction::EditType::cut;
    });
    const auto speeds = std::count_if(editActions.begin(), editActions.end(), [](const auto& a) {
        return a.type == EditAction::EditType::speedChange;
    });
    const QString speedText = QStringLiteral("%1 speed").arg(speeds);
    if (cuts == 0) {
        return speeds == 0 ? std::nullopt : std::optional<QString>(speedText);
    }
    QString text = QStringLiteral("%1 cut%2").arg(cuts).arg(cuts == 1 ? "" : "s");
    if (speeds > 0) {
        text += QStringLiteral(" / ") + speedText;
    }
    return text;
}

std::optional<QString> TimelinePanelRules::musicTrailingText(const RecordingProject& project,
                                                             double musicDuration) {
    std::optional<QString> length;
    // Also false for a duration that is not a number, so a looping track of unknown length shows
    // just "loop".
    if (musicDuration > 0) {
        length = TimecodeFormatter::positional(musicDuration);
    }
    if (!project.style.backgroundMusicLoop) {
        return length;
    }
    return length ? *length + QStringLiteral(" loop") : QStringLiteral("loop");
}

QString TimelinePanelRules::zoomLabel(double stored) {
    return QString::asprintf("%.1fx", effectiveZoomScale(stored));
}

}  // namespace quillorbit
