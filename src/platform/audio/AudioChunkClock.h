#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace quillorbit {

// Times the blocks of a record stream by the stream's own sample count. The first block anchors
// the clock (at the sound server's account of when its first sample was recorded, or at its
// arrival when the server has none); every later block starts where the one before it ended
// (anchor + frames / rate), whenever the reader got to it, and a hole the server reports moves
// the time on by its length like a block.
//
// The clock moves away from that count only
// - at the block after serverDiscontinuity() (the owner calls it when the server says the device
//   was suspended, resumed or changed): that block takes the server's account afresh;
// - for drift that stays: when the server's account differs from the count by more than
//   kDriftBoundNs, on the same side, for every block with an account over at least
//   kDriftWindowNs of sound (and kDriftMinEstimates accounts), the clock moves by the median of
//   those differences. One stray account, or a burst of them shorter than the window, never
//   moves it: the server's account is an interpolated estimate that strays by tens of
//   milliseconds on a busy machine.
// Every move is counted (moves()); holes are counted apart. Pure arithmetic on the numbers it is
// given; not thread-safe: its owner serialises every call.
class AudioChunkClock {
  public:
    static constexpr qint64 kDriftBoundNs = 40'000'000;
    static constexpr qint64 kDriftWindowNs = 2'000'000'000;
    static constexpr int kDriftMinEstimates = 10;

    // What moved the clock away from the sample count so far.
    struct Moves {
        int count = 0;          // moves other than holes
        qint64 forwardNs = 0;   // of those, forward (a gap before the block that moved)
        qint64 backNs = 0;      // of those, back (the block overlaps the one before it)
        qint64 holeFrames = 0;  // holes the server reported, in sample frames
        qint64 holeNs = 0;      // the same as time
    };

    explicit AudioChunkClock(int sampleRate) : rate_(sampleRate) {}

    // The start of the next block of `frames` sample frames. `recordedNs` is the server's account
    // of when its first sample was recorded, absent when the server has none; `arrivedNs`
    // anchors the clock only when the server has no account for the first block.
    qint64 timeBlock(qint64 frames, std::optional<qint64> recordedNs, qint64 arrivedNs);
    // The same for a hole of `frames` the server reported: time moves on by its length.
    qint64 timeHole(qint64 frames, std::optional<qint64> recordedNs, qint64 arrivedNs);
    // The server reported a discontinuity: the next block with an account starts at it.
    void serverDiscontinuity();

    // Whether a block has been timed yet.
    bool anchored() const { return anchored_; }
    // Where the next block starts: the end of the last one. Only when anchored().
    qint64 nextNs() const;
    const Moves& moves() const { return moves_; }

  private:
    qint64 place(qint64 frames, std::optional<qint64> recordedNs, qint64 arrivedNs);
    // Moves the anchor so that the next block starts at `startNs`, and counts the move.
    void moveTo(qint64 startNs);
    // Takes the server's account `differenceNs` away from the count at a block starting
    // `atFrames` after the anchor into the run of accounts beyond the bound; true when the run
    // has lasted long enough to move the clock.
    bool driftStays(qint64 differenceNs, qint64 atFrames);

    qint64 rate_;
    bool anchored_ = false;
    bool discontinuity_ = false;  // the next block with an account re-anchors
    qint64 anchorNs_ = 0;
    qint64 framesSinceAnchor_ = 0;
    Moves moves_;
    // The accounts beyond the bound on one side since the last one that was not, and the frame
    // (since the anchor) of the block the run began with.
    std::vector<qint64> driftRun_;
    qint64 driftRunStartFrames_ = 0;
};

}  // namespace quillorbit
