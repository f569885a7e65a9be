#pragma once

#include "export/ExportAudioSource.h"
#include "model/KeyPressEvent.h"
#include "model/StyleEnums.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillorbit {

class RenderTimeline;
struct RecordingProject;

// The export's click and key sound tracks: one sound per debounced click or key press, placed
// at its output time, written as a WAV file of its own (32-bit float, 44.1 kHz, mono, as long
// as the output). The sound is the style's file (the shipped sound or the user's own), else a
// synthesised click of the style's column.
//
// Blocks; any thread. `check` runs before every chunk of 131,072 frames and throws to cancel;
// the partly written file is then removed and the exception passes on unchanged.
class EffectSoundTrack {
  public:
    EffectSoundTrack() = delete;

    static constexpr int kSampleRate = 44100;
    static constexpr std::int64_t kChunkFrames = 131072;
    using CancelCheck = std::function<void()>;

    // The click track, "clicks-<UUID>.wav" in `folder`. None when the cursor file is absent or
    // unusable, or no click (after debouncing by 0.12 s, keeping clicks where the resolved
    // style has click sounds on, and dropping clicks in removed ranges) remains. Throws
    // MediaError when the file cannot be written, and whatever `check` throws. The file comes
    // with its in-use lock, for the receiver to adopt (TemporaryExportFile::adopt).
    static std::optional<PreparedAudioFile> renderClickSoundTrack(const RecordingProject& project,
                                                                  const RenderTimeline& timeline,
                                                                  const QString& folder,
                                                                  const CancelCheck& check);
    // The key track, "keys-<UUID>.wav", from the key-events file, the same way.
    static std::optional<PreparedAudioFile> renderKeyboardSoundTrack(
        const RecordingProject& project, const RenderTimeline& timeline, const QString& folder,
        const CancelCheck& check);

    // The finite press times in ascending order, each at least 0.035 s after the last kept.
    static QList<double> debouncedKeyTimes(const QList<KeyPressEvent>& events);

    // Writes one track of `duration` seconds with one instance of the sound at each of `times`
    // within [0, duration] (offsets truncated to frames, the last frame for the very end).
    // The instance is the file's first `maxEffectDuration` seconds at `volume` when `file`
    // gives samples, else a click of `synthesis`'s column. Overlapping instances add up,
    // limited to −1...1 sample by sample. None for an unusable duration or no time in range.
    static std::optional<PreparedAudioFile> renderEffectTrack(
        const QList<double>& times, double duration, float volume, const QString& prefix,
        const std::optional<QString>& file, double maxEffectDuration, ClickSoundStyle synthesis,
        const QString& folder, const CancelCheck& check);

    // Adds one synthesised click of `style` into buffer[start...], at most up to `length`.
    static void synthesizeClick(ClickSoundStyle style, std::int64_t start, float* buffer,
                                std::int64_t length, double sampleRate, float volume);
};

}  // namespace quillorbit
