#pragma once

#include "platform/desktop/UserDefaults.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace quillorbit {

// The recently used background pictures, shared by all projects: newest first, each file once,
// at most 12, only files that still exist and read as images. Kept in the user defaults as an
// array of absolute paths. Main thread.
class BackgroundImageHistory {
  public:
    static QString defaultsKey() { return QStringLiteral("QuillOrbit.BackgroundImageHistory.v1"); }
    static constexpr qsizetype kMaxEntries = 12;
    static constexpr qint64 kMaxFileBytes = qint64{80} * 1048576;
    // How many stored paths a load looks at, first ones first. The history never stores more
    // than kMaxEntries; a settings file can hold any number.
    static constexpr qsizetype kMaxStoredPaths = 64;

    // The usable history, from the first kMaxStoredPaths stored paths. Writes the cleaned list
    // back only when it differs from what was stored.
    static QList<QUrl> load(UserDefaults& defaults);

    // Puts the image first in the history (once) and returns true; returns false without
    // touching the defaults when the file is not usable.
    static bool add(const QUrl& url, UserDefaults& defaults);

    // An existing file, not a folder, of 1 byte to 80 MiB, whose content is an image within
    // BoundedImageReader's limits.
    static bool isUsableFile(const QUrl& url);

  private:
    static void save(const QList<QUrl>& urls, UserDefaults& defaults);
};

}  // namespace quillorbit
