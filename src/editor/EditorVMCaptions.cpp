// EditorVM: captions, chapters and key presses. The rules and file formats are in
// CaptionDocument, FillerWordCleaner, CaptionFiles, ChapterRules and ProjectMediaFolder.
#include "editor/EditorVM.h"

#include "editor/CaptionDocument.h"
#include "editor/CaptionFiles.h"
#include "editor/CaptionStatus.h"
#include "editor/ChapterRules.h"
#include "editor/FillerWordCleaner.h"
#include "model/JsonFile.h"
#include "model/ProjectLibrary.h"
#include "platform/base/Console.h"
#include "platform/base/FutureSupport.h"
#include "processing/captions/TranscriptionEngine.h"

#include <QFileInfo>
#include <QLocale>
#include <QPromise>

#include <algorithm>

namespace quillorbit {

namespace {

// The shortest caption a change leaves, and the length of a new one.
constexpr double kMinimumCaptionLength = 0.2;
constexpr double kNewCaptionLength = 2.5;
constexpr double kMinimumNewCaptionLength = 0.5;

}  // namespace

ProjectMediaFolder EditorVM::mediaFolder() const {
    const QString document = services_.documentPath ? services_.documentPath(project_.id)
                                                    : ProjectLibrary::documentPath(project_.id);
    return ProjectMediaFolder::besideDocument(document, project_.id);
}

TranscriptionEngine& EditorVM::transcriptionEngine() {
    if (!services_.transcriptionEngine) {
        services_.transcriptionEngine = std::make_unique<TranscriptionEngine>();
    }
    return *services_.transcriptionEngine;
}

void EditorVM::setCaptionSegments(QList<CaptionSegment> captions) {
    captionSegments_ = std::move(captions);
    emit captionSegmentsChanged();
}

void EditorVM::setCaptionStatusMessage(std::optional<QString> message) {
    if (captionStatusMessage_ != message) {
        captionStatusMessage_ = std::move(message);
        emit captionStatusMessageChanged();
    }
}

// MARK: Captions

std::exception_ptr EditorVM::persistCaptionSegments() {
    const QList<CaptionSegment> kept = CaptionDocument::savedCaptions(captionSegments_);
    setCaptionSegments(kept);
    try {
        adoptCaptionFiles(CaptionFiles::persist(mediaFolder(), kept), !kept.isEmpty());
    } catch (const std::exception&) {
        setCaptionStatusMessage(CaptionStatus::saveFailed(std::current_exception()));
        bumpRenderRevision();
        return std::current_exception();
    }
    setCaptionStatusMessage(kept.isEmpty() ? CaptionStatus::removed() : CaptionStatus::updated());
    bumpRenderRevision();
    return nullptr;
}

void EditorVM::adoptCaptionFiles(const CaptionFiles::Persisted& persisted, bool subtitles) {
    reportProblems(persisted.problems);
    project_.captionsFileURL = QUrl::fromLocalFile(persisted.path);
    project_.subtitlesEnabled = subtitles;
    // A change taken back for the size limit leaves the saved document as it is.
    if (stampModified()) {
        saveProject();
    }
}

void EditorVM::generateCaptions() {
    if (isGeneratingCaptions_ || !canGenerateCaptions()) {
        return;
    }
    const QUuid token = QUuid::createUuid();
    captionGenerationToken_ = token;
    setGeneratingCaptions(true);
    setCaptionStatusMessage(std::nullopt);
    const QUrl audio = project_.micAudioFileURL.value_or(project_.videoFileURL);
    // The outcome is captions, a failure, or a cancellation (no value and no failure). The
    // failure is looked at first because a failed future also counts as cancelled.
    QFuture<QList<CaptionSegment>> transcribed = transcriptionEngine().transcribe(audio, QLocale());
    whenFinished(this, transcribed, [this, token](QFuture<QList<CaptionSegment>> done) {
        if (const std::exception_ptr error = failureOf(done)) {
            finishCaptionGeneration(token, {{}, error, false});
        } else if (done.isCanceled() || done.resultCount() == 0) {
            finishCaptionGeneration(token, {{}, nullptr, true});
        } else {
            finishCaptionGeneration(token, {done.result(), nullptr, false});
        }
    });
}

void EditorVM::finishCaptionGeneration(const QUuid& token, const TranscriptionOutcome& outcome) {
    const bool current = captionGenerationToken_ == token;
    try {
        if (outcome.cancelled) {
            if (current) {
                setCaptionStatusMessage(CaptionStatus::generationCancelled());
            }
        } else if (outcome.error) {
            std::rethrow_exception(outcome.error);
        } else if (current && outcome.captions.isEmpty()) {
            setCaptionStatusMessage(CaptionStatus::noSpeech());
        } else if (current) {
            saveCaptionState();
            CaptionFiles::Persisted persisted;
            try {
                persisted = CaptionFiles::persist(mediaFolder(), outcome.captions);
            } catch (...) {
                dropLastStep();
                throw;
            }
            setCaptionSegments(outcome.captions);
            setCaptionStatusMessage(CaptionStatus::generated());
            adoptCaptionFiles(persisted, true);
            bumpRenderRevision();
        }
    } catch (const std::exception&) {
        setCaptionStatusMessage(CaptionStatus::generationFailed(std::current_exception()));
    }
    if (captionGenerationToken_ == token) {
        captionGenerationToken_.reset();
        setGeneratingCaptions(false);
    }
}

void EditorVM::reportProblems(const QStringList& problems) {
    if (!problems.isEmpty()) {
        emit problemReported(problems.join(QLatin1Char(' ')));
    }
}

qsizetype EditorVM::captionIndex(const QUuid& id) const {
    const auto it = std::find_if(captionSegments_.cbegin(), captionSegments_.cend(),
                                 [&](const CaptionSegment& c) { return c.id == id; });
    return it == captionSegments_.cend() ? -1 : it - captionSegments_.cbegin();
}

void EditorVM::addCaptionSegment(double time) {
    saveCaptionState();
    const double d = duration();
    const double start = std::isnan(time) ? 0.0 : std::clamp(time, 0.0, d);
    const double end =
        std::max(std::min(start + kNewCaptionLength, d), start + kMinimumNewCaptionLength);
    QList<CaptionSegment> captions = captionSegments_;
    captions.append({QUuid::createUuid(), start, end, QStringLiteral("New caption")});
    captionSegments_ = std::move(captions);
    persistCaptionSegments();
}

void EditorVM::updateCaptionSegment(const CaptionSegment& caption) {
    const qsizetype index = captionIndex(caption.id);
    if (index < 0) {
        return;
    }
    const double d = duration();
    const double start = std::isnan(caption.start) ? 0.0 : std::clamp(caption.start, 0.0, d);
    const double end = std::min(
        std::max(std::isnan(caption.end) ? start : caption.end, start + kMinimumCaptionLength), d);
    const CaptionSegment repaired{caption.id, start, end, caption.text.trimmed()};
    // A caption that comes out as it is stored (an apply of an untouched row, or of a time the
    // row refused) takes no undo step, so the next Undo takes back the last real change; the
    // files are still written and the status says so, as after every apply. Storing shows the
    // captions in the video again when they were hidden: that change is a step of its own.
    if (repaired != captionSegments_[index] || project_.subtitlesEnabled != true) {
        saveCaptionState();
    }
    captionSegments_[index] = repaired;
    persistCaptionSegments();
}

void EditorVM::removeCaptionSegment(const QUuid& id) {
    const qsizetype index = captionIndex(id);
    if (index < 0) {
        return;
    }
    saveCaptionState();
    captionSegments_.removeAt(index);
    persistCaptionSegments();
}

QFuture<void> EditorVM::importCaptionsAsync(const QString& path) {
    // The read's failure is handed on unchanged, so the caller sees the read's own error. When
    // the editor goes first, or its background work is cancelled, the caller's future is
    // cancelled.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The captions the recording makes after its stop arrive in the media folder's own
    // captions file: taken from there they were generated, from anywhere else imported.
    const ProjectMediaFolder folder = mediaFolder();
    const QString status =
        QFileInfo(path) == QFileInfo(folder.filePath(CaptionFiles::jsonFileName()))
            ? CaptionStatus::generated()
            : CaptionStatus::imported();
    // Reading, parsing and encoding happen off the main thread; the work holds nothing of the
    // editor. A list whose file would be over the limit is refused there. The files are written
    // only back here, by the editor that takes the captions up as its undo step: an import the
    // editor no longer waits for writes nothing, and stops before encoding.
    const std::shared_ptr<std::atomic<bool>> cancelled = captionImportCancelled_;
    QFuture<ImportedCaptions> read =
        runInBackground([path, d = duration(), cancelled]() -> ImportedCaptions {
            ImportedCaptions imported;
            imported.captions =
                CaptionDocument::savedCaptions(CaptionDocument::importableCaptions(path, d));
            if (!*cancelled) {
                imported.files = CaptionFiles::encoded(imported.captions);
            }
            return imported;
        });
    whenFinished(this, read, [this, promise, status, cancelled](QFuture<ImportedCaptions> done) {
        try {
            if (const std::exception_ptr failure = failureOf(done)) {
                std::rethrow_exception(failure);
            }
            if (*cancelled) {
                promise->future().cancel();
            } else {
                adoptImportedCaptions(done.result(), status);
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

void EditorVM::adoptImportedCaptions(const ImportedCaptions& imported, const QString& status) {
    saveCaptionState();
    CaptionFiles::Persisted persisted;
    try {
        persisted = CaptionFiles::write(mediaFolder(), imported.files);
    } catch (...) {
        // The list file is written first: when it fails, nothing was written.
        dropLastStep();
        throw;
    }
    setCaptionSegments(imported.captions);
    try {
        adoptCaptionFiles(persisted, !imported.captions.isEmpty());
    } catch (...) {
        // The document, the list, the files and the history go back as they were.
        takeBackLastStep();
        throw;
    }
    setCaptionStatusMessage(status);
    bumpRenderRevision();
}

void EditorVM::exportCaptions(const QString& path) {
    QList<CaptionSegment> captions = captionSegments_;
    CaptionDocument::sortByStart(captions);
    CaptionFiles::exportTo(path, captions);
    setCaptionStatusMessage(CaptionStatus::exported());
}

int EditorVM::cleanFillerWordsFromCaptions(bool removeEmptySegments) {
    if (captionSegments_.isEmpty()) {
        setCaptionStatusMessage(CaptionStatus::nothingToClean());
        return 0;
    }
    const double d = duration();
    int removed = 0;
    QList<CaptionSegment> kept;
    QList<EditAction> cuts;
    for (CaptionSegment caption : captionSegments_) {
        const FillerWordCleaner::Result cleaned =
            FillerWordCleaner::cleanedCaptionText(caption.text);
        removed += cleaned.removedCount;
        caption.text = cleaned.text;
        if (!caption.text.isEmpty() || !removeEmptySegments) {
            kept.append(caption);
            continue;
        }
        cuts.append(FillerWordCleaner::pauseCut(caption, d));
    }
    if (removed == 0) {
        setCaptionStatusMessage(CaptionStatus::noFillerWords());
        return 0;
    }
    saveCaptionState();
    captionSegments_ = kept;
    if (removeEmptySegments) {
        FillerWordCleaner::mergePauseCuts(project_.editActions, cuts);
        editActions_ = project_.editActions;
        emit editActionsChanged();
    }
    if (!persistCaptionSegments()) {
        setCaptionStatusMessage(CaptionStatus::fillerWordsRemoved(
            removed, removeEmptySegments ? std::optional<qsizetype>(cuts.size()) : std::nullopt));
    }
    return removed;
}

// MARK: Chapters

void EditorVM::setChapters(QList<ChapterMarker> chapters) {
    project_.chapterMarkers = std::move(chapters);
    stampModified();
}

int EditorVM::generateChaptersFromTranscript() {
    const QList<ChapterMarker> chapters = ChapterRules::generated(captionSegments_, duration());
    saveState();
    setChapters(chapters);
    bumpRenderRevision();
    return static_cast<int>(chapters.size());
}

void EditorVM::addChapter(double time) {
    QList<ChapterMarker> chapters = project_.chapterMarkers.value_or(QList<ChapterMarker>());
    chapters.append({QUuid::createUuid(), ChapterRules::clampedTime(time, duration()),
                     ChapterRules::defaultTitle(chapters.size() + 1)});
    ChapterRules::sortByTime(chapters);
    saveState();
    setChapters(std::move(chapters));
}

void EditorVM::updateChapter(const ChapterMarker& chapter, bool trimTitle) {
    QList<ChapterMarker> chapters = project_.chapterMarkers.value_or(QList<ChapterMarker>());
    const auto it = std::find_if(chapters.begin(), chapters.end(),
                                 [&](const ChapterMarker& c) { return c.id == chapter.id; });
    if (it == chapters.end()) {
        return;
    }
    *it = {chapter.id, ChapterRules::clampedTime(chapter.time, duration()),
           trimTitle ? chapter.title.trimmed() : chapter.title};
    ChapterRules::sortByTime(chapters);
    setChapters(std::move(chapters));
}

void EditorVM::removeChapter(const QUuid& id) {
    if (!project_.chapterMarkers) {
        return;
    }
    QList<ChapterMarker> chapters = *project_.chapterMarkers;
    if (chapters.removeIf([&](const ChapterMarker& c) { return c.id == id; }) == 0) {
        return;
    }
    saveState();
    setChapters(std::move(chapters));
}

void EditorVM::exportChapters(const QString& path) const {
    JsonFile::write(
        path, ChapterRules::fileContent(project_.chapterMarkers.value_or(QList<ChapterMarker>())));
}

// MARK: Key presses

void EditorVM::removeKeyEvent(const QUuid& id) {
    const auto it = std::find_if(keyEvents_.cbegin(), keyEvents_.cend(),
                                 [&](const KeyPressEvent& e) { return e.id == id; });
    if (it == keyEvents_.cend()) {
        return;
    }
    const qsizetype index = it - keyEvents_.cbegin();
    saveKeyEventState();
    keyEvents_.removeAt(index);
    if (persistKeyEvents()) {
        clearSelectionIfMatching({TimelineSelection::Kind::keyEvent, id});
    }
}

int EditorVM::removeKeyEvents(const QString& displayString) {
    const QString wanted = displayString.normalized(QString::NormalizationForm_D);
    const auto matches = [&](const KeyPressEvent& e) {
        return e.displayString.normalized(QString::NormalizationForm_D) == wanted;
    };
    if (std::none_of(keyEvents_.cbegin(), keyEvents_.cend(), matches)) {
        return 0;
    }
    saveKeyEventState();
    const qsizetype removed = keyEvents_.removeIf(matches);
    return persistKeyEvents() ? static_cast<int>(removed) : 0;
}

QString EditorVM::keyEventsFilePath() const {
    // A file the document names outside the media folder is left alone; the presses go into a
    // file of the folder's own.
    return mediaFolder().sideFilePath(project_.keyEventsFileURL, QStringLiteral("key_events.json"));
}

bool EditorVM::persistKeyEvents() {
    if (!project_.keyEventsFileURL) {
        // Only the list shown changes; the document stays as it was.
        settleUnlessBracketed();
        bumpRenderRevision();
        return true;
    }
    keyEvents_ = KeyPressEvent::sanitized(keyEvents_);
    const ProjectMediaFolder folder = mediaFolder();
    const QString path = keyEventsFilePath();
    try {
        if (keyEvents_.isEmpty()) {
            // Only the file the document names is deleted, and only when it is the folder's own.
            if (project_.keyEventsFileURL->toLocalFile() == path) {
                folder.remove(path);
            }
            project_.keyEventsFileURL.reset();
        } else {
            folder.write(path, KeyPressEvent::fileContent(keyEvents_));
            project_.keyEventsFileURL = QUrl::fromLocalFile(path);
        }
        // A document over the size limit has been taken back with the presses and reported.
        if (!stampModified()) {
            return false;
        }
        // The document on disk names the file as it is now, or no file once none is left.
        saveProject();
    } catch (const std::exception&) {
        printLine(QStringLiteral("Failed to save key events"));
        // The presses, their file and the document are as before the removal.
        takeBackLastStep();
        emit problemReported(QStringLiteral("Key presses could not be saved: ") +
                             CaptionStatus::describe(std::current_exception()));
        return false;
    }
    bumpRenderRevision();
    return true;
}

}  // namespace quillorbit
