#pragma once

#include <QString>

namespace quillorbit {

// The folder of this user's own where exports keep their intermediate files: the assembled
// sound and its parts, an upload's rendered movie and its request body. It lies in the
// system's temporary folder, which every user shares, so nobody else may reach into it: it is
// a folder (never a link) owned by this user with mode 0700. Only this folder and the
// destination's folder are ever cleared of leftovers (ExportLeftovers), never the shared
// temporary folder itself. Any thread.
class ExportTemporaryFolder {
  public:
    ExportTemporaryFolder() = delete;

    // "quillorbit-<user id>" in the system's temporary folder (QDir::tempPath(), which follows
    // TMPDIR); not made here.
    static QString defaultPath();

    // Makes `folder` ready for use and returns it: it is made with mode 0700 when missing; a
    // folder of this user's with a wider or narrower mode gets 0700 again (only its owner or
    // root can have changed it, and refusing would stop every export until it is mended by
    // hand). Throws Error "unsafeTemporaryFolder" when it is a link, something other than a
    // folder or another user's folder; Error "temporaryFolderFailed" with the system's reason
    // when it cannot be made, opened or given its mode. Nothing in it is touched.
    static QString prepare(const QString& folder);
};

}  // namespace quillorbit
