#pragma once

#include "platform/media/MovieWriter.h"
#include "recording/CaptureSources.h"
#include "recording/RecordedFile.h"
#include "recording/TimedSampleWriter.h"

#include <QImage>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace quillorbit {

// The recording half shared by the microphone and webcam recorders: one capture stream into one
// file, through the path every recorded file takes (TimedSampleWriter): the file starts at zero
// with its first sample, paused time is cut out by the capture times of the marks, and what it
// misses is counted once and reported by stop(). start() and stop() are serialised; neither holds
// a lock the stream's thread takes while a stream starts or stops.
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
    // Ends the stream at the recording's stop `atNs` (absent: now) and finishes the file: its
    // path when it holds at least one sample and completed, else absent with no file left. A
    // stream that ended early, what the file misses (samples the writer refused, sound left out
    // anywhere on its way) and a file that could not be finished are listed as problems. Never
    // throws.
    RecordedFile stop(std::optional<qint64> atNs = std::nullopt);
    // Marks at a moment of the capture clock (absent: now); only while running, and a second
    // pause does nothing.
    void pause(std::optional<qint64> atNs = std::nullopt);
    void resume(std::optional<qint64> atNs = std::nullopt);
    bool isRunning() const;

    // Stream thread.
    void appendVideo(const QImage& image, qint64 timeNs);
    void appendAudio(std::span<const float> interleaved, qint64 frameCount, int sampleRate,
                     qint64 timeNs);

  private:
    void cancelRunning();
    std::shared_ptr<TimedSampleWriter> currentSink() const;

    std::mutex lifecycleMutex_;  // serialises start and stop; never taken by the stream thread
    std::unique_ptr<CaptureSources::Stream> stream_;  // guarded by lifecycleMutex_

    mutable std::mutex mutex_;
    std::shared_ptr<TimedSampleWriter> sink_;  // guarded by mutex_; set while running
    std::optional<QUrl> url_;                  // guarded by mutex_
};

}  // namespace quillorbit
