#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace quillorbit {

class MovieWriter;

// The encoder settings of an exported movie in plain terms.
struct ExportEncoderSettings {
    bool quickTime = false;  // QuickTime movie; otherwise MPEG-4
    bool hevc = false;       // HEVC ("hvc1"); otherwise H.264 at profile High
    int width = 1920;        // even
    int height = 1080;       // even
    int frameRate = 30;
    int keyFrameInterval = 30;
    qint64 averageBitRate = 0;  // bits per second
    float quality = 0.8f;
    int threads = 0;  // encoder threads; 0: one per core
};

// The export's silent movie: the media layer's MovieWriter in its offline mode (a regular file
// with its index at the front, "+faststart"; encoder threads; a bounded queue of 4 frames).
// This wrapper keeps the media layer's codec and container names apart from the project
// model's, which share their names.
//
// Threads: one thread feeds it. Frames are kept by reference until encoded: a frame's image
// must not be written to until the encoder has let go of it (QImage::isDetached()).
class ExportMovieEncoder {
  public:
    // Creates the file. Throws MediaError (FFmpeg's message) when it cannot.
    [[nodiscard]] static std::unique_ptr<ExportMovieEncoder> create(
        const QString& path, const ExportEncoderSettings& settings);
    ~ExportMovieEncoder();  // an unfinished movie is cancelled and its file removed
    ExportMovieEncoder(const ExportMovieEncoder&) = delete;
    ExportMovieEncoder& operator=(const ExportMovieEncoder&) = delete;

    // True when an append would not wait; also true once the writer failed, so a waiting
    // caller goes on to append and learns of the failure.
    bool isReady() const;
    // Queues frame `index` (presentation time index / frameRate). Throws the writer's error
    // (MediaError), or ExportError::renderingFailed() when it has none.
    void append(const QImage& frame, qint64 index);
    // Completes the file. Throws the writer's error.
    void finish();
    // Stops and removes the file. Never throws.
    void cancel();
    qint64 encodedFrames() const;

  private:
    explicit ExportMovieEncoder(std::unique_ptr<MovieWriter> writer, int frameRate);
    std::unique_ptr<MovieWriter> writer_;
    int frameRate_;
};

}  // namespace quillorbit
