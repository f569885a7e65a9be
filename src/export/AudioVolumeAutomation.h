#pragma once

#include <QList>

#include <functional>

namespace quillorbit {

class AudioGainEnvelope;
class RenderTimeline;
struct RecordingProject;
struct StylePreset;

// A volume over a span of output time (seconds), gain 0...1.
struct AudioVolumeRange {
    double start = 0;
    double end = 0;
    float volume = 1;
    bool operator==(const AudioVolumeRange&) const = default;
};

// A volume that holds from `time` (output seconds, a multiple of 1/600 s, never negative)
// until the next point.
struct AudioVolumePoint {
    double time = 0;
    float volume = 1;
    bool operator==(const AudioVolumePoint&) const = default;
};

// The volume of each export track over output time, as effect segments change it, and the
// music bed's fades and ducking under captions. Pure functions (the music's captions are read
// from the project's captions file); any thread.
class AudioVolumeAutomation {
  public:
    AudioVolumeAutomation() = delete;

    // Reads one volume of a style (sourceAudioVolume, micAudioVolume, backgroundMusicVolume).
    using VolumeOf = std::function<float(const StylePreset&)>;

    // The ranges of one track: every piece of the timeline is split at the effect segments
    // that overlap it, and each part gets the volume of the style resolved at its source
    // midpoint; abutting equal ranges merge. Without any part: one range over the output
    // duration (else the project's duration, else 0) at `baseVolume`.
    static QList<AudioVolumeRange> volumeAutomation(const RecordingProject& project,
                                                    const RenderTimeline& timeline,
                                                    float baseVolume, const VolumeOf& volume);

    // Sorted by start (stable), empty ranges dropped, a range that starts within 0.001 s of
    // the last kept one's end at a volume within 0.001 of it extends that one.
    static QList<AudioVolumeRange> mergeVolumeRanges(QList<AudioVolumeRange> ranges);

    // Exactly one merged range from about 0 to at least `duration` at `volume` (±0.001).
    static bool isConstantAutomation(const QList<AudioVolumeRange>& ranges, float volume,
                                     double duration);

    // The step points of the ranges: each range's volume at its start, and the fallback in
    // every gap and after the last range.
    static QList<AudioVolumePoint> volumeAutomationPoints(const QList<AudioVolumeRange>& ranges,
                                                          float fallbackVolume);

    // Writes the fallback at 0 and then the points as steps into `gain`.
    static void applyVolumeAutomation(const QList<AudioVolumeRange>& ranges,
                                      AudioGainEnvelope& gain, float fallbackVolume);

    // The music bed's gain over a track of `duration` output seconds: its automation when
    // effect segments change its volume; otherwise its volume with the fade-in, the fade-out
    // and, when ducking is on and below the music's volume, a dip under every caption of the
    // project's captions file (0.12 s down before it, 0.18 s back up after it); dips that
    // overlap are one dip.
    static void configureBackgroundMusicMix(AudioGainEnvelope& gain,
                                            const RecordingProject& project,
                                            const RenderTimeline& timeline, double duration);

    // The output length used when the timeline gives none: the timeline's output duration when
    // positive and finite, else the project's duration when so, else 0.
    static double expectedOutputLength(const RecordingProject& project,
                                       const RenderTimeline& timeline);

    // x limited to 0...1; a non-finite x gives 0.
    static float clamp01(float x);
};

}  // namespace quillorbit
