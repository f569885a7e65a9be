#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <memory>

struct AVFrame;

namespace quillorbit {

// Decodes pictures of a movie's first video stream by time, as BGRA images
// (QImage::Format_ARGB32_Premultiplied, opaque), turned upright by the stream's rotation.
//
// `frameAt(t)` gives the frame on screen at t: the last frame whose presentation time is at or
// before t (the first frame for earlier times, the last frame for later ones), so it lies
// within any tolerance a caller allows. Requests that move forward by less than a few seconds
// decode forward from the current position unless a key frame lies between, where a seek
// decodes less; the last 16 decoded frames (see keepFramesBehind) stay at hand, so a request a
// little back decodes nothing; only a request further back, past a key frame or a long jump
// seeks.
//
// One thread at a time; every call blocks while it decodes.
class FrameSource {
  public:
    // How the decoder uses the cores: frame threads decode several frames at once (the most
    // throughput, but each request waits for a frame to pass every thread); slice threads
    // share the slices of one frame (the least delay after a seek, for movies encoded in
    // slices, as our recordings are). `seekSlices` has both: a second decoder with slice
    // threads (a thread for each slice of an H.264 picture) decodes from each seek, and the
    // frame-threaded one takes over at the next key frame, so seeks wait least and playback runs at
    // full throughput. A movie with reordered frames stays on the slice decoder after a seek until
    // the next seek ends that.
    enum class Threads { automatic, slices, seekSlices };

    // Throws MediaError "openFailed" (FFmpeg's message), "noVideo" or "decoderFailed".
    [[nodiscard]] static std::unique_ptr<FrameSource> open(const QString& path,
                                                           Threads threads = Threads::automatic);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    QSize size() const;  // as shown, after the rotation
    int rotation() const;
    double duration() const;  // seconds; 0 if unknown

    // The frame on screen at `seconds`. Throws MediaError "decoderFailed" when nothing can be
    // decoded there, its message naming the file as damaged or not supported
    // (MediaError::damaged).
    QImage frameAt(double seconds);

    // Whether frameAt(seconds) needs no seek and decodes forward by at most `ahead` seconds:
    // the frame is at hand, or a little ahead of the current one.
    bool isNear(double seconds, double ahead) const;
    // Of the decoded frames at hand (the current one and those kept behind it), the one nearest
    // to `seconds`; a null image before anything was decoded. Decodes nothing.
    QImage nearestDecoded(double seconds);

    // How many decoded frames stay at hand behind the current one (16 unless set). Each holds
    // a decoded picture: a caller that only moves forward keeps none and saves that memory.
    void keepFramesBehind(size_t count);

    // Keeps up to `count` of the images it gives (none unless set) and draws a later frame into
    // one of them once nobody else holds it (QImage::isDetached()), instead of allocating a
    // picture per frame: for a caller that passes each picture on and lets go of it, at the
    // cost of holding `count` pictures while the source is open.
    void reuseImages(size_t count);

    // Presentation time of the frame the last frameAt() or nearestDecoded() gave, seconds.
    double currentFrameTime() const;

    // Frames decoded and seeks made since opening (for tests and diagnostics). A frame counts
    // once each time the source decodes past it, even where a second decoder decodes it again
    // in the background to take over.
    qint64 decodedFrameCount() const;
    qint64 seekCount() const;
    // Threads of the slice decoder of `seekSlices`; 0 before its first seek.
    int seekThreadCount() const;

  private:
    struct State;
    explicit FrameSource(std::unique_ptr<State> state);
    bool decodeNext();
    // Reads the stream's next packet into `held`; false at the end of the input.
    bool readHeld();
    // Sends `held` to the decoder in use, and to the frame-threaded decoder too while it warms
    // up to take over from the seek decoder where `seekSlices` allows it.
    void sendHeld();
    // While warming: receives the frame-threaded decoder's frame into `next`, and if there is
    // one, makes that decoder the one in use. Gives avcodec_receive_frame's result.
    int takeOverWhenWarm();
    // Ends warming up, flushing the frame-threaded decoder.
    void stopWarming();
    // The time of the last key frame at or before `seconds` in the container's index; −∞ when
    // the index has none.
    double keyFrameTimeAtOrBefore(double seconds) const;
    // Whether a request at `seconds` decodes on from the frame at `from` instead of seeking:
    // it lies ahead, by at most a few seconds, and not past a key frame that a seek would
    // decode from with clearly less to decode.
    bool decodesOn(double from, double seconds) const;
    // Whether the frame after the current one is known to start after `seconds` without
    // decoding it.
    bool nextStartsAfter(double seconds);
    void seekTo(double seconds);
    QImage convert(const AVFrame* frame);
    // An image of `size` to convert a frame into: one kept for reuse that nobody else holds, or
    // a new one. Throws MediaError "decoderFailed" when there is no memory for it.
    QImage blankImage(QSize size);
    // A converted frame turned upright, and kept for reuse while there is room.
    QImage finishedImage(QImage image);
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
