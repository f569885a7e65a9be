#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace quillorbit {

// Reads upright pictures of one movie by time for the editor's preview.
//
// One call at a time, from any thread: the preview session's thread reads them, and the preview
// composer reads the webcam movie's reader on its worker while that thread waits for the read.
// `frameAt` blocks while it decodes and never throws: a picture that cannot be read gives a null
// image.
class VideoFrameReader {
  public:
    virtual ~VideoFrameReader() = default;
    // The picture on screen at `seconds`, or one at most the reader's tolerance before or
    // after it; a null image when nothing can be read there.
    virtual QImage frameAt(double seconds) = 0;
};

// Makes a reader over the movie at `path` that may answer with a picture up to
// `toleranceSeconds` before or after the time asked. Called on the main thread when the editor
// opens a project, so it must not block: the reader opens its file when first asked.
using VideoFrameReaderFactory =
    std::function<std::unique_ptr<VideoFrameReader>(const QString& path, double toleranceSeconds)>;

}  // namespace quillorbit
