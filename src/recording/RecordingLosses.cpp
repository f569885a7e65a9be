#include "recording/RecordingLosses.h"

#include <algorithm>

namespace quillorbit {

namespace {

// A length of sound for people: seconds with two decimals, and never "0.00" for a loss.
QString lossSeconds(qint64 frames, int sampleRate) {
    const double seconds = static_cast<double>(frames) / std::max(1, sampleRate);
    if (seconds < 0.005) {
        return QStringLiteral("less than 0.01");
    }
    return QString::number(seconds, 'f', 2);
}

}  // namespace

void RecordingLosses::addSound(Sound reason, qint64 frames) {
    if (frames > 0) {
        sound_[static_cast<size_t>(reason)] += frames;
    }
}

qint64 RecordingLosses::soundFrames(Sound reason) const {
    return sound_[static_cast<size_t>(reason)];
}

qint64 RecordingLosses::soundLeftOutFrames() const {
    qint64 total = 0;
    for (const qint64 frames : sound_) {
        total += frames;
    }
    return total;
}

QStringList RecordingLosses::report(const Names& names, int sampleRate,
                                    const QString& writerReason) const {
    QStringList lines;
    if (refusedPictures_ > 0) {
        lines.append(QStringLiteral("%1 %2 could not be written: %3")
                         .arg(refusedPictures_)
                         .arg(names.pictureFrames, writerReason));
    }
    if (refusedSoundBuffers_ > 0) {
        lines.append(QStringLiteral("%1 %2 could not be written: %3")
                         .arg(refusedSoundBuffers_)
                         .arg(names.soundBuffers, writerReason));
    }
    const qint64 behind = soundFrames(Sound::queueFull) + soundFrames(Sound::overlapped) +
                          soundFrames(Sound::streamBehind) + soundFrames(Sound::streamAtStop) +
                          soundFrames(Sound::heldTooLong);
    if (behind > 0) {
        lines.append(QStringLiteral("%1 s of %2 were left out because the recording could not "
                                    "keep up.")
                         .arg(lossSeconds(behind, sampleRate), names.sound));
    }
    if (const qint64 failed = soundFrames(Sound::streamFailure); failed > 0) {
        lines.append(QStringLiteral("%1 s of %2 recorded before its stream ended were left out.")
                         .arg(lossSeconds(failed, sampleRate), names.sound));
    }
    if (const qint64 undelivered = soundFrames(Sound::notDelivered); undelivered > 0) {
        lines.append(QStringLiteral("The sound server had not delivered the last %1 s of %2 "
                                    "when the recording stopped.")
                         .arg(lossSeconds(undelivered, sampleRate), names.sound));
    }
    if (const qint64 suspended = soundFrames(Sound::suspended); suspended > 0) {
        lines.append(QStringLiteral("The sound server kept the source suspended for %1 s; the %2 "
                                    "is silent there.")
                         .arg(lossSeconds(suspended, sampleRate), names.sound));
    }
    if (const qint64 silent = soundFrames(Sound::notRecorded); silent > 0) {
        lines.append(QStringLiteral("The sound server did not record %1 s of %2; the recording "
                                    "is silent there.")
                         .arg(lossSeconds(silent, sampleRate), names.sound));
    }
    if (outOfOrderPictures_ > 0) {
        lines.append(QStringLiteral("%1 %2 came out of order and were left out.")
                         .arg(outOfOrderPictures_)
                         .arg(names.pictureFrames));
    }
    return lines;
}

}  // namespace quillorbit
