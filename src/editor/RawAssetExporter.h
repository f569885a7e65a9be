#pragma once

#include "editor/ProjectMediaFolder.h"
#include "model/RecordingProject.h"

#include <QString>

namespace quillorbit {

// Copies a recording's own files and its project document into a folder the user chose, under
// fixed names ("raw-video.mov", "cursor-data.json", "key-events.json", "microphone.m4a",
// "system-audio...", "webcam...", "captions.json", "project.json"). Never replaces anything
// already in the folder: a taken name gets "-2", "-3", ... before its extension. Only files of
// the recording's own media folder are copied: a document can name any path, and a file of
// somebody else must never end up in a folder the user may pass on. Stateless; any thread;
// blocks while it copies.
class RawAssetExporter {
  public:
    RawAssetExporter() = delete;

    // Creates the folder (with its parents) and copies every file of the project that exists
    // inside `media`, then writes the document (as it is, pretty-printed). A file whose real
    // place, every link resolved, is outside `media` is left out; returns how many were. Throws
    // Error "createFailed", "copyFailed" or "writeFailed" with the system's reason, or
    // JsonEncodeError, at the first failure; files copied before it stay.
    static int exportRawAssets(const RecordingProject& project, const ProjectMediaFolder& media,
                               const QString& folder);

    // `folder`/`base` + `suffix` when nothing is there, else the first free
    // `base`-n + `suffix` for n = 2, 3, ...
    static QString freePath(const QString& folder, const QString& base, const QString& suffix);
};

}  // namespace quillorbit
