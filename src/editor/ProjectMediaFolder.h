#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quillorbit {

// A project's own media folder, "<recordings>/<ID>/" beside its document "<recordings>/<ID>.json".
// Side files the editor rewrites (captions, key presses) are written and deleted only here,
// whatever path the project document names: a document can come from anywhere, and a path in
// it must never make the editor replace or delete a file of somebody else. Stateless apart from
// its path; any thread; writes and deletes block.
class ProjectMediaFolder {
  public:
    explicit ProjectMediaFolder(QString path);
    // The media folder that belongs beside the document at `documentPath`.
    static ProjectMediaFolder besideDocument(const QString& documentPath, const QUuid& projectID);

    const QString& path() const { return path_; }
    QString filePath(const QString& name) const;

    // `filePath` names an item (existing or not) whose folder is this one or lies inside it, with
    // every link in the folder path resolved.
    bool contains(const QString& filePath) const;

    // The file a document names when it is a local file inside this folder; otherwise this
    // folder's file `fallbackName`.
    QString sideFilePath(const std::optional<QUrl>& named, const QString& fallbackName) const;

    // Writes `bytes` whole through a temporary file renamed into place. A symbolic link at the
    // path is replaced, never followed. Throws Error "writeFailed" when the path is not inside
    // this folder or the write fails; the old file is then untouched.
    void write(const QString& filePath, const QByteArray& bytes) const;

    // Deletes the file (a link itself, not what it points to) when it is inside this folder;
    // anything else is left alone. Returns whether nothing is left at a path inside the folder.
    bool remove(const QString& filePath) const;

  private:
    QString path_;
};

}  // namespace quillorbit
