#pragma once

#include "platform/audio/AudioPlayback.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QString>

#include <functional>
#include <memory>

namespace quillorbit {

// A file's AudioPlayback opened on a worker thread, so that neither reading the file's header
// nor the round trips to the sound server hold up the caller. Until the stream is ready, it
// behaves as a paused or playing stream of unknown length: the volume, rate, position and
// whether it plays are kept (the position advancing at the rate while playing) and handed to
// the stream when it arrives. A stream that cannot be opened leaves it silent, its calls
// ignored, with a console line naming the file.
//
// Main thread only, like every AudioPlayback; the opener runs on the worker thread.
class BackgroundOpenedPlayback final : public AudioPlayback {
  public:
    // Opens the stream; throws Error when it cannot.
    using Opener = std::function<std::unique_ptr<AudioPlayback>()>;

    // Starts `open` on a worker thread; `path` names the file in the console line.
    BackgroundOpenedPlayback(const QString& path, Opener open);
    // A stream still opening is dropped on its worker thread once it is open.
    ~BackgroundOpenedPlayback() override;

    // The opened stream, or null while it opens or when it could not be opened.
    AudioPlayback* stream() const { return stream_.get(); }
    // Whether the opening has ended (with a stream or without).
    bool isSettled() const { return settled_; }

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
    struct Opened {
        std::shared_ptr<AudioPlayback> stream;
        QString error;
    };
    void arrived();
    // Moves the kept position to where playing has brought it.
    void settlePosition();

    QString path_;
    QFutureWatcher<Opened> watcher_;
    std::shared_ptr<AudioPlayback> stream_;
    bool settled_ = false;
    // What the stream is given when it arrives.
    bool playing_ = false;
    double rate_ = 1;
    float volume_ = 1;
    double position_ = 0;
    QElapsedTimer playingFor_;  // since position_ was last settled while playing
};

}  // namespace quillorbit
