// The saved size of a document measured from the last one that fitted is the size of its
// encoding, byte for byte, whatever the edit; so a document over the limit never passes.
#include "DocumentFixtures.h"

#include "model/RecordingProjectSize.h"

#include "support/NonFinite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QStringList>

#include <functional>

using namespace quillorbit;

namespace {

// The largest size that still fits: a document of exactly this many bytes passes and one byte more
// is refused.
constexpr qint64 kLimit = RecordingProject::kMaxFileBytes;

// The size of the document as saveProject writes it.
qint64 encodedBytes(RecordingProject p) {
    p.sanitizeForUse();
    return QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact).size();
}

// Each call makes a new id, so two markers with the same time and title are still different
// chapters.
ChapterMarker marker(double time, const QString& title) {
    return {QUuid::createUuid(), time, title};
}

// A ten-second document with one item of every list, short notes and 400 chapters with titles
// that need escaping, one whose time is not a number (left out when saved) and one past the end
// (held at the end); one chapter's long title leaves `room` bytes under the limit.
RecordingProject nearLimitDocument(qint64 room) {
    RecordingProject p = RecordingProject::fromJson(fixtures::minimalProject());
    p.duration = MediaTime::fromSeconds(10);
    p.zoomSegments = {ZoomSegment::fromJson(fixtures::zoomSegment())};
    p.editActions = {EditAction::fromJson(fixtures::editAction())};
    p.overlayElements = QList{OverlayElement::fromJson(fixtures::overlayElement())};
    p.titleCardSegments = QList{TitleCardSegment::fromJson(fixtures::titleCardSegment())};
    p.effectSegments = QList{EffectSegment::fromJson(fixtures::effectSegment())};
    p.cameraLayoutSegments = QList{CameraLayoutSegment::fromJson(fixtures::cameraLayoutSegment())};
    p.speakerNotes = QStringLiteral("Notes");
    // Length in characters and size in bytes differ for several of these: Ü takes two bytes in
    // UTF-8, the snowman three and the emoji four, while quotes, backslashes and control
    // characters grow when escaped.
    const QStringList titles{"a",   "Überblick", "say \"hi\" \\ there", "tab\tand\nline", "\x01",
                             "☃ 😀", ""};
    QList<ChapterMarker> markers;
    // Times run from 0 to 9.975 in steps of 0.025, all inside the ten seconds. Titles repeat every
    // seven chapters, so chapter 300 (300 % 7 = 6) starts with an empty title.
    for (int i = 0; i < 400; ++i) {
        markers.append(marker(i / 40.0, titles[i % titles.size()]));
    }
    markers[100].time = kNaN;
    markers[150].time = 25;
    // Emptied before measuring, so that the quotes around the title are already counted and the
    // filler adds only its own characters.
    markers[200].title.clear();
    p.chapterMarkers = markers;
    // Each 'n' is one byte in the encoding, so a title of kLimit - room - bytes of them brings the
    // total to exactly kLimit - room. The rest of the document must be smaller than that.
    const qint64 bytes = encodedBytes(p);
    (*p.chapterMarkers)[200].title = QString(kLimit - room - bytes, QLatin1Char('n'));
    return p;
}

// The document must have a chapter list. An edit that resets the list therefore works on
// chapterMarkers directly.
QList<ChapterMarker>& chapters(RecordingProject& p) {
    return *p.chapterMarkers;
}

struct Case {
    const char* name;
    // Changes a copy of the base document in place; the base itself stays the same for the next
    // case.
    std::function<void(RecordingProject&)> edit;
    bool fromLast;  // measured from the last document, not encoded whole
};

TEST(RecordingProjectSizeTest, AnEditNearTheLimitIsMeasuredExactly) {
    const RecordingProject base = nearLimitDocument(2);
    // Checks the fixture before the cases rely on it: with two bytes left, "xy" lands on the limit
    // and "xyz" goes one over.
    ASSERT_EQ(encodedBytes(base), kLimit - 2);
    const QString escapes = QStringLiteral("\"\\\x01\t😀");
    const Case cases[] = {
        {"two keys typed into a title: at the limit",
         [](auto& d) { chapters(d)[300].title += QStringLiteral("xy"); }, true},
        {"three keys typed into a title: one byte over",
         [](auto& d) { chapters(d)[300].title += QStringLiteral("xyz"); }, true},
        {"a title given characters that need escaping",
         [&](auto& d) { chapters(d)[3].title = escapes; }, true},
        {"a title emptied", [](auto& d) { chapters(d)[2].title.clear(); }, true},
        {"a time moved past the end", [](auto& d) { chapters(d)[300].time = 99; }, true},
        {"a time of -0 for the first one's 0", [](auto& d) { chapters(d)[0].time = -0.0; }, true},
        {"a time that is not a number", [](auto& d) { chapters(d)[300].time = kNaN; }, true},
        {"a left-out chapter given a time", [](auto& d) { chapters(d)[100].time = 2.5; }, true},
        {"a chapter added first",
         [](auto& d) { chapters(d).prepend(marker(0, QStringLiteral("Start"))); }, true},
        {"a chapter added in the middle",
         [](auto& d) { chapters(d).insert(250, marker(6.25, QStringLiteral("M"))); }, true},
        {"a chapter added last",
         [](auto& d) { chapters(d).append(marker(10, QStringLiteral("End"))); }, true},
        {"the first chapter removed", [](auto& d) { chapters(d).removeFirst(); }, true},
        {"a chapter removed in the middle", [](auto& d) { chapters(d).removeAt(250); }, true},
        {"the last chapter removed", [](auto& d) { chapters(d).removeLast(); }, true},
        {"two chapters swapped", [](auto& d) { chapters(d).swapItemsAt(300, 303); }, true},
        {"the same chapters in a list of their own",
         [](auto& d) {
             // Copies of a QList share storage until one is changed. Building from iterators gives
             // equal chapters in separate storage, so recognising them takes a comparison of
             // contents.
             d.chapterMarkers = QList<ChapterMarker>(chapters(d).cbegin(), chapters(d).cend());
         },
         true},
        {"a time and a title changed far apart: encoded whole",
         [](auto& d) {
             // Chapters 1 and 398 leave nearly the whole list between the two changes, unlike the
             // swap of 300 and 303, which is still measured from the last document.
             chapters(d)[1].time = 7;
             chapters(d)[398].title = QStringLiteral("Wrap-up");
         },
         false},
        {"notes typed into", [](auto& d) { d.speakerNotes->append(QStringLiteral(".")); }, true},
        {"notes given characters that need escaping", [&](auto& d) { d.speakerNotes = escapes; },
         true},
        {"notes removed", [](auto& d) { d.speakerNotes.reset(); }, true},
        {"a zoom moved", [](auto& d) { d.zoomSegments[0].startTime += 0.5; }, true},
        {"an overlay removed, a title card added and a chapter retitled",
         [](auto& d) {
             // Three lists change at once, yet the chapters differ in one place only, so no whole
             // encoding is expected.
             d.overlayElements.reset();
             d.titleCardSegments->append(d.titleCardSegments->first());
             chapters(d)[10].title = QStringLiteral("Renamed");
         },
         true},
        {"only the save stamp", [](auto& d) { d.modifiedAt = d.modifiedAt.addDays(1); }, true},
        {"the first and the last chapter changed",
         [](auto& d) {
             chapters(d).first().title = QStringLiteral("A");
             chapters(d).last().title = QStringLiteral("Z");
         },
         false},
        {"every chapter removed", [](auto& d) { d.chapterMarkers.reset(); }, false},
        {"the document's title", [](auto& d) { d.title = QStringLiteral("Renamed"); }, false},
        {"the duration shortened", [](auto& d) { d.duration = MediaTime::fromSeconds(5); }, false},
    };
    RecordingProjectSize measuredBase;
    ASSERT_EQ(measuredBase.savedBytes(base), kLimit - 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject edited = base;
        c.edit(edited);
        const qint64 expected = encodedBytes(edited);
        // The copy carries over both the remembered base and its count of one whole encoding, so
        // each case starts from the same state without encoding the base again.
        RecordingProjectSize size = measuredBase;
        EXPECT_EQ(size.savedBytes(edited), expected);
        // The base accounts for one. A second means that the edited document was encoded whole.
        EXPECT_EQ(size.wholeEncodings(), c.fromLast ? 1 : 2);
        // Starts again from the base, so that fits() has to measure the same edit itself and does
        // not follow on from the savedBytes() call above.
        size = measuredBase;
        EXPECT_EQ(size.fits(edited), expected <= kLimit);
    }
}

TEST(RecordingProjectSizeTest, AChapterLeftOutOfTheSavedDocumentHoldsNoPlaceInIt) {
    // The first chapter's time is not a number: only the last one can stand for the lists.
    RecordingProject base = nearLimitDocument(2);
    chapters(base).first().time = kNaN;
    const Case cases[] = {
        {"a chapter removed in the middle", [](auto& d) { chapters(d).removeAt(250); }, true},
        {"a chapter added last",
         [](auto& d) { chapters(d).append(marker(10, QStringLiteral("End"))); }, false},
    };
    RecordingProjectSize measuredBase;
    // Compared with the encoding and not with kLimit - 2, because leaving out the first chapter
    // makes the document smaller.
    ASSERT_EQ(measuredBase.savedBytes(base), encodedBytes(base));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject edited = base;
        c.edit(edited);
        RecordingProjectSize size = measuredBase;
        EXPECT_EQ(size.savedBytes(edited), encodedBytes(edited));
        EXPECT_EQ(size.wholeEncodings(), c.fromLast ? 1 : 2);
    }
}

// One size object is used throughout, so what it remembers after each call decides how the next
// one is measured.
TEST(RecordingProjectSizeTest, EachDocumentIsMeasuredFromTheLastOneThatFitted) {
    RecordingProjectSize size;
    RecordingProject document = nearLimitDocument(3);
    ASSERT_TRUE(size.fits(document));
    // Typed into one title up to the limit, one key at a time.
    for (int key = 0; key < 3; ++key) {
        // Three bytes of room and one byte a key: the third key reaches kLimit exactly and must
        // still fit.
        chapters(document)[300].title += QLatin1Char('x');
        EXPECT_TRUE(size.fits(document));
    }
    EXPECT_EQ(size.savedBytes(document), kLimit);
    // A key more is refused, and the next edit is measured from the document before it.
    RecordingProject refused = document;
    chapters(refused)[300].title += QLatin1Char('x');
    EXPECT_FALSE(size.fits(refused));
    EXPECT_EQ(size.savedBytes(refused), kLimit + 1);
    // Chapter 5 is far from chapter 300, where the refused document differs. Measured from the
    // refused one, this would be two distant changes, which the first test expects to be encoded
    // whole.
    chapters(document).removeAt(5);
    EXPECT_EQ(size.savedBytes(document), encodedBytes(document));
    EXPECT_TRUE(size.fits(document));
    // Only the very first fits() encoded the document whole; the typing, the refusal and the
    // removal were all measured from a remembered one.
    EXPECT_EQ(size.wholeEncodings(), 1);
}

}  // namespace
