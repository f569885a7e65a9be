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

    // "QuillOrbit" in a private folder of the user's, whichever program asks: the cache folder
    // (DataFolders::userCacheHome: "~/.cache/QuillOrbit", or in $XDG_CACHE_HOME when that is
    // an absolute path). Without a home folder: the runtime folder ($XDG_RUNTIME_DIR) when it
    // is an absolute path to a folder of this user's that only they can reach, else a folder
    // for this program with mode 0700 and a name nobody can foresee ("quillorbit-XXXXXX") in
    // the system's temporary folder: one an earlier run made there, when it is still a folder
    // (not a link) of this user's with mode 0700, else one made now (mkdtemp); found or made
    // once per temporary folder and again when it is gone or no longer private. Empty when
    // even that cannot be made. Nothing else is made here. The folders the exports keep files
    // in lie in it.
    static QString ownCacheFolder();
    // "export-tmp" in ownCacheFolder ("~/.cache/QuillOrbit/export-tmp"); empty when that is.
    static QString defaultPath();

    // Makes `folder` ready for use and returns it. The application's own levels of it, from
    // the last one named "QuillOrbit" down (the default path's "QuillOrbit" and "export-tmp"),
    // or the folder alone when none is named so, are each made with mode 0700 when missing and
    // opened relative to the level above without following a link; a level of this user's with
    // a wider or narrower mode (0000 included) gets 0700 again (only its owner or root can have
    // changed it, and refusing would stop every export until it is mended by hand). The folders
    // above them that are missing are made with mode 0700 too (a new account may have no cache
    // folder yet); those that exist are taken as they are, links included. Throws Error
    // "unsafeTemporaryFolder" when an own level is a link, something other than a folder or
    // another user's folder; Error "temporaryFolderFailed" with the system's reason when it
    // cannot be made, opened or given its mode, or when `folder` is empty (no private folder
    // could be found). Nothing in it is touched.
    static QString prepare(const QString& folder);
};

}  // namespace quillorbit
