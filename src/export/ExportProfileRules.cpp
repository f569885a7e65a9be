/*
 * Turns an export profile into bounded numbers for the encoder. encoderSettings() gathers the
 * results of encodedSize() and averageBitrate(), which clamp their inputs themselves and so do not
 * depend on sanitizedProfile() having run.
 */
#include "export/ExportProfileRules.h"

#include "platform/base/Numeric.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace quillorbit {

namespace {

constexpr double kMinMbps = 1;
constexpr double kMaxMbps = 240;

}  // namespace

ExportProfile ExportProfileRules::sanitizedProfile(const ExportProfile& profile) {
    ExportProfile p = profile;
    p.width = std::clamp<qint64>(p.width, 16, 8192);
    p.height = std::clamp<qint64>(p.height, 16, 8192);
    p.fps = std::clamp<qint64>(p.fps, 1, 120);
    // The finite test comes first because clamp hands NaN back unchanged: its comparisons with
    // both limits are false.
    p.quality = std::isfinite(p.quality) ? std::clamp(p.quality, 0.1f, 1.0f) : 0.8f;
    if (p.averageBitrateMbps) {
        const double v = *p.averageBitrateMbps;
        // Dropping the value makes averageBitrate() work one out from the picture instead. A small
        // positive rate is kept but raised: 0.5 becomes 1, and 500 becomes 240.
        if (!std::isfinite(v) || v <= 0) {
            p.averageBitrateMbps.reset();
        } else {
            p.averageBitrateMbps = std::clamp(v, kMinMbps, kMaxMbps);
        }
    }
    return p;
}

qint64 ExportProfileRules::averageBitrate(const ExportProfile& profile) {
    if (const auto mbps = profile.averageBitrateMbps; mbps && std::isfinite(*mbps) && *mbps > 0) {
        return saturatingCast<qint64>(std::clamp(*mbps, kMinMbps, kMaxMbps) * 1'000'000);
    }
    const double factor = profile.codec == VideoCodec::hevc ? 0.14 : 0.22;
    const double q = std::isfinite(profile.quality)
                         ? std::clamp(static_cast<double>(profile.quality), 0.4, 1.0)
                         : 0.8;
    // Multiplied as doubles, so large sides cannot overflow an integer product. 1080 × 1920 × 30 ×
    // 0.22 × 0.8 gives 10,948,608 bits per second for H.264; with HEVC's 0.14 it is 6,967,296.
    const double bits = static_cast<double>(std::max<qint64>(1, profile.height)) *
                        static_cast<double>(std::max<qint64>(1, profile.width)) *
                        static_cast<double>(std::max<qint64>(1, profile.fps)) * factor * q;
    // The floor matters for small pictures: 640 × 360 at 30 fps in H.264 with quality 0.8 comes to
    // 1,216,512 and is raised to 2,000,000.
    return std::clamp<qint64>(saturatingCast<qint64>(bits), 2'000'000, 240'000'000);
}

QSize ExportProfileRules::encodedSize(const ExportProfile& profile) {
    const auto even = [](qint64 v) {
        // Clearing the lowest bit rounds down to even, so 1081 becomes 1080. Clamping to 2 first
        // keeps a side of 1 or less from ending up as 0.
        return static_cast<int>(std::clamp<qint64>(v, 2, 1 << 16) & ~qint64{1});
    };
    return QSize(even(profile.width), even(profile.height));
}

ExportEncoderSettings ExportProfileRules::encoderSettings(const ExportProfile& profile) {
    ExportEncoderSettings e;
    e.quickTime = profile.format == ExportFormat::mov;
    e.hevc = profile.codec == VideoCodec::hevc;
    const QSize size = encodedSize(profile);
    e.width = size.width();
    e.height = size.height();
    e.frameRate = static_cast<int>(std::clamp<qint64>(profile.fps, 1, 1000));
    e.keyFrameInterval = e.frameRate;
    e.averageBitRate = averageBitrate(profile);
    // Passed on without a clamp, unlike the values above, so its range rests on
    // sanitizedProfile().
    e.quality = profile.quality;
    // The encoder's own choice for offline work: one and a half threads per core this process
    // may run on, so frame threads keep every core busy while others wait on their
    // references, and no more (each frame thread holds pictures of its own).
    e.threads = std::max(1, QThread::idealThreadCount() * 3 / 2);
    return e;
}

// A gif profile gets "mp4" here; extension() is the one that tells all three formats apart.
QString ExportProfileRules::fileExtension(const ExportProfile& profile) {
    return profile.format == ExportFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4");
}

QString ExportProfileRules::extension(ExportFormat format) {
    switch (format) {
        case ExportFormat::gif:
            return QStringLiteral("gif");
        case ExportFormat::mov:
            return QStringLiteral("mov");
        case ExportFormat::mp4:
            break;
    }
    return QStringLiteral("mp4");
}

}  // namespace quillorbit
