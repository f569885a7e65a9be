#pragma once

#include "model/Geometry.h"
#include "platform/base/Error.h"
#include "platform/capture/DisplayCatalog.h"
#include "platform/media/MovieWriter.h"
#include "recording/CaptureSources.h"
#include "recording/RecordedFile.h"
#include "recording/TimedSampleWriter.h"

#include <QFuture>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

// Failures of the screen recording itself; errors of the backends pass through unchanged.
class CaptureEngineError : public Error {
  public:
    enum class Case { writerFailedToStart, writerFailedToFinish, noFramesCaptured };

    explicit CaptureEngineError(Case c);
    Case errorCase() const { return case_; }

  private:
    Case case_;
};

// Records one display into one QuickTime movie: H.264 video of the display and, when asked,
// an AAC track of the system audio. Time zero is the first screen frame written; paused time
// is cut out of the timeline. One engine serves one recording: started once, stopped once.
//
// Threads: start() and stop() run their work on the thread pool and may be called from any
// thread; pause() and resume() return at once. Frames arrive on the screen stream's thread and
// sound on the sound stream's own thread, and both take the one path of every recorded file
// (TimedSampleWriter): placed by their capture times, cut by the marks of pause, resume and the
// stop at the same moment in both tracks, handed to the writer without waiting for each other.
//
// A few frames wait for the encoder in the writer's queue, within a second of movie time
// (RecordingQueueBounds): an encoder too slow for the frame rate takes frames spread evenly over
// the recording, as the queue lets frames go so that those it keeps stay evenly spaced, and the
// movie becomes choppy rather than late or frozen; its last frame stays near its end. Frames let
// go or dropped count in framesDropped. System sound is encoded on a thread of its own, in a
// queue of two seconds whatever the size of the buffers the sound server delivers; a buffer that
// finds it full is left out and counted (audioBuffersDropped, soundLeftOutFrames), and stop()
// reports the sound left out. What was encoded is written to the movie every quarter of a
// second, whatever the encoder does, so a process that dies keeps the movie up to about a second
// and a half before the last frame the writer accepted (lastFrameAppendedNs): the frames queued
// or being encoded and the quarter second not yet written.
class CaptureEngine {
  public:
    // Frames are always 32-bit BGRA. An X root grab shows every window, this application's
    // included, and the sink monitor carries every application's sound.
    struct Config {
        // The display to record.
        DisplayInfo display;
        // Optional crop in the display's coordinates (origin top left, pixels).
        std::optional<Rect> captureRect;
        // The frame rate (see framesPerSecond()).
        int maximumFrameRate = 60;
        bool capturesAudio = true;
        // H.264 encoder threads; 0: one per core.
        int encoderThreads = 0;
    };

    using Statistics = TimedSampleWriter::Statistics;

    // `encoderGate`, when given, is called on the movie writer's encoding thread before each
    // sample it encodes; tests hold it to stall the encoder.
    explicit CaptureEngine(QUrl outputURL, CaptureSources sources = CaptureSources::system(),
                           std::function<void()> encoderGate = {});
    // Ends the streams; a movie with frames is finished, one without is removed.
    virtual ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Creates the movie writer and starts the display stream (and the system audio stream).
    // The future finishes once the streams capture, or carries the error. After a failure the
    // engine is discarded; the caller removes the output file.
    virtual QFuture<void> start(const Config& config);
    // Stops the streams at the recording's stop `atNs` on the capture clock (absent: now; the
    // sound stream hands over what was recorded before it) and finishes the movie; yields its
    // path with the problems met while recording (a stream that ended early, samples the writer
    // refused, sound left out). Carries noFramesCaptured (and leaves no file) when no frame was
    // written, or the writer's error.
    virtual QFuture<RecordedFile> stop(std::optional<qint64> atNs = std::nullopt);
    // Marks at a moment of the capture clock (steady_clock nanoseconds; absent: now): frames and
    // sound captured from a pause until its resume are cut, whenever they arrive. Return at once.
    void pause(std::optional<qint64> atNs = std::nullopt);
    void resume(std::optional<qint64> atNs = std::nullopt);

    QUrl outputURL() const { return outputURL_; }
    Statistics statistics() const;

    // Frames per second for a requested maximum: 60 below 1, else at most 120.
    static int framesPerSecond(int maximumFrameRate);
    // The crop to record, or absent to record the whole display.
    static std::optional<Rect> sanitizedSourceRect(const std::optional<Rect>& rect,
                                                   int displayWidth, int displayHeight);
    static int sanitizedCaptureDimension(double length);
    static qint64 screenVideoBitrate(int width, int height, int fps);
    static VideoTrackOptions screenVideoSettings(int width, int height, int fps);

  private:
    class Core;
    const QUrl outputURL_;
    std::shared_ptr<Core> core_;
};

}  // namespace quillorbit
