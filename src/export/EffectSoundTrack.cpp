/*
 * Renders the clicks and key presses of a recording as mono WAV tracks laid out in output time.
 * The click and keyboard renderers each gather debounced press times, keep those that the style at
 * that moment lets sound and that have an output time, and choose a sound file or a synthesised
 * sound. renderEffectTrack() then prepares one instance of the sound and mixes it in at every
 * press, chunk by chunk, so memory does not grow with the track's length. No result means there
 * was nothing to play; other failures are thrown.
 */
#include "export/EffectSoundTrack.h"

#include "export/AudioVolumeAutomation.h"
#include "export/ExportSideFiles.h"
#include "export/RenderTimeline.h"
#include "model/EffectSegmentResolver.h"
#include "model/RecordingProject.h"
#include "platform/base/Error.h"
#include "platform/media/WavWriter.h"
#include "processing/audio/ClickSoundSynthesizer.h"
#include "processing/audio/SoundEffectLibrary.h"
#include "processing/audio/SoundEffectMixer.h"
#include "processing/cursor/CursorClickClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quillorbit {

namespace {

constexpr double kClickDebounce = 0.12;
constexpr double kKeyDebounce = 0.035;
constexpr double kMaxClickSeconds = 0.32;
constexpr double kMaxKeySeconds = 0.24;

// A missing or non-local URL gives no path, which makes renderEffectTrack() synthesise the sound
// instead.
std::optional<QString> localPath(const std::optional<QUrl>& url) {
    if (!url || !url->isLocalFile()) {
        return std::nullopt;
    }
    return url->toLocalFile();
}

// The output times of the presses where the resolved style lets them sound.
QList<double> audibleOutputTimes(const RecordingProject& project, const RenderTimeline& timeline,
                                 const QList<double>& sourceTimes,
                                 bool (*enabled)(const StylePreset&)) {
    QList<double> out;
    for (double t : sourceTimes) {
        // Effect segments are placed in source time, so the style is resolved at the press's
        // source time, before it is mapped to output time.
        if (!enabled(EffectSegmentResolver::resolve(project, t).style)) {
            continue;
        }
        if (const std::optional<double> o = timeline.outputTime(t)) {
            out.append(*o);
        }
    }
    return out;
}

}  // namespace

// Adds to what the buffer holds instead of replacing it, and limits each sum to -1...1. `start`
// must not be negative. A sound longer than the space left is cut; a start at or past the end
// writes nothing.
void EffectSoundTrack::synthesizeClick(ClickSoundStyle style, std::int64_t start, float* buffer,
                                       std::int64_t length, double sampleRate, float volume) {
    const ClickSoundParameters p = ClickSoundSynthesizer::parameters(style);
    const auto n = static_cast<std::int64_t>(p.synthesisDuration * sampleRate);
    const std::int64_t count = std::min(n, length - start);
    for (std::int64_t i = 0; i < count; ++i) {
        float& s = buffer[start + i];
        s = std::clamp(
            s + ClickSoundSynthesizer::sampleAt(p, static_cast<int>(i), sampleRate, volume), -1.0f,
            1.0f);
    }
}

QList<double> EffectSoundTrack::debouncedKeyTimes(const QList<KeyPressEvent>& events) {
    // Sorting the presses by time and reading their times is sorting the times.
    std::vector<double> sorted;
    sorted.reserve(static_cast<size_t>(events.size()));
    for (const KeyPressEvent& e : events) {
        // A NaN would break the ordering std::sort relies on, so non-finite times are dropped
        // first.
        if (std::isfinite(e.timestamp)) {
            sorted.push_back(e.timestamp);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    QList<double> times;
    // Minus infinity lets the first press through whatever its time.
    double last = -std::numeric_limits<double>::infinity();
    for (double t : sorted) {
        // The gap is measured from the last press kept, not the last one seen: of 1.000, 1.020 and
        // 1.040 s, the second is dropped and the third kept, being 0.040 s after the first.
        if (t - last >= kKeyDebounce) {
            times.append(t);
            last = t;
        }
    }
    return times;
}

std::optional<PreparedAudioFile> EffectSoundTrack::renderClickSoundTrack(
    const RecordingProject& project, const RenderTimeline& timeline, const QString& folder,
    const CancelCheck& check) {
    const std::optional<CursorRecording> cursor =
        ExportSideFiles::renderSpaceCursor(project, ExportSideFiles::sourceSize(project), nullptr);
    if (!cursor) {
        return std::nullopt;
    }
    // Debouncing works on source times, before muted presses are removed. Two presses brought
    // close together only by the edit therefore both sound.
    const QList<double> times = audibleOutputTimes(
        project, timeline,
        CursorClickClassifier::debouncedClickTimes(cursor->frames, kClickDebounce),
        [](const StylePreset& s) { return s.clickSoundEnabled; });
    if (times.isEmpty()) {
        return std::nullopt;
    }
    // Sound and volume come from the project's own style for the whole track; an effect segment
    // only decides whether a press is heard.
    const StylePreset& style = project.style;
    std::optional<QString> file;
    if (style.clickSoundStyle == ClickSoundStyle::provided) {
        file = SoundEffectLibrary::clickSound();
    } else if (style.clickSoundStyle == ClickSoundStyle::custom) {
        file = localPath(style.clickSoundFileURL);
    }
    return renderEffectTrack(times, AudioVolumeAutomation::expectedOutputLength(project, timeline),
                             style.clickSoundVolume, QStringLiteral("clicks"), file,
                             kMaxClickSeconds, style.clickSoundStyle, folder, check);
}

std::optional<PreparedAudioFile> EffectSoundTrack::renderKeyboardSoundTrack(
    const RecordingProject& project, const RenderTimeline& timeline, const QString& folder,
    const CancelCheck& check) {
    const QList<double> times = audibleOutputTimes(
        project, timeline, debouncedKeyTimes(ExportSideFiles::keyEvents(project)),
        [](const StylePreset& s) { return s.keyboardSoundEnabled; });
    if (times.isEmpty()) {
        return std::nullopt;
    }
    const StylePreset& style = project.style;
    std::optional<QString> file;
    if (style.keyboardSoundStyle == KeyboardSoundStyle::provided) {
        file = SoundEffectLibrary::keySound();
    } else if (style.keyboardSoundStyle == KeyboardSoundStyle::custom) {
        file = localPath(style.keyboardSoundFileURL);
    }
    // Keys share the click synthesiser's parameter sets. Every style but soft maps to typewriter,
    // including those that name a file, where it serves as the fallback.
    const ClickSoundStyle column = style.keyboardSoundStyle == KeyboardSoundStyle::soft
                                       ? ClickSoundStyle::soft
                                       : ClickSoundStyle::typewriter;
    return renderEffectTrack(times, AudioVolumeAutomation::expectedOutputLength(project, timeline),
                             style.keyboardSoundVolume, QStringLiteral("keys"), file,
                             kMaxKeySeconds, column, folder, check);
}

std::optional<PreparedAudioFile> EffectSoundTrack::renderEffectTrack(
    const QList<double>& times, double duration, float volume, const QString& prefix,
    const std::optional<QString>& file, double maxEffectDuration, ClickSoundStyle synthesis,
    const QString& folder, const CancelCheck& check) {
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    if (!(duration > 0) || !std::isfinite(duration)) {
        return std::nullopt;
    }
    QList<double> inRange;
    for (double t : times) {
        if (std::isfinite(t) && t >= 0 && t <= duration) {
            inRange.append(t);
        }
    }
    if (inRange.isEmpty()) {
        return std::nullopt;
    }
    // Applied once, to the instance, so the mixing loop only has to add samples.
    const float v = AudioVolumeAutomation::clamp01(volume);

    // One instance of the sound, stamped at every offset.
    std::vector<float> instance;
    if (file) {
        try {
            instance = SoundEffectMixer::loadMonoSamples(*file, kSampleRate, maxEffectDuration);
        } catch (const Error&) {
            instance.clear();  // an unreadable sound falls back to the synthesised click
        }
    }
    if (!instance.empty()) {
        for (float& s : instance) {
            s = std::clamp(s * v, -1.0f, 1.0f);
        }
    } else {
        // Silence of the longest permitted length, at least one sample, for the synthesiser to add
        // to. A shorter sound leaves the rest silent; a longer one is cut.
        instance.assign(
            static_cast<size_t>(std::max<std::int64_t>(
                1, static_cast<std::int64_t>(std::ceil(maxEffectDuration * kSampleRate)))),
            0.0f);
        synthesizeClick(synthesis, 0, instance.data(), static_cast<std::int64_t>(instance.size()),
                        kSampleRate, v);
    }
    const auto instanceLength = static_cast<std::int64_t>(instance.size());

    // Rounded up so a fraction of a frame at the end is still covered.
    const std::int64_t total =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(duration * kSampleRate)));
    std::vector<std::int64_t> offsets;
    for (double t : inRange) {
        // A press exactly at the end would land one past the last frame. At 1,000 frames a second
        // and 2 s, the total is 2,000 and the offset 2,000 becomes 1,999.
        offsets.push_back(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(t * kSampleRate), 0, total - 1));
    }
    // Both scans below stop at the first offset that fails their test, which is right only in
    // ascending order.
    std::sort(offsets.begin(), offsets.end());

    TemporaryExportFile track(folder, prefix + QLatin1Char('-'), QStringLiteral("wav"));
    auto writer =
        WavWriter::create(track.path(), kSampleRate, 1);  // removes the file unless finished
    std::vector<float> chunk(static_cast<size_t>(std::min(kChunkFrames, total)));
    size_t first = 0;  // offsets before this one end before the current chunk
    for (std::int64_t start = 0; start < total; start += kChunkFrames) {
        // Called once a chunk, which bounds how long a cancelled render goes on. Its result is not
        // used, so it has to throw to stop the work.
        if (check) {
            check();
        }
        const std::int64_t n = std::min(total - start, kChunkFrames);
        // The buffer is reused, so the previous chunk's samples must be cleared before anything is
        // added.
        std::fill(chunk.begin(), chunk.begin() + n, 0.0f);
        // All instances have the same length, so they end in the order they start and `first`
        // never has to move back.
        while (first < offsets.size() && offsets[first] + instanceLength <= start) {
            ++first;
        }
        for (size_t k = first; k < offsets.size() && offsets[k] < start + n; ++k) {
            const std::int64_t o = offsets[k];
            // Only the part of the sound inside this chunk is mixed; the rest falls to the
            // neighbouring chunks. For a chunk of frames 1,000 to 1,999 and a 300-sample sound at
            // 900, this covers frames 1,000 to 1,199 and reads samples 100 to 299.
            const std::int64_t from = std::max(o, start);
            const std::int64_t to = std::min(o + instanceLength, start + n);
            for (std::int64_t i = from; i < to; ++i) {
                float& s = chunk[static_cast<size_t>(i - start)];
                // Sounds that overlap add up, and the sum is limited after each addition to stay
                // within the sample range.
                s = std::clamp(s + instance[static_cast<size_t>(i - o)], -1.0f, 1.0f);
            }
        }
        const float* plane = chunk.data();
        writer->appendPlanar(&plane, n);
    }
    // Must come before the track is handed on, since the writer deletes an unfinished file when it
    // is destroyed.
    writer->finish();
    return PreparedAudioFile::handOn(track);
}

}  // namespace quillorbit
