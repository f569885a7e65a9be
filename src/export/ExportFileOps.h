#pragma once

#include <QString>

namespace quillorbit {

// File steps shared by the export's writers. Any thread; blocks.
class ExportFileOps {
  public:
    ExportFileOps() = delete;

    // Replaces `to` by `from` in one step (both in the same folder, so it is a rename): a file
    // at `to` is either the old one or the complete new one, never a partial one. Throws Error
    // "saveFailed" with the system's reason.
    static void renameOver(const QString& from, const QString& to);
};

}  // namespace quillorbit
