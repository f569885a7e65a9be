#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

namespace quillorbit {

// What one recorded file is missing, each loss counted once, in the one place that saw it, with
// its reason; reported once, when the recording stops.
//
// Sound is counted in sample frames: what the writer's queue had no room for, what overlapped
// sound the track already held (a clock that moved back), what the sound stream read but never
// handed over (a handler more than its queue behind, the stop's time run out, a stream that
// failed with sound still queued), sound captured after a resume that reached the file too late
// to be held for it, what the sound server had not delivered when the stop's time ran out, and
// time the sound server itself did not record (a hole in its stream, a source it kept
// suspended), which the file holds as silence. Pictures are counted when the writer refused
// them, or when they came out of order; frames the writer's queue let go to keep up are not a
// loss of this account but the movie's frame rate (see MovieWriterOptions).
//
// Pure arithmetic; not thread-safe: its owner serialises the calls.
class RecordingLosses {
  public:
    enum class Sound {
        queueFull,      // the writer's queue had no room for it
        overlapped,     // it overlapped what the track already held
        streamBehind,   // the stream's handler was too far behind to be given it
        streamAtStop,   // recorded before the stop, not handed over within the stop's time
        streamFailure,  // queued when the stream failed
        heldTooLong,   // captured after a resume that reached the file too late (RecordingTimeline)
        notDelivered,  // recorded before the stop, still with the sound server when time ran out
        notRecorded,   // the sound server reported it did not record it (silence in the file)
        suspended,     // the sound server kept the source suspended (silence in the file)
    };
    static constexpr int kSoundReasons = 9;

    // How a report names the file's contents ("system audio", "sound") and its units.
    struct Names {
        QString sound;          // "system audio"
        QString soundBuffers;   // "system audio buffers"
        QString pictureFrames;  // "video frames"
    };

    void addSound(Sound reason, qint64 frames);
    void addRefusedPicture() { ++refusedPictures_; }
    void addRefusedSound() { ++refusedSoundBuffers_; }
    void addOutOfOrderPicture() { ++outOfOrderPictures_; }

    qint64 soundFrames(Sound reason) const;
    // Sample frames of sound the recording read or should have read but does not hold.
    qint64 soundLeftOutFrames() const;
    qint64 refusedPictures() const { return refusedPictures_; }
    qint64 refusedSoundBuffers() const { return refusedSoundBuffers_; }

    // One sentence for each kind of loss there was, for people; `writerReason` says why the
    // writer refused samples, `sampleRate` turns sample frames into seconds.
    QStringList report(const Names& names, int sampleRate, const QString& writerReason) const;

  private:
    std::array<qint64, kSoundReasons> sound_{};
    qint64 refusedPictures_ = 0;
    qint64 refusedSoundBuffers_ = 0;
    qint64 outOfOrderPictures_ = 0;
};

}  // namespace quillorbit
