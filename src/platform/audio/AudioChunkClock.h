#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace quillorbit {

// Times the blocks of a record stream by the stream's own sample count: every block starts where
// the one before it ended (anchor + frames / rate), whenever the reader got to it, and a hole the
// server reports moves the time on by its length like a block.
//
// The anchor is the server's account of when the sound was recorded, which is an interpolated
// estimate: right after a stream starts (or its device resumes) it is off by up to a hundred
// milliseconds for the first tenth of a second or so, and on a busy machine single accounts, or
// bursts of them lasting seconds, stray by tens of milliseconds. So no one account places
// anything:
// - A run of blocks (the first blocks of the stream, or those after serverDiscontinuity())
//   waits unanchored until it holds kSettleNs of sound with kSettleMinAccounts accounts (or
//   kSettleMostNs of sound whatever it holds, or settleNow()); then the median of the anchors
//   its accounts imply anchors every block of the run, the first one included. Its owner holds
//   those blocks back until then (settled()). A run without any account anchors at the first
//   block's arrival (the stream's first run) or goes on from the run before it.
// - The clock moves away from the count otherwise only for drift that stays (a sound card's
//   clock running apart from the steady clock, tens of parts per million: milliseconds a
//   minute): the accounts are taken by kDriftStepNs of sound, a step with at least
//   kDriftStepMinAccounts accounts is beyond the bound when three in four of them are more than
//   kDriftBoundNs from the count on the side of their median; when every such step for
//   kDriftWindowNs has been beyond it on the same side, the clock moves by the median of the
//   last kDriftRecentSteps steps' medians. A burst of strays, however large, and an offset that is
//   undone within the window never move it.
// Every move is counted (moves()): a run after a discontinuity anchored away from where the run
// before it ended, and drift. Holes are counted apart. Pure arithmetic on the numbers it is
// given; not thread-safe: its owner serialises every call.
class AudioChunkClock {
  public:
    static constexpr qint64 kSettleNs = 500'000'000;
    static constexpr int kSettleMinAccounts = 10;
    static constexpr qint64 kSettleMostNs = 2'000'000'000;
    static constexpr qint64 kDriftBoundNs = 40'000'000;
    static constexpr qint64 kDriftStepNs = 1'000'000'000;
    static constexpr int kDriftStepMinAccounts = 5;
    static constexpr qint64 kDriftWindowNs = 60'000'000'000;
    static constexpr int kDriftRecentSteps = 10;

    // What moved the clock away from the sample count so far.
    struct Moves {
        int count = 0;          // moves other than holes
        qint64 forwardNs = 0;   // of those, forward (a gap before the block that moved)
        qint64 backNs = 0;      // of those, back (the block overlaps the one before it)
        qint64 holeFrames = 0;  // holes the server reported, in sample frames
        qint64 holeNs = 0;      // the same as time
    };

    explicit AudioChunkClock(int sampleRate) : rate_(sampleRate) {}

    // Takes the next block of `frames` sample frames (`hole`: frames the server reported it did
    // not record). `recordedNs` is the server's account of when its first sample was recorded,
    // absent when the server has none; `arrivedNs` is when it would have begun had it been read
    // as soon as recorded. Returns the block's position (the frames before it since the stream
    // began, holes included), whose time timeOf() gives once settled().
    qint64 add(qint64 frames, bool hole, std::optional<qint64> recordedNs, qint64 arrivedNs);
    // The server reported a discontinuity (its device suspended, resumed or changed): the blocks
    // so far are anchored now (settleNow()), and the blocks after it form a new run.
    void serverDiscontinuity();
    // Anchors the run waiting now, on the accounts it holds (its owner cannot wait for more: the
    // stream stops or ends).
    void settleNow();

    // Whether every block taken so far has its time (true before the first block).
    bool settled() const { return !started_ || anchorNs_.has_value(); }
    // The start of the block at `position` (as add() returned it) of the current run; only when
    // settled().
    qint64 timeOf(qint64 position) const;
    // Where the next block starts: the end of the last one. Only when settled() and a block was
    // taken.
    qint64 nextNs() const { return timeOf(position_); }
    bool started() const { return started_; }
    const Moves& moves() const { return moves_; }

  private:
    void countMove(qint64 byNs);
    // Takes the server's account `differenceNs` away from the count at a block at `position` of
    // a settled run; the move the clock makes for drift that stays, or none.
    std::optional<qint64> followDrift(qint64 differenceNs, qint64 position);

    qint64 rate_;
    bool started_ = false;
    bool discontinuity_ = false;  // the next block begins a new run
    qint64 position_ = 0;         // frames taken so far, holes included
    // The current run: where it begins, its anchor once settled, the anchors its accounts imply
    // while it waits, the anchor its first block's arrival implies, and where the run before it
    // ended (absent for the stream's first run).
    qint64 runStart_ = 0;
    std::optional<qint64> anchorNs_;
    std::vector<qint64> implied_;
    qint64 arrivalAnchorNs_ = 0;
    std::optional<qint64> previousEndNs_;
    // Drift: the accounts of the step under way, where it began, and the medians of the steps
    // beyond the bound on one side since the last one that was not.
    std::vector<qint64> stepDifferences_;
    qint64 stepStart_ = 0;
    std::vector<qint64> driftRun_;
    Moves moves_;
};

}  // namespace quillorbit
