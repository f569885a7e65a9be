#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace quillorbit {

// Writes an animated GIF that loops for ever: every frame gets its own palette (libavfilter
// palettegen and paletteuse, one palette per frame) and is shown for the delay it is given, in
// hundredths of a second, the last one included. One thread at a time; every call blocks.
class GifEncoder {
  public:
    // Creates the file (replacing one that exists). Throws MediaError "invalidFormat" for a
    // size below 2 × 2 or above 65535; "createFailed" with FFmpeg's message when the encoder,
    // filters or file cannot be set up.
    [[nodiscard]] static std::unique_ptr<GifEncoder> create(const QString& path, int width,
                                                            int height);
    // Removes the file unless `finish` succeeded.
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Appends the next frame (any format; converted to 32-bit ARGB and scaled to the size when
    // it differs), shown for `delay` hundredths of a second. Throws MediaError "invalidFormat"
    // for a delay outside 1...65535, "writeFailed" with FFmpeg's message.
    void addFrame(const QImage& frame, int delay);
    // Flushes the encoder and writes the trailer. Throws MediaError "writeFailed".
    void finish();
    int frameCount() const;

  private:
    struct State;
    explicit GifEncoder(std::unique_ptr<State> state);
    void filterAndEncode(bool flush);
    void writePackets();
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
