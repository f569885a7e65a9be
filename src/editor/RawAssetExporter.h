#pragma once

#include "model/RecordingProject.h"

#include <QString>

namespace quillorbit {

// Copies a recording's own files and its project document into a folder the user chose, under
// fixed names ("raw-video.mov", "cursor-data.json", "key-events.json", "microphone.m4a",
// "system-audio...", "webcam...", "captions.json", "project.json"). Never replaces anything
// already in the folder: a taken name gets "-2", "-3", ... before its extension. Stateless; any
// thread; blocks while it copies.
class RawAssetExporter {
  public:
    RawAssetExporter() = delete;

    // Creates the folder (with its parents) and copies every file of the project that exists,
    // then writes the document (as it is, pretty-printed). Throws Error "createFailed",
    // "copyFailed" or "writeFailed" with the system's reason, or JsonEncodeError, at the first
    // failure; files copied before it stay.
    static void exportRawAssets(const RecordingProject& project, const QString& folder);

    // `folder`/`base` + `suffix` when nothing is there, else the first free
    // `base`-n + `suffix` for n = 2, 3, ...
    static QString freePath(const QString& folder, const QString& base, const QString& suffix);
};

}  // namespace quillorbit
