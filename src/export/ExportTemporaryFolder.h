#pragma once

#include <QString>

namespace quillorbit {

// The folder of this user's own where exports keep their intermediate files: the assembled
// sound and its parts, an upload's rendered movie and its request body. It lies in the user's
// cache folder, inside the home folder, where no other user can make anything: a folder of a
// fixed name in the shared temporary folder could be made first by anyone, and would then stop
// every export. Nobody else may reach into it either: it is a folder (never a link) owned by
// this user with mode 0700. Only this folder and the destination's folder are ever cleared of
// leftovers (ExportLeftovers), never a shared folder. Any thread.
class ExportTemporaryFolder {
  public:
    ExportTemporaryFolder() = delete;

    // "QuillOrbit/export-tmp" in the user's cache folder (QStandardPaths::GenericCacheLocation,
    // which follows XDG_CACHE_HOME: "~/.cache/QuillOrbit/export-tmp"), whichever program asks;
    // in the user's runtime folder (QStandardPaths::RuntimeLocation) when no home folder is
    // known. Not made here.
    static QString defaultPath();

    // Makes `folder` ready for use and returns it: it is made with mode 0700 when missing, and
    // so are the folders above it that are missing (a new account may have no cache folder
    // yet); a folder of this user's with a wider or narrower mode gets 0700 again (only its
    // owner or root can have changed it, and refusing would stop every export until it is
    // mended by hand). Throws Error "unsafeTemporaryFolder" when it is a link, something other
    // than a folder or another user's folder; Error "temporaryFolderFailed" with the system's
    // reason when it cannot be made, opened or given its mode. Nothing in it is touched.
    static QString prepare(const QString& folder);
};

}  // namespace quillorbit
