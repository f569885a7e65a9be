/*
 * Turns a finished recording's audio into caption files without holding up the controller. Each
 * stage starts the next from its completion callback: check that the audio exists, transcribe it,
 * write the files and the document on a pool thread, then report to the controller. The callbacks
 * hold shared pointers to the step, and nothing else owns it, so it lives exactly as long as work
 * is pending. Failures end the chain or are gathered as messages; none is thrown to the caller of
 * begin().
 */
#include "recording/CaptionStep.h"

#include "model/JsonFile.h"
#include "platform/base/Console.h"
#include "platform/base/ExceptionBoundary.h"
#include "platform/base/FutureSupport.h"
#include "recording/RecordingStop.h"
#include "recording/RecordingVM.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace quillorbit {

// The services are taken from the controller here, so the later stages use their own shared
// references instead of going back through it.
CaptionStep::CaptionStep(RecordingVM& vm, RecordingProject project, QString audioPath,
                         QString outputPath)
    : vm_(&vm),
      transcription_(vm.services_.transcription),
      environment_(vm.services_.environment),
      project_(std::move(project)),
      audioPath_(std::move(audioPath)),
      outputPath_(std::move(outputPath)) {}

void CaptionStep::begin(RecordingVM& vm, const RecordingProject& project, const QString& audioPath,
                        const QString& outputPath) {
    // The private constructor rules out make_shared. The step must already be owned by a shared
    // pointer when transcribe() runs, because that calls shared_from_this().
    std::shared_ptr<CaptionStep> step(new CaptionStep(vm, project, audioPath, outputPath));
    step->transcribe();
}

void CaptionStep::transcribe() {
    if (!vm_->generatesSubtitles_ || audioPath_.isEmpty()) {
        return;
    }
    // The worker gets its own copy of the path and so needs nothing from the step.
    const QString audio = audioPath_;
    whenFinished(vm_, runInBackground([audio] { return QFileInfo::exists(audio); }),
                 [self = shared_from_this()](QFuture<bool> exists) {
                     // The failure is tested first because result() would rethrow it. A missing
                     // audio file ends the step without a message.
                     if (failureOf(exists) || !exists.result()) {
                         return;
                     }
                     whenFinished(self->vm_, futureOf([&] {
                                      return self->transcription_->transcribe(self->audioPath_,
                                                                              QLocale());
                                  }),
                                  [self](QFuture<QList<CaptionSegment>> result) {
                                      self->transcribed(std::move(result));
                                  });
                 });
}

void CaptionStep::transcribed(QFuture<QList<CaptionSegment>> result) {
    if (const std::exception_ptr error = failureOf(result)) {
        if (hasErrorCase(error, QString::fromLatin1(kNoSpeechDetectedCase))) {
            printLine(QStringLiteral("No speech detected; captions skipped."));
        } else {
            printLine(QStringLiteral("Failed to generate captions: ") + errorPlainText(error));
        }
        return;
    }
    // A future can finish without failure and still carry no result, for example after
    // cancellation; reading it then would be invalid, so that counts as no captions.
    const QList<CaptionSegment> segments =
        result.resultCount() > 0 ? result.result() : QList<CaptionSegment>();
    // Without segments no files are written and the document stays as it is.
    if (!segments.isEmpty()) {
        write(segments);
    }
}

// The caption files, then the document: both on disk, so in the background.
void CaptionStep::write(const QList<CaptionSegment>& segments) {
    // Local copies let the background task capture values rather than `this`; only the completion
    // callback holds the step.
    auto transcription = transcription_;
    auto environment = environment_;
    whenFinished(
        vm_,
        runInBackground([transcription, environment, segments, project = project_,
                         outputPath = outputPath_] {
            Written written;
            // The JSON file comes first because the document will point to it. If it fails, the
            // early return skips the side files and the document, which therefore never names
            // captions that were not saved.
            try {
                QJsonArray array;
                for (const CaptionSegment& segment : segments) {
                    array.append(segment.toJson());
                }
                JsonFile::write(outputPath, QJsonDocument(array).toJson(QJsonDocument::Compact));
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                printLine(QStringLiteral("Failed to generate captions: ") + errorPlainText(error));
                written.problems.append(QStringLiteral("Captions could not be saved: ") +
                                        errorMessage(error));
                return written;
            }
            // Only the suffix is cut and the dot stays: "talk.json" gives "talk.", to which "srt"
            // and "vtt" are appended.
            const QString base =
                outputPath.left(outputPath.size() - QFileInfo(outputPath).suffix().size());
            // Each side file has its own catch, so a failed SubRip file stops neither the WebVTT
            // file nor the document update.
            const auto sideFile = [&](const char* kind, auto writeFile, const QString& path) {
                try {
                    writeFile(path);
                } catch (...) {
                    written.problems.append(
                        QStringLiteral("The %1 captions file could not be written: %2")
                            .arg(QLatin1String(kind), errorMessage(std::current_exception())));
                }
            };
            sideFile(
                "SubRip", [&](const QString& path) { transcription->writeSRT(segments, path); },
                base + QStringLiteral("srt"));
            sideFile(
                "WebVTT", [&](const QString& path) { transcription->writeVTT(segments, path); },
                base + QStringLiteral("vtt"));
            try {
                // Start from the saved document so edits saved meanwhile are kept.
                RecordingProject updated = project;
                // `project` dates from the start of the step and serves only when no document
                // exists on disk.
                const QString documentPath = environment->documentPath(project.id);
                if (QFileInfo::exists(documentPath)) {
                    updated = RecordingProject::readFile(documentPath);
                    updated.sanitizeForUse();
                }
                updated.captionsFileURL = QUrl::fromLocalFile(outputPath);
                updated.subtitlesEnabled = true;
                updated.modifiedAt = QDateTime::currentDateTimeUtc();
                RecordingStop::saveDocument(*environment, updated);
                // Set only after saving has succeeded, so a failed save leaves `updated` empty and
                // the controller keeps the project it has.
                written.updated = updated;
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                written.problems.append(
                    QStringLiteral("Captions finished, but updating project metadata failed: ") +
                    errorMessage(error));
                printLine(QStringLiteral("Failed to save caption metadata: ") +
                          errorPlainText(error));
            }
            return written;
        }),
        [self = shared_from_this()](QFuture<Written> f) {
            // A failure that escaped the task's own handlers is dropped here, and the controller
            // is left unchanged.
            if (!failureOf(f) && f.resultCount() > 0) {
                self->written(f.result());
            }
        });
}

void CaptionStep::written(const Written& written) {
    RecordingVM* vm = vm_;
    // All problems go into one message, a line each, since every call replaces the single error
    // text.
    if (!written.problems.isEmpty()) {
        vm->setLastErrorMessage(written.problems.join(QLatin1Char('\n')));
    }
    // Another recording may have finished while this one was transcribed; comparing ids keeps its
    // project from being replaced by this older one.
    if (written.updated && vm->finishedProject_ && vm->finishedProject_->id == project_.id) {
        vm->setFinishedProject(*written.updated);
    }
}

}  // namespace quillorbit
