/*
 * Exports one short movie twice with the same ExportVM, first with its sound and then with its
 * system-audio file missing. A sound that can't be read must not fail the export: the video is
 * delivered silent, and the controller raises a flag instead.
 */
#include "export/ExportVM.h"

#include "export/ExportTestSupport.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quillorbit {
namespace {

using namespace quillorbit::testing;

// A movie export with the controller's own sound assembly.
TEST(ExportSoundResult, AnUnreadableRecordingSoundIsDeliveredAndReported) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("rec.mov");
    makeRecording(movie, 2);
    ExportProfile profile = ExportProfile::web1080p();
    profile.width = 160;
    profile.height = 90;
    profile.fps = 15;
    ExportServices services;
    services.temporaryFolder = dir.path();
    ExportVM vm(std::move(services));
    const QString out = dir.filePath("out.mp4");
    vm.setOutputURL(QUrl::fromLocalFile(out));

    RecordingProject p = projectFor(movie, 2);
    // Effect sounds are off, so they can't mix with the recording's 440 Hz tone, which is measured
    // below.
    p.style.clickSoundEnabled = false;
    p.style.keyboardSoundEnabled = false;
    QFuture<QUrl> withSound = vm.startExport(p, profile);
    waitFor(withSound);
    ASSERT_EQ(outcome(withSound), "success");
    EXPECT_FALSE(vm.lastExportMissedRecordingSound());
    const auto left = channelOf(decodeAudio(out), 2, 0);
    EXPECT_NEAR(dominantFrequency(left, 48000, 0.5, 1.5, 200, 1000, 5), 440, 10);

    // The system-audio file is gone: the video is still delivered, without sound, and the
    // controller says why.
    p.systemAudioFileURL = QUrl::fromLocalFile(dir.filePath("missing.m4a"));
    QFuture<QUrl> without = vm.startExport(p, profile);
    waitFor(without);
    ASSERT_EQ(outcome(without), "success");
    EXPECT_TRUE(vm.lastExportMissedRecordingSound());
    // Both exports are read from the same out.mp4, which had sound after the first, so the absent
    // audio stream also shows that the second export replaced it.
    EXPECT_TRUE(streamOfType(ffprobe(out), "audio").isEmpty());
    EXPECT_FALSE(streamOfType(ffprobe(out), "video").isEmpty());
}

}  // namespace
}  // namespace quillorbit
