/*
 * Checks the generated click sounds sample by sample, at full, halved, excessive and negative
 * volume. The tests pin the exact length of each style's buffer, the frame where sound gives way
 * to silence, and how volume scales the samples. The last test recomputes a click through sampleAt
 * with the second hit muted, so the first difference from the buffer shows where that hit begins.
 */
#include "processing/audio/ClickSoundSynthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillorbit;

namespace {

TEST(ClickSoundSynthesizer, BufferLengthsAndSilentTails) {
    struct Case {
        ClickSoundStyle style;
        size_t buffer;
        size_t synthesised;
    };
    const Case cases[] = {
        {ClickSoundStyle::provided, 4189, 3087},   {ClickSoundStyle::mouse, 4189, 3087},
        {ClickSoundStyle::trackpad, 3528, 2293},   {ClickSoundStyle::soft, 3924, 2822},
        {ClickSoundStyle::typewriter, 5292, 4189}, {ClickSoundStyle::custom, 4189, 3087},
    };
    for (const Case& c : cases) {
        const std::vector<float> b = ClickSoundSynthesizer::makeClickBuffer(1.0f, c.style);
        // Stops the test on a wrong length, since the iterators and indices below rely on it. For
        // `mouse`, 4189 − 3087 leaves a tail of 1102 zeros.
        ASSERT_EQ(b.size(), c.buffer) << static_cast<int>(c.style);
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(c.synthesised), b.end(),
                                [](float s) { return s == 0.0f; }))
            << static_cast<int>(c.style);
        // The synthesised part sounds up to its end and stays within full scale.
        float head = 0;
        for (size_t i = 0; i < c.synthesised; ++i) {
            EXPECT_LE(std::abs(b[i]), 1.0f);
            head = std::max(head, std::abs(b[i]));
        }
        EXPECT_GT(head, 0.05f) << static_cast<int>(c.style);
        // Together with the all-zero tail this fixes the boundary exactly: a sound ending one
        // frame early would leave a zero here.
        EXPECT_NE(b[c.synthesised - 1], 0.0f) << static_cast<int>(c.style);
        EXPECT_EQ(b[0], 0.0f);  // the 1.2 ms onset starts from nothing
    }
}

TEST(ClickSoundSynthesizer, VolumeIsLimitedAndDeterministic) {
    const auto full = ClickSoundSynthesizer::makeClickBuffer(1.0f, ClickSoundStyle::mouse);
    EXPECT_EQ(ClickSoundSynthesizer::makeClickBuffer(1.5f, ClickSoundStyle::mouse), full);
    // Exact equality on a repeated call means that no state or fresh randomness may enter the
    // samples.
    EXPECT_EQ(ClickSoundSynthesizer::makeClickBuffer(1.0f, ClickSoundStyle::mouse), full);
    const auto half = ClickSoundSynthesizer::makeClickBuffer(0.5f, ClickSoundStyle::mouse);
    for (size_t i = 0; i < full.size(); ++i) {
        ASSERT_NEAR(half[i], 0.5f * full[i], 1e-7f) << i;
    }
    // A volume below zero counts as zero but keeps the buffer length.
    const auto muted = ClickSoundSynthesizer::makeClickBuffer(-1.0f, ClickSoundStyle::mouse);
    ASSERT_EQ(muted.size(), full.size());
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](float s) { return s == 0.0f; }));
    // Styles differ.
    EXPECT_NE(ClickSoundSynthesizer::makeClickBuffer(1.0f, ClickSoundStyle::soft),
              ClickSoundSynthesizer::makeClickBuffer(1.0f, ClickSoundStyle::trackpad));
}

// The second hit of `trackpad` begins at frame 1103, the first frame at or after 0.025 s
// (0.025 × 44100 = 1102.5): before it the click equals the first hit alone.
TEST(ClickSoundSynthesizer, SecondHitStartsAtItsDelay) {
    const auto click = ClickSoundSynthesizer::makeClickBuffer(1.0f, ClickSoundStyle::trackpad);
    ClickSoundParameters firstOnly = ClickSoundSynthesizer::parameters(ClickSoundStyle::trackpad);
    firstOnly.secondHitGain = 0;
    for (int i = 0; i < 1103; ++i) {
        ASSERT_EQ(click[static_cast<size_t>(i)],
                  ClickSoundSynthesizer::sampleAt(firstOnly, i, 44100, 1.0f))
            << i;
    }
    // Frame 1103 lies half a frame past the delay (1103 − 1102.5), so the second hit already adds
    // a little, unlike frame 0, which is exactly zero.
    EXPECT_NE(click[1103], ClickSoundSynthesizer::sampleAt(firstOnly, 1103, 44100, 1.0f));
    // Well into the second hit it is clearly audible.
    float difference = 0;
    for (int i = 1150; i < 1400; ++i) {
        difference = std::max(difference,
                              std::abs(click[static_cast<size_t>(i)] -
                                       ClickSoundSynthesizer::sampleAt(firstOnly, i, 44100, 1.0f)));
    }
    EXPECT_GT(difference, 0.01f);
}

}  // namespace
