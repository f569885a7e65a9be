#pragma once

#include "model/CaptionSegment.h"
#include "model/RecordingProject.h"
#include "recording/RecordingServices.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace quillorbit {

class RecordingVM;

// Captions for a saved recording, made after its stop while the controller is already idle:
// the audio file is transcribed, the captions are written beside it as JSON, SubRip and WebVTT
// (in the background) and the saved document is updated to name them. It works on the values
// handed to it and touches only the controller's `generatesSubtitles`, `finishedProject` and
// `lastErrorMessage`, on the main thread. A file that cannot be written reaches
// `lastErrorMessage`; a transcription without speech or that fails is a diagnostic line.
class CaptionStep : public std::enable_shared_from_this<CaptionStep> {
  public:
    static void begin(RecordingVM& vm, const RecordingProject& project, const QString& audioPath,
                      const QString& outputPath);

  private:
    // What writing the caption files left: the updated document when it was saved, and the
    // failures for the user.
    struct Written {
        std::optional<RecordingProject> updated;
        QStringList problems;
    };

    CaptionStep(RecordingVM& vm, RecordingProject project, QString audioPath, QString outputPath);

    void transcribe();
    void transcribed(QFuture<QList<CaptionSegment>> result);
    void write(const QList<CaptionSegment>& segments);
    void written(const Written& written);

    QPointer<RecordingVM> vm_;
    const std::shared_ptr<CaptionService> transcription_;
    const std::shared_ptr<RecordingEnvironment> environment_;
    const RecordingProject project_;
    const QString audioPath_;
    const QString outputPath_;
};

}  // namespace quillorbit
