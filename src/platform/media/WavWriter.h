#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace quillorbit {

// Writes a WAV file of 32-bit float samples piece by piece, so a long signal never has to be
// held whole. One thread at a time; every call blocks.
class WavWriter {
  public:
    // Creates the file (replacing one that exists). Throws MediaError "invalidFormat" for a
    // rate below 1 or a channel count outside 1...8, "createFailed" with FFmpeg's message when
    // the file cannot be created.
    [[nodiscard]] static std::unique_ptr<WavWriter> create(const QString& path, int sampleRate,
                                                           int channelCount);
    // Removes the file unless `finish` succeeded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` frames: one pointer per channel (planar). Throws MediaError
    // "writeFailed".
    void appendPlanar(const float* const* channels, std::int64_t frames);
    // Writes the header's sizes and closes the file. Throws MediaError "writeFailed".
    void finish();

  private:
    struct State;
    explicit WavWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quillorbit
