#include "model/RecordingProjectSize.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace quillorbit {

namespace {

// Roughly what one list element encodes to; with the notes' length, what encoding a document's
// lists and notes costs, to choose the cheaper way to measure it.
constexpr qint64 kBytesPerItem = 64;

// Whether two members are written alike: strings of the same text, lists of the same data (a
// list and its unchanged copy, known without looking at their items).
bool writtenAlike(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a == b;
}

template <class T>
bool writtenAlike(const QList<T>& a, const QList<T>& b) {
    return a.isSharedWith(b) || (a.isEmpty() && b.isEmpty());
}

template <class T>
bool writtenAlike(const std::optional<QList<T>>& a, const std::optional<QList<T>>& b) {
    return a.has_value() == b.has_value() && (!a || writtenAlike(*a, *b));
}

// Markers written alike: the same identifier, title and time to the bit (so a time that is not a
// number matches itself).
bool writtenAlike(const ChapterMarker& a, const ChapterMarker& b) {
    static_assert(sizeof(ChapterMarker) == sizeof(QUuid) + sizeof(double) + sizeof(QString),
                  "every member of a chapter marker is compared here");
    return std::bit_cast<quint64>(a.time) == std::bit_cast<quint64>(b.time) && a.id == b.id &&
           a.title == b.title;
}

template <class T>
qint64 count(const QList<T>& list) {
    return list.size();
}

template <class T>
qint64 count(const std::optional<QList<T>>& list) {
    return list ? list->size() : 0;
}

// Applies `f` to each pair of the members the two documents may differ in and still be
// measured one from the other: the lists and the speaker notes.
template <class F>
void forEachBulkMember(RecordingProject& a, RecordingProject& b, F f) {
    f(a.zoomSegments, b.zoomSegments);
    f(a.editActions, b.editActions);
    f(a.overlayElements, b.overlayElements);
    f(a.chapterMarkers, b.chapterMarkers);
    f(a.titleCardSegments, b.titleCardSegments);
    f(a.effectSegments, b.effectSegments);
    f(a.speakerNotes, b.speakerNotes);
    f(a.cameraLayoutSegments, b.cameraLayoutSegments);
}

qint64 weight(const RecordingProject& p) {
    const qint64 items = count(p.zoomSegments) + count(p.editActions) + count(p.overlayElements) +
                         count(p.chapterMarkers) + count(p.titleCardSegments) +
                         count(p.effectSegments) + count(p.cameraLayoutSegments);
    return items * kBytesPerItem + (p.speakerNotes ? p.speakerNotes->size() : 0);
}

qint64 encodedSize(RecordingProject document) {
    document.sanitizeForUse();
    return document.encoded().size();
}

// Shortens two differing chapter lists to one marker both keep (a member of the part they
// share) and the markers between the first and the last that differ. `rest` is the documents'
// common remainder, without lists and notes, in which a marker is sanitised as in either.
void shortenChapters(RecordingProject& before, RecordingProject& after,
                     const RecordingProject& rest) {
    if (!before.chapterMarkers || !after.chapterMarkers) {
        return;
    }
    const QList<ChapterMarker> a = *before.chapterMarkers;
    const QList<ChapterMarker> b = *after.chapterMarkers;
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < shorter && writtenAlike(a.at(prefix), b.at(prefix))) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           writtenAlike(a.at(a.size() - 1 - suffix), b.at(b.size() - 1 - suffix))) {
        ++suffix;
    }
    QList<ChapterMarker> shared;
    if (prefix > 0) {
        shared.append(a.first());
    }
    if (suffix > 0) {
        shared.append(a.last());
    }
    for (const ChapterMarker& anchor : std::as_const(shared)) {
        // A marker the documents keep holds their lists' place in both.
        RecordingProject probe = rest;
        probe.chapterMarkers = QList<ChapterMarker>{anchor};
        probe.sanitizeForUse();
        if (!probe.chapterMarkers) {
            continue;
        }
        before.chapterMarkers =
            QList<ChapterMarker>{anchor} + a.mid(prefix, a.size() - prefix - suffix);
        after.chapterMarkers =
            QList<ChapterMarker>{anchor} + b.mid(prefix, b.size() - prefix - suffix);
        return;
    }
}

}  // namespace

std::optional<qint64> RecordingProjectSize::fromLast(const RecordingProject& document) const {
    if (!last_) {
        return std::nullopt;
    }
    RecordingProject before = *last_;
    RecordingProject after = document;
    // Everything but the lists and the notes must be the same (the stamps aside).
    RecordingProject restBefore = before;
    RecordingProject rest = after;
    forEachBulkMember(restBefore, rest, [](auto& x, auto& y) {
        x = {};
        y = {};
    });
    if (!rest.hasSameContent(restBefore)) {
        return std::nullopt;
    }
    // What the two share is left out of both.
    forEachBulkMember(before, after, [](auto& x, auto& y) {
        if (writtenAlike(x, y)) {
            x = {};
            y = {};
        }
    });
    shortenChapters(before, after, rest);
    if (2 * (weight(before) + weight(after)) > weight(document)) {
        return std::nullopt;
    }
    return lastBytes_ + encodedSize(after) - encodedSize(before);
}

qint64 RecordingProjectSize::savedBytes(const RecordingProject& document) {
    const std::optional<qint64> measured = fromLast(document);
    if (!measured) {
        ++wholeEncodings_;
    }
    const qint64 bytes = measured ? *measured : encodedSize(document);
    if (bytes <= RecordingProject::kMaxFileBytes) {
        last_ = document;
        lastBytes_ = bytes;
    }
    return bytes;
}

bool RecordingProjectSize::fits(const RecordingProject& document) {
    return savedBytes(document) <= RecordingProject::kMaxFileBytes;
}

}  // namespace quillorbit
