/*
 * Works out which settings apply at one moment of a recording. It starts from a copy of the
 * project's style and flags, then lays the active segments over it from oldest to newest, so a
 * later write replaces an earlier one. The project itself is never changed, and an override left
 * at inherit, or an absent volume, lets the value below it show through.
 */
#include "model/EffectSegmentResolver.h"

#include "model/RecordingProject.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// A segment's volume in force: clamped to 0 to 1, not-a-number giving 0.
float unitVolume(float v) {
    // The test for not-a-number comes first because std::clamp would hand such a value back
    // unchanged. Otherwise 1.5 gives 1 and -0.2 gives 0.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// The lowest music volume a segment that forces music on leaves in place.
constexpr float kAudibleMusicVolume = 0.001f;

}  // namespace

QList<EffectSegment> EffectSegmentResolver::activeSegments(const RecordingProject& project,
                                                           double time) {
    QList<EffectSegment> active;
    if (!project.effectSegments) {
        return active;
    }
    for (const EffectSegment& s : *project.effectSegments) {
        // With both ends inclusive, segments covering 0 to 5 and 5 to 8 are both active at 5. A
        // segment whose start lies after its end never matches.
        if (s.startTime <= time && time <= s.endTime) {
            active.append(s);
        }
    }
    // The sort has to be stable: of two segments with equal dates, the one later in the project's
    // list is applied last and wins.
    std::stable_sort(
        active.begin(), active.end(),
        [](const EffectSegment& a, const EffectSegment& b) { return a.createdAt < b.createdAt; });
    return active;
}

ResolvedEffectSettings EffectSegmentResolver::resolve(const RecordingProject& project,
                                                      double time) {
    ResolvedEffectSettings r;
    r.style = project.style;
    r.showKeyboardShortcuts = project.showKeyboardShortcuts || project.style.showKeyboardShortcuts;
    // Without an explicit choice in the project, subtitles are on exactly when it has a captions
    // file.
    r.subtitlesEnabled = project.subtitlesEnabled.value_or(project.captionsFileURL.has_value());
    r.overlaysEnabled = true;
    r.webcamEnabled = project.webcamEnabled;
    r.cursorVisibility = EffectOverride::inherit;

    StylePreset& style = r.style;
    for (const EffectSegment& s : activeSegments(project, time)) {
        if (s.music == EffectOverride::on) {
            // Only raises the volume: 0 becomes 0.001, while 0.4 stays. If an older active segment
            // has already turned music off, the result is 0.001 and not the project's own volume.
            if (style.backgroundMusicVolume <= kAudibleMusicVolume) {
                style.backgroundMusicVolume = kAudibleMusicVolume;
            }
        } else if (s.music == EffectOverride::off) {
            style.backgroundMusicVolume = 0;
        }
        // After the switch: a segment's own music volume beats its music override.
        if (s.musicVolume) {
            style.backgroundMusicVolume = unitVolume(*s.musicVolume);
        }
        if (s.sourceAudioVolume) {
            style.sourceAudioVolume = unitVolume(*s.sourceAudioVolume);
        }
        if (s.micAudioVolume) {
            style.micAudioVolume = unitVolume(*s.micAudioVolume);
        }
        if (s.clickSound != EffectOverride::inherit) {
            style.clickSoundEnabled = s.clickSound == EffectOverride::on;
        }
        if (s.keyboardSound != EffectOverride::inherit) {
            style.keyboardSoundEnabled = s.keyboardSound == EffectOverride::on;
        }
        if (s.keyboardBadges != EffectOverride::inherit) {
            // The flag lives in both the style and the result, so both are written to keep them in
            // agreement.
            style.showKeyboardShortcuts = s.keyboardBadges == EffectOverride::on;
            r.showKeyboardShortcuts = style.showKeyboardShortcuts;
        }
        if (s.cursor != EffectOverride::inherit) {
            r.cursorVisibility = s.cursor;
        }
        if (s.subtitles != EffectOverride::inherit) {
            r.subtitlesEnabled = s.subtitles == EffectOverride::on;
        }
        if (s.overlays != EffectOverride::inherit) {
            r.overlaysEnabled = s.overlays == EffectOverride::on;
        }
        if (s.webcam != EffectOverride::inherit) {
            r.webcamEnabled = s.webcam == EffectOverride::on;
        }
        if (s.watermark != EffectOverride::inherit) {
            style.watermarkEnabled = s.watermark == EffectOverride::on;
        }
    }
    return r;
}

}  // namespace quillorbit
