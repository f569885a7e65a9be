/*
 * Checks how a sound file becomes a short run of mono samples and how resource files are found on
 * disk. Most audio inputs are generated by ffmpeg into a temporary folder and then loaded with a
 * target rate and a longest duration, so that sample counts and fade values can be worked out by
 * hand. The resource search runs once against the shipped sounds and once against a folder tree
 * that the test lays out itself.
 */
#include "processing/audio/SoundEffectLibrary.h"
#include "processing/audio/SoundEffectMixer.h"

#include "platform/desktop/AppResources.h"
#include "platform/media/MediaError.h"

#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace quillorbit;
using namespace quillorbit::testing;

namespace {

// GoogleTest makes a new fixture object for each test, so no test sees files left by another, and
// the folder goes with its object.
class SoundEffectMixerTest : public ::testing::Test {
  protected:
    QString fixture(const QString& name, const QStringList& args) {
        const QString path = dir_.filePath(name);
        // ffmpeg takes the output path last and picks the container from its extension, so the
        // name given decides the file type.
        ffmpeg(args + QStringList{path});
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(SoundEffectMixerTest, ReadsAtMostMaxDurationAtTheTargetRateWithFades) {
    // 2 s of stereo 48 kHz: 0.32 s are 15360 source frames, 14112 at 44.1 kHz.
    const QString click = fixture(
        "click.m4a", {"-f", "lavfi", "-i", "sine=f=1000:r=48000:d=2", "-ac", "2", "-c:a", "aac"});
    // The file is longer than the limit, so the limit sets the length. Two samples of slack allow
    // for rounding when resampling.
    const std::vector<float> s = SoundEffectMixer::loadMonoSamples(click, 44100, 0.32);
    EXPECT_NEAR(static_cast<double>(s.size()), 14112, 2);

    // A constant 0.5 at the file's own rate shows the fade's shape: 264 samples (6 ms) each
    // end, linear from 0.
    const QString constant = fixture(
        "constant.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5:s=44100:d=1", "-c:a", "pcm_f32le"});
    const std::vector<float> c = SoundEffectMixer::loadMonoSamples(constant, 44100, 0.24);
    ASSERT_EQ(c.size(), 10584U);  // ⌈44100 × 0.24⌉
    // Sample i of the fade is 0.5 × i / 264: 0 at the first, 0.25 at 132 and just under 0.5 at
    // 263. The same values are expected counting back from the end.
    for (size_t i : {size_t{0}, size_t{1}, size_t{132}, size_t{263}}) {
        EXPECT_NEAR(c[i], 0.5f * static_cast<float>(i) / 264, 1e-6f) << i;
        EXPECT_NEAR(c[c.size() - 1 - i], 0.5f * static_cast<float>(i) / 264, 1e-6f) << i;
    }
    // The first sample past the ramp is already at full level.
    EXPECT_NEAR(c[264], 0.5f, 1e-6f);
    EXPECT_NEAR(c[c.size() / 2], 0.5f, 1e-6f);

    // A shorter file gives all of itself.
    EXPECT_EQ(SoundEffectMixer::loadMonoSamples(constant, 44100, 5.0).size(), 44100U);
}

TEST_F(SoundEffectMixerTest, TinySoundsAreNotFaded) {
    const QString tiny = fixture("tiny.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5:s=44100:d=1",
                                              "-af", "atrim=end_sample=3", "-c:a", "pcm_f32le"});
    // With three samples a fade would pull the first and last to 0, so an unchanged 0.5 throughout
    // shows that none was applied.
    const std::vector<float> s = SoundEffectMixer::loadMonoSamples(tiny, 44100, 1.0);
    ASSERT_EQ(s.size(), 3U);
    for (float v : s) {
        EXPECT_NEAR(v, 0.5f, 1e-6f);
    }
}

TEST_F(SoundEffectMixerTest, UnreadableFilesThrow) {
    // Bytes that are no audio and a path that does not exist must both surface as the same error
    // type.
    const QString junk = dir_.filePath("junk.mp3");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("definitely not audio");
    f.close();
    EXPECT_THROW(SoundEffectMixer::loadMonoSamples(junk, 44100, 0.3), MediaError);
    EXPECT_THROW(SoundEffectMixer::loadMonoSamples(dir_.filePath("none.mp3"), 44100, 0.3),
                 MediaError);
}

// The shipped sounds are found beside the build tree's executables and decode to short clips.
TEST_F(SoundEffectMixerTest, ShippedSoundsAreFoundAndDecode) {
    const auto click = SoundEffectLibrary::clickSound();
    const auto key = SoundEffectLibrary::keySound();
    ASSERT_TRUE(click.has_value());
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(click->endsWith("share/quillorbit/Sounds/mouseclick.mp3"));
    EXPECT_TRUE(key->endsWith("share/quillorbit/Sounds/key.mp3"));
    for (const QString& path : {*click, *key}) {
        const std::vector<float> s = SoundEffectMixer::loadMonoSamples(path, 48000, 0.32);
        // The limit is 0.32 × 48000 = 15360 samples; more than 2000 means at least about 42 ms of
        // sound. The peak below rules out a clip that decodes to silence.
        EXPECT_GT(s.size(), 2000U) << path.toStdString();
        float peak = 0;
        for (float v : s) {
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.05f) << path.toStdString();
    }
    EXPECT_FALSE(SoundEffectLibrary::bundledURL("nothing", "mp3").has_value());
}

TEST_F(SoundEffectMixerTest, ResourcesAreSearchedUpFromTheExecutable) {
    QDir root(dir_.path());
    ASSERT_TRUE(root.mkpath("prefix/bin"));
    ASSERT_TRUE(root.mkpath("prefix/share/quillorbit/Sounds"));
    ASSERT_TRUE(root.mkpath("tree/share/quillorbit/Sounds"));
    ASSERT_TRUE(root.mkpath("tree/tests/processing"));
    // Opening for writing is enough to create these as empty files, since the search is only asked
    // for paths. The last one lies in the root, outside both resource folders.
    for (const char* f : {"prefix/share/quillorbit/Sounds/a.mp3",
                          "tree/share/quillorbit/Sounds/a.mp3", "secret.txt"}) {
        QFile file(root.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Installed: <prefix>/bin → <prefix>/share/quillorbit.
    EXPECT_EQ(AppResources::findFrom(root.filePath("prefix/bin"), "Sounds/a.mp3"),
              root.filePath("prefix/share/quillorbit/Sounds/a.mp3"));
    // Build tree: the executable sits folders below <build>/share/quillorbit.
    EXPECT_EQ(AppResources::findFrom(root.filePath("tree/tests/processing"), "Sounds/a.mp3"),
              root.filePath("tree/share/quillorbit/Sounds/a.mp3"));
    // The resource folder exists here but the file does not, so the search ends without a result.
    EXPECT_FALSE(AppResources::findFrom(root.filePath("tree/tests/processing"), "Sounds/b.mp3"));
    // Joined to prefix/share/quillorbit, the three steps up lead to the root, where this file does
    // exist. Nothing may be returned for it, because it lies outside the resource folder.
    EXPECT_FALSE(AppResources::findFrom(root.filePath("prefix/bin"), "../../../secret.txt"));
    EXPECT_FALSE(AppResources::findFrom(root.filePath("prefix/bin"), "Sounds"));  // a folder
}

}  // namespace
