/*
 * Holds one recording project while it is edited and turns each edit into a new document, an undo
 * step and fresh preview data. An edit first stores the old document with saveState(), then
 * changes project_ or a working list, then passes through stampModified(), which measures the
 * result and puts the last accepted document back when it is too large. Side files load once after
 * opening, and results from background jobs carry a generation number so that outdated ones are
 * dropped. zoomSegments_ and editActions_ mirror lists in project_, so code that changes one side
 * must bring the other along.
 */
#include "editor/EditorVM.h"

#include "editor/CaptionFiles.h"
#include "editor/EditActionRules.h"
#include "editor/EditorMediaLoader.h"
#include "editor/EditorProjectMetrics.h"
#include "editor/PreviewFrameComposer.h"
#include "editor/ZoomEditRules.h"
#include "model/ProjectLibrary.h"
#include "platform/base/Console.h"
#include "platform/base/Error.h"
#include "platform/base/FutureSupport.h"
#include "processing/cursor/CursorSmoother.h"
#include "processing/render/RenderTracksBuilder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace quillorbit {

namespace {

// Tolerances of the frame readers, seconds before and after the time asked.
constexpr double kSourceFrameTolerance = 0.04;
constexpr double kWebcamFrameTolerance = 0.08;

// The settings a load result changes in the document: the source rectangle detected when none
// was stored, and captions shown once there are some.
void takeLoadedSettings(RecordingProject& project, const EditorMediaLoadResult& loaded) {
    // Written as a negated "greater than zero" test so that a NaN size also counts as no stored
    // rectangle. A stored rectangle wins over the detected one.
    if (!(project.sourceRect.width() > 0 && project.sourceRect.height() > 0) &&
        loaded.detectedSourceRect) {
        project.sourceRect = *loaded.detectedSourceRect;
    }
    // Captions are only switched on here. An empty result leaves the stored setting as it is.
    if (!loaded.captionSegments.isEmpty()) {
        project.subtitlesEnabled = true;
    }
}

// The local path of a file URL when a file exists there.
std::optional<QString> existingLocalPath(const std::optional<QUrl>& url) {
    // A URL that is not a local file gives no path, the same as a missing file.
    if (!url || !url->isLocalFile()) {
        return std::nullopt;
    }
    QString path = url->toLocalFile();
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return path;
}

// Stores `value` and reports whether that changed anything.
template <class T>
bool assign(T& member, T value) {
    // Setters rely on this comparison to stay silent when nothing changes. A NaN double is unequal
    // to itself, so storing one counts as a change each time.
    if (member == value) {
        return false;
    }
    member = std::move(value);
    return true;
}

// Builds an action with a new ID and the current UTC time. The range is not checked here, so
// callers pass start and end already in order.
EditAction makeAction(EditAction::EditType type, double start, double end,
                      std::optional<double> value, QString description) {
    EditAction action;
    action.id = QUuid::createUuid();
    action.type = type;
    action.startTime = start;
    action.endTime = end;
    action.value = value;
    action.description = std::move(description);
    action.createdAt = QDateTime::currentDateTimeUtc();
    return action;
}

}  // namespace

// The players are moved out of services_ into the session, and later code reaches them through
// players_. Members are initialised in the order the class declares them, so services_ has to come
// before session_ and session_ before players_.
EditorVM::EditorVM(const RecordingProject& project, EditorServices services,
                   EditorMediaLoading loading, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      session_(std::make_unique<PreviewSession>(
          PreviewAudioPlayers(std::move(services_.sourceAudioPreviewPlayer),
                              std::move(services_.micAudioPreviewPlayer),
                              std::move(services_.backgroundMusicPreviewPlayer),
                              std::move(services_.clickPreviewPlayer)),
          services_.playbackClock)),
      players_(session_->players()),
      loading_(loading) {
    // generateFrameTransforms(true) raises the "applying changes" flag, and the slot connected
    // here lowers it when the result arrives.
    connect(&frameTransformTask_, &DeferredTransformRebuild::finished, this,
            &EditorVM::applyDeferredTransforms);

    project_ = project;
    // Sanitised before the copies below are taken, so the fallback document and both working lists
    // start from the same cleaned values.
    project_.sanitizeForUse();
    accepted_ = project_;
    zoomSegments_ = project_.zoomSegments;
    editActions_ = project_.editActions;

    std::unique_ptr<VideoFrameReader> sourceReader;
    std::unique_ptr<VideoFrameReader> webcamReader;
    if (services_.openFrameReader) {
        // With no factory or no file on disk the reader stays null, and the session is still set
        // up with what there is.
        if (const auto path = existingLocalPath(project_.videoFileURL)) {
            sourceReader = services_.openFrameReader(*path, kSourceFrameTolerance);
        }
        // Made only here: a webcam enabled later shows once the project is opened again.
        if (project_.webcamEnabled) {
            if (const auto path = existingLocalPath(project_.webcamFileURL)) {
                webcamReader = services_.openFrameReader(*path, kWebcamFrameTolerance);
            }
        }
    }
    session_->setMedia(std::move(sourceReader), std::move(webcamReader),
                       services_.makePreviewCompositor ? services_.makePreviewCompositor()
                                                       : std::make_unique<PreviewFrameComposer>());
    setUpPreview();
    // The QPointer turns the call into a no-op once this object is gone. The callback is set
    // before configure() below, so a duration reported during that call is not lost.
    players_.setMusicDurationCallback([self = QPointer<EditorVM>(this)](double seconds) {
        if (self && assign(self->backgroundMusicDuration_, seconds)) {
            emit self->backgroundMusicDurationChanged();
        }
    });
    if (auto* music = players_.backgroundMusic()) {
        music->configure(project_.style.backgroundMusicURL);
    }
    refreshTimelineAudioPreviewSources();

    // Loading comes last because applying a result uses the session, the players and the working
    // lists set up above. In synchronous mode the result is in place before the constructor
    // returns.
    if (loading == EditorMediaLoading::synchronous) {
        applyEditorMediaLoadResult(EditorMediaLoader::prepare(mediaLoadInput()));
    } else {
        startEditorMediaLoad(mediaLoadInput());
    }
}

EditorVM::~EditorVM() {
    // The flag sits behind a shared pointer, so a job holding its own copy can still read it after
    // this object is destroyed.
    captionImportCancelled_->store(true);
    // The next project opened maps its cursor track into this one's storage.
    if (renderCursorRecording_) {
        EditorMediaLoader::recycleCursorFrames(std::exchange(renderCursorRecording_->frames, {}));
    }
}

// MARK: Properties

template <class T>
void EditorVM::update(T& member, T value, void (EditorVM::*changed)()) {
    // The member is stored before the signal goes out, so a listener that reads the property sees
    // the new value. An equal value sends nothing, which also stops two bound properties from
    // calling each other without end.
    if (assign(member, std::move(value))) {
        emit(this->*changed)();
    }
}

void EditorVM::setPlayheadTime(double seconds) {
    update(playheadTime_, seconds, &EditorVM::playheadTimeChanged);
}

void EditorVM::setSelectedTool(EditorTool tool) {
    update(selectedTool_, tool, &EditorVM::selectedToolChanged);
}

void EditorVM::setSelectedRangeStart(std::optional<double> seconds) {
    update(selectedRangeStart_, seconds, &EditorVM::selectedRangeStartChanged);
}

void EditorVM::setSelectedRangeEnd(std::optional<double> seconds) {
    update(selectedRangeEnd_, seconds, &EditorVM::selectedRangeEndChanged);
}

void EditorVM::setPreviewRenderMode(PreviewRenderMode mode) {
    // An unchanged mode returns before the rebuild, which would otherwise run for the same frame
    // rate.
    if (!assign(previewRenderMode_, mode)) {
        return;
    }
    // The preview's frames are read again on the new grid once the transforms for it are made
    // (the change signal drops the composed ones). The smoothed cursor keeps the rate it was
    // made at.
    emit previewRenderModeChanged();
    generateFrameTransforms(true);
}

double EditorVM::duration() const {
    return EditorProjectMetrics::duration(project_);
}

double EditorVM::sourceWidth() const {
    return EditorProjectMetrics::sourceWidth(project_);
}

double EditorVM::sourceHeight() const {
    return EditorProjectMetrics::sourceHeight(project_);
}

bool EditorVM::canGenerateCaptions() const {
    // The microphone file is preferred over the movie as soon as its URL is set. If that file is
    // missing the answer is false, even when the movie exists.
    return existingLocalPath(project_.micAudioFileURL ? project_.micAudioFileURL
                                                      : std::optional(project_.videoFileURL))
        .has_value();
}

QList<CameraLayoutSegment> EditorVM::cameraLayouts() const {
    // The document keeps "no list" apart from an empty one. This getter and the three below give
    // an empty list for both, so readers need not tell them apart.
    return project_.cameraLayoutSegments.value_or(QList<CameraLayoutSegment>());
}

QList<TitleCardSegment> EditorVM::titleCards() const {
    return project_.titleCardSegments.value_or(QList<TitleCardSegment>());
}

QList<EffectSegment> EditorVM::effectSegments() const {
    return project_.effectSegments.value_or(QList<EffectSegment>());
}

QList<OverlayElement> EditorVM::overlays() const {
    return project_.overlayElements.value_or(QList<OverlayElement>());
}

void EditorVM::setInteractionActive(bool active) {
    update(isTimelineItemInteractionActive_, active,
           &EditorVM::isTimelineItemInteractionActiveChanged);
}

void EditorVM::setApplyingTimelineChanges(bool applying) {
    update(isApplyingTimelineChanges_, applying, &EditorVM::isApplyingTimelineChangesChanged);
}

void EditorVM::setLoadingProjectMedia(bool loading) {
    update(isLoadingProjectMedia_, loading, &EditorVM::isLoadingProjectMediaChanged);
}

void EditorVM::setEditorLoadStatusMessage(std::optional<QString> message) {
    update(editorLoadStatusMessage_, std::move(message), &EditorVM::editorLoadStatusMessageChanged);
}

void EditorVM::setGeneratingCaptions(bool generating) {
    update(isGeneratingCaptions_, generating, &EditorVM::isGeneratingCaptionsChanged);
}

// The owed redraw is cleared before the signal, so a listener running inside it no longer finds
// one pending.
void EditorVM::bumpRenderRevision() {
    redrawOwed_ = false;
    ++renderRevision_;
    emit renderRevisionChanged();
}

// Returns false when the change was refused and the earlier document is back in project_. The
// signal goes out in both cases. Callers that go on afterwards must read project_ again rather
// than rely on what they wrote.
bool EditorVM::stampModified() {
    project_.modifiedAt = QDateTime::currentDateTimeUtc();
    const bool kept = settleUnlessBracketed();
    emit projectChanged();
    return kept;
}

bool EditorVM::settleUnlessBracketed() {
    // Inside a bracketed step or a drag, true only means "not refused yet". The measuring is left
    // to the end of runAsOneStep() or to endInteractiveEdit(), so a change is judged as a whole
    // and not at each pointer move.
    return stepDepth_ > 0 || isTimelineItemInteractionActive_ || settleChange();
}

// MARK: Document size

QString EditorVM::tooLargeChangeMessage() {
    // The document's own reason, as the rest of a sentence.
    QString reason = RecordingProject::documentTooLarge().userMessage();
    // Lowers the first letter so that the reason can follow the colon. The index needs a message
    // that is not empty.
    reason[0] = reason[0].toLower();
    return QStringLiteral("The change was not made: ") + reason;
}

bool EditorVM::fitsInFile(const RecordingProject& document) {
    return documentSize_.fits(document);
}

// Keeps the rule that accepted_ is the document to fall back on. If the current one fits it
// becomes the new fallback; otherwise project_ is taken back, the user is told and the result is
// false.
bool EditorVM::settleChange() {
    if (fitsInFile(project_)) {
        accepted_ = project_;
        stepSinceAccepted_ = false;
        return true;
    }
    // Everything the change did goes back: the document, the step it took with the redo
    // stack that step emptied, and the captions and key presses that step recorded.
    if (stepSinceAccepted_) {
        // A step was taken since the last accepted document, so its undo entry holds the state to
        // return to, including captions, key presses and files.
        takeBackLastStep();
    } else {
        // No step was taken, so there is no undo entry to remove. Only the document goes back, and
        // the undo stack stays as it was.
        project_ = accepted_;
        showRestoredDocument();
    }
    emit problemReported(tooLargeChangeMessage());
    return false;
}

// Works like an undo that leaves no redo entry. The entries are read before dropLastStep() removes
// them, and project_ is restored first because dropLastStep() copies it into accepted_.
void EditorVM::takeBackLastStep() {
    project_ = undoStack_.last();
    restoreSideState(undoSides_.last());
    dropLastStep();
    showRestoredDocument();
}

// MARK: Side-file load

EditorMediaLoadInput EditorVM::mediaLoadInput() const {
    return {project_, previewFrameRate(previewRenderMode_), services_.displays};
}

void EditorVM::startEditorMediaLoad(EditorMediaLoadInput input) {
    // The number marks this load as the current one. If it starts as 1 and cancelBackgroundWork()
    // raises the counter to 2, the result tagged 1 is ignored when it arrives.
    const quint64 generation = ++mediaLoadGeneration_;
    setLoadingProjectMedia(true);
    setEditorLoadStatusMessage(loadingStatusMessage());
    runInBackground(
        this, [input = std::move(input)] { return EditorMediaLoader::prepare(input); },
        [this, generation](const EditorMediaLoadResult& result) {
            if (generation == mediaLoadGeneration_) {
                applyEditorMediaLoadResult(result);
            }
        });
}

// Puts the loaded side data in place, settles which zoom list stands, then makes the outcome the
// new accepted document. Both the constructor and the background load end here, on the object's
// own thread.
void EditorVM::applyEditorMediaLoadResult(const EditorMediaLoadResult& result) {
    takeLoadedSettings(project_, result);
    captionSegments_ = result.captionSegments;
    emit captionSegmentsChanged();

    keyEvents_ = result.keyEvents;
    rawCursorRecording_ = result.rawCursorRecording;
    renderCursorRecording_ = result.renderCursorRecording;
    smoothedCursor_ = result.smoothedCursor;
    smoothedCursorStyle_ = result.smoothedCursorStyle;

    // Zooms edited while the load ran change both the stamp and the list; they are kept and
    // the transforms rebuilt for them. A settings change alone lets the loaded zooms in.
    if (project_.modifiedAt == result.projectModifiedAt ||
        zoomSegments_ == result.inputZoomSegments) {
        // The working list and the document's list are set together, because the transforms are
        // computed from the former and saving writes the latter.
        setZoomSegments(result.zoomSegments);
        project_.zoomSegments = result.zoomSegments;
        // A render mode chosen while the load ran has a rebuild pending (made from the zoom
        // list as it was then) or another frame rate: the loaded transforms would be stale, so
        // the rebuild is made again for the zooms just taken.
        if (result.previewFPS == previewFrameRate(previewRenderMode_) &&
            !frameTransformTask_.isPending()) {
            // The loaded transforms are used only when they were made for the current frame rate
            // and no newer rebuild is waiting to replace them.
            frameTransforms_ = result.frameTransforms;
        } else {
            generateFrameTransforms(true);
        }
    } else {
        generateFrameTransforms(true);
    }
    emit projectChanged();

    if (result.cursorLoadErrorDescription) {
        printLine(QStringLiteral("Failed to load cursor data: ") +
                  *result.cursorLoadErrorDescription);
        emit problemReported(QStringLiteral("The cursor track could not be read: ") +
                             *result.cursorLoadErrorDescription);
    }
    // The loaded document becomes the fallback without being measured first. Clearing the step
    // flag means a later refusal goes back to this point and not to a step taken while the load
    // ran.
    accepted_ = project_;
    stepSinceAccepted_ = false;
    setLoadingProjectMedia(false);
    setEditorLoadStatusMessage(std::nullopt);
    // The redraw comes after the loaded data is in place, so the next frame is drawn from it.
    bumpRenderRevision();
    measureLoadedDocument();
}

void EditorVM::measureLoadedDocument() {
    if (loading_ == EditorMediaLoading::synchronous) {
        // The answer is ignored; the call is made for the measurement it leaves in documentSize_,
        // which later checks start from.
        documentSize_.fits(project_);
        return;
    }
    // Measures a copy of the document with a separate size object, so that neither the document
    // nor documentSize_ is touched from the other thread.
    runInBackground(
        this,
        [document = project_] {
            RecordingProjectSize size;
            size.fits(document);
            return size;
        },
        [this](const RecordingProjectSize& measured) {
            // A change measured meanwhile is a later document to measure from.
            if (!documentSize_.hasMeasured()) {
                documentSize_ = measured;
            }
        });
}

// Running jobs are not waited for. Raising the two generation numbers makes their results fall
// through when they come back, and the busy flags are lowered here because those dropped results
// will no longer do it.
void EditorVM::cancelBackgroundWork() {
    ++mediaLoadGeneration_;
    ++cursorSmoothingGeneration_;
    frameTransformTask_.cancel();
    captionGenerationToken_.reset();
    // Order matters: the old flag is raised for imports already holding it, then replaced with a
    // fresh one, so that an import started later does not begin as cancelled.
    captionImportCancelled_->store(true);
    captionImportCancelled_ = std::make_shared<std::atomic<bool>>(false);
    setLoadingProjectMedia(false);
    setApplyingTimelineChanges(false);
    setGeneratingCaptions(false);
}

// MARK: Transforms

FrameTransformRequest EditorVM::frameTransformRequest() const {
    // Reads the working list zoomSegments_, not the document's copy. Code that changes zooms must
    // update the working list before asking for transforms.
    return {zoomSegments_,
            {sourceWidth(), sourceHeight()},
            duration(),
            previewFrameRate(previewRenderMode_)};
}

// With false the transforms are ready on return; with true they arrive later through
// applyDeferredTransforms(), and the preview keeps the old ones until then.
void EditorVM::generateFrameTransforms(bool deferred) {
    if (!deferred) {
        // A rebuild still pending was asked for with older zooms. Without the cancel its result
        // could arrive later and overwrite the one computed here.
        frameTransformTask_.cancel();
        setApplyingTimelineChanges(false);
        rebuildFrameTransforms();
        return;
    }
    setApplyingTimelineChanges(true);
    // The request captures the zooms, size, duration and frame rate of this moment. A later change
    // to one of them needs another call.
    frameTransformTask_.schedule(frameTransformRequest());
}

void EditorVM::rebuildFrameTransforms() {
    frameTransforms_ = frameTransformRequest().compute();
    bumpRenderRevision();
}

// The flag is lowered last, so whoever waits for it finds the new transforms and the raised
// revision already in place.
void EditorVM::applyDeferredTransforms(const QList<FrameTransform>& transforms) {
    frameTransforms_ = transforms;
    bumpRenderRevision();
    setApplyingTimelineChanges(false);
}

// MARK: Players

void EditorVM::refreshTimelineAudioPreviewSources() {
    players_.refreshTimelineSources(project_);
}

void EditorVM::refreshBackgroundMusicPreviewSource() {
    players_.refreshMusic(project_, playheadTime_, isPlaying_);
}

void EditorVM::syncTimelineAudioPreview(double rate) {
    // The rate is the caller's: edits made during playback pass speedMultiplier() at the playhead,
    // so the sound follows the speed change under it.
    players_.syncTimeline(project_, playheadTime_, rate, isPlaying_);
}

double EditorVM::speedMultiplier(double time) const {
    return EditActionRules::speedMultiplier(project_.editActions, time);
}

// MARK: History

void EditorVM::saveState() {
    // Must run before project_ is changed, since it stores the document as it stands. Inside
    // runAsOneStep() the step is already taken, so calls made by the edits within it return here
    // and share one undo entry.
    if (stepDepth_ > 0) {
        if (stepTaken_) {
            return;
        }
        stepTaken_ = true;
    }
    undoStack_.append(project_);
    // An empty side state is added even when the edit touches only the document. The two lists
    // must stay equally long, because undo takes the last entry of both.
    undoSides_.append(SideState{});
    emit undoStackChanged();
    stepSinceAccepted_ = true;
    // A new step makes the redo entries unreachable, but they are set aside so that dropLastStep()
    // can bring them back if the step is withdrawn.
    redoBeforeStep_ = std::exchange(redoStack_, {});
    redoSidesBeforeStep_ = std::exchange(redoSides_, {});
    if (!redoBeforeStep_.isEmpty()) {
        emit redoStackChanged();
    }
}

// For edits that rewrite captions: the step also keeps the caption list and the caption files.
// Call it before either is changed.
void EditorVM::saveCaptionState() {
    saveState();
    SideState& step = undoSides_.last();
    // In a bracketed step this may run several times. Only the first call records, since later
    // ones would store captions the step itself has already changed.
    if (!step.captions) {
        step.captions = captionSegments_;
        const ProjectMediaFolder folder = mediaFolder();
        for (const QString& name : CaptionFiles::fileNames()) {
            step.files.capture(folder.filePath(name));
        }
    }
}

// The same for key presses and their one file. A step can hold captions and key presses together,
// because both are written into the latest side state.
void EditorVM::saveKeyEventState() {
    saveState();
    SideState& step = undoSides_.last();
    if (!step.keyEvents) {
        step.keyEvents = keyEvents_;
        step.files.capture(keyEventsFilePath());
    }
}

// Removes the latest undo entry as if the step had not been taken. The caller must already have
// project_ back as it was before the step, because it is copied into accepted_ here.
void EditorVM::dropLastStep() {
    undoStack_.removeLast();
    undoSides_.removeLast();
    emit undoStackChanged();
    // The document is the one from before that step again, the accepted one.
    accepted_ = project_;
    stepSinceAccepted_ = false;
    // The redo stack that step emptied is back.
    if (redoStack_.isEmpty() && !redoBeforeStep_.isEmpty()) {
        redoStack_ = std::exchange(redoBeforeStep_, {});
        redoSides_ = std::exchange(redoSidesBeforeStep_, {});
        emit redoStackChanged();
    }
}

void EditorVM::asOneStep(const std::function<void()>& changes) {
    runAsOneStep(changes, false);
}

void EditorVM::runAsOneStep(const std::function<void()>& changes, bool alwaysAStep) {
    // A nested call joins the step already open, and its alwaysAStep has no effect. The outer call
    // decides whether the step is kept.
    if (stepDepth_ > 0) {
        changes();
        return;
    }
    // Called while the depth is still 0. With the depth raised first, saveState() could return
    // early and store nothing.
    saveState();
    stepDepth_ = 1;
    stepTaken_ = true;
    {
        // The destructor resets the depth even when the changes throw. A depth left at 1 would
        // make later calls of saveState() return without storing a step.
        struct Close {
            int& depth;
            ~Close() { depth = 0; }
        } close{stepDepth_};
        changes();
    }
    // A tool's commit that leaves the document as it was, and recorded no captions or key
    // presses, is no step of its own.
    const SideState& step = undoSides_.last();
    // The step is dropped only if it has no side state and the document matches the one on the
    // undo stack. Dropping it also brings back the redo entries, so an edit without effect costs
    // the user nothing.
    if (!alwaysAStep && !step.captions && !step.keyEvents &&
        undoStack_.last().hasSameContent(project_)) {
        dropLastStep();
        return;
    }
    // The changes inside the bracket were not measured one by one. This is where the total is
    // accepted or taken back.
    settleChange();
}

// Tries the change on a copy. A change without effect, or one that is too large, returns before
// saveState(), so it adds no undo entry and leaves the redo stack alone. Pass newStep as false
// when the change belongs to a step already taken.
void EditorVM::changeProject(const std::function<void(RecordingProject&)>& change, bool newStep) {
    RecordingProject changed = project_;
    change(changed);
    if (changed.hasSameContent(project_)) {
        return;
    }
    if (!fitsInFile(changed)) {
        emit problemReported(tooLargeChangeMessage());
        return;
    }
    if (newStep) {
        saveState();
    }
    project_ = std::move(changed);
    markProjectModified();
}

void EditorVM::undo() {
    moveHistoryStep(undoStack_, undoSides_, redoStack_, redoSides_);
}

void EditorVM::redo() {
    moveHistoryStep(redoStack_, redoSides_, undoStack_, undoSides_);
}

// Undo and redo are the same move with the stacks swapped. With A and B on the undo stack and C
// shown, undo puts C on the redo stack, shows B and leaves A. An empty stack does nothing.
void EditorVM::moveHistoryStep(QList<RecordingProject>& from, QList<SideState>& fromSides,
                               QList<RecordingProject>& to, QList<SideState>& toSides) {
    if (from.isEmpty()) {
        return;
    }
    const SideState back = fromSides.takeLast();
    // The way back again holds what is shown now, of the same lists and files.
    SideState forth;
    if (back.captions) {
        forth.captions = captionSegments_;
    }
    if (back.keyEvents) {
        forth.keyEvents = keyEvents_;
    }
    // The files are read before restoreSideState() writes the older versions over them; afterwards
    // their present content would be lost to the opposite step.
    for (const QString& path : back.files.paths()) {
        forth.files.capture(path);
    }
    // The shown document is pushed before it is replaced two lines below, together with its side
    // state so that both lists keep the same length.
    to.append(project_);
    toSides.append(std::move(forth));
    project_ = from.takeLast();
    // A document from the history becomes the fallback without being measured. The redo entries
    // set aside earlier belong to a step that is no longer the latest, so they are dropped.
    accepted_ = project_;
    stepSinceAccepted_ = false;
    redoBeforeStep_.clear();
    redoSidesBeforeStep_.clear();
    restoreSideState(back);
    applyHistoryStep();
}

// Lists the step did not record stay as they are, because the edit did not touch them.
void EditorVM::restoreSideState(const SideState& state) {
    if (state.captions) {
        setCaptionSegments(*state.captions);
    }
    if (state.keyEvents) {
        keyEvents_ = *state.keyEvents;
    }
    // A failure to write the files is reported and not passed on. The lists in memory are already
    // restored, and the caller goes on to show the document.
    try {
        state.files.restore(mediaFolder());
    } catch (const Error& error) {
        emit problemReported(error.userMessage());
    }
}

void EditorVM::applyHistoryStep() {
    emit undoStackChanged();
    emit redoStackChanged();
    showRestoredDocument();
}

// Brings what is derived from project_ in line after it was replaced by undo, redo or a refusal.
// The transforms come last because they are computed from the zoom list set here, and their
// rebuild also asks for the redraw.
void EditorVM::showRestoredDocument() {
    emit projectChanged();
    setZoomSegments(project_.zoomSegments);
    editActions_ = project_.editActions;
    emit editActionsChanged();
    // The cursor moves as the restored document's style says, as it does in an export.
    resmoothCursorForStyle();
    refreshTimelineAudioPreviewSources();
    refreshBackgroundMusicPreviewSource();
    generateFrameTransforms(false);
}

// Opens a drag. The first call stores one undo step and repeated calls add none, so the whole drag
// is undone at once. While the flag is up, stampModified() does not measure.
void EditorVM::beginInteractiveEdit() {
    setInteractionActive(true);
    if (!interactiveUndoCaptured_) {
        saveState();
        interactiveUndoCaptured_ = true;
    }
}

void EditorVM::endInteractiveEdit() {
    setInteractionActive(false);
    interactiveUndoCaptured_ = false;
    // The drag's result is measured once here. If it is too large the whole drag goes back, and
    // the music and sound below are then set from the restored document.
    settleChange();
    refreshBackgroundMusicPreviewSource();
    if (isPlaying_) {
        syncTimelineAudioPreview(speedMultiplier(playheadTime_));
    }
}

// The follow-up of a general change to the document. The stamp comes first because it may put the
// earlier document back, and the steps after it must read the one that stands.
void EditorVM::markProjectModified() {
    stampModified();
    resmoothCursorForStyle();
    refreshTimelineAudioPreviewSources();
    if (isPlaying_) {
        syncTimelineAudioPreview(speedMultiplier(playheadTime_));
    }
    refreshBackgroundMusicPreviewSource();
    bumpRenderRevision();
}

void EditorVM::resmoothCursorForStyle() {
    // Without a loaded cursor track there is nothing to smooth. Once a track arrives, its
    // smoothing comes with the load result.
    if (!rawCursorRecording_) {
        return;
    }
    // The mapping into picture coordinates is made once and kept, since a change of style needs
    // only the smoothing again.
    if (!renderCursorRecording_) {
        RenderTracksBuilder::toRenderSpace(
            *rawCursorRecording_, EditorProjectMetrics::sourceSize(project_), project_.displayID,
            services_.displays.get(), renderCursorRecording_.emplace());
    }
    const CursorMovementStyle style = project_.style.cursorStyle;
    if (smoothedCursorStyle_ == style) {
        return;
    }
    // Noted before the smoothing is finished, so further edits with the same style do not start
    // the job again.
    smoothedCursorStyle_ = style;
    const double fps = previewFrameRate(previewRenderMode_);
    if (loading_ == EditorMediaLoading::synchronous) {
        CursorSmoother().smooth(renderCursorRecording_->frames, style, fps, smoothedCursor_);
        return;
    }
    // An hour of cursor takes a while to smooth: the preview keeps the last smoothing until
    // the new one is ready.
    const quint64 generation = ++cursorSmoothingGeneration_;
    runInBackground(
        this,
        [frames = renderCursorRecording_->frames, style, fps] {
            QList<CursorFrame> smoothed;
            CursorSmoother().smooth(frames, style, fps, smoothed);
            return smoothed;
        },
        [this, generation](const QList<CursorFrame>& smoothed) {
            if (generation == cursorSmoothingGeneration_) {
                smoothedCursor_ = smoothed;
                bumpRenderRevision();
            }
        });
}

void EditorVM::setBackgroundMusic(const QUrl& url) {
    // Always a step of its own, also when the file is the one already chosen: the next undo
    // takes back this choice, not the music chosen before it.
    runAsOneStep(
        [&] {
            project_.style.backgroundMusicURL = url;
            markProjectModified();
        },
        true);
}

void EditorVM::removeBackgroundMusic() {
    // Goes through changeProject(), so removing music when none is set adds no undo step.
    changeProject([](RecordingProject& p) { p.style.backgroundMusicURL.reset(); });
}

void EditorVM::saveProject() {
    // Only the save stamp changes: no change of the document is announced, so the preview
    // keeps its frames.
    project_.modifiedAt = QDateTime::currentDateTimeUtc();
    // Taken after the stamp so that the file carries it. Only the copy is sanitised; the document
    // being edited and its history stay as they are.
    RecordingProject copy = project_;
    copy.sanitizeForUse();
    const QString path = services_.documentPath ? services_.documentPath(copy.id)
                                                : ProjectLibrary::documentPath(copy.id);
    copy.writeFile(path);
}

// MARK: Selection

void EditorVM::setSelectedTimelineItem(std::optional<TimelineSelection> item) {
    update(selectedTimelineItem_, item, &EditorVM::selectedTimelineItemChanged);
}

void EditorVM::setSelectedZoomSegmentID(std::optional<QUuid> id) {
    update(selectedZoomSegmentID_, id, &EditorVM::selectedZoomSegmentIDChanged);
}

// The zoom ID is cleared first so that it cannot stay set while another kind of item is selected.
// With no ID the kind is ignored and nothing is selected.
void EditorVM::select(TimelineSelection::Kind kind, const std::optional<QUuid>& id) {
    setSelectedZoomSegmentID(std::nullopt);
    setSelectedTimelineItem(id ? std::optional(TimelineSelection{kind, *id}) : std::nullopt);
}

void EditorVM::selectEditAction(const std::optional<QUuid>& id) {
    select(TimelineSelection::Kind::editAction, id);
}

void EditorVM::selectOverlay(const std::optional<QUuid>& id) {
    select(TimelineSelection::Kind::overlay, id);
}

void EditorVM::selectTitleCard(const std::optional<QUuid>& id) {
    select(TimelineSelection::Kind::titleCard, id);
}

void EditorVM::selectCameraLayout(const std::optional<QUuid>& id) {
    select(TimelineSelection::Kind::cameraLayout, id);
}

void EditorVM::selectEffectSegment(const std::optional<QUuid>& id) {
    select(TimelineSelection::Kind::effectSegment, id);
}

// A selected zoom is held in two properties, so both are set here. Code that removes a zoom has to
// clear both as well.
void EditorVM::selectZoomSegment(const std::optional<QUuid>& id) {
    setSelectedZoomSegmentID(id);
    setSelectedTimelineItem(
        id ? std::optional(TimelineSelection{TimelineSelection::Kind::zoom, *id}) : std::nullopt);
}

void EditorVM::clearTimelineSelection() {
    setSelectedTimelineItem(std::nullopt);
    setSelectedZoomSegmentID(std::nullopt);
}

void EditorVM::clearTimelineInteractionSelection() {
    clearTimelineSelection();
    setSelectedRangeStart(std::nullopt);
    setSelectedRangeEnd(std::nullopt);
}

void EditorVM::clearSelectionIfMatching(const TimelineSelection& item) {
    if (selectedTimelineItem_ == item) {
        setSelectedTimelineItem(std::nullopt);
    }
}

// MARK: Zoom editing

void EditorVM::setZoomSegments(QList<ZoomSegment> segments) {
    // Changes only the working list; the caller still has to copy it into project_. The signal is
    // sent without comparing the lists.
    zoomSegments_ = std::move(segments);
    emit zoomSegmentsChanged();
}

// For edits that have changed the working list and taken their step. If stampModified() refuses
// the change, the working list is restored too, and the transforms are then rebuilt from that one.
void EditorVM::commitZoomsAndRebuild() {
    project_.zoomSegments = zoomSegments_;
    stampModified();
    generateFrameTransforms(false);
}

qsizetype EditorVM::zoomIndex(const QUuid& id) const {
    const auto it = std::find_if(zoomSegments_.cbegin(), zoomSegments_.cend(),
                                 [&](const ZoomSegment& s) { return s.id == id; });
    // Gives -1 for an unknown ID, which callers treat as "do nothing" before they take a step.
    return it == zoomSegments_.cend() ? -1 : it - zoomSegments_.cbegin();
}

void EditorVM::markZoomListAsUserEdited() {
    QList<ZoomSegment> list = zoomSegments_;
    ZoomEditRules::markAsUserEdited(list);
    setZoomSegments(std::move(list));
}

void EditorVM::addNewZoom(ZoomSegment segment) {
    // A zoom that is too short is ignored before saveState(), so it leaves no empty undo step.
    if (!ZoomEditRules::isLongEnoughToAdd(segment)) {
        return;
    }
    saveState();
    QList<ZoomSegment> list = zoomSegments_;
    list.append(segment);
    ZoomEditRules::sortByStart(list);
    setZoomSegments(std::move(list));
    // Selected by ID because sorting may have moved the new zoom away from the end of the list.
    selectZoomSegment(segment.id);
    commitZoomsAndRebuild();
}

void EditorVM::addZoomSegment(double time) {
    const Size source{sourceWidth(), sourceHeight()};
    // Centres on the cursor near the given time. If there is no track or no position close enough,
    // the middle of the picture is used: (960, 540) for a 1920 by 1080 source.
    std::optional<Point> centre;
    if (renderCursorRecording_) {
        centre = ZoomEditRules::nearestCursorPosition(renderCursorRecording_->frames, time,
                                                      ZoomEditRules::kCursorSearchSeconds);
    }
    addNewZoom(ZoomEditRules::zoomAt(time,
                                     centre.value_or(Point{source.width / 2, source.height / 2}),
                                     source, project_.style.autoZoomScale, duration()));
}

void EditorVM::addManualZoomSegment(double time, double length, const Rect& rect) {
    addNewZoom(
        ZoomEditRules::manualZoom(time, length, rect, {sourceWidth(), sourceHeight()}, duration()));
}

void EditorVM::updateZoomSegment(const QUuid& id, const Rect& zoomRect) {
    const qsizetype index = zoomIndex(id);
    if (index < 0) {
        return;
    }
    saveState();
    QList<ZoomSegment> list = zoomSegments_;
    ZoomEditRules::markAsUserEdited(list);
    // The index was found in zoomSegments_ and is used on the marked copy, so markAsUserEdited()
    // must keep the order of the list.
    list[index].zoomRect =
        ZoomEditRules::clampedZoomRect(zoomRect, {sourceWidth(), sourceHeight()});
    setZoomSegments(std::move(list));
    commitZoomsAndRebuild();
}

void EditorVM::removeZoomSegment(const QUuid& id) {
    const qsizetype index = zoomIndex(id);
    if (index < 0) {
        return;
    }
    saveState();
    QList<ZoomSegment> list = zoomSegments_;
    ZoomEditRules::markAsUserEdited(list);
    list.removeAt(index);
    setZoomSegments(std::move(list));
    // The zoom may be held in both selection properties, and each is cleared only if it names this
    // one. Another selected item stays selected.
    if (selectedZoomSegmentID_ == id) {
        setSelectedZoomSegmentID(std::nullopt);
    }
    clearSelectionIfMatching({TimelineSelection::Kind::zoom, id});
    commitZoomsAndRebuild();
}

// Takes no undo step of its own, since it may run at each move of a drag; beginInteractiveEdit()
// or an enclosing step provides it.
void EditorVM::updateZoomSegmentTiming(const QUuid& id, double startTime, double endTime) {
    const qsizetype index = zoomIndex(id);
    if (index < 0) {
        return;
    }
    QList<ZoomSegment> list = zoomSegments_;
    ZoomEditRules::markAsUserEdited(list);
    // Keeps the zoom at least 0.2 s long and inside the project. In a 10 s project, 9.95 to 9.97
    // becomes 9.8 to 10.
    const TimeRange range = TimelineRange::retimed(startTime, endTime, duration());
    list[index].startTime = range.start;
    list[index].endTime = range.end;
    ZoomEditRules::sortByStart(list);
    setZoomSegments(list);
    project_.zoomSegments = std::move(list);
    stampModified();
    // During a drag the rebuild is deferred so that each move returns quickly. Outside one the
    // transforms are ready on return.
    generateFrameTransforms(isTimelineItemInteractionActive_);
}

bool EditorVM::regenerateAutomaticZooms(bool replacingExisting) {
    // Without cursor frames no zooms can be worked out. The present list stays, its transforms are
    // rebuilt, and false tells the caller that nothing was replaced.
    if (!renderCursorRecording_ || renderCursorRecording_->frames.isEmpty()) {
        generateFrameTransforms(false);
        return false;
    }
    const QList<ZoomSegment> computed = RenderTracksBuilder().automaticZooms(
        *renderCursorRecording_, Size{sourceWidth(), sourceHeight()}, project_.style.autoZoomScale);
    // Zooms the user placed are kept unless the caller asked to replace them. This returns before
    // saveState(), so no undo step is left behind.
    if (!replacingExisting && RenderTracksBuilder::hasUserPlacedZooms(zoomSegments_)) {
        generateFrameTransforms(false);
        return false;
    }
    saveState();
    setZoomSegments(computed);
    project_.zoomSegments = computed;
    stampModified();
    // Selects the first new zoom, or clears the selection when none came out. An empty result
    // still replaces the old list and counts as success.
    selectZoomSegment(computed.isEmpty() ? std::nullopt : std::optional(computed.first().id));
    generateFrameTransforms(false);
    return true;
}

// MARK: Edit actions

qsizetype EditorVM::editActionIndex(const QUuid& id) const {
    // Searches the document's own list, because that is the one the edits below change by index.
    const auto& actions = project_.editActions;
    const auto it = std::find_if(actions.cbegin(), actions.cend(),
                                 [&](const EditAction& a) { return a.id == id; });
    return it == actions.cend() ? -1 : it - actions.cbegin();
}

// Edit actions go the opposite way from zooms: project_ is changed first and editActions_ copies
// it. The copy follows stampModified() so that after a refusal it shows the restored list.
void EditorVM::commitEditActions() {
    stampModified();
    editActions_ = project_.editActions;
    emit editActionsChanged();
}

void EditorVM::addRangeAction(EditAction action) {
    saveState();
    // Speed changes must not overlap, or a moment would have two speeds; older ones touching the
    // new range are removed first. Cuts and hidden-cursor ranges are added without this.
    if (action.type == EditAction::EditType::speedChange) {
        EditActionRules::removeOverlappingSpeedChanges(project_.editActions, action.startTime,
                                                       action.endTime);
    }
    // Copied before the action is moved into the list, as it is needed for the selection
    // afterwards.
    const QUuid id = action.id;
    project_.editActions.append(std::move(action));
    commitEditActions();
    selectEditAction(id);
}

void EditorVM::cutRegion(double startTime, double endTime) {
    // The negated test turns away empty and reversed ranges, and also NaN times, which "start >=
    // end" would let through.
    if (!(startTime < endTime)) {
        return;
    }
    addRangeAction(makeAction(EditAction::EditType::cut, startTime, endTime, std::nullopt,
                              EditActionRules::cutDescription(startTime, endTime)));
}

void EditorVM::hideCursorRegion(double startTime, double endTime) {
    if (!(startTime < endTime)) {
        return;
    }
    addRangeAction(makeAction(EditAction::EditType::hideCursor, startTime, endTime, std::nullopt,
                              EditActionRules::hideCursorDescription(startTime, endTime)));
    // Hiding the cursor changes the picture itself, and commitEditActions() does not ask for a
    // redraw when the change is accepted.
    bumpRenderRevision();
}

void EditorVM::setSpeed(double startTime, double endTime, double multiplier) {
    if (!(startTime < endTime)) {
        return;
    }
    // The clamped factor is used for both the value and the description, so the label shows the
    // speed that is applied.
    const double factor = EditActionRules::clampedSpeed(multiplier);
    addRangeAction(makeAction(EditAction::EditType::speedChange, startTime, endTime, factor,
                              EditActionRules::speedDescription(factor)));
}

void EditorVM::removeEditAction(const QUuid& id) {
    const qsizetype index = editActionIndex(id);
    if (index < 0) {
        return;
    }
    saveState();
    project_.editActions.removeAt(index);
    clearSelectionIfMatching({TimelineSelection::Kind::editAction, id});
    commitEditActions();
}

void EditorVM::removeCutAction(const QUuid& id) {
    removeEditAction(id);
}

// Like the zoom timing, this takes no undo step, so that a drag remains one step.
void EditorVM::updateEditActionTiming(const QUuid& id, double startTime, double endTime) {
    const qsizetype index = editActionIndex(id);
    if (index < 0) {
        return;
    }
    // Handles dragged past each other still give a valid range: start 3 and end 2 in a 10 s
    // project become 3 to 3.2.
    const TimeRange range = TimelineRange::retimed(startTime, endTime, duration());
    // The reference points into project_. commitEditActions() may put another document there, so
    // it must not be used after that call.
    EditAction& action = project_.editActions[index];
    action.startTime = range.start;
    action.endTime = range.end;
    action.description = EditActionRules::retimedDescription(action.type, range.start, range.end);
    commitEditActions();
}

void EditorVM::updateSpeedActionMultiplier(const QUuid& id, double multiplier) {
    const qsizetype index = editActionIndex(id);
    // Only a speed change carries a multiplier. Other types are left alone, as their value would
    // be overwritten with one.
    if (index < 0 || project_.editActions[index].type != EditAction::EditType::speedChange) {
        return;
    }
    const double factor = EditActionRules::clampedSpeed(multiplier);
    EditAction& action = project_.editActions[index];
    action.value = factor;
    action.description = EditActionRules::speedDescription(factor);
    commitEditActions();
    // The action may lie under the playhead, so the sound is given the new rate at once.
    syncTimelineAudioPreview(speedMultiplier(playheadTime_));
}

// Puts a speed change on each typing range as a single undo step and returns the number of ranges.
// With no typing found it returns 0 and takes no step.
int EditorVM::speedUpTypingSegments(double multiplier) {
    const QList<TimeRange> ranges = EditActionRules::typingRanges(keyEvents_, duration());
    if (ranges.isEmpty()) {
        return 0;
    }
    saveState();
    const double factor = EditActionRules::clampedTypingSpeed(multiplier);
    for (const TimeRange& range : ranges) {
        // Clears room for each range, so speed changes the user made there are replaced by the
        // typing speed.
        EditActionRules::removeOverlappingSpeedChanges(project_.editActions, range.start,
                                                       range.end);
        project_.editActions.append(makeAction(EditAction::EditType::speedChange, range.start,
                                               range.end, factor,
                                               EditActionRules::typingDescription(factor)));
    }
    // Sorted once after the loop, since the new actions were appended behind existing ones that
    // may start later.
    EditActionRules::sortByStart(project_.editActions);
    commitEditActions();
    return static_cast<int>(ranges.size());
}

}  // namespace quillorbit
