#pragma once

namespace quillorbit {

// Where a finished export is delivered: a file the user named, a local share page beside it,
// a file reference on the clipboard, or an upload whose share link is copied.
enum class ExportDestination { file, localSharePage, clipboardFile, cloudLink };

}  // namespace quillorbit
