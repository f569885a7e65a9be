#pragma once

#include "export/ExportMovieEncoder.h"
#include "model/ExportProfile.h"

#include <QSize>

namespace quillorbit {

// The rules that make an export profile safe to encode with. Pure; any thread.
class ExportProfileRules {
  public:
    ExportProfileRules() = delete;

    // A repaired copy: width and height clamped to 16...8192, fps to 1...120, quality to
    // 0.1...1 (0.8 when not finite), an explicit bit rate that is not finite and positive
    // removed and any other clamped to 1...240 Mbit/s; every other field as it is.
    static ExportProfile sanitizedProfile(const ExportProfile& profile);

    // Average video bit rate in bits per second: the explicit rate (clamped to 1...240 Mbit/s)
    // when finite and positive; otherwise height × width × fps × (0.14 for HEVC, 0.22 for
    // H.264) × quality (clamped to 0.4...1, 0.8 when not finite), each factor at least 1,
    // truncated and clamped to 2,000,000...240,000,000.
    static qint64 averageBitrate(const ExportProfile& profile);

    // The picture size the encoder gets: the profile's size rounded down to even numbers
    // (4:2:0 video needs even sides), at least 2 × 2.
    static QSize encodedSize(const ExportProfile& profile);

    // The encoder settings of a (sanitised) profile: QuickTime for `mov` and MPEG-4 otherwise,
    // its codec, the encoded size, its frame rate as the expected rate, one key frame at least
    // every second, the average bit rate above, its quality, and one and a half encoder threads
    // per core the process may run on.
    static ExportEncoderSettings encoderSettings(const ExportProfile& profile);

    // "mov" for `mov`, "mp4" otherwise.
    static QString fileExtension(const ExportProfile& profile);

    // The extension of an exported file of `format`: "mp4", "gif" or "mov".
    static QString extension(ExportFormat format);
};

}  // namespace quillorbit
