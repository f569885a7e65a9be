#pragma once

#include "platform/audio/AudioPlayback.h"
#include "platform/audio/PulseMainloop.h"

#include <deque>
#include <memory>
#include <optional>

struct pa_stream;

namespace quillorbit {

class AudioFile;
class TempoStretcher;

// AudioPlayback on a PulseAudio playback stream of 32-bit float stereo at 48 kHz, on its own
// client thread. The stream asks for sound on that thread; the sound is decoded there (and
// stretched through atempo when the rate is not 1), about 100 ms ahead of what is heard.
//
// Public calls take the client thread's lock; every member below marked "locked" is guarded by
// it. Created through AudioPlayback::openFile / openQueue.
class PulseAudioPlayback final : public AudioPlayback {
  public:
    // Throws AudioBackendError; `file` may be null for a queue stream.
    [[nodiscard]] static std::unique_ptr<PulseAudioPlayback> create(std::unique_ptr<AudioFile> file,
                                                                    const Options& options);
    ~PulseAudioPlayback() override;

    void play() override;
    void pause() override;
    bool isPlaying() const override;
    void setRate(double rate) override;
    double rate() const override;
    void setVolume(float volume) override;
    void seek(double seconds, double tolerance) override;
    double currentTime() const override;
    double duration() const override;
    void enqueue(const PcmBuffer& sound) override;
    void stop() override;

  private:
    PulseAudioPlayback() = default;
    void open(const Options& options);
    static void onState(pa_stream* s, void* userdata);
    static void onWrite(pa_stream* s, size_t bytes, void* userdata);
    // Hands the server as much sound as it takes now. Locked.
    void fill();
    // Makes at least `frames` of output ready in `ready_`, unless the sound ends. Locked.
    void produce(qint64 frames);
    // Starts the sound again at `seconds` of the file at the current rate. Locked.
    void restartAt(double seconds);
    // File time of the sound at the write position. Locked.
    double writeHeadTime() const;
    // Frames heard so far: those written less the stream's latency, never before the anchor.
    // Locked.
    qint64 playedFrames() const;
    bool usable() const;
    void cork(bool corked);

    std::unique_ptr<PulseMainloop> loop_;
    PulseStream stream_;                     // locked
    std::unique_ptr<AudioFile> file_;        // locked; null for a queue
    std::unique_ptr<TempoStretcher> tempo_;  // locked; null at rate 1
    double duration_ = 0;
    PcmBuffer ready_;              // locked: output not yet written
    std::deque<PcmBuffer> queue_;  // locked: queued sounds (queue stream)
    bool ended_ = false;           // locked: the file gave its last sample
    bool failed_ = false;          // locked: the stream or server went away
    bool playing_ = false;         // main thread
    double rate_ = 1;              // locked
    float volume_ = 1;             // locked
    qint64 writtenFrames_ = 0;     // locked: frames written since the stream began
    // Locked: the write position and file time where the sound at `rate_` began.
    qint64 anchorFrames_ = 0;
    double anchorTime_ = 0;
};

}  // namespace quillorbit
