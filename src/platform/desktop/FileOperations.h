#pragma once

#include <QString>

#include <optional>

namespace quillorbit {

// File-system operations Qt offers only with weaker guarantees.
class FileOperations {
  public:
    // Renames `from` to `to` within one file system, failing (with the system's message)
    // instead of replacing anything that already exists at `to`, in one atomic step.
    // Returns nothing on success. Where the file system lacks an atomic no-replace rename,
    // files are linked under the new name and then unlinked; folders then fail.
    [[nodiscard]] static std::optional<QString> renameNoReplace(const QString& from,
                                                                const QString& to);
};

}  // namespace quillorbit
