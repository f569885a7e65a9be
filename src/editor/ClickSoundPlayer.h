#pragma once

#include "editor/ClickPreviewPlayer.h"
#include "platform/audio/AudioPlayback.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace quillorbit {

// The preview's click and key sounds on one AudioPlayback queue stream, opened with the first
// sound. A sound file applies for the shipped and the user's styles: it is decoded once, kept,
// and replaces whatever still plays; a file that cannot be decoded falls back to synthesis. A
// synthesised click queues behind the clicks still playing. Without a sound server nothing
// plays and nothing is reported.
class ClickSoundPlayer final : public ClickPreviewPlayer {
  public:
    // Opens the queue stream; throws Error when it cannot.
    using QueueFactory = std::function<std::unique_ptr<AudioPlayback>()>;
    // Decodes a sound file; throws Error when it cannot.
    using SoundLoader = std::function<PcmBuffer(const QString& path)>;

    // Sound files longer than this are cut.
    static constexpr double kMaxFileSeconds = 5;

    // An absent loader decodes with the media layer.
    explicit ClickSoundPlayer(QueueFactory openQueue, SoundLoader load = {});

    void playClick(float volume, ClickSoundStyle style,
                   const std::optional<QUrl>& fileURL) override;
    void playKeyboard(float volume, KeyboardSoundStyle style,
                      const std::optional<QUrl>& fileURL) override;
    void stop() override;

  private:
    // Plays the file at `path`; false when it cannot be decoded.
    bool playFile(const QString& path, float volume);
    void playSynthesised(float volume, ClickSoundStyle style);
    AudioPlayback* queue();

    QueueFactory openQueue_;
    SoundLoader load_;
    std::unique_ptr<AudioPlayback> queue_;
    bool queueFailed_ = false;
    QHash<QString, PcmBuffer> decoded_;
};

}  // namespace quillorbit
