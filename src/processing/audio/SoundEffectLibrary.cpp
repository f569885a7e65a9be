/*
 * Tries two resource paths in turn, so a file in "Sounds" wins over one of the same name at the
 * top level; nothing is cached here.
 */
#include "processing/audio/SoundEffectLibrary.h"

#include "platform/desktop/AppResources.h"

namespace quillorbit {

std::optional<QString> SoundEffectLibrary::bundledURL(const QString& name,
                                                      const QString& extension) {
    const QString file = name + QLatin1Char('.') + extension;
    if (auto found = AppResources::find(QStringLiteral("Sounds/") + file)) {
        return found;
    }
    return AppResources::find(file);
}

}  // namespace quillorbit
