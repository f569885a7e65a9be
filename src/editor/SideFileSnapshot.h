#pragma once

#include "editor/ProjectMediaFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillorbit {

// The bytes of some of a project's side files at one moment (a file that was absent is
// remembered as absent), to put them back exactly as they were. Undo and redo keep one per step
// that rewrote captions or key presses. A value; any thread; capture and restore block.
class SideFileSnapshot {
  public:
    // Reads the file at `path` unless this snapshot already holds it.
    void capture(const QString& path);
    bool holds(const QString& path) const;
    QList<QString> paths() const;

    // Writes every file back as it was, deleting the ones that were absent; only files inside
    // `folder` are touched. Throws Error "writeFailed" for the first file that cannot be
    // written; the files before it are restored.
    void restore(const ProjectMediaFolder& folder) const;

  private:
    QList<std::pair<QString, std::optional<QByteArray>>> files_;
};

}  // namespace quillorbit
