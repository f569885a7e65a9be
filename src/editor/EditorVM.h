#pragma once

#include "editor/CaptionFiles.h"
#include "editor/DeferredTransformRebuild.h"
#include "editor/EditorProjectMetrics.h"
#include "editor/EditorServices.h"
#include "editor/EditorTool.h"
#include "editor/PreviewAudioPlayers.h"
#include "editor/PreviewPlayback.h"
#include "editor/PreviewRenderMode.h"
#include "editor/PreviewSession.h"
#include "editor/ProductionReadiness.h"
#include "editor/ProjectMediaFolder.h"
#include "editor/SideFileSnapshot.h"
#include "editor/TimelineSelection.h"
#include "model/CaptionSegment.h"
#include "model/CursorRecording.h"
#include "model/EditorLookPreset.h"
#include "model/EffectSegmentPreset.h"
#include "model/KeyPressEvent.h"
#include "model/RecordingProject.h"
#include "model/RecordingProjectSize.h"
#include "processing/zoom/FrameTransform.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillorbit {

struct EditorMediaLoadInput;
struct EditorMediaLoadResult;
class TranscriptionEngine;

// The editor's model of one open project. The editor window makes one when it opens a project
// and keeps it while the window is open; the timeline, tools, inspector, window and command
// palette observe its properties and call its operations.
//
// `project` is the working copy, changed only by the operations below, each change stamping
// its `modifiedAt`; when an operation takes an undo step is said once, under History. Nothing
// is written to disk until saveProject() (the caption and key-press operations save their own
// files and the document with them). The recording's side files are loaded once, in the
// background, when the model is made.
//
// Lives on the main thread; every property and operation belongs to it. Background work (the
// side-file load and the debounced transform rebuild) reads values captured when it starts and
// hands its result back to the main thread, where a result of cancelled or replaced work is
// dropped.
class EditorVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(RecordingProject project READ project NOTIFY projectChanged)
    Q_PROPERTY(
        double playheadTime READ playheadTime WRITE setPlayheadTime NOTIFY playheadTimeChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QList<ZoomSegment> zoomSegments READ zoomSegments NOTIFY zoomSegmentsChanged)
    Q_PROPERTY(QList<EditAction> editActions READ editActions NOTIFY editActionsChanged)
    Q_PROPERTY(
        EditorTool selectedTool READ selectedTool WRITE setSelectedTool NOTIFY selectedToolChanged)
    Q_PROPERTY(std::optional<double> selectedRangeStart READ selectedRangeStart WRITE
                   setSelectedRangeStart NOTIFY selectedRangeStartChanged)
    Q_PROPERTY(std::optional<double> selectedRangeEnd READ selectedRangeEnd WRITE
                   setSelectedRangeEnd NOTIFY selectedRangeEndChanged)
    Q_PROPERTY(QList<RecordingProject> undoStack READ undoStack NOTIFY undoStackChanged)
    Q_PROPERTY(QList<RecordingProject> redoStack READ redoStack NOTIFY redoStackChanged)
    Q_PROPERTY(qint64 renderRevision READ renderRevision NOTIFY renderRevisionChanged)
    Q_PROPERTY(std::optional<QUuid> selectedZoomSegmentID READ selectedZoomSegmentID NOTIFY
                   selectedZoomSegmentIDChanged)
    Q_PROPERTY(
        bool isGeneratingCaptions READ isGeneratingCaptions NOTIFY isGeneratingCaptionsChanged)
    Q_PROPERTY(std::optional<QString> captionStatusMessage READ captionStatusMessage NOTIFY
                   captionStatusMessageChanged)
    Q_PROPERTY(double backgroundMusicDuration READ backgroundMusicDuration NOTIFY
                   backgroundMusicDurationChanged)
    Q_PROPERTY(
        QList<CaptionSegment> captionSegments READ captionSegments NOTIFY captionSegmentsChanged)
    Q_PROPERTY(std::optional<TimelineSelection> selectedTimelineItem READ selectedTimelineItem
                   NOTIFY selectedTimelineItemChanged)
    Q_PROPERTY(bool isTimelineItemInteractionActive READ isTimelineItemInteractionActive NOTIFY
                   isTimelineItemInteractionActiveChanged)
    Q_PROPERTY(bool isApplyingTimelineChanges READ isApplyingTimelineChanges NOTIFY
                   isApplyingTimelineChangesChanged)
    Q_PROPERTY(
        bool isLoadingProjectMedia READ isLoadingProjectMedia NOTIFY isLoadingProjectMediaChanged)
    Q_PROPERTY(std::optional<QString> editorLoadStatusMessage READ editorLoadStatusMessage NOTIFY
                   editorLoadStatusMessageChanged)
    Q_PROPERTY(PreviewRenderMode previewRenderMode READ previewRenderMode WRITE setPreviewRenderMode
                   NOTIFY previewRenderModeChanged)

  public:
    // The status line shown while the side files load.
    static QString loadingStatusMessage() { return QStringLiteral("Preparing editor media..."); }
    // What problemReported says of a change refused for the size limit.
    static QString tooLargeChangeMessage();

    // Opens `project`: a sanitised copy becomes the working copy (the caller's value is left
    // as it was and nothing is saved), frame readers are made for the movies that exist, the
    // preview players are pointed at their files and the side files are loaded, in the
    // background or, with `loading` synchronous, before the constructor returns. Never fails.
    explicit EditorVM(const RecordingProject& project, EditorServices services = {},
                      EditorMediaLoading loading = EditorMediaLoading::background,
                      QObject* parent = nullptr);
    ~EditorVM() override;

    // Published properties. The document is read here and changed only through the commands
    // below (changeProject() for its own fields).
    const RecordingProject& project() const { return project_; }
    double playheadTime() const { return playheadTime_; }
    void setPlayheadTime(double seconds);
    bool isPlaying() const { return isPlaying_; }
    const QList<ZoomSegment>& zoomSegments() const { return zoomSegments_; }
    const QList<EditAction>& editActions() const { return editActions_; }
    EditorTool selectedTool() const { return selectedTool_; }
    void setSelectedTool(EditorTool tool);
    std::optional<double> selectedRangeStart() const { return selectedRangeStart_; }
    void setSelectedRangeStart(std::optional<double> seconds);
    std::optional<double> selectedRangeEnd() const { return selectedRangeEnd_; }
    void setSelectedRangeEnd(std::optional<double> seconds);
    const QList<RecordingProject>& undoStack() const { return undoStack_; }
    const QList<RecordingProject>& redoStack() const { return redoStack_; }
    qint64 renderRevision() const { return renderRevision_; }
    std::optional<QUuid> selectedZoomSegmentID() const { return selectedZoomSegmentID_; }
    bool isGeneratingCaptions() const { return isGeneratingCaptions_; }
    const std::optional<QString>& captionStatusMessage() const { return captionStatusMessage_; }
    double backgroundMusicDuration() const { return backgroundMusicDuration_; }
    const QList<CaptionSegment>& captionSegments() const { return captionSegments_; }
    std::optional<TimelineSelection> selectedTimelineItem() const { return selectedTimelineItem_; }
    bool isTimelineItemInteractionActive() const { return isTimelineItemInteractionActive_; }
    bool isApplyingTimelineChanges() const { return isApplyingTimelineChanges_; }
    bool isLoadingProjectMedia() const { return isLoadingProjectMedia_; }
    const std::optional<QString>& editorLoadStatusMessage() const {
        return editorLoadStatusMessage_;
    }
    PreviewRenderMode previewRenderMode() const { return previewRenderMode_; }
    // A change schedules a debounced transform rebuild at the new mode's frame rate and drops
    // the cached preview pictures; setting the current mode does nothing.
    void setPreviewRenderMode(PreviewRenderMode mode);

    // Derived values, computed on every read.
    // Seconds of the project's duration when finite and positive, else 0.
    double duration() const;
    // The stored source size when positive, else 1920 by 1080 (each side on its own).
    double sourceWidth() const;
    double sourceHeight() const;
    // A file exists at the microphone file's path, or at the movie's without a microphone.
    bool canGenerateCaptions() const;
    bool hasKeyboardEvents() const { return !keyEvents_.isEmpty(); }
    const QList<KeyPressEvent>& recordedKeyEvents() const { return keyEvents_; }
    QList<CameraLayoutSegment> cameraLayouts() const;
    QList<TitleCardSegment> titleCards() const;
    QList<EffectSegment> effectSegments() const;
    QList<OverlayElement> overlays() const;

    // The preview's zoom transforms, one per preview frame in time order; empty until the side
    // files are loaded.
    const QList<FrameTransform>& frameTransforms() const { return frameTransforms_; }
    // The cursor track smoothed at the preview frame rate, in source pixels.
    const QList<CursorFrame>& smoothedCursor() const { return smoothedCursor_; }
    // The readers of the recording's movie and of the webcam movie; null when there is none.
    // The preview session's thread reads them.
    VideoFrameReader* sourceFrameReader() const { return session_->sourceReader(); }
    VideoFrameReader* webcamFrameReader() const { return session_->webcamReader(); }

    // Stops the side-file load and a pending transform rebuild (their results are dropped),
    // lets a running transcription discard its result and makes running caption imports stop
    // without writing anything. For the window's closing.
    void cancelBackgroundWork();

    // History. The rule for undo steps, in one place: an operation that adds, removes or
    // replaces something (items, zooms or a zoom's rectangle, captions, key presses, chapters,
    // a look, Smart Finish, music), and every changeProject() that changes the document, takes
    // one step before it changes anything. An operation that updates an existing item in a way
    // a gesture or a field repeats (retiming, re-rating, an item's update, a chapter's title and
    // time) takes none of its own: its caller brackets it, a drag with beginInteractiveEdit(), a
    // tool's commit with asOneStep(), a typed text's later keys with changeProject(..., false).
    // The playhead, playback, the tool, the render mode, the selections, saving and loading take
    // none.
    //
    // Some operations take their step also when the document comes out as it was, because the
    // person asked for that operation and expects Undo to take back that one: a look and Smart
    // Finish, choosing the music file already chosen, a drag that ends where it began, automatic
    // zooms regenerated as they were (each with a new identifier), and the removal of an
    // overlay, title card, camera layout or effect segment by an identifier no item has, while
    // that list is present (the document is stamped and the preview redrawn). The others take
    // none when they find nothing to change, and change nothing then: the removal of a zoom, an
    // edit action, a caption, a chapter or a key press by an identifier no item has, removing
    // the music when none is set, and a tool's bracket (asOneStep) or a changeProject() that
    // leaves the document's content (every field but `modifiedAt`) as it was, rewriting no
    // captions or key presses. A caption's apply (updateCaptionSegment) that leaves the caption
    // as stored takes none either, though it writes the caption files all the same, unless the
    // captions were hidden: storing shows them again, and that change is its step. So a setting
    // committed through changeProject() is a step only when it changes the document: a control
    // set again to the value it shows adds nothing to undo, and the next undo takes back the
    // last real change.
    //
    // A step is a copy of the whole document and, when the operation rewrites captions or key
    // presses, their lists with the bytes of their files. Undo and redo swap the documents
    // between the stacks, put those lists and files back (so what is on disk matches what is
    // shown), smooth the cursor for the restored style and rebuild the transforms at once.
    //
    // One size limit serves saving and reading: a change after which the saved document would
    // be over RecordingProject::kMaxFileBytes is taken back whole (the document, its step with
    // the redo stack, its captions and key presses with their files) and reported through
    // problemReported with tooLargeChangeMessage(); the document on disk is not written.
    // changeProject() refuses it before applying it; a bracket and a drag are checked when they
    // end.
    void undo();
    void redo();
    // One change of the document's own fields (a setting, a flag, a text) made by a view, a
    // menu or a command: one undo step, `change` applied to the working copy, then
    // markProjectModified(). With `newStep` false it joins the step taken last (a typed word's
    // later keys). The document is measured against the size limit, encoding only what differs
    // from the last document found to fit where it can (see RecordingProjectSize).
    void changeProject(const std::function<void(RecordingProject&)>& change, bool newStep = true);
    // Runs `changes` as one undo step, taken first: the steps of the operations inside are not
    // taken. A step that left the document as it was and rewrote no captions or key presses is
    // dropped again, and the redo stack kept.
    void asOneStep(const std::function<void()>& changes);
    // A timeline drag's first change (or a block's menu choice): one snapshot for the whole
    // drag.
    void beginInteractiveEdit();
    // The drag's end: the drag's step stays, also when the item ends where it began, and the
    // next drag takes a snapshot of its own.
    void endInteractiveEdit();
    // The follow-up of a change of the document's own fields (changeProject, looks, Smart
    // Finish): stamps it, brings the smoothed cursor up to the cursor style, re-points the
    // players and redraws. Takes no step and saves nothing.
    void markProjectModified();
    // Makes `url` the background music, replacing any earlier one: always one step, stamped and
    // marked modified, also when it is the file already chosen.
    void setBackgroundMusic(const QUrl& url);
    // Clears the background music as one step; with no music set it does nothing (no step).
    void removeBackgroundMusic();
    // Stamps `modifiedAt` and writes a sanitised copy of the document through a temporary file
    // that replaces the old document only once complete. Throws Error ("writeFailed", with the
    // system's reason), RecordingProject::documentTooLarge() or JsonEncodeError; the document on
    // disk is then left as it was, and the working copy keeps its new stamp.
    void saveProject();

    // Selection. Selecting any kind but a zoom clears the zoom selection; no existence check.
    void selectEditAction(const std::optional<QUuid>& id);
    void selectOverlay(const std::optional<QUuid>& id);
    void selectTitleCard(const std::optional<QUuid>& id);
    void selectCameraLayout(const std::optional<QUuid>& id);
    void selectEffectSegment(const std::optional<QUuid>& id);
    void selectZoomSegment(const std::optional<QUuid>& id);
    void clearTimelineSelection();
    // The Escape action: clears the item selection and both range ends.
    void clearTimelineInteractionSelection();

    // Zoom editing. Adds, rectangle changes, removals and regeneration take a snapshot and
    // rebuild the transforms at once; retiming takes none and, during a drag, rebuilds after the
    // debounce. An identifier that names no zoom changes nothing and takes no step.
    // A zoom 0.55 s before to 1.25 s after `time`, centred on the cursor near that time (else
    // the middle of the source); refused when that leaves less than 0.2 s. Selects it.
    void addZoomSegment(double time);
    // A zoom of `length` seconds centred on `time` over `rect` (clamped into the source);
    // refused when it would be shorter than 0.2 s. Selects it.
    void addManualZoomSegment(double time, double length, const Rect& rect);
    void updateZoomSegment(const QUuid& id, const Rect& zoomRect);
    void removeZoomSegment(const QUuid& id);
    void updateZoomSegmentTiming(const QUuid& id, double startTime, double endTime);
    // Replaces the zooms by ones generated from the cursor's presses; without `replacing`,
    // only when the list is empty or wholly automatic. Returns whether the list was replaced
    // (false without cursor presses to work from, or when the zooms were kept). A replacement
    // is a step, its zooms each with a new identifier, also when they come out as they were.
    bool regenerateAutomaticZooms(bool replacingExisting);

    // Edit actions. Creations and removals take a snapshot; retiming and re-rating take none.
    // An identifier that names no action changes nothing and takes no step.
    void cutRegion(double startTime, double endTime);
    void removeCutAction(const QUuid& id);
    void setSpeed(double startTime, double endTime, double multiplier);
    void hideCursorRegion(double startTime, double endTime);
    void removeEditAction(const QUuid& id);
    void updateEditActionTiming(const QUuid& id, double startTime, double endTime);
    void updateSpeedActionMultiplier(const QUuid& id, double multiplier);
    // Speeds up every typing burst of the recorded key presses by `multiplier` (1.1...6) in one
    // undo step; returns how many ranges were sped up.
    int speedUpTypingSegments(double multiplier);

    // The speed in force at a source time (1 outside speed ranges).
    double speedMultiplier(double time) const;

    // MARK: Captions
    // Captions live in "captions.json" (with SubRip and WebVTT siblings) in the project's own
    // media folder, not in the document; every change rewrites the three files, points the
    // document at them, switches the subtitles on (off for none), saves the document and reports
    // in `captionStatusMessage`. Each change is one undo step holding the list and the three
    // files, which undo and redo put back with the document.
    //
    // Transcribes the microphone file, else the movie, off the main thread (the US-English
    // recogniser serves every language); does nothing while one runs or without that file.
    void generateCaptions();
    // "New caption" from `time` (within 0...D), 2.5 s long or up to D but at least 0.5 s.
    void addCaptionSegment(double time);
    // The caption with the same id, its start within 0...D, its end at least 0.2 s after the
    // start and at most D, its text trimmed, and the caption files written. One undo step; a
    // caption that comes out as it is stored takes none (the files are written all the same)
    // while the captions are shown; when they were hidden, showing them again is the step.
    void updateCaptionSegment(const CaptionSegment& caption);
    // One undo step; an identifier no caption has changes nothing (no step, no file written).
    void removeCaptionSegment(const QUuid& id);
    // Reads the file off the main thread (see CaptionDocument and CaptionFiles) and replaces the
    // captions with it, clamped into the recording, as one undo step; the caption files are
    // written on the main thread as that step is taken, so an import the editor closed or
    // cancelled (cancelBackgroundWork) meanwhile writes nothing and its future is cancelled.
    // The future fails, changing nothing, with the read's error, with Error "noCaptions"
    // ("No captions could be read from “name”.") when the file yields no caption with text,
    // with CaptionImportError when the caption list file would be over its limit, or with the
    // caption file's write error.
    QFuture<void> importCaptionsAsync(const QString& path);
    // Writes the captions in start order to a file the user chose; throws the write's error.
    void exportCaptions(const QString& path);
    // Removes filler words from every caption; with `removeEmptySegments`, a caption left empty
    // is replaced by a cut over its time. Returns how many words were removed.
    int cleanFillerWordsFromCaptions(bool removeEmptySegments);

    // MARK: Chapters (one undo step each; updateChapter takes none)
    // Replaces the chapters with ones made from the captions, or at even intervals without
    // captions; returns how many.
    int generateChaptersFromTranscript();
    void addChapter(double time);
    // The time clamped into 0...D and the list re-sorted; the title trimmed unless `trimTitle`
    // is false (a title still being typed keeps its spaces until the field is left).
    void updateChapter(const ChapterMarker& chapter, bool trimTitle = true);
    // Removes the markers with that identifier; when none has it, or there is no list, nothing
    // changes: no step, no stamp.
    void removeChapter(const QUuid& id);
    // Writes the chapters text file; throws the write's error.
    void exportChapters(const QString& path) const;

    // MARK: Key presses. A removal is one undo step: the key-events file (in the media folder
    // only) is rewritten at once, or deleted when no press is left, and the document saved
    // naming it. An identifier no press has, or a text no press shows, changes nothing and takes
    // no step. When the file or the document cannot be written, nothing changes (no step, the
    // presses and files as they were) and problemReported says why.
    void removeKeyEvent(const QUuid& id);
    // Removes every press showing `displayString`; returns how many (0 when the write failed).
    int removeKeyEvents(const QString& displayString);

    // MARK: Camera layouts, effect segments, title cards and overlays
    // Adds select the new item and take an undo step; updates repair the item (see
    // RangedItemRules) and take none. A remove takes one whenever the list exists, also when no
    // item has the identifier: the items stay as they were, but the document is stamped, the
    // preview redrawn and an empty effect-segment list stored as none. On an absent list a
    // remove does nothing. A time left absent is the playhead's.
    void addCameraLayout(CameraLayoutMode mode, std::optional<double> time = std::nullopt);
    void updateCameraLayout(const CameraLayoutSegment& layout);
    void removeCameraLayout(const QUuid& id);
    std::optional<EffectSegment> addEffectSegment(double startTime, double endTime,
                                                  EffectSegmentPreset preset);
    void updateEffectSegment(const EffectSegment& segment);
    void removeEffectSegment(const QUuid& id);
    void addTitleCard(TitleCardKind kind, std::optional<double> time = std::nullopt);
    // `trimTexts` false keeps title and subtitle as typed (while the field is being edited).
    void updateTitleCard(const TitleCardSegment& card, bool trimTexts = true);
    void removeTitleCard(const QUuid& id);
    void addOverlay(OverlayType type, double time);
    void updateOverlay(const OverlayElement& overlay);
    void removeOverlay(const QUuid& id);

    // MARK: Looks, Smart Finish and raw export
    ProductionReadiness productionReadiness() const;
    void applyLookPreset(EditorLookPreset look);
    ProductionFinishSummary applySmartFinish();
    // Replaces the intro and outro cards; returns how many cards the project holds.
    int addSmartTitleCards();
    // Copies the recording's own files (those in its media folder) and the document into
    // `folder`; returns how many named files were left out for lying elsewhere. Throws the first
    // failure.
    int exportRawAssets(const QString& folder) const;
    // The recording's own media folder, beside its document.
    ProjectMediaFolder mediaFolder() const;

    // Preview frames and playback.
    // The preview of this document: windows ask it for frames and display its answers.
    PreviewSession& previewSession() { return *session_; }
    // The frame the export would show at source time `seconds`, composed at 1280 × 720; none
    // when the renderer cannot make one. Blocks while the readers decode (for commands; windows
    // ask the preview session).
    std::optional<QImage> getFrame(double seconds);
    // Puts the frame at the playhead on the clipboard; false when no frame could be made or
    // the clipboard refused it.
    bool copyCurrentFrameAsImage();
    // Writes the frame at the playhead as a PNG file. Throws Error "frameUnavailable"
    // ("Current frame could not be rendered.") or "writeFailed" with the system's reason.
    void saveCurrentFrame(const QUrl& url);
    void togglePlayback();
    // Plays from the playhead at wall-clock speed times the speed in force, skipping cuts,
    // with the sound players in step; stops at the end, where the playhead returns to 0.
    void startPlayback();
    void pausePlayback();
    // Moves the playhead (clamped into the timeline) and the players; playing goes on.
    void seek(double seconds);
    // One click or key sound with the document's own settings, when they are enabled.
    void previewClickSound();
    void previewKeyboardSound();
    PreviewPlayback& playback() { return session_->playback(); }

  signals:
    void projectChanged();
    void playheadTimeChanged();
    void isPlayingChanged();
    void zoomSegmentsChanged();
    void editActionsChanged();
    void selectedToolChanged();
    void selectedRangeStartChanged();
    void selectedRangeEndChanged();
    void undoStackChanged();
    void redoStackChanged();
    void renderRevisionChanged();
    void selectedZoomSegmentIDChanged();
    void isGeneratingCaptionsChanged();
    void captionStatusMessageChanged();
    void backgroundMusicDurationChanged();
    void captionSegmentsChanged();
    void selectedTimelineItemChanged();
    void isTimelineItemInteractionActiveChanged();
    void isApplyingTimelineChangesChanged();
    void isLoadingProjectMediaChanged();
    void editorLoadStatusMessageChanged();
    void previewRenderModeChanged();
    // A failure the person should see that no operation returns (a side file that could not be
    // read or written); the window shows it in its status line.
    void problemReported(const QString& message);

  private:
    // Side-file load.
    EditorMediaLoadInput mediaLoadInput() const;
    void startEditorMediaLoad(EditorMediaLoadInput input);
    void applyEditorMediaLoadResult(const EditorMediaLoadResult& result);
    // Measures the document as loaded against the size limit (in the background where the load
    // ran there), so that its first change is measured from it and not encoded whole.
    void measureLoadedDocument();

    // Transforms.
    FrameTransformRequest frameTransformRequest() const;
    void generateFrameTransforms(bool deferred);
    void rebuildFrameTransforms();
    void applyDeferredTransforms(const QList<FrameTransform>& transforms);

    // Players.
    void refreshTimelineAudioPreviewSources();
    void refreshBackgroundMusicPreviewSource();
    void syncTimelineAudioPreview(double rate);
    void setUpPreview();
    PlaybackDocument playbackDocument() const;
    PreviewDocument previewDocument() const;
    void updatePlayhead();

    // History and document.
    // What a step changed besides the document, recorded before the change: the caption list
    // and the key presses, and the bytes of their files.
    struct SideState {
        std::optional<QList<CaptionSegment>> captions;
        std::optional<QList<KeyPressEvent>> keyEvents;
        SideFileSnapshot files;
    };
    void saveState();
    // The step's snapshot, with the caption list and files or the key presses and their file.
    void saveCaptionState();
    void saveKeyEventState();
    // Takes the step last taken off the undo stack without applying it, the document being
    // the one from before that step again; the redo stack it emptied comes back.
    void dropLastStep();
    // Takes the step last taken back whole: the document and the captions, key presses and
    // files it recorded are as before it, shown as an undo shows them; not redoable.
    void takeBackLastStep();
    // Whether `document`, saved (sanitised, as saveProject writes it), fits within the size
    // limit; measured from the last document found to fit where it can.
    bool fitsInFile(const RecordingProject& document);
    // asOneStep(), whose step is kept even when nothing changed with `alwaysAStep`.
    void runAsOneStep(const std::function<void()>& changes, bool alwaysAStep);
    // Accepts the change since the document was last accepted, or takes it back whole when the
    // document no longer fits (see History). Returns false when it was taken back.
    bool settleChange();
    // settleChange(), except inside a bracket or a drag, whose end settles.
    bool settleUnlessBracketed();
    void moveHistoryStep(QList<RecordingProject>& from, QList<SideState>& fromSides,
                         QList<RecordingProject>& to, QList<SideState>& toSides);
    void restoreSideState(const SideState& state);
    QString keyEventsFilePath() const;
    void applyHistoryStep();
    // What follows a change of project_ to an earlier document: the edit actions, zooms and
    // frame transforms, the cursor smoothing and the preview's audio follow it.
    void showRestoredDocument();
    void bumpRenderRevision();
    // Stamps the document, the end of each change: outside a bracket and a drag the change is
    // settled here (see History). False when the change was taken back for the size limit.
    bool stampModified();
    // Something a frame is made from changed: the session's frames are dropped and the windows
    // draw again.
    void framesOutdated();

    // Selection.
    void select(TimelineSelection::Kind kind, const std::optional<QUuid>& id);
    void setSelectedTimelineItem(std::optional<TimelineSelection> item);
    void setSelectedZoomSegmentID(std::optional<QUuid> id);
    void clearSelectionIfMatching(const TimelineSelection& item);

    // Zoom and edit-action helpers.
    void setZoomSegments(QList<ZoomSegment> segments);
    void commitZoomsAndRebuild();
    void addNewZoom(ZoomSegment segment);
    void markZoomListAsUserEdited();
    qsizetype zoomIndex(const QUuid& id) const;
    qsizetype editActionIndex(const QUuid& id) const;
    void commitEditActions();
    void addRangeAction(EditAction action);

    // Stores `value` in `member` and emits `changed` when that changed anything.
    template <class T>
    void update(T& member, T value, void (EditorVM::*changed)());

    // Flags.
    void setInteractionActive(bool active);
    void setApplyingTimelineChanges(bool applying);
    void setLoadingProjectMedia(bool loading);
    void setEditorLoadStatusMessage(std::optional<QString> message);
    void setGeneratingCaptions(bool generating);

    // Published state.
    RecordingProject project_;
    double playheadTime_ = 0;
    bool isPlaying_ = false;
    QList<ZoomSegment> zoomSegments_;
    QList<EditAction> editActions_;
    EditorTool selectedTool_ = EditorTool::timeline;
    std::optional<double> selectedRangeStart_;
    std::optional<double> selectedRangeEnd_;
    QList<RecordingProject> undoStack_;
    QList<RecordingProject> redoStack_;
    // One per entry of undoStack_ and redoStack_.
    QList<SideState> undoSides_;
    QList<SideState> redoSides_;
    // Inside asOneStep: its depth, and whether its step has been taken.
    int stepDepth_ = 0;
    bool stepTaken_ = false;
    // The redo stack the last step emptied, for dropLastStep.
    QList<RecordingProject> redoBeforeStep_;
    QList<SideState> redoSidesBeforeStep_;
    // The document as last accepted, what a change refused for the size limit goes back to,
    // and whether the step on top of the undo stack was taken since (it then goes too).
    RecordingProject accepted_;
    bool stepSinceAccepted_ = false;
    // Measures documents against the size limit, each from the last one found to fit.
    RecordingProjectSize documentSize_;
    // A change of what frames show waits for its redraw, which is queued.
    bool redrawOwed_ = false;
    bool redrawQueued_ = false;
    qint64 renderRevision_ = 0;
    std::optional<QUuid> selectedZoomSegmentID_;
    bool isGeneratingCaptions_ = false;
    std::optional<QString> captionStatusMessage_;
    double backgroundMusicDuration_ = 0;
    QList<CaptionSegment> captionSegments_;
    std::optional<TimelineSelection> selectedTimelineItem_;
    bool isTimelineItemInteractionActive_ = false;
    bool isApplyingTimelineChanges_ = false;
    bool isLoadingProjectMedia_ = false;
    std::optional<QString> editorLoadStatusMessage_;
    PreviewRenderMode previewRenderMode_ = PreviewRenderMode::performance;

    // Private state.
    // The frame-reader factory, display bounds and document path; the players move on to the
    // preview session.
    EditorServices services_;
    // The preview: readers, compositor, playback clock and the sound players (`players_`).
    std::unique_ptr<PreviewSession> session_;
    PreviewAudioPlayers& players_;
    QList<CursorFrame> smoothedCursor_;
    std::optional<CursorMovementStyle> smoothedCursorStyle_;
    QList<FrameTransform> frameTransforms_;
    std::optional<CursorRecording> rawCursorRecording_;
    std::optional<CursorRecording> renderCursorRecording_;
    QList<KeyPressEvent> keyEvents_;
    bool interactiveUndoCaptured_ = false;
    // Identifies the running transcription; cleared to make it discard its result.
    std::optional<QUuid> captionGenerationToken_;
    // Shared with the running caption imports; set to make them stop and write nothing.
    std::shared_ptr<std::atomic<bool>> captionImportCancelled_ =
        std::make_shared<std::atomic<bool>>(false);
    DeferredTransformRebuild frameTransformTask_;
    // Counts side-file loads and cancellations; a result of an older number is dropped.
    quint64 mediaLoadGeneration_ = 0;
    // Side work (the load, cursor smoothing) in the background or, for tests, at once.
    EditorMediaLoading loading_;
    // Counts cursor smoothings; a smoothing of an older number is dropped.
    quint64 cursorSmoothingGeneration_ = 0;

    // Smooths the cursor track again for the document's movement style when it changed.
    void resmoothCursorForStyle();

    // Captions, chapters, key presses, ranged items and finishing.
    TranscriptionEngine& transcriptionEngine();
    void setCaptionSegments(QList<CaptionSegment> captions);
    void setCaptionStatusMessage(std::optional<QString> message);
    // Writes the caption files and saves the document; the failure (with the status set), or
    // null.
    std::exception_ptr persistCaptionSegments();
    qsizetype captionIndex(const QUuid& id) const;
    // Points the document at the caption files written and saves it, subtitles on or off.
    void adoptCaptionFiles(const CaptionFiles::Persisted& persisted, bool subtitles);
    // An import as its background work leaves it: the list and the contents of its files.
    struct ImportedCaptions {
        QList<CaptionSegment> captions;
        CaptionFiles::Encoded files;
    };
    // The import's captions in place of the list and its files written, as one step, reporting
    // `status`; throws the write's or the document's save failure, with everything put back.
    void adoptImportedCaptions(const ImportedCaptions& imported, const QString& status);
    // Emits problemReported with the messages joined, when there are any.
    void reportProblems(const QStringList& problems);
    // What a transcription gave: its captions, its failure, or nothing because it was
    // cancelled.
    struct TranscriptionOutcome {
        QList<CaptionSegment> captions;
        std::exception_ptr error;
        bool cancelled = false;
    };
    void finishCaptionGeneration(const QUuid& token, const TranscriptionOutcome& outcome);
    // Writes the key-events file for the presses left and saves the document; on a failure the
    // removal's step is taken back whole and reported. Returns whether the removal stands.
    bool persistKeyEvents();
    void setChapters(QList<ChapterMarker> chapters);
    void syncEffectAudio();
    void zoomFollowUp();
    template <class T>
    void addRangedItem(std::optional<QList<T>> RecordingProject::*list, const T& item, bool sorted);
    template <class T>
    bool updateRangedItem(std::optional<QList<T>> RecordingProject::*list, const T& item,
                          bool sorted);
    template <class T>
    bool removeRangedItem(std::optional<QList<T>> RecordingProject::*list, const QUuid& id,
                          TimelineSelection::Kind kind);
};

}  // namespace quillorbit
