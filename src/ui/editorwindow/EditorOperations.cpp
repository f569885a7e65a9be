/*
 * Runs the editor's commands on the EditorVM and words what came of them for the status line.
 * Commands change the model first and then put a text into status_, whose change signal makes the
 * toolbar redraw. Range commands first pass through selectedRange and do nothing without a usable
 * range; the selected item is reached through short-lived SelectedItemCommands objects. The frame
 * save and the raw-asset copy leave status_ alone: they gather their input on the calling thread
 * and hand back an ActionRun whose future carries the closing text.
 */
#include "ui/editorwindow/EditorOperations.h"

#include "editor/EditorVM.h"
#include "editor/FramePngWriter.h"
#include "editor/RawAssetExporter.h"
#include "editor/SelectedItemCommands.h"
#include "model/TimecodeFormatter.h"
#include "platform/base/ExceptionBoundary.h"
#include "ui/common/FilePanel.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/editorwindow/EditorWindowTexts.h"

#include <QFileInfo>
#include <QUrl>

namespace quillorbit {

namespace {
// The last part of the path, for messages: "/music/song.mp3" gives "song.mp3". A path that ends in
// a slash gives an empty name.
QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The kinds of the music panel: sound files and movies with sound.
QList<FileKind> musicKinds() {
    // Each entry pairs a MIME type with its file extension, in that order; saveThumbnail builds
    // its PNG kind the same way.
    return {
        {QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
        {QStringLiteral("audio/x-wav"), QStringLiteral("wav")},
        {QStringLiteral("audio/mp4"), QStringLiteral("m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral("aac")},
        {QStringLiteral("audio/flac"), QStringLiteral("flac")},
        {QStringLiteral("audio/ogg"), QStringLiteral("ogg")},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("video/quicktime"), QStringLiteral("mov")},
    };
}
}  // namespace

// The model and the panels are kept by reference and must outlive this object. The panel parent
// sits in a QPointer, so it reads as null once that widget is deleted.
EditorOperations::EditorOperations(EditorVM& editor, FilePanel& panels, QWidget* panelParent,
                                   QObject* parent)
    : QObject(parent), editor_(editor), panels_(panels), panelParent_(panelParent) {
    // Single shot: one start clears one note. With a repeating timer, a later message could be
    // cleared by a tick that belonged to the old note.
    passingNote_.setSingleShot(true);
    passingNote_.setInterval(kPassingNoteMs);
    connect(&passingNote_, &QTimer::timeout, this, [this] {
        // Absent, not an empty text: absence is what tells the status line to show the time
        // readout.
        status_.reset();
        emit statusMessageChanged();
    });
    // A generation started anywhere (inspector, palette, transcript, this menu) is reported
    // here while it runs and when it ends.
    connect(&editor_, &EditorVM::isGeneratingCaptionsChanged, this,
            &EditorOperations::followCaptionGeneration);
    // A problem arrives as an ordinary message, so it stays until another message replaces it and
    // also ends a passing note that is still counting down.
    connect(&editor_, &EditorVM::problemReported, this, &EditorOperations::setStatusMessage);
}

void EditorOperations::setStatusMessage(const QString& message) {
    // Without this stop, the timer of an earlier passing note would wipe the new message: a note
    // at 0 ms and a message at 1000 ms would leave the line empty at 2500 ms.
    passingNote_.stop();
    status_ = message;
    emit statusMessageChanged();
}

void EditorOperations::setPassingNote(const QString& message) {
    // The order matters: setStatusMessage stops the timer, so starting it first would leave the
    // note standing for good.
    setStatusMessage(message);
    passingNote_.start();
}

// Worked out anew from the model at each call, so the range commands act on the selection as it is
// at that moment.
std::optional<EditorWindowTexts::Range> EditorOperations::selectedRange() const {
    return EditorWindowTexts::normalizedRange(editor_.selectedRangeStart(),
                                              editor_.selectedRangeEnd(), editor_.duration());
}

// Reads the label of the current selection, so a caller that is about to remove the item must ask
// before it does.
QString EditorOperations::labelOr(const QString& fallback) const {
    return SelectedItemCommands(editor_).label().value_or(fallback);
}

void EditorOperations::smartFinish() {
    // The settings are applied while the argument is evaluated; the summary then describes what
    // the model returned.
    setStatusMessage(EditorWindowTexts::finishSummaryText(editor_.applySmartFinish()));
}

void EditorOperations::addZoom(double time) {
    editor_.addZoomSegment(time);
    // The message quotes the time that was passed in, not a position read back from the model.
    setStatusMessage(QStringLiteral("Zoom added at %1.").arg(TimecodeFormatter::positional(time)));
}

void EditorOperations::cutSelectedRange() {
    // Without a usable range the project and the status line both stay as they are; the two range
    // commands below behave alike.
    if (const auto range = selectedRange()) {
        editor_.cutRegion(range->first, range->second);
        setStatusMessage(QStringLiteral("Cut added: ") + EditorWindowTexts::rangeText(*range) +
                         QLatin1Char('.'));
    }
}

void EditorOperations::hideCursorInSelectedRange() {
    if (const auto range = selectedRange()) {
        editor_.hideCursorRegion(range->first, range->second);
        setStatusMessage(QStringLiteral("Cursor hidden: ") + EditorWindowTexts::rangeText(*range) +
                         QLatin1Char('.'));
    }
}

void EditorOperations::addQuietSegmentInSelectedRange() {
    if (const auto range = selectedRange()) {
        editor_.addEffectSegment(range->first, range->second, EffectSegmentPreset::quiet);
        // Switching the tool makes the window show the effects panel, where the new segment can be
        // adjusted.
        editor_.setSelectedTool(EditorTool::effects);
        setStatusMessage(QStringLiteral("Quiet segment added: ") +
                         EditorWindowTexts::rangeText(*range) + QLatin1Char('.'));
    }
}

void EditorOperations::speedUpTyping() {
    setStatusMessage(EditorWindowTexts::speedUpText(editor_.speedUpTypingSegments(3)));
}

void EditorOperations::generateCaptions() {
    // The status follows the generation (followCaptionGeneration).
    editor_.generateCaptions();
}

// Called at both ends of a generation. The signal's meaning is read from the model's flag: set
// means it has just begun, clear means it has ended.
void EditorOperations::followCaptionGeneration() {
    if (editor_.isGeneratingCaptions()) {
        setStatusMessage(QStringLiteral("Generating captions..."));
    } else {
        // The model's own message, such as a reason for failure, comes before the general text.
        setStatusMessage(editor_.captionStatusMessage().value_or(
            QStringLiteral("Caption generation finished.")));
    }
}

void EditorOperations::removeMusic() {
    editor_.removeBackgroundMusic();
    setStatusMessage(QStringLiteral("Music removed."));
}

void EditorOperations::addOverlay(OverlayType type, double time) {
    editor_.addOverlay(type, time);
    // There is no default case: a type without a case of its own would still be added, but the
    // line would keep its previous message.
    switch (type) {
        case OverlayType::blur:
            setStatusMessage(QStringLiteral("Blur overlay added."));
            break;
        case OverlayType::highlight:
            setStatusMessage(QStringLiteral("Highlight overlay added."));
            break;
        case OverlayType::spotlight:
            setStatusMessage(QStringLiteral("Spotlight overlay added."));
            break;
        case OverlayType::text:
            setStatusMessage(QStringLiteral("Text callout added."));
            break;
    }
}

void EditorOperations::copyCurrentFrame() {
    setStatusMessage(editor_.copyCurrentFrameAsImage()
                         ? QStringLiteral("Current frame copied as an image.")
                         : QStringLiteral("Could not copy the current frame."));
}

void EditorOperations::saveProject() {
    // Success is reported only when saveProject returns without throwing; whatever it throws
    // becomes the text after "Save failed: ".
    try {
        editor_.saveProject();
        setStatusMessage(QStringLiteral("Project saved."));
    } catch (...) {
        setStatusMessage(QStringLiteral("Save failed: ") + errorMessage(std::current_exception()));
    }
}

void EditorOperations::selectBackgroundMusic() {
    const auto path = panels_.openFile(panelParent_, QStringLiteral("Add Music"), musicKinds());
    if (!path) {
        return;
    }
    // fromLocalFile is needed for a plain path: parsed as a URL, a "#" in the file name would
    // start a fragment and a drive letter would pass for a scheme.
    editor_.setBackgroundMusic(QUrl::fromLocalFile(*path));
    setStatusMessage(QStringLiteral("Music added: ") + fileName(*path) + QLatin1Char('.'));
}

// A cancelled panel gives a run that is already done. Otherwise the run carries the text to show
// meanwhile and a future for the final one.
ActionRun EditorOperations::saveThumbnail(ActionSurface from) {
    const auto path = panels_.saveFile(panelParent_, QStringLiteral("Save Current Frame"),
                                       {QStringLiteral("image/png"), QStringLiteral("png")},
                                       QStringLiteral("thumbnail.png"));
    if (!path) {
        return ActionRun::done();
    }
    // The frame is composed here, where the readers live; the encoding and the write run in
    // the background.
    const std::optional<QImage> frame = editor_.getFrame(editor_.playheadTime());
    return ActionRun::later(QStringLiteral("Saving current frame..."),
                            runInBackground([frame, file = *path, from] {
                                // The task holds copies of the frame, path and surface and does
                                // not touch this object, so it may finish after the window has
                                // gone. Catching here turns a failure into a text, so the future
                                // delivers a message either way.
                                try {
                                    FramePngWriter::write(frame, file);
                                    return EditorWindowTexts::frameSavedText(fileName(file), from);
                                } catch (...) {
                                    return EditorWindowTexts::frameSaveFailedText(
                                        errorMessage(std::current_exception()), from);
                                }
                            }));
}

ActionRun EditorOperations::exportRawAssets(ActionSurface from) {
    const auto path = panels_.chooseFolder(panelParent_, QStringLiteral("Extract Raw Assets"));
    if (!path) {
        return ActionRun::done();
    }
    // The copy works on the document as it is now; later edits are not part of it.
    return ActionRun::later(
        QStringLiteral("Extracting raw assets..."),
        runInBackground(
            [project = editor_.project(), media = editor_.mediaFolder(), folder = *path, from] {
                // The captures were evaluated on the calling thread, so the copy does not read the
                // live model while the user goes on editing.
                try {
                    // The number of skipped items goes into the closing text, so a partial
                    // extraction can be told from a full one.
                    const int skipped = RawAssetExporter::exportRawAssets(project, media, folder);
                    return EditorWindowTexts::rawAssetsText(fileName(folder), skipped, from);
                } catch (...) {
                    return EditorWindowTexts::rawAssetsFailedText(
                        errorMessage(std::current_exception()), from);
                }
            }));
}

void EditorOperations::deleteSelectedTimelineItem() {
    // Taken before the removal, since afterwards the item that gives the label is no longer
    // selected.
    const QString label = labelOr(QStringLiteral("timeline item"));
    if (SelectedItemCommands(editor_).remove()) {
        setStatusMessage(QStringLiteral("Removed selected ") + label + QLatin1Char('.'));
    } else {
        setStatusMessage(QStringLiteral("Select a timeline block before deleting."));
    }
}

// Up and down act on an overlay and do nothing when it cannot be moved. Left and right move the
// selected item in time and fall back to the playhead.
void EditorOperations::handleMove(Move direction) {
    switch (direction) {
        case Move::up:
            // The vertical offset grows downwards, so up is the negative step.
            if (SelectedItemCommands(editor_).nudgeOverlay(0, -0.02)) {
                setStatusMessage(QStringLiteral("Moved overlay up."));
            }
            break;
        case Move::down:
            if (SelectedItemCommands(editor_).nudgeOverlay(0, 0.02)) {
                setStatusMessage(QStringLiteral("Moved overlay down."));
            }
            break;
        case Move::left:
        case Move::right: {
            const bool left = direction == Move::left;
            // The item moves by 0.1 s. The message reads the label afterwards, which works because
            // a moved item stays selected.
            if (SelectedItemCommands(editor_).nudge(left ? -0.1 : 0.1)) {
                setStatusMessage(QStringLiteral("Moved ") + labelOr(QStringLiteral("selection")) +
                                 (left ? QStringLiteral(" left.") : QStringLiteral(" right.")));
            } else {
                // With no item to move, the arrows step the playhead by a whole second: from 12.0,
                // Left seeks to 11.0 and Right to 13.0. The status line is left alone.
                editor_.seek(editor_.playheadTime() + (left ? -1 : 1));
            }
            break;
        }
    }
}

void EditorOperations::clearSelection() {
    editor_.clearTimelineInteractionSelection();
    setPassingNote(QStringLiteral("Timeline selection cleared."));
}

void EditorOperations::changeSelectedEnd(bool shorten) {
    // The end moves by -0.1 or +0.1 while the start stays, so the sign alone decides between
    // trimming and extending.
    if (SelectedItemCommands(editor_).extendEnd(shorten ? -0.1 : 0.1)) {
        setStatusMessage((shorten ? QStringLiteral("Trimmed ") : QStringLiteral("Extended ")) +
                         labelOr(QStringLiteral("selection")) + QLatin1Char('.'));
    } else {
        // Shortening maps to Left because both move towards the start. If the item can be neither
        // trimmed nor moved and the playhead is at 10 s, Shift+Left ends up seeking to 9 s.
        handleMove(shorten ? Move::left : Move::right);
    }
}

}  // namespace quillorbit
