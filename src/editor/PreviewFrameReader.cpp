/*
 * Answers picture requests for one movie through a FrameSource that is opened by the first request
 * and kept for later ones, turning a thrown Error into a null image.
 */
#include "editor/PreviewFrameReader.h"

#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/media/FrameSource.h"

#include <cmath>

namespace quillorbit {

PreviewFrameReader::PreviewFrameReader(QString path, FrameSource::Threads threads)
    : path_(std::move(path)), threads_(threads) {}

PreviewFrameReader::~PreviewFrameReader() = default;

qint64 PreviewFrameReader::decodedFrameCount() const {
    return source_ ? source_->decodedFrameCount() : 0;
}

qint64 PreviewFrameReader::seekCount() const {
    return source_ ? source_->seekCount() : 0;
}

QImage PreviewFrameReader::frameAt(double seconds) {
    if (openFailed_) {
        return {};
    }
    try {
        if (!source_) {
            source_ = FrameSource::open(path_, threads_);
        }
        // A NaN or infinite time asks for the frame at 0.
        return source_->frameAt(std::isfinite(seconds) ? seconds : 0);
    } catch (const Error& e) {
        // Without a source the error came from opening, so later calls give up at once; after a
        // decoding error the source stays and the next request tries again.
        openFailed_ = !source_;
        printLine(QStringLiteral("Preview frame unavailable at %1 s: %2")
                      .arg(seconds)
                      .arg(e.userMessage()));
        return {};
    }
}

VideoFrameReaderFactory PreviewFrameReader::factory() {
    // Every answer is the frame on screen at the time, inside any tolerance.
    return [](const QString& path, double) -> std::unique_ptr<VideoFrameReader> {
        return std::make_unique<PreviewFrameReader>(path);
    };
}

}  // namespace quillorbit
