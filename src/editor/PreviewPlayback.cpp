/*
 * Advances the preview's playhead and keeps the sounds in step with it. The timer only emits
 * tickDue; the owner answers with tick(), which turns the time passed into a new playhead, checks
 * the span just crossed for presses and passes the new time to the players. The playhead belongs
 * to the caller, who must store the returned one, or the next step starts from the old place.
 * start() sets the tick rate and the first timestamp; at the end of the timeline tick() only
 * reports it and leaves stopping to pause().
 */
#include "editor/PreviewPlayback.h"

#include "editor/EditActionRules.h"
#include "editor/EditorProjectMetrics.h"
#include "model/EffectSegmentResolver.h"
#include "platform/base/Numeric.h"
#include "processing/render/FrameLookups.h"

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

// Whether a sound for a press at `timestamp` is due, and if so records it as the last one.
bool takeSound(std::optional<double>& last, double timestamp, double spacing) {
    // A press left out does not move `last`: with a spacing of 0.12 s, presses at 1.00, 1.08 and
    // 1.13 sound at 1.00 and 1.13.
    if (last && timestamp - *last < spacing) {
        return false;
    }
    last = timestamp;
    return true;
}

}  // namespace

PreviewPlayback::PreviewPlayback(PreviewAudioPlayers& players, Clock clock, QObject* parent)
    : QObject(parent), players_(players), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
    connect(&timer_, &QTimer::timeout, this, &PreviewPlayback::tickDue);
}

void PreviewPlayback::setPlaying(bool playing) {
    // Signals real changes only, so pause() may be called again while paused.
    if (playing_ != playing) {
        playing_ = playing;
        emit playingChanged(playing);
    }
}

void PreviewPlayback::start(const PlaybackDocument& doc) {
    if (playing_) {
        return;
    }
    setPlaying(true);
    lastTick_ = clock_();
    const RecordingProject& project = doc.project;
    players_.refreshTimelineSources(project);
    players_.refreshMusic(project, doc.playhead, true);
    const double rate = EditActionRules::speedMultiplier(project.editActions, doc.playhead);
    const StylePreset style = EffectSegmentResolver::resolve(project, doc.playhead).style;
    if (auto* p = players_.sourceAudio()) {
        p->play(doc.playhead, style.sourceAudioVolume, static_cast<float>(rate));
    }
    if (auto* p = players_.micAudio()) {
        p->play(doc.playhead, style.micAudioVolume, static_cast<float>(rate));
    }
    // The volume comes from the style resolved at the playhead, the looping from the project's own
    // style.
    if (auto* music = players_.backgroundMusic()) {
        music->play(doc.playhead, style.backgroundMusicVolume, project.style.backgroundMusicLoop);
    }
    // The mode's rate holds until the next start.
    tickRate_ = playbackTickRate(doc.mode);
    // 24 ticks a second give 42 ms and 12 give 83 ms; the rounding causes no drift, since tick()
    // measures the time really passed.
    timer_.start(static_cast<int>(std::lround(1000.0 / tickRate_)));
}

void PreviewPlayback::pause() {
    setPlaying(false);
    timer_.stop();
    lastTick_.reset();
    if (auto* clicks = players_.clicks()) {
        clicks->stop();
    }
    if (auto* p = players_.sourceAudio()) {
        p->pause();
    }
    if (auto* p = players_.micAudio()) {
        p->pause();
    }
    if (auto* music = players_.backgroundMusic()) {
        music->pause();
    }
}

double PreviewPlayback::seek(double seconds, const PlaybackDocument& doc) {
    const double d = EditorProjectMetrics::duration(doc.project);
    const double t = clampedSeekTime(seconds, d);
    // After a jump back the gap to the last press would be negative, which counts as too close and
    // would mute presses until the playhead passed it again.
    lastClickTimestamp_.reset();
    lastKeyTimestamp_.reset();
    for (auto* p : {players_.sourceAudio(), players_.micAudio()}) {
        if (p) {
            p->seek(t);
        }
    }
    if (playing_) {
        players_.syncTimeline(doc.project, t,
                              EditActionRules::speedMultiplier(doc.project.editActions, t), true);
    }
    if (auto* music = players_.backgroundMusic()) {
        music->seek(t, doc.project.style.backgroundMusicLoop);
    }
    return t;
}

PreviewPlayback::Step PreviewPlayback::tick(const PlaybackDocument& doc) {
    if (!playing_) {
        return {doc.playhead, false};
    }
    const auto now = clock_();
    const double elapsed =
        lastTick_ ? std::chrono::duration<double>(now - *lastTick_).count() : 1.0 / tickRate_;
    lastTick_ = now;
    // After a stall of 2 s at speed 1 the playhead advances 0.25 s; a clock that went backwards
    // leaves the advance at 0.
    const double step = elapsed <= 0 ? 0 : std::min(elapsed, kMaxStep);
    const RecordingProject& project = doc.project;
    const double from = doc.playhead;
    // The speed where the step starts holds for the whole step, even if it crosses into a part
    // with another speed.
    const double rate = EditActionRules::speedMultiplier(project.editActions, from);
    const double next = nextPreviewTime(project, from, step * rate);
    playClickIfNeeded(doc, from, next);
    playKeyIfNeeded(doc, from, next);
    players_.syncTimeline(project, next, rate, true);
    if (auto* music = players_.backgroundMusic()) {
        music->sync(next, EffectSegmentResolver::resolve(project, next).style.backgroundMusicVolume,
                    project.style.backgroundMusicLoop);
    }
    const double d = EditorProjectMetrics::duration(project);
    // nextPreviewTime clamps to the duration, so the end is met exactly; an empty timeline ends on
    // its first tick.
    if (d <= 0 || next >= d) {
        lastClickTimestamp_.reset();
        lastKeyTimestamp_.reset();
        return {0, true};
    }
    return {next, false};
}

double PreviewPlayback::nextPreviewTime(const RecordingProject& project, double from,
                                        double delta) {
    QList<EditAction> cuts;
    for (const EditAction& a : project.editActions) {
        if (a.type == EditAction::EditType::cut) {
            cuts.append(a);
        }
    }
    // Time order matters: jumping one cut can carry `e` into the next, which the same pass must
    // then handle.
    std::stable_sort(cuts.begin(), cuts.end(), [](const EditAction& a, const EditAction& b) {
        return a.startTime < b.startTime;
    });
    double e = from + delta;
    for (const EditAction& cut : cuts) {
        const double s = cut.startTime;
        const double x = cut.endTime;
        if (s <= from && from < x) {
            // From 3 inside a cut 2...5, a step of 0.1 gives 5: the step is not added to the cut's
            // end.
            e = std::max(e, x);
        } else if (from < s && s <= e) {
            // From 1.9 a step of 0.25 reaches 2.15, so a cut 2...5 gives 0.15 + 5 = 5.15; a
            // further cut 5.1...6 makes that 6.05.
            e = std::max(e - s, 0.0) + x;
        }
    }
    return std::max(std::min(e, EditorProjectMetrics::duration(project)), 0.0);
}

void PreviewPlayback::playClickIfNeeded(const PlaybackDocument& doc, double from, double to) {
    auto* clicks = players_.clicks();
    // `to` lies before `from` when the playhead was past the end and got clamped back to the
    // duration.
    if (!clicks || from > to) {
        return;
    }
    const StylePreset style = EffectSegmentResolver::resolve(doc.project, to).style;
    if (!style.clickSoundEnabled) {
        return;
    }
    for (const CursorFrame& f : doc.smoothedCursor) {
        // Open at `from` and closed at `to`, so a press on the border of two steps counts in the
        // first one only.
        if (from < f.timestamp && f.timestamp <= to && FrameLookups::isPress(f)) {
            if (takeSound(lastClickTimestamp_, f.timestamp, kClickSpacing)) {
                clicks->playClick(style.clickSoundVolume, style.clickSoundStyle,
                                  style.clickSoundFileURL);
            }
            // Ends the search even when the sound was left out, so a step plays at most one click.
            return;
        }
    }
}

void PreviewPlayback::playKeyIfNeeded(const PlaybackDocument& doc, double from, double to) {
    auto* clicks = players_.clicks();
    if (!clicks || from > to) {
        return;
    }
    const StylePreset style = EffectSegmentResolver::resolve(doc.project, to).style;
    if (!style.keyboardSoundEnabled) {
        return;
    }
    for (const KeyPressEvent& e : doc.keyEvents) {
        if (from < e.timestamp && e.timestamp <= to) {
            // Keys have their own last timestamp, so a click just before does not mute a key.
            if (takeSound(lastKeyTimestamp_, e.timestamp, kKeySpacing)) {
                clicks->playKeyboard(style.keyboardSoundVolume, style.keyboardSoundStyle,
                                     style.keyboardSoundFileURL);
            }
            return;
        }
    }
}

}  // namespace quillorbit
