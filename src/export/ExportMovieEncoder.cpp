/*
 * Adapts the export's plain settings to a MovieWriter. create() translates them into writer
 * options and hands the new writer to the wrapper, which owns it; append() gives each frame its
 * time and turns a refusal into an exception, and the other calls pass straight through.
 */
#include "export/ExportMovieEncoder.h"

#include "export/ExportError.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"

namespace quillorbit {

std::unique_ptr<ExportMovieEncoder> ExportMovieEncoder::create(
    const QString& path, const ExportEncoderSettings& settings) {
    MovieWriterOptions options;
    options.container = settings.quickTime ? MovieContainer::QuickTime : MovieContainer::Mpeg4;
    VideoTrackOptions v;
    v.codec = settings.hevc ? VideoCodec::hevc : VideoCodec::h264;
    v.width = settings.width;
    v.height = settings.height;
    v.frameRate = settings.frameRate;
    v.keyFrameInterval = settings.keyFrameInterval;
    v.averageBitRate = settings.averageBitRate;
    v.quality = settings.quality;
    v.allowFrameReordering = false;
    v.threads = settings.threads;
    options.video = v;
    options.realTime = false;
    // The encoder looks ahead over frames of its own: a few queued pictures keep it fed.
    options.videoQueueCapacity = 4;
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<ExportMovieEncoder>(
        new ExportMovieEncoder(MovieWriter::create(path, options), settings.frameRate));
}

ExportMovieEncoder::ExportMovieEncoder(std::unique_ptr<MovieWriter> writer, int frameRate)
    : writer_(std::move(writer)), frameRate_(frameRate) {}

// Defaulted here because the header only declares MovieWriter, and unique_ptr needs the complete
// type to delete it.
ExportMovieEncoder::~ExportMovieEncoder() = default;

bool ExportMovieEncoder::isReady() const {
    return writer_->isReadyForVideo() || writer_->status() != MovieWriter::Status::Writing;
}

void ExportMovieEncoder::append(const QImage& frame, qint64 index) {
    // The time is kept as a fraction, so rounding does not build up: index 45 at 30 frames per
    // second is 45/30, or 1.5 s.
    const auto result = writer_->appendVideoFrame(frame, MediaTime{index, frameRate_});
    if (result == MovieWriter::AppendResult::Accepted) {
        return;
    }
    if (writer_->status() == MovieWriter::Status::Failed) {
        throw MediaError(QStringLiteral("writeFailed"), writer_->errorMessage());
    }
    // The writer refused the frame without having failed, so there is no message of its own to
    // pass on.
    throw ExportError::renderingFailed();
}

void ExportMovieEncoder::finish() {
    writer_->finish();
}

void ExportMovieEncoder::cancel() {
    writer_->cancel();
}

qint64 ExportMovieEncoder::encodedFrames() const {
    return writer_->encodedVideoFrames();
}

}  // namespace quillorbit
