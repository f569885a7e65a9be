#pragma once

#include "platform/media/MovieWriter.h"
#include "recording/CaptureSources.h"
#include "recording/RecordedFile.h"
#include "recording/SampleRetimer.h"

#include <QImage>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace quillorbit {

// The recording half shared by the microphone and webcam recorders: one capture stream into
// one real-time writer, retimed so the file starts at zero with its first sample and has no
// gaps for paused time. Every state change happens under one lock, which the stream's thread
// takes for each sample; start() and stop() never hold it while a stream starts or stops.
class SideTrackRecorder {
  public:
    using StreamStarter = std::function<std::unique_ptr<CaptureSources::Stream>()>;

    SideTrackRecorder() = default;
    ~SideTrackRecorder();
    SideTrackRecorder(const SideTrackRecorder&) = delete;
    SideTrackRecorder& operator=(const SideTrackRecorder&) = delete;

    // Ends a recording still in progress (its file is removed), removes a file at `url` (its
    // error is thrown), creates the writer and starts the stream through `startStream`, which
    // calls appendVideo()/appendAudio() from its thread. With `paused` it starts as after
    // pause(): the file begins with the first sample after resume(). A failure leaves nothing
    // running. `encoderGate` is the writer's test seam (MovieWriter::create), empty in use.
    void start(const QUrl& url, const MovieWriterOptions& options, const StreamStarter& startStream,
               bool paused = false, std::function<void()> encoderGate = {});
    // Ends the stream and finishes the file: its path when it holds at least one sample and
    // completed, else absent with no file left. A stream that ended early, samples the writer
    // refused, sound left out (by the writer's queue or by the stream) and a file that could not
    // be finished are listed as problems. Never throws.
    RecordedFile stop();
    // Only while running; a second pause does nothing.
    void pause();
    void resume();
    bool isRunning() const;

    // Stream thread.
    void appendVideo(const QImage& image, qint64 timeNs, qint64 durationNs);
    void appendAudio(std::span<const float> interleaved, qint64 timeNs, qint64 durationNs);

    // Appends the writer refused while writing (not queue drops); reported by stop().
    qint64 failedAppends() const;

  private:
    void cancelRunning();
    std::optional<qint64> placeLocked(qint64 timeNs, qint64 durationNs);

    std::mutex lifecycleMutex_;  // serialises start and stop; never taken by the stream thread
    std::unique_ptr<CaptureSources::Stream> stream_;  // guarded by lifecycleMutex_

    mutable std::mutex mutex_;
    std::unique_ptr<MovieWriter> writer_;  // guarded by mutex_
    std::optional<QUrl> url_;              // guarded by mutex_
    SampleRetimer retimer_;                // guarded by mutex_
    bool running_ = false;                 // guarded by mutex_
    qint64 failedAppends_ = 0;             // guarded by mutex_
    int audioRate_ = 0;  // sample rate of the file's sound, 0 without; guarded by mutex_
};

}  // namespace quillorbit
