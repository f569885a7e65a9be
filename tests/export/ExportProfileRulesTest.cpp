/*
 * Pins down the limits ExportProfileRules puts on an export profile and the encoder values it
 * derives from one. profileOf builds the inputs, in or out of range; the tests pass them to the
 * rule functions and compare the results with fixed values. The rules are called without an object
 * and the tests share no state, so each test can run alone.
 */
#include "export/ExportProfileRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillorbit {
namespace {

// Leaves id and format at their defaults, so a test that depends on the format sets it afterwards.
// Without mbps the profile carries no explicit bitrate.
ExportProfile profileOf(qint64 w, qint64 h, qint64 fps, VideoCodec codec, float quality,
                        std::optional<double> mbps = {}) {
    ExportProfile p;
    p.width = w;
    p.height = h;
    p.fps = fps;
    p.codec = codec;
    p.quality = quality;
    p.averageBitrateMbps = mbps;
    return p;
}

TEST(ExportProfileRules, SanitizesProfiles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ExportProfile bad =
        profileOf(4, 9000, 0, VideoCodec::hevc, std::numeric_limits<float>::quiet_NaN(), -3.0);
    // Each bad value has its own remedy: width 4 rises to 16, height 9000 drops to 8192, fps 0
    // becomes 1, a NaN quality becomes 0.8, and a negative bitrate is dropped rather than raised.
    const ExportProfile p = ExportProfileRules::sanitizedProfile(bad);
    EXPECT_EQ(p.width, 16);
    EXPECT_EQ(p.height, 8192);
    EXPECT_EQ(p.fps, 1);
    EXPECT_FLOAT_EQ(p.quality, 0.8f);
    EXPECT_FALSE(p.averageBitrateMbps);
    EXPECT_EQ(p.id, bad.id);
    EXPECT_EQ(p.codec, VideoCodec::hevc);

    struct Case {
        std::optional<double> in;
        std::optional<double> out;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt},
                                           {0.0, std::nullopt},
                                           {nan, std::nullopt},
                                           {0.5, 1.0},
                                           {500.0, 240.0},
                                           {20.0, 20.0}}) {
        // A positive bitrate is clamped to 1–240 Mbps, while zero and NaN count as no bitrate at
        // all.
        const auto got = ExportProfileRules::sanitizedProfile(
                             profileOf(1920, 1080, 500, VideoCodec::h264, 7, c.in))
                             .averageBitrateMbps;
        EXPECT_EQ(got, c.out);
    }
    const ExportProfile high =
        ExportProfileRules::sanitizedProfile(profileOf(1920, 1080, 500, VideoCodec::h264, 7));
    EXPECT_EQ(high.fps, 120);
    EXPECT_FLOAT_EQ(high.quality, 1.0f);
    EXPECT_FLOAT_EQ(
        ExportProfileRules::sanitizedProfile(profileOf(1920, 1080, 30, VideoCodec::h264, 0.01f))
            .quality,
        0.1f);
}

TEST(ExportProfileRules, AverageBitrate) {
    struct Case {
        ExportProfile p;
        qint64 bits;
    };
    // Without an explicit bitrate the H.264 rows follow width × height × fps × 0.22 × quality:
    // 1920 × 1080 × 60 × 0.22 × 0.8 = 21,897,216. The HEVC row fits a factor of 0.14. The computed
    // rate is raised to at least 2,000,000, but an explicit one may go down to 1,000,000; both
    // stop at 240,000,000.
    const std::vector<Case> cases = {
        {profileOf(1920, 1080, 60, VideoCodec::h264, 0.8f), 21'897'216},
        {profileOf(3840, 2160, 60, VideoCodec::hevc, 1.0f), 69'672'960},
        {profileOf(800, 600, 15, VideoCodec::h264, 0.6f), 2'000'000},    // 950,400 raised
        {profileOf(1920, 1080, 30, VideoCodec::h264, 0.2f), 5'474'304},  // quality counts as 0.4
        {profileOf(1920, 1080, 60, VideoCodec::h264, 0.8f, 20.0), 20'000'000},
        {profileOf(1920, 1080, 60, VideoCodec::h264, 0.8f, 0.5), 1'000'000},
        {profileOf(1920, 1080, 60, VideoCodec::h264, 0.8f, 500.0), 240'000'000},
        {profileOf(8192, 8192, 120, VideoCodec::h264, 1.0f), 240'000'000},
        {profileOf(1920, 1080, 30, VideoCodec::h264, std::numeric_limits<float>::quiet_NaN()),
         10'948'608},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportProfileRules::averageBitrate(c.p), c.bits)
            << c.p.width << "x" << c.p.height << "@" << c.p.fps;
    }
}

TEST(ExportProfileRules, EncoderSettings) {
    ExportProfile p = profileOf(1081, 721, 24, VideoCodec::hevc, 0.2f);
    p.format = ExportFormat::mov;
    const ExportEncoderSettings e = ExportProfileRules::encoderSettings(p);
    EXPECT_TRUE(e.quickTime);
    EXPECT_TRUE(e.hevc);
    // Odd sides lose one pixel, so the encoder gets even dimensions.
    EXPECT_EQ(e.width, 1080);
    EXPECT_EQ(e.height, 720);
    EXPECT_EQ(e.frameRate, 24);
    EXPECT_EQ(e.keyFrameInterval, 24);
    EXPECT_FLOAT_EQ(e.quality, 0.2f);  // written as given
    EXPECT_EQ(e.averageBitRate, ExportProfileRules::averageBitrate(p));
    p.format = ExportFormat::mp4;
    p.codec = VideoCodec::h264;
    EXPECT_FALSE(ExportProfileRules::encoderSettings(p).quickTime);
    EXPECT_FALSE(ExportProfileRules::encoderSettings(p).hevc);
    EXPECT_EQ(ExportProfileRules::fileExtension(p), "mp4");
}

}  // namespace
}  // namespace quillorbit
