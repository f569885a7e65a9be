/*
 * Turns a count of recorded frames into times on a steady clock, working in runs: within a run,
 * time is one anchor plus frames divided by rate, so blocks join without gaps. A new run collects
 * the anchors its accounts imply and settles on their median; until then its times are not usable.
 * After that, accounts only feed the drift check, which re-anchors the run when they stay off to
 * one side long enough. A discontinuity ends the run, and the next block opens another.
 */
#include "platform/audio/AudioChunkClock.h"

#include <algorithm>
#include <cstdlib>

namespace quillorbit {

namespace {

// The median of `values` (the upper one of an even count); reorders them.
qint64 chunkClockMedian(std::vector<qint64>& values) {
    // Needs at least one value, as an empty vector would leave nothing to dereference; the callers
    // ensure it.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

qint64 AudioChunkClock::add(qint64 frames, bool hole, std::optional<qint64> recordedNs,
                            qint64 arrivedNs) {
    if (!started_ || discontinuity_) {
        if (started_) {
            previousEndNs_ = nextNs();
        }
        started_ = true;
        discontinuity_ = false;
        runStart_ = position_;
        anchorNs_.reset();
        implied_.clear();
        arrivalAnchorNs_ = arrivedNs;
    }
    const qint64 position = position_;
    const qint64 intoRunNs = (position - runStart_) * 1'000'000'000 / rate_;
    if (!anchorNs_) {
        if (recordedNs) {
            // At 48000 Hz, a block 24000 frames into the run and recorded at 10.5 s implies an
            // anchor of 10.0 s.
            implied_.push_back(*recordedNs - intoRunNs);
        }
    } else if (recordedNs) {
        if (const std::optional<qint64> by =
                followDrift(*recordedNs - timeOf(position), position)) {
            // Taken before runStart_ changes, because timeOf() reads it.
            const qint64 from = timeOf(position);
            countMove(*by);
            runStart_ = position;
            anchorNs_ = from + *by;
        }
    }
    position_ += frames;
    if (hole) {
        moves_.holeFrames += frames;
        // Derived from the total rather than summed per hole, so rounding does not build up.
        moves_.holeNs = moves_.holeFrames * 1'000'000'000 / rate_;
    }
    if (!anchorNs_) {
        const qint64 runNs = (position_ - runStart_) * 1'000'000'000 / rate_;
        if ((runNs >= kSettleNs && implied_.size() >= static_cast<size_t>(kSettleMinAccounts)) ||
            runNs >= kSettleMostNs) {
            settleNow();
        }
    }
    return position;
}

void AudioChunkClock::serverDiscontinuity() {
    if (!started_) {
        return;  // the first run settles on its own accounts
    }
    // The ending run needs its anchor now, since the next add() takes the new run's previous end
    // from it.
    settleNow();
    discontinuity_ = true;
}

void AudioChunkClock::settleNow() {
    if (!started_ || anchorNs_) {
        return;
    }
    if (!implied_.empty()) {
        anchorNs_ = chunkClockMedian(implied_);
    } else {
        // Without accounts the run continues where the last one ended, which counts as no move; a
        // first run takes its first block's arrival.
        anchorNs_ = previousEndNs_.value_or(arrivalAnchorNs_);
    }
    if (previousEndNs_) {
        countMove(*anchorNs_ - *previousEndNs_);
    }
    implied_.clear();
    stepDifferences_.clear();
    stepStart_ = runStart_;
    driftRun_.clear();
}

qint64 AudioChunkClock::timeOf(qint64 position) const {
    return anchorNs_.value_or(0) + (position - runStart_) * 1'000'000'000 / rate_;
}

void AudioChunkClock::countMove(qint64 byNs) {
    if (byNs > 0) {
        ++moves_.count;
        moves_.forwardNs += byNs;
    } else if (byNs < 0) {
        ++moves_.count;
        moves_.backNs -= byNs;
    }
}

std::optional<qint64> AudioChunkClock::followDrift(qint64 differenceNs, qint64 position) {
    stepDifferences_.push_back(differenceNs);
    if ((position - stepStart_) * 1'000'000'000 / rate_ < kDriftStepNs) {
        return std::nullopt;
    }
    stepStart_ = position;
    if (stepDifferences_.size() < static_cast<size_t>(kDriftStepMinAccounts)) {
        // Leaves driftRun_ alone, so a sparse step neither extends nor breaks the run.
        stepDifferences_.clear();  // too few accounts to say anything
        return std::nullopt;
    }
    const qint64 median = chunkClockMedian(stepDifferences_);
    // Beyond the bound only when three in four of its accounts are, on the median's side: the
    // median of accounts split on both sides says nothing.
    const auto beyond = std::count_if(
        stepDifferences_.begin(), stepDifferences_.end(), [median](qint64 difference) {
            return std::llabs(difference) > kDriftBoundNs && (difference > 0) == (median > 0);
        });
    // With 10 accounts, 8 beyond the bound pass (32 >= 30) and 7 do not (28).
    const qint64 step = beyond * 4 >= static_cast<qint64>(stepDifferences_.size()) * 3 ? median : 0;
    stepDifferences_.clear();
    if (std::llabs(step) <= kDriftBoundNs ||
        (!driftRun_.empty() && (driftRun_.front() > 0) != (step > 0))) {
        // A step of opposite sign then starts a new run itself.
        driftRun_.clear();
    }
    if (std::llabs(step) <= kDriftBoundNs) {
        return std::nullopt;
    }
    driftRun_.push_back(step);
    if (static_cast<qint64>(driftRun_.size()) * kDriftStepNs < kDriftWindowNs) {
        return std::nullopt;
    }
    // Only the latest steps set the correction, so it matches the drift as it stands now.
    std::vector<qint64> recent(
        driftRun_.end() - std::min<std::ptrdiff_t>(kDriftRecentSteps,
                                                   static_cast<std::ptrdiff_t>(driftRun_.size())),
        driftRun_.end());
    driftRun_.clear();
    return chunkClockMedian(recent);
}

}  // namespace quillorbit
