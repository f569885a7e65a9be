/*
 * Checks what the editor tells its three preview audio players, using test players that write
 * calls to a log and make no sound. The fixture keeps the logs and hands the players to the editor
 * through its services. The tests then change the project, undo or re-rate a speed range and read
 * the logs. Each log is shared between fixture and player, so it can still be read after the
 * editor and its players are destroyed.
 */
#include "EditorFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillorbit {
namespace {

using namespace editor_fixtures;

// What the editor asked of a player.
struct PlayerLog {
    QList<std::optional<QUrl>> configured;
    // Filled by the track players' sync(); entry i in this list and in the next comes from the
    // same call.
    QList<float> syncedRates;
    QList<bool> syncedPlaying;
    std::function<void(double)> durationCallback;
};

class RecordingTrackPlayer : public TimelineAudioPreviewPlayer {
  public:
    explicit RecordingTrackPlayer(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {}
    void configure(const std::optional<QUrl>& url) override { log_->configured.append(url); }
    void play(double, float, float) override {}
    void sync(double, float, float rate, bool shouldPlay) override {
        log_->syncedRates.append(rate);
        log_->syncedPlaying.append(shouldPlay);
    }
    void seek(double) override {}
    void pause() override {}

  private:
    std::shared_ptr<PlayerLog> log_;
};

class RecordingMusicPlayer : public BackgroundMusicPreviewPlayer {
  public:
    explicit RecordingMusicPlayer(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {}
    void setDurationDidChange(std::function<void(double)> callback) override {
        // Keeps the callback so that a test can report a song length itself, also after the editor
        // is gone.
        log_->durationCallback = std::move(callback);
    }
    void configure(const std::optional<QUrl>& url) override { log_->configured.append(url); }
    void play(double, float, bool) override {}
    void seek(double, bool) override {}
    void sync(double, float, bool) override {}
    void pause() override {}

  private:
    std::shared_ptr<PlayerLog> log_;
};

struct PreviewAudioFixture : ::testing::Test {
    std::unique_ptr<ProjectFolder> folder = ProjectFolder::make();
    std::shared_ptr<PlayerLog> source = std::make_shared<PlayerLog>();
    std::shared_ptr<PlayerLog> mic = std::make_shared<PlayerLog>();
    std::shared_ptr<PlayerLog> music = std::make_shared<PlayerLog>();

    // Each opening gets new players, since the services are moved into the editor, but they write
    // to the fixture's same logs.
    std::unique_ptr<EditorVM> open(const RecordingProject& project) {
        EditorServices services;
        services.sourceAudioPreviewPlayer = std::make_unique<RecordingTrackPlayer>(source);
        services.micAudioPreviewPlayer = std::make_unique<RecordingTrackPlayer>(mic);
        services.backgroundMusicPreviewPlayer = std::make_unique<RecordingMusicPlayer>(music);
        return openSynchronously(project, std::move(services));
    }
};

TEST_F(PreviewAudioFixture, PlayersArePointedAtTheirFiles) {
    RecordingProject& p = folder->project;
    const QUrl song = QUrl::fromLocalFile(folder->path("song.mp3"));
    p.style.backgroundMusicURL = song;
    p.micAudioFileURL = p.videoFileURL;  // the same file as the recording's sound
    const auto editor = open(p);
    EXPECT_EQ(source->configured.first(), std::optional(p.videoFileURL));
    // A microphone file equal to the recording is not given to the microphone player, so the same
    // sound is not played twice.
    EXPECT_EQ(mic->configured.first(), std::nullopt);
    EXPECT_EQ(music->configured.first(), std::optional(song));

    // Calling an empty std::function throws, so the test stops here if the editor set no callback.
    ASSERT_TRUE(music->durationCallback);
    music->durationCallback(93.5);
    EXPECT_EQ(editor->backgroundMusicDuration(), 93.5);

    // A separate system-audio file and microphone file.
    const QUrl system = QUrl::fromLocalFile(folder->path("system.m4a"));
    const QUrl micFile = QUrl::fromLocalFile(folder->path("mic_audio.m4a"));
    RecordingProject changed = editor->project();
    changed.systemAudioFileURL = system;
    changed.micAudioFileURL = micFile;
    editor->changeProject([&](RecordingProject& d) { d = changed; });
    EXPECT_EQ(source->configured.last(), std::optional(system));
    EXPECT_EQ(mic->configured.last(), std::optional(micFile));

    // Music changes and their undo re-point the music player.
    editor->removeBackgroundMusic();
    EXPECT_EQ(music->configured.last(), std::nullopt);
    editor->undo();
    EXPECT_EQ(music->configured.last(), std::optional(song));
}

TEST_F(PreviewAudioFixture, ReRatingASpeedRangeSyncsTheTrackPlayers) {
    const auto editor = open(folder->project);
    editor->setSpeed(2, 6, 2);
    const QUuid id = editor->editActions().first().id;
    // At 3 s the playhead lies in the 2 to 6 s range, so the new multiplier is the rate in force.
    // The single logged sync shows that neither setSpeed() nor moving the playhead synced the
    // players.
    editor->setPlayheadTime(3);
    editor->updateSpeedActionMultiplier(id, 3);
    ASSERT_EQ(source->syncedRates.size(), 1);
    EXPECT_EQ(source->syncedRates.first(), 3.0f);
    EXPECT_EQ(source->syncedPlaying.first(), false);  // paused: the players stay paused
    EXPECT_EQ(mic->syncedRates, source->syncedRates);
}

TEST_F(PreviewAudioFixture, ADurationReportedAfterTheEditorIsGoneIsDropped) {
    // The returned editor is a temporary and is destroyed at the end of this statement; the log
    // still holds its callback.
    open(folder->project);
    ASSERT_TRUE(music->durationCallback);
    music->durationCallback(12);  // must not touch the destroyed editor
}

}  // namespace
}  // namespace quillorbit
