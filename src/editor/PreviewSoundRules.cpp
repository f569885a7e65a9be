/*
 * Turns times, volumes, rates and file links that may be out of range, not finite or absent into
 * values a sound player can use, keeping no state.
 */
#include "editor/PreviewSoundRules.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quillorbit {

double PreviewSoundRules::position(double projectTime) {
    return std::isfinite(projectTime) && projectTime >= 0 ? projectTime : 0;
}

float PreviewSoundRules::volume(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float PreviewSoundRules::rate(float rate) {
    return std::isfinite(rate) ? std::clamp(rate, 0.25f, 4.0f) : 1.0f;
}

double PreviewSoundRules::musicPosition(double projectTime, double duration, bool loop) {
    const double p = position(projectTime);
    if (!std::isfinite(duration) || duration <= 0) {
        return p;
    }
    // At 25 seconds into the project, music 10 seconds long stands at 5 when looping and at 10
    // otherwise.
    return loop ? std::fmod(p, duration) : std::min(p, duration);
}

std::optional<QString> PreviewSoundRules::existingFile(const std::optional<QUrl>& url) {
    if (!url || !url->isLocalFile() || !QFileInfo::exists(url->toLocalFile())) {
        return std::nullopt;
    }
    return url->toLocalFile();
}

}  // namespace quillorbit
