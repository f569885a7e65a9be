#pragma once

#include <QtGlobal>

#include <optional>

namespace quillorbit {

// Times the blocks of a record stream from the sample frames it has delivered. The first block
// anchors the clock; every later one starts where the one before it ended (start + frames /
// rate), whenever the reader got to it. Only the sound server's own account of when a block's
// first sample was recorded moves the clock: when it differs from the count by more than
// kResyncNs (time the server did not record, data it lost, a move to another device, or the
// sound card's clock drifting that far from the steady clock), the block starts afresh at the
// server's time. Pure arithmetic; its owner serialises the calls.
class AudioChunkClock {
  public:
    static constexpr qint64 kResyncNs = 40'000'000;

    explicit AudioChunkClock(int sampleRate) : rate_(sampleRate) {}

    // The start of the next block of `frames` sample frames (a hole the server reported counts
    // as a block). `recordedNs` is the server's account of when the block's first sample was
    // recorded, absent when it has none; `arrivedNs` anchors the clock only when the server has
    // not given an account for the first block.
    qint64 timeBlock(qint64 frames, std::optional<qint64> recordedNs, qint64 arrivedNs);

  private:
    qint64 rate_;
    bool anchored_ = false;
    qint64 anchorNs_ = 0;
    qint64 framesSinceAnchor_ = 0;
};

}  // namespace quillorbit
