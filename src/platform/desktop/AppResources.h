#pragma once

#include <QString>

#include <optional>

namespace quillorbit {

// Files the application reads at run time (sounds and the like), installed under
// <prefix>/share/quillorbit/ and copied to <build>/share/quillorbit/ in the build tree. They
// are found relative to the running executable: first in <exe dir>/../share/quillorbit, then in
// share/quillorbit of each folder above the executable's folder. Any thread.
class AppResources {
  public:
    // The absolute path of an existing file `relativePath` (such as "Sounds/key.mp3"), or
    // nothing. Paths that climb out of the resource folder ("..") are refused.
    static std::optional<QString> find(const QString& relativePath);

    // The same search from another executable folder (for tests).
    static std::optional<QString> findFrom(const QString& executableDir,
                                           const QString& relativePath);
};

}  // namespace quillorbit
