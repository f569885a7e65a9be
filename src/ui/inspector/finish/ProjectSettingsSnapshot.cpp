/*
 * Carries seven settings values between a project and a JSON document. of() and applyTo() copy
 * them out of and into a project, fromJson() and toJson() convert them, and sanitized() borrows
 * the project's own clean-up. Most records use their usual JSON form, but the creation date of an
 * effect segment is written as seconds from a fixed reference date and needs its own handling in
 * both directions. A field added to the snapshot must be added to all four copying and converting
 * methods.
 */
#include "ui/inspector/finish/ProjectSettingsSnapshot.h"

#include "model/JsonReader.h"
#include "model/RecordingProject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace quillorbit {

namespace {

// Midnight at the start of 1 January 2001, UTC: the zero point for both date conversions.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

// Wraps a record's static fromJson() as a plain two-argument function that can be handed to the
// JSON reader.
template <class T>
T readRecord(const QJsonValue& v, const QString& path) {
    return T::fromJson(v, path);
}

// An effect segment whose `createdAt` is a number of seconds since the reference date.
EffectSegment readEffectSegment(const QJsonValue& v, const QString& path) {
    QJsonObject object = json::toObject(v, path);
    const JsonReader reader(object, path);
    // The number must be read before the insert below overwrites it with a placeholder in the date
    // form that EffectSegment::fromJson() is given.
    const QDateTime created = ProjectSettingsSnapshot::fromReferenceSeconds(
        reader.number(u"createdAt"), reader.pathOf(u"createdAt"));
    // The record reads its other keys as usual; its date is put back afterwards.
    object.insert(QStringLiteral("createdAt"), json::fromDate(referenceDate()));
    EffectSegment segment = EffectSegment::fromJson(object, path);
    segment.createdAt = created;
    return segment;
}

template <class T>
void setList(QJsonObject& out, const QString& key, const std::optional<QList<T>>& items) {
    // An unset list leaves its key out, while an empty list still writes it, so the two stay
    // distinct in the file.
    if (items) {
        out.insert(key, JsonWriter::records(*items, key));
    }
}

}  // namespace

ProjectSettingsSnapshot ProjectSettingsSnapshot::of(const RecordingProject& project) {
    return {.style = project.style,
            .sharePageSettings = project.sharePageSettings,
            .titleCardSegments = project.titleCardSegments,
            .cameraLayoutSegments = project.cameraLayoutSegments,
            .overlayElements = project.overlayElements,
            .chapterMarkers = project.chapterMarkers,
            .effectSegments = project.effectSegments};
}

// Every assignment is unconditional: an unset optional clears the project's value instead of
// keeping it.
void ProjectSettingsSnapshot::applyTo(RecordingProject& project) const {
    project.style = style;
    project.sharePageSettings = sharePageSettings;
    project.titleCardSegments = titleCardSegments;
    project.cameraLayoutSegments = cameraLayoutSegments;
    project.overlayElements = overlayElements;
    project.chapterMarkers = chapterMarkers;
    project.effectSegments = effectSegments;
}

ProjectSettingsSnapshot ProjectSettingsSnapshot::sanitized(const RecordingProject& target) const {
    // The clean-up works on a whole project, so the snapshot is placed in a copy of the target,
    // cleaned there and taken out again. The target itself stays unchanged.
    RecordingProject copy = target;
    applyTo(copy);
    copy.sanitizeForUse();
    return of(copy);
}

ProjectSettingsSnapshot ProjectSettingsSnapshot::fromJson(const QJsonObject& object) {
    const JsonReader r(object);
    return {
        .style = r.get(u"style", readRecord<StylePreset>),
        .sharePageSettings = r.optional(u"sharePageSettings", readRecord<SharePageSettings>),
        .titleCardSegments = r.optList(u"titleCardSegments", readRecord<TitleCardSegment>),
        .cameraLayoutSegments = r.optList(u"cameraLayoutSegments", readRecord<CameraLayoutSegment>),
        .overlayElements = r.optList(u"overlayElements", readRecord<OverlayElement>),
        .chapterMarkers = r.optList(u"chapterMarkers", readRecord<ChapterMarker>),
        .effectSegments = r.optList(u"effectSegments", readEffectSegment),
    };
}

QJsonObject ProjectSettingsSnapshot::toJson() const {
    QJsonObject out;
    try {
        out.insert(QStringLiteral("style"), style.toJson());
    } catch (const JsonEncodeError& e) {
        // Adds the key to the error, which arose inside the style and does not know where the
        // style sits in this document.
        throw e.under(QStringLiteral("style"));
    }
    if (sharePageSettings) {
        try {
            out.insert(QStringLiteral("sharePageSettings"), sharePageSettings->toJson());
        } catch (const JsonEncodeError& e) {
            throw e.under(QStringLiteral("sharePageSettings"));
        }
    }
    setList(out, QStringLiteral("titleCardSegments"), titleCardSegments);
    setList(out, QStringLiteral("cameraLayoutSegments"), cameraLayoutSegments);
    setList(out, QStringLiteral("overlayElements"), overlayElements);
    setList(out, QStringLiteral("chapterMarkers"), chapterMarkers);
    if (effectSegments) {
        QJsonArray segments =
            JsonWriter::records(*effectSegments, QStringLiteral("effectSegments"));
        // Pairs each written object with the list item at the same index, so records() must keep
        // the order. toObject() returns a copy, which is why the changed segment has to be put
        // back into the array.
        for (qsizetype i = 0; i < segments.size(); ++i) {
            QJsonObject segment = segments.at(i).toObject();
            segment.insert(QStringLiteral("createdAt"),
                           referenceSeconds((*effectSegments)[i].createdAt));
            segments.replace(i, segment);
        }
        out.insert(QStringLiteral("effectSegments"), segments);
    }
    // Runs last so that it also covers the dates just inserted. Qt would otherwise write an
    // infinite or NaN number as null.
    json::requireFinite(out);
    return out;
}

QByteArray ProjectSettingsSnapshot::encoded() const {
    // QJsonObject keeps its keys sorted, so every object is written in key order.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

double ProjectSettingsSnapshot::referenceSeconds(const QDateTime& date) {
    // Keeps milliseconds as a fraction: 1.5 seconds after the reference date gives 1500 / 1000.0 =
    // 1.5. Earlier dates give negative numbers.
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime ProjectSettingsSnapshot::fromReferenceSeconds(double seconds, const QString& path) {
    // Years 0001 to 9999, the span the project document can write back.
    static const double lowest =
        referenceSeconds(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    static const double highest =
        referenceSeconds(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
    // NaN fails both comparisons, so it needs the explicit test. The range is checked before the
    // conversion because llround() has no defined result for a value that does not fit. Both
    // limits themselves are accepted.
    if (!std::isfinite(seconds) || seconds < lowest || seconds > highest) {
        throw JsonDecodeError(QStringLiteral("dataCorrupted"), path,
                              QStringLiteral("date out of range"));
    }
    // Rounds to the nearest millisecond: 0.0016 seconds becomes 2 ms, where cutting off the
    // fraction would give 1.
    return referenceDate().addMSecs(std::llround(seconds * 1000.0));
}

}  // namespace quillorbit
