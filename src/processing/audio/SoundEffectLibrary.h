#pragma once

#include <QString>

#include <optional>

namespace quillorbit {

// The sound files shipped with the application: "Sounds/mouseclick.mp3" (the provided click)
// and "Sounds/key.mp3" (the provided key sound). Any thread.
class SoundEffectLibrary {
  public:
    // The path of the shipped file with that name and extension (without the dot) in the
    // resource folder "Sounds", else at the resource folder's top level, else nothing.
    static std::optional<QString> bundledURL(const QString& name, const QString& extension);

    static std::optional<QString> clickSound() {
        return bundledURL(QStringLiteral("mouseclick"), QStringLiteral("mp3"));
    }
    static std::optional<QString> keySound() {
        return bundledURL(QStringLiteral("key"), QStringLiteral("mp3"));
    }
};

}  // namespace quillorbit
