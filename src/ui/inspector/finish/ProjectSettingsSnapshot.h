#pragma once

#include "model/CameraLayoutSegment.h"
#include "model/ChapterMarker.h"
#include "model/EffectSegment.h"
#include "model/OverlayElement.h"
#include "model/SharePageSettings.h"
#include "model/StylePreset.h"
#include "model/TitleCardSegment.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace quillorbit {

struct RecordingProject;

// The reusable settings of a project, as the settings file carries them to another project: the
// style and six optional project values. As JSON it is one object with the member "style"
// (required) and one member per optional value that is present; null counts as absent, other
// keys are ignored. Unlike the project document, a date (an effect segment's `createdAt`) is a
// number of seconds since 1 January 2001 00:00:00 UTC. Qt Core only.
struct ProjectSettingsSnapshot {
    StylePreset style;
    std::optional<SharePageSettings> sharePageSettings;
    std::optional<QList<TitleCardSegment>> titleCardSegments;
    std::optional<QList<CameraLayoutSegment>> cameraLayoutSegments;
    std::optional<QList<OverlayElement>> overlayElements;
    std::optional<QList<ChapterMarker>> chapterMarkers;
    std::optional<QList<EffectSegment>> effectSegments;

    // The project's values as they are (not sanitised).
    static ProjectSettingsSnapshot of(const RecordingProject& project);
    // Stores all seven values in `project`; an absent value makes the project's absent too.
    void applyTo(RecordingProject& project) const;
    // The values as they come out of the project sanitiser once stored in a copy of `target`:
    // style repaired, lists fitted to the target's duration and sorted, empty lists absent.
    ProjectSettingsSnapshot sanitized(const RecordingProject& target) const;

    // Throws JsonDecodeError when "style" or a present member does not decode.
    static ProjectSettingsSnapshot fromJson(const QJsonObject& object);
    // Throws JsonEncodeError for a number that is not finite.
    QJsonObject toJson() const;
    // The file's text: indented, every object's keys sorted.
    QByteArray encoded() const;

    // Dates as the file writes them.
    static double referenceSeconds(const QDateTime& date);
    // Throws JsonDecodeError for a number outside the years 0001 to 9999.
    static QDateTime fromReferenceSeconds(double seconds, const QString& path);

    bool operator==(const ProjectSettingsSnapshot&) const = default;
};

}  // namespace quillorbit
