#pragma once

#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "model/Geometry.h"
#include "model/KeyPressEvent.h"
#include "processing/render/RenderSideFiles.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace quillorbit {

class DisplayBoundsProvider;
class FrameSource;
struct RecordingProject;

// The recording's side files as an export reads them: each through a size gate, read once,
// and a file that is missing, too large or unreadable counts as absent (an empty track), never
// as an error. Blocks on file reads; any thread.
class ExportSideFiles {
  public:
    ExportSideFiles() = delete;

    static constexpr auto kMaxCursorBytes =
        static_cast<quint64>(RenderSideFiles::kMaxCursorFileBytes);  // 128 MiB
    static constexpr auto kMaxKeyEventsBytes =
        static_cast<quint64>(RenderSideFiles::kMaxKeyEventFileBytes);  // 20 MiB
    static constexpr auto kMaxCaptionsBytes =
        static_cast<quint64>(RenderSideFiles::kMaxCaptionFileBytes);  // 10 MiB

    // True only when `url` names a local regular file whose size can be read and is at most
    // `maxBytes`. Never throws.
    static bool fileIsLoadable(const QUrl& url, quint64 maxBytes);

    // The project's recorded size when both sides are positive, else 1920 × 1080.
    static Size sourceSize(const RecordingProject& project);

    // The cursor file read, sanitised and mapped into render space (source pixels) for a source
    // of `sourceSize`; `displays` (may be null) gives the recorded display's bounds. None when
    // the file is missing, over its cap or cannot be decoded.
    static std::optional<CursorRecording> renderSpaceCursor(const RecordingProject& project,
                                                            Size sourceSize,
                                                            const DisplayBoundsProvider* displays);

    // The sanitised key presses; empty when the file is absent or unusable.
    static QList<KeyPressEvent> keyEvents(const RecordingProject& project);

    // The captions as decoded; empty when the file is absent or unusable.
    static QList<CaptionSegment> captions(const RecordingProject& project);

    // The frame source of the webcam movie; none when the project names none, no file is
    // there or it cannot be opened (the frames are then rendered without webcam).
    static std::unique_ptr<FrameSource> webcamSource(const RecordingProject& project);
};

}  // namespace quillorbit
