#pragma once

#include <optional>

#include <QUrl>

namespace quillorbit {

// The common rules of the preview's sound players. Pure.
class PreviewSoundRules {
  public:
    PreviewSoundRules() = delete;

    // A project time that is negative or not finite plays from 0.
    static double position(double projectTime);
    // Volumes within 0...1; not finite: 0.
    static float volume(float volume);
    // Rates within 0.25...4; not finite: 1.
    static float rate(float rate);
    // The music's position for a project time: wrapped into the music's length when looping,
    // else held at its end; unchanged while the length is unknown (0).
    static double musicPosition(double projectTime, double duration, bool loop);
    // The local path of `url` when a file exists there.
    static std::optional<QString> existingFile(const std::optional<QUrl>& url);
};

}  // namespace quillorbit
