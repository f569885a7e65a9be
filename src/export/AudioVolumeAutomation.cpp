/*
 * Turns volume settings that vary along the recording into gain changes in output time.
 * `volumeAutomation` resolves the style for each stretch of the timeline into volume ranges,
 * `volumeAutomationPoints` turns the merged ranges into steps, and `applyVolumeAutomation` writes
 * those to the envelope. `configureBackgroundMusicMix` runs this path for the music and then takes
 * one of two ways: a varying volume is written as steps alone, while a constant one gets fades and
 * dips under captions. Effect and caption times are source times and must pass through the
 * timeline before they reach the envelope.
 */
#include "export/AudioVolumeAutomation.h"

#include "export/ExportSideFiles.h"
#include "export/RenderTimeline.h"
#include "model/EffectSegmentResolver.h"
#include "model/RecordingProject.h"
#include "platform/audio/AudioGainEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quillorbit {

namespace {
constexpr double kCutEpsilon = 0.001;
constexpr double kMergeEpsilon = 0.001;
constexpr double kDuckLead = 0.12;
constexpr double kDuckTail = 0.18;

// Rounds to 1/600 s and lets a later point on the same tick replace the earlier one: 1.9995 and
// 2.0006 both become 2.0. Only the last point is compared, so points must be added in time order.
void addPoint(QList<AudioVolumePoint>& points, double time, float volume) {
    if (!std::isfinite(time)) {
        return;
    }
    const double t = std::max(std::round(time * 600.0) / 600.0, 0.0);
    const AudioVolumePoint point{t, AudioVolumeAutomation::clamp01(volume)};
    if (!points.isEmpty() && std::abs(points.back().time - t) <= 0.0001) {
        points.back() = point;
    } else {
        points.append(point);
    }
}
}  // namespace

float AudioVolumeAutomation::clamp01(float x) {
    return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
}

double AudioVolumeAutomation::expectedOutputLength(const RecordingProject& project,
                                                   const RenderTimeline& timeline) {
    // The project's own duration serves only when the timeline gives no positive, finite length.
    const std::optional<double> out = timeline.outputDuration();
    if (out && std::isfinite(*out) && *out > 0) {
        return *out;
    }
    const double d = project.duration.seconds();
    return std::isfinite(d) && d > 0 ? d : 0;
}

QList<AudioVolumeRange> AudioVolumeAutomation::volumeAutomation(const RecordingProject& project,
                                                                const RenderTimeline& timeline,
                                                                float baseVolume,
                                                                const VolumeOf& volume) {
    const QList<EffectSegment> segments = project.effectSegments.value_or(QList<EffectSegment>{});
    QList<AudioVolumeRange> ranges;
    for (const RenderTimelineSegment& piece : timeline.segments()) {
        const double cS = piece.sourceStart;
        const double cE = piece.sourceEnd;
        std::vector<double> cuts{cS, cE};
        for (const EffectSegment& s : segments) {
            // A segment that merely touches the piece at one end adds no cut. One that reaches
            // beyond the piece is clamped to its edges.
            if (s.startTime < cE && s.endTime > cS) {
                cuts.push_back(std::max(cS, std::min(s.startTime, cE)));
                cuts.push_back(std::max(cS, std::min(s.endTime, cE)));
            }
        }
        std::sort(cuts.begin(), cuts.end());
        std::vector<double> kept;
        for (double c : cuts) {
            // Drops duplicate cuts, such as a segment starting exactly where the piece does, and
            // stretches of 1 ms or less.
            if (std::isfinite(c) && (kept.empty() || c > kept.back() + kCutEpsilon)) {
                kept.push_back(c);
            }
        }
        for (size_t i = 0; i + 1 < kept.size(); ++i) {
            const double l = kept[i];
            const double m = kept[i + 1];
            // The midpoint stands for the whole stretch because effects change only at cuts. A
            // piece 10...20 with an effect over 12...15 is sampled at 11, 13.5 and 17.5.
            const ResolvedEffectSettings resolved =
                EffectSegmentResolver::resolve(project, (l + m) / 2);
            // Source offsets shrink by the speed: if that piece plays at speed 2 from output time
            // 4, the effect's stretch lands on 5...6.5.
            ranges.append({piece.outputStart + (l - cS) / piece.speed,
                           piece.outputStart + (m - cS) / piece.speed,
                           clamp01(volume(resolved.style))});
        }
    }
    if (!ranges.isEmpty()) {
        return mergeVolumeRanges(ranges);
    }
    // A timeline without usable pieces gives one range over the expected length at the base
    // volume.
    return {{0, expectedOutputLength(project, timeline), clamp01(baseVolume)}};
}

QList<AudioVolumeRange> AudioVolumeAutomation::mergeVolumeRanges(QList<AudioVolumeRange> ranges) {
    // The loop below compares a range only with the last one kept, so neighbours must already be
    // in order.
    std::stable_sort(
        ranges.begin(), ranges.end(),
        [](const AudioVolumeRange& a, const AudioVolumeRange& b) { return a.start < b.start; });
    QList<AudioVolumeRange> merged;
    for (const AudioVolumeRange& r : ranges) {
        // Written as a negation so that a range with a NaN bound is dropped along with empty and
        // reversed ones.
        if (!(r.start < r.end)) {
            continue;
        }
        if (!merged.isEmpty() && std::abs(merged.back().volume - r.volume) < kMergeEpsilon &&
            std::abs(merged.back().end - r.start) < kMergeEpsilon) {
            merged.back().end = r.end;
        } else {
            merged.append(r);
        }
    }
    return merged;
}

bool AudioVolumeAutomation::isConstantAutomation(const QList<AudioVolumeRange>& ranges,
                                                 float volume, double duration) {
    const QList<AudioVolumeRange> merged = mergeVolumeRanges(ranges);
    // A gap or a change of volume leaves more than one merged range, so a single range that spans
    // 0 to `duration` at the given volume proves the automation has no effect.
    return merged.size() == 1 && merged[0].start <= kMergeEpsilon &&
           merged[0].end >= std::max(duration, 0.0) - kMergeEpsilon &&
           std::abs(merged[0].volume - clamp01(volume)) < kMergeEpsilon;
}

QList<AudioVolumePoint> AudioVolumeAutomation::volumeAutomationPoints(
    const QList<AudioVolumeRange>& ranges, float fallbackVolume) {
    const float fb = clamp01(fallbackVolume);
    QList<AudioVolumePoint> points;
    double cursor = 0;
    for (const AudioVolumeRange& r : mergeVolumeRanges(ranges)) {
        const double s = std::max(r.start, 0.0);
        const double e = std::max(r.end, s);
        if (e - s <= kMergeEpsilon) {
            continue;
        }
        // Gaps between ranges, and the time before the first, play at the fallback volume. One
        // range 1...3 at 0.5 with fallback 1 gives the points 0 → 1, 1 → 0.5 and 3 → 1.
        if (s > cursor + kMergeEpsilon) {
            addPoint(points, cursor, fb);
        }
        addPoint(points, s, r.volume);
        cursor = std::max(cursor, e);
    }
    if (cursor > kMergeEpsilon) {
        addPoint(points, cursor, fb);
    }
    return points;
}

void AudioVolumeAutomation::applyVolumeAutomation(const QList<AudioVolumeRange>& ranges,
                                                  AudioGainEnvelope& gain, float fallbackVolume) {
    const float fb = clamp01(fallbackVolume);
    // Sets a volume from time 0 on, even when the ranges yield no points.
    gain.setVolume(fb, 0);
    for (const AudioVolumePoint& p : volumeAutomationPoints(ranges, fb)) {
        gain.setVolume(p.volume, p.time);
    }
}

void AudioVolumeAutomation::configureBackgroundMusicMix(AudioGainEnvelope& gain,
                                                        const RecordingProject& project,
                                                        const RenderTimeline& timeline,
                                                        double duration) {
    const StylePreset& style = project.style;
    const float a = clamp01(style.backgroundMusicVolume);
    const QList<AudioVolumeRange> automation =
        volumeAutomation(project, timeline, style.backgroundMusicVolume,
                         [](const StylePreset& s) { return s.backgroundMusicVolume; });
    // Ducking may only lower the music, so a ducking volume above the normal one is cut to it and
    // the dips are skipped below.
    const float duck = std::min(a, clamp01(style.backgroundMusicDuckingVolume));
    // Media times at 1/600 s, as every other time of the mix.
    auto tick = [](double t) { return std::round(t * 600.0) / 600.0; };
    const double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    gain.setVolume(a, 0);
    // Fades and dips ramp from and to the single volume `a`, which fits only a constant volume; a
    // varying one returns here without them.
    if (!isConstantAutomation(automation, a, d)) {
        applyVolumeAutomation(automation, gain, a);
        return;
    }
    const double fi = std::min(d, std::max(style.backgroundMusicFadeIn, 0.0));
    if (fi > 0.01) {
        gain.setVolumeRamp(0, a, 0, tick(fi));
    }
    // With d = 30 and a fade-out of 3 s the ramp starts at 27. A fade longer than the output is
    // cut to its length.
    const double fo = std::min(d, std::max(style.backgroundMusicFadeOut, 0.0));
    if (fo > 0.01) {
        gain.setVolumeRamp(a, 0, tick(std::max(d - fo, 0.0)), tick(fo));
    }
    if (!(duck < a) || !style.backgroundMusicDuckingEnabled) {
        return;
    }
    // The dip of each caption: from 0.12 s before it to 0.18 s after it, in output time.
    std::vector<std::pair<double, double>> dips;
    for (const CaptionSegment& caption : ExportSideFiles::captions(project)) {
        const std::optional<double> start = timeline.outputTime(caption.start);
        const std::optional<double> end = timeline.outputTime(caption.end);
        // A caption causes no dip when either end has no output time or when nothing of it is left
        // in the output.
        if (!start || !end || !(*start < *end)) {
            continue;
        }
        dips.emplace_back(std::max(*start - kDuckLead, 0.0), std::min(*end + kDuckTail, d));
    }
    // Dips that overlap become one, so the music stays down between close captions instead of
    // jumping back up where one caption's return ramp and the next one's dip would cross.
    std::sort(dips.begin(), dips.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& dip : dips) {
        // Captions at 1...2 and 2.2...3 give the dips 0.88...2.18 and 2.08...3.18, which join into
        // 0.88...3.18. The sort above makes comparing with the last dip enough.
        if (!merged.empty() && dip.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, dip.second);
        } else {
            merged.push_back(dip);
        }
    }
    for (const auto& [l, n] : merged) {
        // The dip 0.88...3.18 goes down until 1.0, stays at `duck` until 3.0 and is back at `a` by
        // 3.18. The minimum of 0.02 s keeps the ramps from having no length.
        const double r = std::max(n - l, 0.02);
        const double down = std::min(r, kDuckLead);
        const double up = std::min(r, kDuckTail);
        gain.setVolumeRamp(a, duck, tick(l), tick(down));
        gain.setVolume(duck, tick(std::min(l + down, d)));
        // The second hold point is set only when the two ramps leave time between them.
        if (l + down < n - up) {
            gain.setVolume(duck, tick(n - up));
        }
        gain.setVolumeRamp(duck, a, tick(std::max(n - up, 0.0)), tick(up));
    }
}

}  // namespace quillorbit
