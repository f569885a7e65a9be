/*
 * Checks how a project document with bad numbers is repaired before use: values out of range,
 * reversed, infinite or not a number. Helpers copy valid sample records, the tests spoil chosen
 * fields, call sanitizeForUse or one of the static functions it is tested alongside, and compare
 * the outcome. Tables pin down single rules with exact numbers. The last test builds 200
 * pseudo-random documents and checks the general promises: finite, in range, sorted, and stable
 * under a second pass.
 */
#include "DocumentFixtures.h"

#include "model/RecordingProject.h"

#include "support/NonFinite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace quillorbit;

namespace quillorbit {
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of Rect. It
// makes failures show the origin and the size as numbers.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "[[" << r.x() << ", " << r.y() << "], [" << r.width() << ", " << r.height() << "]]";
}
}  // namespace quillorbit

namespace {

// The sample is parsed once and copied on each call. Projects made here therefore share the
// sample's identifier and differ only in duration until a test changes them.
RecordingProject project(double durationSeconds) {
    static const RecordingProject sample = RecordingProject::fromJson(fixtures::minimalProject());
    RecordingProject p = sample;
    p.duration = MediaTime::fromSeconds(durationSeconds);
    return p;
}

// A copy of the sample record of type T with a new identifier and the given times.
template <class T>
T timed(QJsonObject (*sample)(), double start, double end) {
    // There is one prototype per type T, filled on the first call; on later calls `sample` is not
    // used. A given T must therefore come with the same sample function each time.
    static const T prototype = T::fromJson(sample());
    T item = prototype;
    // The prototype's identifier would otherwise be shared by all copies, and the tests on
    // ordering could not tell the items apart.
    item.id = QUuid::createUuid();
    item.startTime = start;
    item.endTime = end;
    return item;
}

// Drops the sample's keyframes, so that a test sees only those it adds itself.
ZoomSegment zoom(double start, double end, Rect rect = Rect(100, 100, 400, 300)) {
    ZoomSegment z = timed<ZoomSegment>(fixtures::zoomSegment, start, end);
    z.zoomRect = rect;
    z.keyframes.reset();
    return z;
}

// By default a cut without a value, which has nothing to repair but its times.
EditAction edit(double start, double end, EditAction::EditType type = EditAction::EditType::cut,
                std::optional<double> value = std::nullopt) {
    EditAction e = timed<EditAction>(fixtures::editAction, start, end);
    e.type = type;
    e.value = value;
    return e;
}

OverlayElement overlay(double start, double end) {
    return timed<OverlayElement>(fixtures::overlayElement, start, end);
}

TitleCardSegment titleCard(double start, double end) {
    return timed<TitleCardSegment>(fixtures::titleCardSegment, start, end);
}

CameraLayoutSegment cameraLayout(double start, double end) {
    return timed<CameraLayoutSegment>(fixtures::cameraLayoutSegment, start, end);
}

EffectSegment effect(double start, double end) {
    return timed<EffectSegment>(fixtures::effectSegment, start, end);
}

// A chapter has a single time and no end, so it is not built by `timed` and follows rules of its
// own.
ChapterMarker chapter(double time) {
    static const ChapterMarker sample = ChapterMarker::fromJson(fixtures::chapterMarker());
    ChapterMarker c = sample;
    c.id = QUuid::createUuid();
    c.time = time;
    return c;
}

// One item of every timed kind from `start` to `end`.
void addEveryTimedItem(RecordingProject& p, double start, double end) {
    // Zoom segments and edits are plain lists and are appended to; the other four lists are
    // optional, so assigning also makes them present.
    p.zoomSegments.append(zoom(start, end));
    p.editActions.append(edit(start, end));
    p.overlayElements = QList{overlay(start, end)};
    p.titleCardSegments = QList{titleCard(start, end)};
    p.cameraLayoutSegments = QList{cameraLayout(start, end)};
    p.effectSegments = QList{effect(start, end)};
}

// The start and end of every timed item, in list order, for comparisons.
std::vector<std::pair<double, double>> everyTimedRange(const RecordingProject& p) {
    // The order matters: zoom, edit and overlay come first and have a minimum length of 0.05 s,
    // while title card, camera layout and effect follow with 0.2 s. TimeRule builds its expected
    // list on this. An absent list adds nothing.
    std::vector<std::pair<double, double>> out;
    const auto add = [&](const auto& list) {
        for (const auto& item : list) {
            out.emplace_back(item.startTime, item.endTime);
        }
    };
    add(p.zoomSegments);
    add(p.editActions);
    add(p.overlayElements.value_or(QList<OverlayElement>()));
    add(p.titleCardSegments.value_or(QList<TitleCardSegment>()));
    add(p.cameraLayoutSegments.value_or(QList<CameraLayoutSegment>()));
    add(p.effectSegments.value_or(QList<EffectSegment>()));
    return out;
}

}  // namespace

// Durations come out between 0 and 86400 seconds and on a timescale of 600, whatever scale they
// came in with.
TEST(RecordingProjectSanitize, DurationIsClampedToADay) {
    struct Case {
        MediaTime in;
        double seconds;
    };
    // 60000000/600 is 100000 s and is cut to 86400, while 7407/600 is 12.345 s and stays. 30/1000
    // is 0.03 s, or 18/600. A timescale of 0 gives 0 instead of a division by zero, and the
    // largest 64-bit value must be limited without overflowing when it is brought to the new
    // scale.
    const Case cases[] = {
        {{-3000, 600}, 0},
        {{0, 600}, 0},
        {{5, 0}, 0},
        {{60000000, 600}, 86400},
        {{7407, 600}, 12.345},
        {{30, 1000}, 0.03},
        {{std::numeric_limits<qint64>::max(), 1}, 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.value);
        RecordingProject p = project(1);
        p.duration = c.in;
        p.sanitizeForUse();
        EXPECT_EQ(p.duration.timescale, 600);
        EXPECT_EQ(p.duration.seconds(), c.seconds);
    }
}

// A negative duration becomes 0, which leaves no room for anything with a start and an end.
// Chapters are only points in time, so they stay.
TEST(RecordingProjectSanitize, WithoutDurationOnlyChaptersRemain) {
    RecordingProject p = project(-5);
    addEveryTimedItem(p, 1, 2);
    p.chapterMarkers = QList{chapter(100), chapter(-3)};
    p.sanitizeForUse();
    EXPECT_TRUE(everyTimedRange(p).empty());
    EXPECT_TRUE(p.zoomSegments.isEmpty());
    // Tests for presence, not emptiness: an optional list that has lost its items must be absent
    // altogether.
    EXPECT_FALSE(p.overlayElements || p.titleCardSegments || p.cameraLayoutSegments ||
                 p.effectSegments);
    ASSERT_TRUE(p.chapterMarkers);
    ASSERT_EQ(p.chapterMarkers->size(), 2);
    EXPECT_EQ(p.chapterMarkers->at(0).time, 0) << "raised to 0 and sorted";
    EXPECT_EQ(p.chapterMarkers->at(1).time, 100) << "no upper bound without a duration";
    // Empty zoom and edit lists are written as arrays, the emptied optional lists not at all.
    const QJsonObject written = p.toJson();
    EXPECT_EQ(written["zoomSegments"], QJsonArray());
    EXPECT_EQ(written["editActions"], QJsonArray());
    for (const char* key :
         {"overlayElements", "titleCardSegments", "cameraLayoutSegments", "effectSegments"}) {
        EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
    }
}

// The minimum length gives way to the duration. With 0.03 s neither 0.05 nor 0.2 fits, so each
// item covers the whole recording, even though these start at 5, after the end, and run backwards.
TEST(RecordingProjectSanitize, ADurationShorterThanTheMinimumMakesEveryItemSpanIt) {
    RecordingProject p = project(0.03);
    addEveryTimedItem(p, 5, 3);
    p.sanitizeForUse();
    const auto ranges = everyTimedRange(p);
    ASSERT_EQ(ranges.size(), 6u);
    for (const auto& [start, end] : ranges) {
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 0.03);
    }
}

TEST(RecordingProjectSanitize, TimeRule) {
    struct Case {
        const char* what;
        double start, end;
        // Minimum lengths differ by kind, so each case has two results. A NaN here is only a
        // marker for "dropped" and is never compared.
        double shortStart, shortEnd;  // minimum 0.05 s; NaN: dropped
        double longStart, longEnd;    // minimum 0.2 s
    };
    // Times are first brought into 0 to 60, then short items grow. 10 to 9 becomes 10 to 10.05.
    // For 59.99 to 70 the end becomes 60, and as there is no room after it the start moves back to
    // 59.95. The late card keeps 0.1 s, enough for the first minimum but not for the second, so
    // only there does its start move to 59.8. A time that is not finite drops the item.
    const Case cases[] = {
        {"inside", 10, 20, 10, 20, 10, 20},
        {"reversed", 10, 9, 10, 10.05, 10, 10.2},
        {"past the end", 59.99, 70, 60 - 0.05, 60, 60 - 0.2, 60},
        {"before zero", -2, 0.01, 0, 0.05, 0, 0.2},
        {"late card", 59.9, 61, 59.9, 60, 60 - 0.2, 60},
        {"entirely after", 80, 90, 60 - 0.05, 60, 60 - 0.2, 60},
        {"infinite end", 1, kInf, kNaN, kNaN, kNaN, kNaN},
        {"NaN start", kNaN, 5, kNaN, kNaN, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProject p = project(60);
        addEveryTimedItem(p, c.start, c.end);
        p.sanitizeForUse();
        const auto ranges = everyTimedRange(p);
        // The comparison is exact, which is why the table has 60 - 0.05 and not 59.95: the literal
        // may round to a different double.
        std::vector<std::pair<double, double>> expected;
        // A dropped item is expected as an empty list. NaN could not be put into it, since it is
        // not equal even to itself.
        if (!std::isnan(c.shortStart)) {
            // zoom, edit and overlay use 0.05 s; title card, camera layout and effect 0.2 s.
            for (int i = 0; i < 3; ++i)
                expected.emplace_back(c.shortStart, c.shortEnd);
            for (int i = 0; i < 3; ++i)
                expected.emplace_back(c.longStart, c.longEnd);
        }
        EXPECT_EQ(ranges, expected);
    }
}

// Only speed changes have a range, 0.5 to 4, and need a value; one that is missing or not finite
// becomes 1. Other edit types keep any finite value and lose one that is not.
TEST(RecordingProjectSanitize, SpeedValues) {
    using T = EditAction::EditType;
    struct Case {
        T type;
        std::optional<double> in;
        std::optional<double> out;
    };
    // Negative infinity gives 1 and not 0.5, so the test for finite numbers comes before the
    // limits. A cut keeps its 10, though that is beyond the range for speeds.
    const Case cases[] = {
        {T::speedChange, 10, 4},
        {T::speedChange, 0.1, 0.5},
        {T::speedChange, 2, 2},
        {T::speedChange, std::nullopt, 1},
        {T::speedChange, kNaN, 1},
        {T::speedChange, -kInf, 1},
        {T::cut, 10, 10},
        {T::hideCursor, std::nullopt, std::nullopt},
        {T::cut, kNaN, std::nullopt},
        {T::hideCursor, kInf, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.type).toStdString() + " " + std::to_string(c.in.value_or(-1)));
        RecordingProject p = project(60);
        p.editActions = {edit(1, 2, c.type, c.in)};
        p.sanitizeForUse();
        ASSERT_EQ(p.editActions.size(), 1);
        const auto& value = p.editActions[0].value;
        // Stops the test on a mismatch, because the value is dereferenced next whenever one is
        // expected.
        ASSERT_EQ(value.has_value(), c.out.has_value());
        if (c.out) {
            EXPECT_EQ(*value, *c.out);
        }
    }
}

// The rule for size comes before the rule for position: a rectangle is first made to fit between 8
// and the source's size, then moved inside. It is dropped if a number is not finite or a side is
// zero.
TEST(RecordingProjectSanitize, ZoomRectangles) {
    const Rect source(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        Rect in;
        Rect source;
        std::optional<Rect> out;
    };
    // At the right edge x becomes 1920 - 400 = 1520 and y becomes 1080 - 300 = 780, with the size
    // kept. A width of 5000 is cut to 1920, which leaves only x = 0. A negative width loses its
    // sign while x stays. Without a source width the limit is 8192, and for a source of 5 by 5 the
    // minimum of 8 gives way to 5. The source's own origin plays no part.
    const Case cases[] = {
        {"inside", Rect(100, 50, 640, 360), source, Rect(100, 50, 640, 360)},
        {"too narrow", Rect(100, 50, 4, 2), source, Rect(100, 50, 8, 8)},
        {"negative width", Rect(100, 50, -100, 60), source, Rect(100, 50, 100, 60)},
        {"zero width", Rect(100, 50, 0, 60), source, std::nullopt},
        {"NaN x", Rect(kNaN, 50, 10, 60), source, std::nullopt},
        {"infinite height", Rect(1, 50, 10, kInf), source, std::nullopt},
        {"past the right edge", Rect(1800, 1000, 400, 300), source, Rect(1520, 780, 400, 300)},
        {"before the origin", Rect(-50, -20, 400, 300), source, Rect(0, 0, 400, 300)},
        {"wider than the source", Rect(10, 10, 5000, 300), source, Rect(0, 10, 1920, 300)},
        {"no source width", Rect(9000, 10, 10000, 300), Rect(0, 0, 0, 1080),
         Rect(0, 10, 8192, 300)},
        {"source origin ignored", Rect(10, 10, 100, 100), Rect(500, 500, 200, 200),
         Rect(10, 10, 100, 100)},
        {"source smaller than 8", Rect(1, 1, 2, 2), Rect(0, 0, 5, 5), Rect(0, 0, 5, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The static function is tested directly first; the rest of the loop shows that
        // sanitizeForUse applies the same result.
        EXPECT_EQ(RecordingProject::sanitizedZoomRect(c.in, c.source), c.out);
        // Through the document: the segment is dropped with its rectangle.
        RecordingProject p = project(60);
        p.sourceRect = c.source;
        p.zoomSegments = {zoom(1, 2, c.in)};
        p.sanitizeForUse();
        ASSERT_EQ(p.zoomSegments.size(), c.out ? 1 : 0);
        if (c.out) {
            EXPECT_EQ(p.zoomSegments[0].zoomRect, *c.out);
        }
    }
}

// Covers the fields of one segment from 10 to 20 s, then its keyframes, which must lie within
// those times and inside the source.
TEST(RecordingProjectSanitize, ZoomSegmentFieldsAndKeyframes) {
    ZoomSegment z = zoom(10, 20);
    // The three numbers are wrong in different ways: one not finite, which gets a default, one
    // above its limit and one below.
    z.focusPadding = kNaN;
    z.zoomInDuration = 10;
    z.zoomOutDuration = -1;
    const QUuid id = z.id;
    // Four of the eight survive. Those at 20.001 and 9.99 are outside the segment, one has no
    // width and one no time. The end itself counts as inside.
    z.keyframes = QList<ZoomKeyframe>{
        {.time = 15, .zoomRect = Rect(0, 0, 100, 100)},
        {.time = 20, .zoomRect = Rect(5000, 0, 100, 100)},  // at the end: kept, moved inside
        {.time = 20.001, .zoomRect = Rect(0, 0, 100, 100)},
        {.time = 12, .zoomRect = Rect(0, 0, 0, 100)},  // no width
        {.time = kNaN, .zoomRect = Rect(0, 0, 100, 100)},
        {.time = 12, .zoomRect = Rect(1, 1, 100, 100)},
        {.time = 9.99, .zoomRect = Rect(0, 0, 100, 100)},
        {.time = 12, .zoomRect = Rect(2, 2, 100, 100)},
    };
    const auto out = RecordingProject::sanitizedZoomSegment(z, 60, Rect(0, 0, 1920, 1080));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, id);
    EXPECT_EQ(out->focusPadding, 0.12);
    EXPECT_EQ(out->zoomInDuration, 3);
    EXPECT_EQ(out->zoomOutDuration, 0);
    EXPECT_EQ(out->easingFunction, z.easingFunction);
    // Sorted by time, and the two at 12 stay in the order given, (1,1) before (2,2). The one at x
    // = 5000 moves to 1920 - 100 = 1820.
    const QList<ZoomKeyframe> expected = {
        {.time = 12, .zoomRect = Rect(1, 1, 100, 100)},
        {.time = 12, .zoomRect = Rect(2, 2, 100, 100)},
        {.time = 15, .zoomRect = Rect(0, 0, 100, 100)},
        {.time = 20, .zoomRect = Rect(1820, 0, 100, 100)},
    };
    EXPECT_EQ(out->keyframes, expected);

    // The counterparts to the values above: too large a padding is cut to 0.8 where NaN gave 0.12,
    // and an infinite zoom-in time gets the default 0.35 where 10 was cut to 3.
    z.focusPadding = 5;
    z.zoomInDuration = kInf;
    // The only keyframe is at 30, after the segment's end at 20, so the list is emptied. Unlike
    // the project's optional lists it stays present, while keyframes that were absent remain
    // absent.
    z.keyframes = QList<ZoomKeyframe>{{.time = 30, .zoomRect = Rect(0, 0, 100, 100)}};
    const auto emptied = RecordingProject::sanitizedZoomSegment(z, 60, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(emptied->focusPadding, 0.8);
    EXPECT_EQ(emptied->zoomInDuration, 0.35);
    EXPECT_EQ(emptied->keyframes, QList<ZoomKeyframe>()) << "an emptied list stays a list";
    z.keyframes.reset();
    EXPECT_FALSE(RecordingProject::sanitizedZoomSegment(z, 60, Rect())->keyframes);
}

// Overlay rectangles are fractions of the picture, so they must lie between 0 and 1. One that
// cannot be used is replaced by a fallback, so the overlay itself is kept.
TEST(RecordingProjectSanitize, OverlayRectanglesAndIntensity) {
    const Rect fallback(0.2, 0.2, 0.3, 0.2);
    struct Case {
        Rect in;
        Rect out;
    };
    // In the fifth case the height 0.001 is raised to 0.02, and x moves from 0.9 to 0.7 so that
    // the width 0.3 ends at 1. In the last one the width -2 loses its sign and is cut to 1, which
    // forces x to 0. A zero side or a number that is not finite gives the fallback.
    const Case cases[] = {
        {Rect(0.1, 0.2, 0.3, 0.4), Rect(0.1, 0.2, 0.3, 0.4)},
        {Rect(0.1, 0.2, 0, 0.4), fallback},
        {Rect(kNaN, 0.2, 0.3, 0.4), fallback},
        {Rect(0.1, 0.2, 0.3, -kInf), fallback},
        {Rect(0.9, 0.95, 0.3, 0.001), Rect(0.7, 0.95, 0.3, 0.02)},
        {Rect(-1, 0.5, -2, 0.5), Rect(0, 0.5, 1, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(RecordingProject::normalizedRect(c.in, fallback), c.out);
    }
    struct Intensity {
        float in;
        float out;
    };
    // Limited to 0 to 1; NaN has no nearest limit and gets 0.75.
    for (const Intensity c : {Intensity{2, 1}, Intensity{-1, 0}, Intensity{0.3f, 0.3f},
                              Intensity{std::numeric_limits<float>::quiet_NaN(), 0.75f}}) {
        RecordingProject p = project(60);
        OverlayElement o = overlay(1, 2);
        o.intensity = c.in;
        // The zero width checks that sanitizeForUse passes the same fallback as the table above
        // does.
        o.rect = Rect(0.1, 0.2, 0, 0.4);
        p.overlayElements = QList{o};
        p.sanitizeForUse();
        EXPECT_EQ(p.overlayElements->at(0).intensity, c.out);
        EXPECT_EQ(p.overlayElements->at(0).rect, fallback);
    }
}

// The two rectangles fail differently. A project has to have a source rectangle, so its numbers
// are repaired one by one; a crop is optional and is dropped whole if it makes no sense.
TEST(RecordingProjectSanitize, SourceAndCropRectangles) {
    struct Source {
        Rect in;
        Rect out;
    };
    // A number that is not finite becomes 0, for a size too, so an infinite width ends as 0.
    // Finite sizes lose their sign and are cut to 8192.
    for (const Source& c : {Source{Rect(-5, kNaN, -3000, 10000), Rect(0, 0, 3000, 8192)},
                            Source{Rect(10, 20, kInf, 1080), Rect(10, 20, 0, 1080)}}) {
        EXPECT_EQ(RecordingProject::sanitizedSourceRect(c.in), c.out);
    }
    struct Crop {
        std::optional<Rect> in;
        std::optional<Rect> out;
    };
    // A finite side other than zero is brought between 1 and 8192, so 0.5 becomes 1. The origin
    // has a lower limit of 0 but no upper one: y = 1e7 stays as it is.
    const Crop crops[] = {
        {std::nullopt, std::nullopt},
        {Rect(10, 20, 0.5, 600), Rect(10, 20, 1, 600)},
        {Rect(10, 20, 10000, 600), Rect(10, 20, 8192, 600)},
        {Rect(10, 20, 0, 600), std::nullopt},
        {Rect(kNaN, 20, 800, 600), std::nullopt},
        {Rect(10, 20, 800, kInf), std::nullopt},
        {Rect(-10, 1e7, -800, 600), Rect(0, 1e7, 800, 600)},
    };
    for (const Crop& c : crops) {
        RecordingProject p = project(60);
        p.cropRect = c.in;
        p.sanitizeForUse();
        EXPECT_EQ(p.cropRect, c.out);
    }
}

// Covers the lists whose items carry numbers beyond their times: chapters, title card opacity and
// colour, and effect volumes.
TEST(RecordingProjectSanitize, ChaptersTitleCardsAndEffects) {
    RecordingProject p = project(60);
    p.chapterMarkers = QList{chapter(100), chapter(kNaN), chapter(-3), chapter(30)};
    TitleCardSegment low = titleCard(1, 2), high = titleCard(3, 4), broken = titleCard(5, 6);
    low.backgroundOpacity = 0.05f;
    high.backgroundOpacity = 1;
    broken.backgroundOpacity = std::numeric_limits<float>::infinity();
    // Mixes valid and invalid channels in one colour, to show that each is repaired by itself.
    broken.accentColor = {kNaN, 0.5, 2, kNaN};
    p.titleCardSegments = QList{low, high, broken};
    EffectSegment loud = effect(1, 2);
    loud.musicVolume = 1.5f;
    loud.micAudioVolume = std::numeric_limits<float>::quiet_NaN();
    loud.sourceAudioVolume = -0.5f;
    EffectSegment plain = effect(3, 4);
    // A volume that is absent on purpose must stay absent and not be given a default.
    plain.musicVolume.reset();
    p.effectSegments = QList{loud, plain};
    p.sanitizeForUse();

    QList<double> times;
    for (const ChapterMarker& c : *p.chapterMarkers) {
        times << c.time;
    }
    // 100 is cut to the duration of 60, -3 is raised to 0, the NaN is dropped, and the rest is
    // sorted.
    EXPECT_EQ(times, (QList<double>{0, 30, 60}));
    EXPECT_EQ(p.chapterMarkers->at(0).title, "Setup");

    EXPECT_EQ(p.titleCardSegments->at(0).backgroundOpacity, 0.1f);
    EXPECT_EQ(p.titleCardSegments->at(1).backgroundOpacity, 0.95f);
    // The limits are 0.1 and 0.95. Infinity is not cut to the upper one but treated as unusable,
    // which gives the default 0.82.
    EXPECT_EQ(p.titleCardSegments->at(2).backgroundOpacity, 0.82f);
    // A colour channel that is NaN becomes 0, but the last component becomes 1; 2 is cut to 1 and
    // 0.5 is kept.
    EXPECT_EQ(p.titleCardSegments->at(2).accentColor, (CodableColor{0, 0.5, 1, 1}));

    EXPECT_EQ(p.effectSegments->at(0).musicVolume, 1.0f);
    // A volume that is NaN becomes absent, whereas one merely out of range is moved to the nearest
    // limit, as 1.5 and -0.5 show.
    EXPECT_EQ(p.effectSegments->at(0).micAudioVolume, std::nullopt);
    EXPECT_EQ(p.effectSegments->at(0).sourceAudioVolume, 0.0f);
    EXPECT_EQ(p.effectSegments->at(1).musicVolume, std::nullopt);
}

// Sorting by start has to be stable and must use the repaired times.
TEST(RecordingProjectSanitize, EqualStartsKeepTheirOrder) {
    RecordingProject p = project(60);
    // The three edits that start at 5 end at 6, 9 and 5.5, so a sort that broke ties by the end
    // would change their order. The one at -1 starts at 0 once repaired and so comes first.
    p.editActions = {edit(5, 6), edit(1, 2), edit(5, 9), edit(-1, 3), edit(5, 5.5)};
    // Taken before the repair, which reorders the list; afterwards the indexes would point to
    // other edits.
    const QUuid first = p.editActions[0].id, third = p.editActions[2].id,
                fifth = p.editActions[4].id, fourth = p.editActions[3].id;
    p.chapterMarkers = QList{chapter(7), chapter(7), chapter(2)};
    const QUuid chapterA = p.chapterMarkers->at(0).id, chapterB = p.chapterMarkers->at(1).id;
    p.sanitizeForUse();
    QList<QUuid> order;
    for (const EditAction& e : p.editActions) {
        order << e.id;
    }
    EXPECT_EQ(order.mid(2), (QList<QUuid>{first, third, fifth}));
    EXPECT_EQ(order.at(0), fourth) << "starts at 0 after clamping";
    // The chapter at 2 moves to the front, so the two at 7 are expected at places 1 and 2, in
    // their first order.
    EXPECT_EQ(p.chapterMarkers->at(1).id, chapterA);
    EXPECT_EQ(p.chapterMarkers->at(2).id, chapterB);
}

TEST(RecordingProjectSanitize, RepairsStyleAndSharePageAndLeavesTheRestAlone) {
    // Taken from the unspoiled sample, to be compared below with the fields that the repair must
    // not touch.
    const QJsonObject original = RecordingProject::fromJson(fixtures::minimalProject()).toJson();
    RecordingProject p = project(60);
    // The notes have spaces around them like the title override below, but only the override is
    // expected to be trimmed.
    p.speakerNotes = QStringLiteral("  keep me  ");
    p.style.padding = 1e9;
    p.sharePageSettings = SharePageSettings();
    p.sharePageSettings->titleOverride = QStringLiteral("  Demo ");
    p.sharePageSettings->callToActionURL = QStringLiteral("ftp://x");
    p.sanitizeForUse();
    // A style that equals its own sanitized form has been through the repair. This avoids
    // repeating the limits for styles here, and the next line rules out that the bad padding was
    // simply accepted.
    EXPECT_EQ(p.style, p.style.sanitized());
    EXPECT_NE(p.style.padding, 1e9);
    EXPECT_EQ(p.sharePageSettings->titleOverride, "Demo");
    // An address with the ftp scheme is not repaired but emptied.
    EXPECT_EQ(p.sharePageSettings->callToActionURL, "");
    EXPECT_EQ(p.speakerNotes, "  keep me  ");
    const QJsonObject after = p.toJson();
    for (const char* key : {"id", "createdAt", "modifiedAt", "title", "videoFileURL",
                            "cursorDataFileURL", "displayID", "sourceRect", "hideDesktopIcons",
                            "showKeyboardShortcuts", "webcamEnabled"}) {
        EXPECT_EQ(after[QLatin1String(key)], original[QLatin1String(key)]) << key;
    }
}

// Random documents full of bad numbers: the sanitiser's output is finite, in range, ordered,
// encodable, and a second pass changes nothing.
TEST(RecordingProjectSanitize, PropertyIdempotentFiniteAndInRange) {
    // A fixed seed gives the same engine sequence on each run, so a failure comes back in the same
    // round with the same standard library. The order of the draws decides the documents: an extra
    // draw anywhere changes all that follow.
    std::mt19937_64 rng(20240501);
    // Picked to hit the edges: values that are not finite, finite ones far out of range, both
    // zeros, a tiny number, and the limits for sizes and duration themselves.
    const double specials[] = {kNaN, kInf, -kInf, -1e300, 1e300, -5, 0, -0.0, 1e-9, 8192, 86400};
    // About one number in four is taken from the special values; the rest lie in the range given.
    const auto number = [&](double lo, double hi) {
        if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            return specials[std::uniform_int_distribution<size_t>(0, std::size(specials) - 1)(rng)];
        }
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    // Used both as a list length from 0 to 5 and as a weighted coin: `count() > 0` holds in five
    // cases of six, `count() > 2` in three of six.
    const auto count = [&] { return std::uniform_int_distribution<int>(0, 5)(rng); };
    // Ranges from -scale to twice the scale, so negative sides and rectangles that stick out on
    // either side are common.
    const auto rect = [&](double scale) {
        return Rect(number(-scale, 2 * scale), number(-scale, 2 * scale), number(-scale, 2 * scale),
                    number(-scale, 2 * scale));
    };
    const auto text = [&](int maxLength) {
        QString s;
        const int n = std::uniform_int_distribution<int>(0, maxLength)(rng);
        for (int i = 0; i < n; ++i) {
            // About one character in five is a space, also at the ends, so trimming has something
            // to do.
            s += QChar(std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? ' ' : 'a' + i % 26);
        }
        return s;
    };

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        RecordingProject p = project(number(-10, 200));
        p.sourceRect = rect(3000);
        if (count() > 1) {
            p.cropRect = rect(3000);
        }
        // count() is called once per loop, when it starts, so the length is fixed before the items
        // draw their own numbers.
        for (int i = count(); i > 0; --i) {
            ZoomSegment z = zoom(number(-10, 200), number(-10, 200), rect(3000));
            z.focusPadding = number(-1, 2);
            z.zoomInDuration = number(-1, 5);
            z.zoomOutDuration = number(-1, 5);
            if (count() > 2) {
                z.keyframes = QList<ZoomKeyframe>();
                for (int k = count(); k > 0; --k) {
                    z.keyframes->append({.time = number(-10, 200), .zoomRect = rect(3000)});
                }
            }
            p.zoomSegments.append(z);
        }
        for (int i = count(); i > 0; --i) {
            // The remainder of i by 3 goes through the values 0, 1 and 2, so that types with and
            // without rules for their value are mixed.
            p.editActions.append(edit(number(-10, 200), number(-10, 200),
                                      static_cast<EditAction::EditType>(i % 3),
                                      count() > 1 ? std::optional(number(-1, 10)) : std::nullopt));
        }
        if (count() > 0)
            p.overlayElements = QList<OverlayElement>();
        // The second condition keeps an absent list from being dereferenced. A list that was made
        // present but gets no items is wanted: the check at the end of the round is about just
        // that.
        for (int i = count(); i > 0 && p.overlayElements; --i) {
            OverlayElement o = overlay(number(-10, 200), number(-10, 200));
            o.rect = rect(1);
            o.intensity = static_cast<float>(number(-1, 2));
            p.overlayElements->append(o);
        }
        if (count() > 0)
            p.chapterMarkers = QList<ChapterMarker>();
        for (int i = count(); i > 0 && p.chapterMarkers; --i) {
            p.chapterMarkers->append(chapter(number(-10, 200)));
        }
        if (count() > 0)
            p.titleCardSegments = QList<TitleCardSegment>();
        for (int i = count(); i > 0 && p.titleCardSegments; --i) {
            TitleCardSegment t = titleCard(number(-10, 200), number(-10, 200));
            t.backgroundOpacity = static_cast<float>(number(-1, 2));
            t.accentColor = {number(-1, 2), number(-1, 2), number(-1, 2), number(-1, 2)};
            p.titleCardSegments->append(t);
        }
        if (count() > 0)
            p.cameraLayoutSegments = QList<CameraLayoutSegment>();
        for (int i = count(); i > 0 && p.cameraLayoutSegments; --i) {
            p.cameraLayoutSegments->append(cameraLayout(number(-10, 200), number(-10, 200)));
        }
        if (count() > 0)
            p.effectSegments = QList<EffectSegment>();
        for (int i = count(); i > 0 && p.effectSegments; --i) {
            EffectSegment e = effect(number(-10, 200), number(-10, 200));
            e.sourceAudioVolume = static_cast<float>(number(-1, 2));
            // Leaves the volume out in half of the cases, so that both absent and present values
            // are tested.
            e.micAudioVolume = count() > 2 ? std::nullopt : std::optional(float(number(-1, 2)));
            p.effectSegments->append(e);
        }
        if (count() > 2) {
            p.sharePageSettings = SharePageSettings{.titleOverride = text(160),
                                                    .description = text(20),
                                                    .creatorName = text(130),
                                                    .callToActionLabel = text(90),
                                                    .callToActionURL = text(10)};
        }

        RecordingProject once = p;
        once.sanitizeForUse();
        QJsonObject first;
        // Writing the document is itself a check, since the test counts on toJson throwing when a
        // number is not finite. It also stops here before such a document is compared.
        ASSERT_NO_THROW(first = once.toJson()) << "every number is finite";
        RecordingProject twice = once;
        twice.sanitizeForUse();
        // A share-page text cut by its length limit may end in white space, which the next
        // pass trims; nothing else may change.
        RecordingProject trimmedOnce = once;
        if (trimmedOnce.sharePageSettings) {
            auto& s = *trimmedOnce.sharePageSettings;
            // The loop goes over pointers so that it trims the strings inside trimmedOnce and not
            // copies of them.
            for (QString* t :
                 {&s.titleOverride, &s.description, &s.creatorName, &s.callToActionLabel}) {
                *t = t->trimmed();
            }
        }
        // Comparing whole documents covers fields that have no check of their own below.
        EXPECT_EQ(twice.toJson(), trimmedOnce.toJson());

        const double d = once.duration.seconds();
        EXPECT_TRUE(d >= 0 && d <= 86400);
        const Rect& source = once.sourceRect;
        EXPECT_TRUE(source.isFinite() && source.x() >= 0 && source.y() >= 0 &&
                    source.width() >= 0 && source.width() <= 8192 && source.height() >= 0 &&
                    source.height() <= 8192);
        if (once.cropRect) {
            // Only the size has an upper limit here; as the crop table shows, its position may be
            // as large as it likes.
            EXPECT_TRUE(once.cropRect->isFinite() && once.cropRect->x() >= 0 &&
                        once.cropRect->width() >= 1 && once.cropRect->width() <= 8192);
        }
        // Shared by the six timed lists; `minimum` is the length required for that kind.
        const auto checkTimed = [&](const auto& list, double minimum) {
            // Lies below the least start allowed, so the first item passes the order check.
            double previous = -1;
            for (const auto& item : list) {
                EXPECT_TRUE(item.startTime >= 0 && item.startTime < item.endTime &&
                            item.endTime <= d);
                // Where the recording is shorter than the minimum, its duration takes over. The
                // small allowance is for rounding, since a length worked out as 60 - (60 - 0.05)
                // need not be exactly 0.05.
                EXPECT_GE(item.endTime - item.startTime, std::min(minimum, d) - 1e-9);
                EXPECT_GE(item.startTime, previous) << "sorted by start";
                previous = item.startTime;
            }
        };
        // A source without a width or height sets no bound, so the general limit of 8192 applies,
        // as in the table of zoom rectangles.
        const double boundW = source.width() > 0 ? source.width() : 8192;
        const double boundH = source.height() > 0 ? source.height() : 8192;
        // x + width may pass the bound by a rounding step when the region touches the edge.
        const auto insideSource = [&](const Rect& r) {
            return r.isFinite() && r.x() >= 0 && r.y() >= 0 && r.width() > 0 && r.height() > 0 &&
                   r.x() + r.width() <= boundW * (1 + 1e-15) &&
                   r.y() + r.height() <= boundH * (1 + 1e-15);
        };
        checkTimed(once.zoomSegments, 0.05);
        for (const ZoomSegment& z : once.zoomSegments) {
            EXPECT_TRUE(insideSource(z.zoomRect))
                << ::testing::PrintToString(z.zoomRect) << " in " << boundW << "x" << boundH;
            EXPECT_TRUE(z.focusPadding >= 0 && z.focusPadding <= 0.8);
            EXPECT_TRUE(z.zoomInDuration >= 0 && z.zoomInDuration <= 3);
            for (const ZoomKeyframe& k : z.keyframes.value_or(QList<ZoomKeyframe>())) {
                // Both ends are included, since a keyframe exactly at the segment's end is kept.
                EXPECT_TRUE(k.time >= z.startTime && k.time <= z.endTime);
                EXPECT_TRUE(insideSource(k.zoomRect));
            }
        }
        checkTimed(once.editActions, 0.05);
        for (const EditAction& e : once.editActions) {
            // Other types may have any finite value or none, so only speed changes are checked for
            // a range.
            if (e.type == EditAction::EditType::speedChange) {
                ASSERT_TRUE(e.value);
                EXPECT_TRUE(*e.value >= 0.5 && *e.value <= 4);
            }
        }
        checkTimed(once.overlayElements.value_or(QList<OverlayElement>()), 0.05);
        for (const OverlayElement& o : once.overlayElements.value_or(QList<OverlayElement>())) {
            // The minimum side of 0.02 and the far edge at 1 are checked after the repair moved
            // the rectangle; the sum can pass 1 by a rounding step.
            EXPECT_TRUE(o.rect.x() >= 0 && o.rect.y() >= 0 && o.rect.width() >= 0.02 &&
                        o.rect.x() + o.rect.width() <= 1 + 1e-12 &&
                        o.rect.y() + o.rect.height() <= 1 + 1e-12);
            EXPECT_TRUE(o.intensity >= 0 && o.intensity <= 1);
        }
        checkTimed(once.titleCardSegments.value_or(QList<TitleCardSegment>()), 0.2);
        for (const TitleCardSegment& t :
             once.titleCardSegments.value_or(QList<TitleCardSegment>())) {
            EXPECT_TRUE(t.backgroundOpacity >= 0.1f && t.backgroundOpacity <= 0.95f);
            // Unchanged by another repair means that the colour's channels are already in range.
            EXPECT_EQ(t.accentColor, t.accentColor.sanitized());
        }
        checkTimed(once.cameraLayoutSegments.value_or(QList<CameraLayoutSegment>()), 0.2);
        checkTimed(once.effectSegments.value_or(QList<EffectSegment>()), 0.2);
        for (const EffectSegment& e : once.effectSegments.value_or(QList<EffectSegment>())) {
            for (const auto& v : {e.sourceAudioVolume, e.micAudioVolume, e.musicVolume}) {
                // An absent volume is valid; only one that is present has to lie between 0 and 1.
                EXPECT_TRUE(!v || (*v >= 0 && *v <= 1));
            }
        }
        double previousChapter = -1;
        for (const ChapterMarker& c : once.chapterMarkers.value_or(QList<ChapterMarker>())) {
            // With a duration of 0 there is no upper limit for chapters, so only the lower limit
            // and the order count.
            EXPECT_TRUE(c.time >= 0 && (d == 0 || c.time <= d) && c.time >= previousChapter);
            previousChapter = c.time;
        }
        // Each entry is true only for a list that is present and empty. Keyframes are not among
        // them, because an emptied keyframe list may stay present.
        for (const bool empty : {once.overlayElements && once.overlayElements->isEmpty(),
                                 once.chapterMarkers && once.chapterMarkers->isEmpty(),
                                 once.titleCardSegments && once.titleCardSegments->isEmpty(),
                                 once.cameraLayoutSegments && once.cameraLayoutSegments->isEmpty(),
                                 once.effectSegments && once.effectSegments->isEmpty()}) {
            EXPECT_FALSE(empty) << "an empty optional list becomes absent";
        }
    }
}
