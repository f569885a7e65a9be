#pragma once

#include "model/StyleEnums.h"

#include <QUrl>

#include <optional>

namespace quillorbit {

// Plays short click and key sounds: from a sound file when one applies, otherwise synthesised.
// Main thread only; no call blocks for long and none throws.
class ClickPreviewPlayer {
  public:
    virtual ~ClickPreviewPlayer() = default;
    virtual void playClick(float volume, ClickSoundStyle style,
                           const std::optional<QUrl>& fileURL) = 0;
    virtual void playKeyboard(float volume, KeyboardSoundStyle style,
                              const std::optional<QUrl>& fileURL) = 0;
    // Silences every sound.
    virtual void stop() = 0;
};

}  // namespace quillorbit
