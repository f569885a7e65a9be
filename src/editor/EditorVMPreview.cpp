// EditorVM: preview frames, the frame on the clipboard or in a PNG file, and playback.
#include "editor/EditorVM.h"
#include "editor/FramePngWriter.h"
#include "model/EffectSegmentResolver.h"
#include "platform/base/Error.h"
#include "platform/desktop/SystemPasteboard.h"

namespace quillorbit {

void EditorVM::setUpPreview() {
    PreviewPlayback& playback = session_->playback();
    connect(&playback, &PreviewPlayback::tickDue, this, &EditorVM::updatePlayhead);
    connect(&playback, &PreviewPlayback::playingChanged, this, [this](bool playing) {
        if (isPlaying_ != playing) {
            isPlaying_ = playing;
            emit isPlayingChanged();
        }
    });
    // The session reads the document when asked for a frame. Every change of what a frame is
    // made from is announced by one of these signals (the transforms, the smoothed cursor and
    // the key presses by the render revision): the composed frames are dropped at once, so a
    // frame asked for or copied after it is composed afresh.
    session_->setDocumentSource([this] { return previewDocument(); });
    connect(this, &EditorVM::renderRevisionChanged, session_.get(),
            &PreviewSession::documentChanged);
    for (const auto changed :
         {&EditorVM::projectChanged, &EditorVM::zoomSegmentsChanged, &EditorVM::editActionsChanged,
          &EditorVM::captionSegmentsChanged, &EditorVM::previewRenderModeChanged}) {
        connect(this, changed, this, &EditorVM::framesOutdated);
    }
}

void EditorVM::framesOutdated() {
    session_->documentChanged();
    // The windows draw again on a new render revision. Most changes end with one; for the
    // others it follows once the event loop turns (the change is then complete), unless a
    // transform rebuild is on its way, whose result brings one.
    redrawOwed_ = true;
    if (!redrawQueued_) {
        redrawQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                redrawQueued_ = false;
                if (redrawOwed_ && !frameTransformTask_.isPending()) {
                    bumpRenderRevision();
                }
            },
            Qt::QueuedConnection);
    }
}

PreviewDocument EditorVM::previewDocument() const {
    // The mapped cursor track as recorded is left out: frames draw from the smoothed one, and
    // the editor's own list stays unshared so its storage can be given back on close.
    return {RenderTracks{.project = project_,
                         .sourceSize = Size{sourceWidth(), sourceHeight()},
                         .cursor = std::nullopt,
                         .smoothedCursor = smoothedCursor_,
                         .zoomSegments = zoomSegments_,
                         .transforms = frameTransforms_,
                         .captions = captionSegments_,
                         .keyEvents = keyEvents_},
            previewRenderMode_};
}

std::optional<QImage> EditorVM::getFrame(double seconds) {
    return session_->frameNow(seconds);
}

bool EditorVM::copyCurrentFrameAsImage() {
    const std::optional<QImage> frame = getFrame(playheadTime_);
    if (!frame || frame->isNull()) {
        return false;
    }
    if (!services_.pasteboard) {
        services_.pasteboard = std::make_shared<SystemPasteboard>();
    }
    services_.pasteboard->clear();
    PasteboardContent content;
    content.image = *frame;
    return services_.pasteboard->write(content);
}

void EditorVM::saveCurrentFrame(const QUrl& url) {
    if (!url.isLocalFile()) {
        throw Error(QStringLiteral("writeFailed"), QStringLiteral("Not a local file."));
    }
    FramePngWriter::write(getFrame(playheadTime_), url.toLocalFile());
}

PlaybackDocument EditorVM::playbackDocument() const {
    return {project_, smoothedCursor_, keyEvents_, playheadTime_, previewRenderMode_};
}

void EditorVM::togglePlayback() {
    if (isPlaying_) {
        pausePlayback();
    } else {
        startPlayback();
    }
}

void EditorVM::startPlayback() {
    session_->playback().start(playbackDocument());
}

void EditorVM::pausePlayback() {
    session_->playback().pause();
}

void EditorVM::seek(double seconds) {
    setPlayheadTime(session_->playback().seek(seconds, playbackDocument()));
}

void EditorVM::updatePlayhead() {
    const PreviewPlayback::Step step = session_->playback().tick(playbackDocument());
    setPlayheadTime(step.playhead);
    if (step.ended) {
        pausePlayback();
    }
}

void EditorVM::previewClickSound() {
    const StylePreset& style = project_.style;
    if (auto* clicks = players_.clicks(); clicks && style.clickSoundEnabled) {
        clicks->playClick(style.clickSoundVolume, style.clickSoundStyle, style.clickSoundFileURL);
    }
}

void EditorVM::previewKeyboardSound() {
    const StylePreset& style = project_.style;
    if (auto* clicks = players_.clicks(); clicks && style.keyboardSoundEnabled) {
        clicks->playKeyboard(style.keyboardSoundVolume, style.keyboardSoundStyle,
                             style.keyboardSoundFileURL);
    }
}

}  // namespace quillorbit
