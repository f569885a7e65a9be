#pragma once

#include "editor/VideoFrameReader.h"
#include "platform/media/FrameSource.h"

#include <QImage>
#include <QString>

#include <memory>

namespace quillorbit {

// The preview's reader of one movie, on FrameSource. The decoder is opened on the first request
// and kept open: a request ahead of the last decoded frame decodes forward instead of seeking,
// and one a little behind it is answered from the decoded frames kept at hand. By default a
// seek decodes with slice threads (the least wait for one frame) and playback on from the next
// key frame with frame threads (see FrameSource::Threads::seekSlices). A movie that cannot be
// opened gives null images without trying again; a time that cannot be decoded gives a null
// image.
//
// One caller at a time, on any thread; frameAt blocks while it decodes. Every answer is the
// frame on screen at the time asked, well within the editor's tolerances.
class PreviewFrameReader final : public VideoFrameReader {
  public:
    explicit PreviewFrameReader(QString path,
                                FrameSource::Threads threads = FrameSource::Threads::seekSlices);
    ~PreviewFrameReader() override;

    QImage frameAt(double seconds) override;

    // Frames decoded and seeks made so far.
    qint64 decodedFrameCount() const;
    qint64 seekCount() const;

    // A factory for EditorServices::openFrameReader.
    static VideoFrameReaderFactory factory();

  private:
    QString path_;
    FrameSource::Threads threads_;
    std::unique_ptr<FrameSource> source_;
    bool openFailed_ = false;
};

}  // namespace quillorbit
