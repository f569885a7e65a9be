/*
 * Checks how a cursor recording is repaired for use and how it passes to and from JSON and files.
 * The repair tests together fix an order inside sanitizedForUse: values are clamped, jitter is
 * filtered in stored order against the last kept frame, the number of frames is capped, and only
 * then are they sorted stably by time. The JSON tests fix the exact text written and the error
 * case for each kind of bad input. The file tests check that a refused write keeps the old content
 * and that size limits hold, the last one on JsonFile directly.
 */
#include "model/CursorRecording.h"
#include "model/JsonFile.h"

#include "DocumentFixtures.h"
#include "support/NonFinite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillorbit;

namespace {

// A frame with no button, click type or scroll, the one kind the jitter filter may drop. With the
// default y, two moves are exactly their difference in x apart.
CursorFrame move(double t, double x, double y = 100) {
    return {t, {x, y}, false, {}, {}};
}

// Leaves the sample rate and cursor type at their defaults, which the expected JSON below relies
// on for its rate of 60. The default screen is large enough that clamping leaves the small test
// positions alone.
CursorRecording recording(QList<CursorFrame> frames, Size screen = {1920, 1080}) {
    CursorRecording r;
    r.frames = std::move(frames);
    r.screenSize = screen;
    return r;
}

}  // namespace

TEST(CursorRecording, ScreenSizeAndSampleRateRepairs) {
    struct SizeCase {
        Size in;
        Size out;
    };
    // One zero, negative or non-finite side discards the whole pair, so NaN x 500 becomes 1920 x
    // 1080 and the good 500 is lost too. A positive side is clamped by itself to 1 to 16384: 0.5 x
    // 300 becomes 1 x 300, and 800 x 20000 becomes 800 x 16384.
    const SizeCase sizes[] = {
        {{0, 1080}, {1920, 1080}},   {{kNaN, 500}, {1920, 1080}}, {{-5, 5}, {1920, 1080}},
        {{kInf, 500}, {1920, 1080}}, {{0.5, 300}, {1, 300}},      {{800, 20000}, {800, 16384}},
        {{1440, 900}, {1440, 900}},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(::testing::Message() << c.in.width << " x " << c.in.height);
        EXPECT_EQ(CursorRecording::sanitizedScreenSize(c.in), c.out);
        // The same repair must also reach callers that go through sanitizedForUse.
        EXPECT_EQ(recording({}, c.in).sanitizedForUse().screenSize, c.out);
    }

    // The split is the same as for sizes: zero, negative and non-finite rates fall back to 60,
    // while positive ones are clamped to 1 to 240. So 0.5 gives 1, not 60.
    const std::pair<double, double> rates[] = {{0, 60},    {-1, 60}, {kInf, 60}, {kNaN, 60},
                                               {500, 240}, {0.5, 1}, {30, 30}};
    for (const auto& [in, out] : rates) {
        SCOPED_TRACE(in);
        CursorRecording r = recording({});
        r.sampleRate = in;
        EXPECT_EQ(r.sanitizedForUse().sampleRate, out);
    }
}

TEST(CursorRecording, FrameRepairs) {
    struct Case {
        const char* name;
        CursorFrame in;
        CursorFrame out;
    };
    const auto clickAt = [](double t, Point p) {
        return CursorFrame{t, p, true, CursorFrame::ClickType::leftDown, {}};
    };
    // Uses the time and position of move(1, 5, 5), so a frame whose scroll is removed must equal
    // that plain move.
    const auto scrollOf = [](double delta) { return CursorFrame{1, {5, 5}, false, {}, delta}; };
    // Positions are clamped to the screen with its far edge included, so y = 5000 becomes 1080,
    // but a non-finite coordinate becomes 0, even positive infinity. Times stay within 0 to 86400
    // seconds, one day, and NaN becomes 0. Finite scrolls are limited to 10000 either way, while
    // an infinite one is removed, not clamped.
    const Case cases[] = {
        {"position outside", move(1, -3, 5000), move(1, 0, 1080)},
        {"position beyond width", move(1, 2500, 10), move(1, 1920, 10)},
        {"non-finite position", move(1, kNaN, kInf), move(1, 0, 0)},
        {"NaN time", move(kNaN, 5), move(0, 5)},
        {"negative time", move(-2, 5), move(0, 5)},
        {"time above a day", move(90000, 5), move(86400, 5)},
        {"huge scroll", scrollOf(20000), scrollOf(10000)},
        {"huge negative scroll", scrollOf(-1e9), scrollOf(-10000)},
        {"infinite scroll dropped", scrollOf(kInf), move(1, 5, 5)},
        {"click kept", clickAt(2, {7, 8}), clickAt(2, {7, 8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorRecording out = recording({c.in}).sanitizedForUse();
        // A lone frame has no earlier one to be compared with, so it is never dropped as jitter.
        // The check is fatal because the next line indexes the list.
        ASSERT_EQ(out.frames.size(), 1);
        EXPECT_EQ(out.frames[0], c.out);
    }
}

TEST(CursorRecording, JitterFilter) {
    using CT = CursorFrame::ClickType;
    struct Case {
        const char* name;
        CursorFrame first;
        CursorFrame second;
        // The first frame has nothing before it and stays in either case, so the result holds 2
        // frames or 1.
        bool secondKept;
    };
    // The rows add up to this rule: a plain move after a plain move goes if it is under 0.5 pt
    // away at any time, or under 1.5 pt away and 0 to 1/120 s (about 0.0083 s) later. So 1 pt
    // after 0.005 s goes, after 0.01 s it stays, and at -0.005 s it stays because it is earlier. A
    // button, click type or usable scroll on either frame keeps the second. With clamping first, x
    // = 3000 and 2500 both become 1920 and are 0 apart.
    const Case cases[] = {
        {"0.4 pt apart, a second later", move(1, 100), move(2, 100.4), false},
        {"0.4 pt apart, earlier", move(1, 100), move(0.5, 100.4), false},
        {"1 pt apart within 1/120 s", move(1, 100), move(1.005, 101), false},
        {"1 pt apart at the same time", move(1, 100), move(1, 101), false},
        {"1 pt apart after 0.01 s", move(1, 100), move(1.01, 101), true},
        {"1 pt apart but earlier", move(1, 100), move(0.995, 101), true},
        {"1.5 pt apart within 1/120 s", move(1, 100), move(1.001, 101.5), true},
        {"diagonal 0.3/0.3 is below 0.5", move(1, 100), move(3, 100.3, 100.3), false},
        {"move after leftDown", {1, {100, 100}, true, CT::leftDown, {}}, move(1.001, 100.1), true},
        {"move after held button", {1, {100, 100}, true, {}, {}}, move(1.001, 100.1), true},
        {"leftUp after move", move(1, 100), {1.001, {100.1, 100}, false, CT::leftUp, {}}, true},
        {"scroll after move", move(1, 100), {1.001, {100, 100}, false, {}, -3.0}, true},
        {"NaN scroll is a plain move", move(1, 100), {1.001, {100, 100}, false, {}, kNaN}, false},
        // Positions are clamped before they are compared.
        {"both clamped to the edge", move(1, 3000), move(2, 2500), false},
        // The distance is the rounded hypot: at exactly the limit a move is kept, even where
        // the rounded sum of squares falls just below the squared limit.
        {"exactly 0.5 apart", move(1, 0, 0), move(2, 0.3, 0.4), true},
        {"0.5 apart, squares sum below 0.25", move(1, 0, 0),
         move(2, 0.22474553239436906, 0.446642413647396), true},
        {"just under 0.5 apart", move(1, 0, 0), move(2, std::nextafter(0.5, 0.0), 0), false},
        {"exactly 1.5 apart within 1/120 s", move(1, 0, 0), move(1.001, 0.9, 1.2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorRecording out = recording({c.first, c.second}).sanitizedForUse();
        EXPECT_EQ(out.frames.size(), c.secondKept ? 2 : 1);
    }
}

TEST(CursorRecording, JitterComparesWithLastAcceptedFrame) {
    // 100.3 is 0.3 from 100 and goes; 100.6 is 0.6 from the kept 100 and stays; 100.9 is 0.3 from
    // 100.6 and goes. Compared with the stored neighbour, each step would be 0.3 and a slow drift
    // would vanish altogether.
    const CursorRecording out =
        recording({move(1, 100), move(2, 100.3), move(3, 100.6), move(4, 100.9)}).sanitizedForUse();
    ASSERT_EQ(out.frames.size(), 2);
    EXPECT_EQ(out.frames[0].position.x, 100);
    EXPECT_EQ(out.frames[1].position.x, 100.6);
}

TEST(CursorRecording, FilterRunsInStoredOrderThenSortsStably) {
    // The frame at t = 1 is 0.4 pt from the stored frame before it, so it goes although it
    // is earlier in time; equal times keep their stored order.
    CursorFrame click{2, {300, 100}, true, CursorFrame::ClickType::leftDown, {}};
    // Sorting first would put the frame at t = 1 in front, where nothing precedes it, and all four
    // frames would survive. In stored order it is dropped, and the two frames at t = 2 then come
    // out with the move before the click, as stored.
    const CursorRecording out =
        recording({move(3, 100), move(1, 100.4), move(2, 200), click}).sanitizedForUse();
    ASSERT_EQ(out.frames.size(), 3);
    EXPECT_EQ(out.frames[0], move(2, 200));
    EXPECT_EQ(out.frames[1], click);
    EXPECT_EQ(out.frames[2], move(3, 100));
}

TEST(CursorRecording, KeepsTheFirstMillionStoredFramesThenSorts) {
    // Held-button frames are never filtered; stored newest first so the sort has work to do.
    const qsizetype count = 1'500'000;
    CursorRecording r = recording({});
    r.frames.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Times run down from 1,500,000 * 0.05 = 75000 s. That is below the one-day limit of 86400
        // s, so clamping cannot make any of them equal and the order after sorting is unambiguous.
        r.frames.append({double(count - i) * 0.05, {10, 10}, true, {}, {}});
    }
    const CursorRecording out = r.sanitizedForUse();
    ASSERT_EQ(out.frames.size(), CursorRecording::kMaxFrames);
    // The last stored frame to survive has index kMaxFrames - 1 and the smallest kept time, so
    // sorting brings it to the front. Had the sort run before the cap, the first time would be
    // 0.05. The expected values repeat the arithmetic of the loop, so exact comparison of the
    // doubles is sound.
    EXPECT_EQ(out.frames.first().timestamp,
              double(count - (CursorRecording::kMaxFrames - 1)) * 0.05);
    EXPECT_EQ(out.frames.last().timestamp, double(count) * 0.05);
    EXPECT_TRUE(std::is_sorted(
        out.frames.cbegin(), out.frames.cend(),
        [](const CursorFrame& a, const CursorFrame& b) { return a.timestamp < b.timestamp; }));
}

TEST(CursorRecording, JsonForm) {
    CursorRecording r = recording({move(0.5, 10, 20),
                                   {1, {3, 4}, true, CursorFrame::ClickType::rightDown, {}},
                                   {1.5, {3, 4}, false, {}, -2.5}},
                                  {1440, 900});
    r.cursorType = CursorRecording::CursorType::disappearingItem;
    const QJsonObject json = r.toJson();
    // QJsonObject keeps its keys sorted, so the text is in alphabetical order whatever order they
    // were inserted in. Absent click types and scrolls are left out, not written as null.
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              R"({"cursorType":"disappearingItem","frames":[)"
              R"({"isClicking":false,"position":[10,20],"timestamp":0.5},)"
              R"({"clickType":"rightDown","isClicking":true,"position":[3,4],"timestamp":1},)"
              R"({"isClicking":false,"position":[3,4],"scrollDelta":-2.5,"timestamp":1.5}],)"
              R"("sampleRate":60,"screenSize":[1440,900]})");
    // The same object must read back equal, so the omitted keys have to return as absent values.
    EXPECT_EQ(CursorRecording::fromJson(json), r);
}

TEST(CursorRecording, StrictDecoding) {
    // Gives the error's case name or "no error". QJsonDocument::fromJson does not throw: text that
    // fails to parse becomes an empty object here, so a typo in a sample would show up as some
    // other error. Keep the samples well-formed.
    const auto decode = [](const char* text) {
        return fixtures::failureCase(
            [&] { CursorRecording::fromJson(QJsonDocument::fromJson(text).object()); });
    };
    // Left without its closing brace so that frameWith can append more keys before adding it.
    const char* frame = R"({"timestamp":1,"position":[1,2],"isClicking":false)";
    const auto doc = [](const QString& frames, const char* type = "arrow") {
        return QStringLiteral(
                   R"({"frames":[%1],"sampleRate":60,"screenSize":[10,10],"cursorType":"%2"})")
            .arg(frames, QLatin1String(type))
            .toUtf8();
    };
    const auto frameWith = [&](const char* extra) {
        return QString::fromLatin1(frame) + QLatin1String(extra) + QLatin1Char('}');
    };
    // Null counts as absent for the two optional keys. The pointer from constData() is good only
    // because the temporary byte array lives until the end of the full expression; do not store it
    // in a variable first.
    EXPECT_EQ(decode(doc(frameWith(R"(,"clickType":null,"scrollDelta":null)")).constData()),
              "no error");
    // The kinds of failure are kept apart: an unknown name or a position with one number is
    // dataCorrupted, a value of the wrong JSON type is typeMismatch, and a required key left out
    // is keyNotFound.
    EXPECT_EQ(decode(doc(frameWith(R"(,"clickType":"middleDown")")).constData()), "dataCorrupted");
    EXPECT_EQ(decode(doc(frameWith(R"(,"scrollDelta":"1")")).constData()), "typeMismatch");
    EXPECT_EQ(decode(doc(frameWith(""), "pointer").constData()), "dataCorrupted");
    EXPECT_EQ(decode(doc(R"({"timestamp":1,"position":[1,2]})").constData()), "keyNotFound");
    EXPECT_EQ(decode(doc(R"({"timestamp":1,"position":[1],"isClicking":true})").constData()),
              "dataCorrupted");
    EXPECT_EQ(decode(R"({"frames":[],"sampleRate":60,"screenSize":[10,10]})"), "keyNotFound");

    // Beyond not failing, the nulls must give the very same frame as a plain move.
    const CursorRecording nulls = CursorRecording::fromJson(
        QJsonDocument::fromJson(doc(frameWith(R"(,"clickType":null,"scrollDelta":null)")))
            .object());
    EXPECT_EQ(nulls.frames[0], move(1, 1, 2));
}

TEST(CursorRecording, Files) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cursor_data.json"));
    const CursorRecording r = recording({move(1, 2, 3)});
    r.writeFile(path);
    EXPECT_EQ(CursorRecording::readFile(path), r);

    // Writing does not create missing folders; it fails.
    EXPECT_EQ(fixtures::failureCase(
                  [&] { r.writeFile(dir.filePath(QStringLiteral("missing/cursor_data.json"))); }),
              "writeFailed");
    // A number JSON cannot hold is refused, and the file on disk stays as it was.
    EXPECT_EQ(fixtures::failureCase([&] { recording({move(kNaN, 1)}).writeFile(path); }),
              "invalidValue");
    // The earlier content must still be readable, so the refused write may not have emptied or
    // replaced the file.
    EXPECT_EQ(CursorRecording::readFile(path), r);
    EXPECT_EQ(fixtures::failureCase(
                  [&] { CursorRecording::readFile(dir.filePath(QStringLiteral("none.json"))); }),
              "readFailed");

    // The text is well-formed JSON with an array at the top, so the failure is about its type and
    // not its syntax.
    QFile notJson(dir.filePath(QStringLiteral("bad.json")));
    ASSERT_TRUE(notJson.open(QIODevice::WriteOnly));
    notJson.write("[1, 2]");
    // Closing flushes Qt's buffer. Without it the read below could find an empty file.
    notJson.close();
    EXPECT_EQ(fixtures::failureCase([&] { CursorRecording::readFile(notJson.fileName()); }),
              "typeMismatch");

    // A sparse file one byte over the limit is refused before it is read.
    QFile big(dir.filePath(QStringLiteral("big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(CursorRecording::kMaxFileBytes + 1));
    big.close();
    // Written out instead of using failureCase because the message is checked as well as the case.
    // ADD_FAILURE covers the path where nothing is thrown.
    try {
        CursorRecording::readFile(big.fileName());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "cursorDataTooLarge");
        EXPECT_EQ(e.userMessage(), "Cursor data file is too large to preview safely.");
    }
}

TEST(JsonFile, ReadLimitIsInclusive) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    JsonFile::write(path, "12345");
    // Five bytes pass a limit of 5. Under a limit of 4 the answer is no value at all, not the
    // first four bytes.
    EXPECT_EQ(JsonFile::readAll(path, 5), QByteArray("12345"));
    EXPECT_EQ(JsonFile::readAll(path, 4), std::nullopt);

    // A file that holds more than its size said (as one growing while it is read) is read up
    // to the limit and refused beyond it.
    const QString status = QStringLiteral("/proc/self/status");
    // Linux reports size 0 for files under /proc although they have content. If that did not hold,
    // the checks below would prove nothing, so the test stops here.
    ASSERT_EQ(QFileInfo(status).size(), 0);
    const auto whole = JsonFile::readAll(status, 1'000'000);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->startsWith("Name:"));
    EXPECT_TRUE(whole->contains("\nPid:"));
    // The reported size of 0 is under the limit, so only counting the bytes while reading can
    // refuse this file.
    EXPECT_EQ(JsonFile::readAll(status, 10), std::nullopt);
}
