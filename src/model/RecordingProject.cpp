/*
 * Turns a recording's project into its JSON document and back, and repairs its values so that
 * callers can rely on them. Reading runs from readFile through the size check and the parser to
 * fromJson; writing runs from writeFile through fileBytes and encoded to toJson, with the same
 * size limit. The two directions share their key names, so a key changed on one side must change
 * on the other. Repair is a separate step: neither readFile nor writeFile calls sanitizeForUse,
 * which changes the project in place. It settles the duration and the source rectangle first,
 * because the timed items and zoom regions are then clamped against them.
 */
#include "model/RecordingProject.h"

#include "model/JsonFile.h"
#include "model/JsonReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace quillorbit {

namespace {

// Reads a record through its fromJson; for JsonReader::get/list.
template <class T>
T readRecord(const QJsonValue& v, const QString& path) {
    return T::fromJson(v, path);
}

// Encodes one nested value, giving a non-finite number's path from the document's top.
template <class F>
QJsonValue encodeNested(const QString& path, F encode) {
    // Only a JsonEncodeError gains the outer path; any other exception passes through unchanged.
    try {
        return encode();
    } catch (const JsonEncodeError& e) {
        throw e.under(path);
    }
}

// An absent list leaves its key out of the document, while a list that is present but empty still
// sets its key. The key is also given to records, as the place of the list in the document.
template <class T>
void setOptionalList(JsonWriter& w, const QString& key, const std::optional<QList<T>>& items) {
    if (items) {
        w.set(key, JsonWriter::records(*items, key));
    }
}

// Callers' values rest on these; see sanitizeForUse.
constexpr double kMaximumDuration = 86400;
// Bounds each side of the source and crop rectangles, and stands in for a source side of 0 when a
// zoom region is limited.
constexpr double kMaximumPixelSide = 8192;
// In the units of the source rectangle; a source side smaller than this still wins, see
// sanitizedZoomRect.
constexpr double kMinimumZoomSide = 8;
// Least length in seconds of zooms, edit actions and overlays.
constexpr double kShortItem = 0.05;
// Least length in seconds of title cards, camera layouts and effects.
constexpr double kLongItem = 0.2;

// min(max(a, lo), hi): with lo > hi the result is hi.
template <class T>
T clampTo(T a, T lo, T hi) {
    // A NaN in `a` comes out as NaN, since both comparisons with it are false, so callers must
    // deal with non-finite values first.
    return std::min(std::max(a, lo), hi);
}

// An infinity takes the fallback too, instead of being clamped to the nearer end of a range.
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// The time rule: keeps an item inside 0..duration with at least `minimumLength` (or the whole
// duration when that is shorter). Returns the new start and end, or none to drop the item.
std::optional<std::pair<double, double>> clampedTimes(double start, double end,
                                                      double minimumLength, double duration) {
    // Written as !(duration > 0) so that a NaN duration is refused along with zero and negative
    // ones.
    if (!std::isfinite(start) || !std::isfinite(end) || !(duration > 0)) {
        return std::nullopt;
    }
    // The start is settled first, leaving room for the least length, and the end then follows it.
    // With a minimum of 0.2 and a duration of 10, 9.99..12 becomes 9.8..10. With a minimum of
    // 0.05, the reversed 5..3 becomes 5..5.05. With a duration of 0.1 and a minimum of 0.2, the
    // result is 0..0.1.
    const double length = std::min(minimumLength, duration);
    const double newStart = clampTo(start, 0.0, duration - length);
    const double newEnd = std::min(std::max(end, newStart + length), duration);
    // With an enormous duration, subtracting the length can be lost to rounding, which leaves
    // start and end equal; such an item is dropped.
    if (!(newStart < newEnd)) {
        return std::nullopt;
    }
    return std::pair{newStart, newEnd};
}

// Applies the time rule to items with startTime/endTime, repairs each with `repair`, drops the
// ones that fail and sorts the rest stably by start.
template <class T, class Repair>
QList<T> sanitizedTimedList(const QList<T>& items, double minimumLength, double duration,
                            Repair repair) {
    QList<T> out;
    out.reserve(items.size());
    // Each item is a copy, so the list passed in stays as it was even when the caller assigns the
    // result back to it.
    for (T item : items) {
        const auto times = clampedTimes(item.startTime, item.endTime, minimumLength, duration);
        if (!times) {
            continue;
        }
        item.startTime = times->first;
        item.endTime = times->second;
        // `repair` runs after the times are set and can't drop an item; it only changes the copy
        // in place.
        repair(item);
        out.append(std::move(item));
    }
    // Sorting must follow the clamping, which can make starts equal: with a duration of 10 and a
    // minimum of 0.2, starts of 9.9 and 9.85 both become 9.8, and the two items then keep their
    // order in the list.
    std::stable_sort(out.begin(), out.end(),
                     [](const T& a, const T& b) { return a.startTime < b.startTime; });
    return out;
}

// An optional list that becomes absent when nothing is left.
template <class T>
std::optional<QList<T>> absentWhenEmpty(QList<T> items) {
    if (items.isEmpty()) {
        return std::nullopt;
    }
    return items;
}

template <class T, class Repair>
std::optional<QList<T>> sanitizedOptionalTimedList(const std::optional<QList<T>>& items,
                                                   double minimumLength, double duration,
                                                   Repair repair) {
    // An absent list is handled as an empty one and so stays absent; a list whose items were all
    // dropped becomes absent too.
    return absentWhenEmpty(
        sanitizedTimedList(items.value_or(QList<T>()), minimumLength, duration, repair));
}

// For items where only the times need correcting.
void noRepair(auto&) {}

std::optional<float> sanitizedVolume(std::optional<float> volume) {
    if (!volume || !std::isfinite(*volume)) {
        return std::nullopt;
    }
    return clampTo(*volume, 0.0f, 1.0f);
}

}  // namespace

// Fills the members in declaration order, which designated initialisers require. A new member
// needs its place here, in toJson and in hasSameContent, or it is lost on saving or ignored when
// projects are compared. Values are not brought into their usable ranges here; that is left to
// sanitizeForUse.
RecordingProject RecordingProject::fromJson(const QJsonObject& object) {
    const JsonReader r(object);
    return {
        .id = r.uuid(u"id"),
        .createdAt = r.date(u"createdAt"),
        .modifiedAt = r.date(u"modifiedAt"),
        .title = r.string(u"title"),
        .videoFileURL = r.url(u"videoFileURL"),
        .cursorDataFileURL = r.url(u"cursorDataFileURL"),
        .keyEventsFileURL = r.optUrl(u"keyEventsFileURL"),
        .micAudioFileURL = r.optUrl(u"micAudioFileURL"),
        .systemAudioFileURL = r.optUrl(u"systemAudioFileURL"),
        .webcamFileURL = r.optUrl(u"webcamFileURL"),
        .captionsFileURL = r.optUrl(u"captionsFileURL"),
        .duration = MediaTime::fromSeconds(r.number(u"duration")),
        .sourceRect = r.rect(u"sourceRect"),
        .displayID = static_cast<quint32>(
            r.get(u"displayID",
                  [](const QJsonValue& v, const QString& p) {
                      // The bounds are those of quint32, so the cast around this read does not cut
                      // off high bits.
                      return json::toInteger(v, p, 0, std::numeric_limits<quint32>::max());
                  })),
        .zoomSegments = r.list(u"zoomSegments", readRecord<ZoomSegment>),
        .editActions = r.list(u"editActions", readRecord<EditAction>),
        .overlayElements = r.optList(u"overlayElements", readRecord<OverlayElement>),
        .chapterMarkers = r.optList(u"chapterMarkers", readRecord<ChapterMarker>),
        .titleCardSegments = r.optList(u"titleCardSegments", readRecord<TitleCardSegment>),
        .effectSegments = r.optList(u"effectSegments", readRecord<EffectSegment>),
        .speakerNotes = r.optString(u"speakerNotes"),
        .cameraLayoutSegments = r.optList(u"cameraLayoutSegments", readRecord<CameraLayoutSegment>),
        .sharePageSettings = r.optional(u"sharePageSettings", readRecord<SharePageSettings>),
        .cropRect = r.optRect(u"cropRect"),
        .style = r.get(u"style", readRecord<StylePreset>),
        .hideDesktopIcons = r.boolean(u"hideDesktopIcons"),
        .showKeyboardShortcuts = r.boolean(u"showKeyboardShortcuts"),
        .webcamEnabled = r.boolean(u"webcamEnabled"),
        .subtitlesEnabled = r.optBoolean(u"subtitlesEnabled"),
        .systemAudioEnabled = r.optBoolean(u"systemAudioEnabled"),
    };
}

// Optional members go through setOptional, setOptionalList or an explicit test. Throws when a
// number can't be encoded, so a project with damaged values should be sanitised before it is
// saved.
QJsonObject RecordingProject::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("id"), json::fromUuid(id));
    w.set(QStringLiteral("createdAt"), json::fromDate(createdAt));
    w.set(QStringLiteral("modifiedAt"), json::fromDate(modifiedAt));
    w.set(QStringLiteral("title"), title);
    w.set(QStringLiteral("videoFileURL"), json::fromUrl(videoFileURL));
    w.set(QStringLiteral("cursorDataFileURL"), json::fromUrl(cursorDataFileURL));
    w.setOptional(QStringLiteral("keyEventsFileURL"), keyEventsFileURL, json::fromUrl);
    w.setOptional(QStringLiteral("micAudioFileURL"), micAudioFileURL, json::fromUrl);
    w.setOptional(QStringLiteral("systemAudioFileURL"), systemAudioFileURL, json::fromUrl);
    w.setOptional(QStringLiteral("webcamFileURL"), webcamFileURL, json::fromUrl);
    w.setOptional(QStringLiteral("captionsFileURL"), captionsFileURL, json::fromUrl);
    w.set(QStringLiteral("duration"), duration.seconds());
    w.set(QStringLiteral("sourceRect"), json::fromRect(sourceRect));
    // Widened to a signed 64-bit number so that identifiers above 2147483647 stay positive.
    w.set(QStringLiteral("displayID"), static_cast<qint64>(displayID));
    w.set(QStringLiteral("zoomSegments"),
          JsonWriter::records(zoomSegments, QStringLiteral("zoomSegments")));
    w.set(QStringLiteral("editActions"),
          JsonWriter::records(editActions, QStringLiteral("editActions")));
    setOptionalList(w, QStringLiteral("overlayElements"), overlayElements);
    setOptionalList(w, QStringLiteral("chapterMarkers"), chapterMarkers);
    setOptionalList(w, QStringLiteral("titleCardSegments"), titleCardSegments);
    setOptionalList(w, QStringLiteral("effectSegments"), effectSegments);
    w.setOptional(QStringLiteral("speakerNotes"), speakerNotes);
    setOptionalList(w, QStringLiteral("cameraLayoutSegments"), cameraLayoutSegments);
    // toJson of the settings knows only its own keys; encodeNested puts "sharePageSettings" in
    // front of the path in an error.
    if (sharePageSettings) {
        w.set(QStringLiteral("sharePageSettings"),
              encodeNested(QStringLiteral("sharePageSettings"),
                           [&] { return sharePageSettings->toJson(); }));
    }
    w.setOptional(QStringLiteral("cropRect"), cropRect, json::fromRect);
    w.set(QStringLiteral("style"), style.toJson());
    w.set(QStringLiteral("hideDesktopIcons"), hideDesktopIcons);
    w.set(QStringLiteral("showKeyboardShortcuts"), showKeyboardShortcuts);
    w.set(QStringLiteral("webcamEnabled"), webcamEnabled);
    w.setOptional(QStringLiteral("subtitlesEnabled"), subtitlesEnabled);
    w.setOptional(QStringLiteral("systemAudioEnabled"), systemAudioEnabled);
    // Runs last, on the finished object, so that it also covers the plain numbers set above, such
    // as the duration and the rectangles. JSON has no form for NaN or infinity.
    json::requireFinite(w.object());
    return w.object();
}

// The division is a whole-number one, so a limit that is not a multiple of 1,048,576 bytes is
// shown rounded down.
Error RecordingProject::documentTooLarge() {
    return Error(QStringLiteral("documentTooLarge"),
                 QStringLiteral("The project would be larger than %1 MB, the most a project "
                                "document can hold.")
                     .arg(kMaxFileBytes / 1'048'576));
}

QByteArray RecordingProject::encoded(QJsonDocument::JsonFormat format) const {
    return QJsonDocument(toJson()).toJson(format);
}

std::optional<QByteArray> RecordingProject::fileBytes(QJsonDocument::JsonFormat format) const {
    QByteArray bytes = encoded(format);
    // The limit applies to the encoded bytes, so the format counts: a project may fit when compact
    // and not when indented. Exactly kMaxFileBytes still fits.
    if (bytes.size() > kMaxFileBytes) {
        return std::nullopt;
    }
    return bytes;
}

// The size is checked before JsonFile::write is reached, so a project that is too large leaves a
// file already at `path` untouched. As readFile has the same limit, a document written here is not
// refused later for its size.
void RecordingProject::writeFile(const QString& path, QJsonDocument::JsonFormat format) const {
    const std::optional<QByteArray> bytes = fileBytes(format);
    if (!bytes) {
        throw documentTooLarge();
    }
    JsonFile::write(path, *bytes);
}

bool RecordingProject::hasSameContent(const RecordingProject& other) const {
    // Every member but modifiedAt, in declaration order.
    const auto content = [](const RecordingProject& p) {
        // std::tie holds references, so nothing is copied for the comparison. A member left out of
        // this list can change without the two projects being told apart.
        return std::tie(
            p.id, p.createdAt, p.title, p.videoFileURL, p.cursorDataFileURL, p.keyEventsFileURL,
            p.micAudioFileURL, p.systemAudioFileURL, p.webcamFileURL, p.captionsFileURL, p.duration,
            p.sourceRect, p.displayID, p.zoomSegments, p.editActions, p.overlayElements,
            p.chapterMarkers, p.titleCardSegments, p.effectSegments, p.speakerNotes,
            p.cameraLayoutSegments, p.sharePageSettings, p.cropRect, p.style, p.hideDesktopIcons,
            p.showKeyboardShortcuts, p.webcamEnabled, p.subtitlesEnabled, p.systemAudioEnabled);
    };
    return content(*this) == content(other);
}

// Returns the values as the document holds them; a caller that computes with them runs
// sanitizeForUse first. Throws when the file is too large or its top level is not a usable project
// object.
RecordingProject RecordingProject::readFile(const QString& path) {
    const auto bytes = JsonFile::readAll(path, kMaxFileBytes);
    if (!bytes) {
        throw Error(QStringLiteral("fileTooLarge"),
                    QStringLiteral("The file “%1” is too large to be a project document.")
                        .arg(QFileInfo(path).fileName()));
    }
    return fromJson(json::toObject(JsonFile::parse(*bytes), QString()));
}

// Never refuses a rectangle: each bad part is replaced on its own. A negative side loses its sign
// without moving the origin, so (-5, 10, -1920, 9000) becomes (0, 10, 1920, 8192). A side that
// ends as 0 means no known size to sanitizedZoomRect.
Rect RecordingProject::sanitizedSourceRect(const Rect& rect) {
    const auto origin = [](double v) { return std::isfinite(v) && v >= 0 ? v : 0.0; };
    const auto side = [](double v) {
        return std::isfinite(v) ? std::min(std::fabs(v), kMaximumPixelSide) : 0.0;
    };
    return {origin(rect.x()), origin(rect.y()), side(rect.width()), side(rect.height())};
}

// Unlike the source rectangle, one bad part or an empty side drops the whole rectangle, which then
// counts as not set.
std::optional<Rect> RecordingProject::sanitizedOptionalRect(const std::optional<Rect>& rect) {
    if (!rect) {
        return std::nullopt;
    }
    const double width = std::fabs(rect->width());
    const double height = std::fabs(rect->height());
    if (!std::isfinite(rect->x()) || !std::isfinite(rect->y()) || !std::isfinite(width) ||
        !std::isfinite(height) || width == 0 || height == 0) {
        return std::nullopt;
    }
    // Sides under 1 grow to 1, so 0.4 becomes 1. The rectangle is not compared with the source, so
    // it may still reach beyond it.
    return Rect(std::max(rect->x(), 0.0), std::max(rect->y(), 0.0),
                clampTo(width, 1.0, kMaximumPixelSide), clampTo(height, 1.0, kMaximumPixelSide));
}

// Settles the size first, then moves the region back inside. In a 1920 x 1080 source, (1800, -20,
// 400, 300) becomes (1520, 0, 400, 300): it keeps its size, and x is limited to 1920 - 400.
std::optional<Rect> RecordingProject::sanitizedZoomRect(const Rect& rect, const Rect& sourceRect) {
    const double width = std::fabs(rect.width());
    const double height = std::fabs(rect.height());
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(width) ||
        !std::isfinite(height) || width == 0 || height == 0) {
        return std::nullopt;
    }
    // Only the source's size bounds the region, not its origin.
    const double boundW = sourceRect.width() > 0 ? sourceRect.width() : kMaximumPixelSide;
    const double boundH = sourceRect.height() > 0 ? sourceRect.height() : kMaximumPixelSide;
    // The upper bound wins over the minimum: in a source 4 wide the region is 4 wide, not 8, so it
    // does not outgrow the source.
    const double newWidth = clampTo(width, kMinimumZoomSide, boundW);
    const double newHeight = clampTo(height, kMinimumZoomSide, boundH);
    return Rect(clampTo(rect.x(), 0.0, std::max(boundW - newWidth, 0.0)),
                clampTo(rect.y(), 0.0, std::max(boundH - newHeight, 0.0)), newWidth, newHeight);
}

// None when the times or the region can't be repaired; bad padding, ramp lengths or keyframes
// never cost the segment itself.
std::optional<ZoomSegment> RecordingProject::sanitizedZoomSegment(const ZoomSegment& segment,
                                                                  double maximumTime,
                                                                  const Rect& sourceRect) {
    const auto times = clampedTimes(segment.startTime, segment.endTime, kShortItem, maximumTime);
    if (!times) {
        return std::nullopt;
    }
    const auto zoomRect = sanitizedZoomRect(segment.zoomRect, sourceRect);
    if (!zoomRect) {
        return std::nullopt;
    }
    ZoomSegment out = segment;
    out.startTime = times->first;
    out.endTime = times->second;
    out.zoomRect = *zoomRect;
    // Out-of-range values move to the nearer limit, non-finite ones take the fallback: a padding
    // of 1.2 becomes 0.8, a NaN becomes 0.12.
    out.focusPadding = clampTo(finiteOr(segment.focusPadding, 0.12), 0.0, 0.8);
    out.zoomInDuration = clampTo(finiteOr(segment.zoomInDuration, 0.35), 0.0, 3.0);
    out.zoomOutDuration = clampTo(finiteOr(segment.zoomOutDuration, 0.35), 0.0, 3.0);
    if (segment.keyframes) {
        QList<ZoomKeyframe> kept;
        for (const ZoomKeyframe& keyframe : *segment.keyframes) {
            // Compared with the repaired times, not the stored ones. A keyframe outside them is
            // dropped rather than moved to the edge, where it would set a region at a time it was
            // not made for.
            if (!std::isfinite(keyframe.time) || keyframe.time < out.startTime ||
                keyframe.time > out.endTime) {
                continue;
            }
            if (const auto rect = sanitizedZoomRect(keyframe.zoomRect, sourceRect)) {
                kept.append({.time = keyframe.time, .zoomRect = *rect});
            }
        }
        std::stable_sort(
            kept.begin(), kept.end(),
            [](const ZoomKeyframe& a, const ZoomKeyframe& b) { return a.time < b.time; });
        // The list stays present even when no keyframe is left, unlike the project's own optional
        // lists.
        out.keyframes = kept;
    }
    return out;
}

// Works in fractions of a whole that is 1 wide and 1 high. (0.9, 0.5, 0.4, 0.01) becomes (0.6,
// 0.5, 0.4, 0.02): the height grows to the minimum and x moves left until the width fits.
// `fallback` is returned as given, without being checked.
Rect RecordingProject::normalizedRect(const Rect& rect, const Rect& fallback) {
    const double width = std::fabs(rect.width());
    const double height = std::fabs(rect.height());
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(width) ||
        !std::isfinite(height) || width == 0 || height == 0) {
        return fallback;
    }
    const double newWidth = clampTo(width, 0.02, 1.0);
    const double newHeight = clampTo(height, 0.02, 1.0);
    return {clampTo(rect.x(), 0.0, std::max(1 - newWidth, 0.0)),
            clampTo(rect.y(), 0.0, std::max(1 - newHeight, 0.0)), newWidth, newHeight};
}

// Brings every timed list into order and range. The steps depend on each other: `d` and sourceRect
// must be final before any item is clamped against them.
void RecordingProject::sanitizeForUse() {
    style.sanitizeForUse();

    // A duration that is negative, zero or not finite becomes 0, and clampedTimes then drops every
    // timed item; only chapter markers survive that.
    const double seconds = duration.seconds();
    duration = MediaTime::fromSeconds(
        std::isfinite(seconds) && seconds > 0 ? std::min(seconds, kMaximumDuration) : 0.0);
    // Read back from the stored duration, so that items are clamped to the value MediaTime holds
    // after conversion and not to the number that went in.
    const double d = duration.seconds();

    sourceRect = sanitizedSourceRect(sourceRect);
    cropRect = sanitizedOptionalRect(cropRect);

    // Zooms don't go through sanitizedTimedList because a segment can also be dropped for its
    // region, which a repair function has no way to ask for.
    QList<ZoomSegment> zooms;
    zooms.reserve(zoomSegments.size());
    // std::as_const keeps the loop from detaching the implicitly shared list.
    for (const ZoomSegment& segment : std::as_const(zoomSegments)) {
        if (auto repaired = sanitizedZoomSegment(segment, d, sourceRect)) {
            zooms.append(std::move(*repaired));
        }
    }
    std::stable_sort(zooms.begin(), zooms.end(), [](const ZoomSegment& a, const ZoomSegment& b) {
        return a.startTime < b.startTime;
    });
    zoomSegments = zooms;

    editActions = sanitizedTimedList(editActions, kShortItem, d, [](EditAction& action) {
        // A speed change always ends up with a value: a missing or non-finite one becomes 1, 0.1
        // becomes 0.5 and 10 becomes 4.
        if (action.type == EditAction::EditType::speedChange) {
            action.value = clampTo(finiteOr(action.value.value_or(1.0), 1.0), 0.5, 4.0);
        } else if (action.value && !std::isfinite(*action.value)) {
            // Cuts and hidden-cursor ranges keep a stored value as it is, but one that is not
            // finite could never be saved again and means nothing to them.
            action.value.reset();
        }
    });

    overlayElements =
        sanitizedOptionalTimedList(overlayElements, kShortItem, d, [](OverlayElement& overlay) {
            // The fallback replaces only a rectangle that is empty or not finite; one that merely
            // sticks out is moved or resized.
            overlay.rect = normalizedRect(overlay.rect, Rect(0.2, 0.2, 0.3, 0.2));
            overlay.intensity =
                std::isfinite(overlay.intensity) ? clampTo(overlay.intensity, 0.0f, 1.0f) : 0.75f;
        });

    if (sharePageSettings) {
        sharePageSettings = sharePageSettings->sanitizedForUse();
    }

    // A marker is a point in time without a length, so the time rule does not fit, and only a
    // non-finite time drops it.
    QList<ChapterMarker> chapters;
    for (ChapterMarker marker : chapterMarkers.value_or(QList<ChapterMarker>())) {
        if (!std::isfinite(marker.time)) {
            continue;
        }
        marker.time = std::max(marker.time, 0.0);
        // Without a known duration there is no upper limit; clamping to 0 would pile all markers
        // up at the start.
        if (d > 0) {
            marker.time = std::min(marker.time, d);
        }
        chapters.append(std::move(marker));
    }
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const ChapterMarker& a, const ChapterMarker& b) { return a.time < b.time; });
    chapterMarkers = absentWhenEmpty(chapters);

    titleCardSegments =
        sanitizedOptionalTimedList(titleCardSegments, kLongItem, d, [](TitleCardSegment& card) {
            card.accentColor = card.accentColor.sanitized();
            // The range excludes both ends, so a stored 0 becomes 0.1 and a stored 1 becomes 0.95.
            card.backgroundOpacity = std::isfinite(card.backgroundOpacity)
                                         ? clampTo(card.backgroundOpacity, 0.1f, 0.95f)
                                         : 0.82f;
        });

    cameraLayoutSegments = sanitizedOptionalTimedList(cameraLayoutSegments, kLongItem, d,
                                                      noRepair<CameraLayoutSegment>);

    effectSegments =
        sanitizedOptionalTimedList(effectSegments, kLongItem, d, [](EffectSegment& segment) {
            // Each volume is repaired on its own; a bad one becomes unset and the segment stays.
            segment.sourceAudioVolume = sanitizedVolume(segment.sourceAudioVolume);
            segment.micAudioVolume = sanitizedVolume(segment.micAudioVolume);
            segment.musicVolume = sanitizedVolume(segment.musicVolume);
        });
}

}  // namespace quillorbit
