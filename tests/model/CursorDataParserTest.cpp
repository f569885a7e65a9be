/*
 * Feeds the same JSON bytes to three readers of cursor recordings and checks that they agree: a
 * plain parser that may give up, the generic JSON reader, and the public decoding. The generic
 * result is the reference. expectAgreement works it out first, then compares the other two with
 * it, numbers by their bits and failures by case name and message. One test uses documents written
 * by the encoder, which the plain parser must take; the other uses hand-written ones, valid and
 * broken, where it may decline as long as the final outcome is the same.
 */
#include "model/CursorDataParser.h"
#include "model/CursorRecording.h"
#include "model/JsonFile.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

using namespace quillorbit;

namespace {

// What the generic reader makes of the bytes: the recording, or the error's case and message.
struct Outcome {
    // Empty exactly when the read threw an Error. After a success both strings below stay empty,
    // so two successes also compare equal on them.
    std::optional<CursorRecording> recording;
    QString errorCase;
    QString message;
};

// Turns a read that may throw into a value, so two runs can be compared field by field. Only Error
// is caught; another kind of exception passes through and fails the test.
Outcome outcome(const std::function<CursorRecording()>& read) {
    try {
        return {read(), {}, {}};
    } catch (const Error& e) {
        return {std::nullopt, e.caseName(), e.userMessage()};
    }
}

// Parsing, the check for a top-level object and the conversion all run inside the lambda, so an
// Error from whichever step fails first ends up in the Outcome.
Outcome generic(const QByteArray& bytes) {
    return outcome(
        [&] { return CursorRecording::fromJson(json::toObject(JsonFile::parse(bytes), {})); });
}

// Bit for bit, so a sign of zero or a last-place rounding difference shows.
bool same(double a, double b) {
    // Plain == would call 0.0 and -0.0 equal and a NaN unequal to itself; comparing the 64 bits
    // does neither.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same(const std::optional<double>& a, const std::optional<double>& b) {
    // Two absent values are equal. Once presence is known to match, testing a alone is enough
    // before both are dereferenced.
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

void expectSame(const CursorRecording& a, const CursorRecording& b) {
    EXPECT_TRUE(same(a.sampleRate, b.sampleRate));
    EXPECT_TRUE(same(a.screenSize.width, b.screenSize.width));
    EXPECT_TRUE(same(a.screenSize.height, b.screenSize.height));
    EXPECT_EQ(a.cursorType, b.cursorType);
    // A fatal check, because the loop below indexes b with the bounds of a. The other checks are
    // non-fatal, so one run reports every field that differs.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (qsizetype i = 0; i < a.frames.size(); ++i) {
        const CursorFrame& x = a.frames[i];
        const CursorFrame& y = b.frames[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(x.timestamp, y.timestamp));
        EXPECT_TRUE(same(x.position.x, y.position.x));
        EXPECT_TRUE(same(x.position.y, y.position.y));
        EXPECT_EQ(x.isClicking, y.isClicking);
        EXPECT_EQ(x.clickType, y.clickType);
        EXPECT_TRUE(same(x.scrollDelta, y.scrollDelta));
    }
}

// The plain parser either gives up or agrees with the generic reader bit for bit, and the
// public decoding gives the generic outcome, error case and message included. Returns whether
// the plain parser took the bytes.
bool expectAgreement(const QByteArray& bytes) {
    // Failures name the input by its first 300 bytes, which identifies a short document whole and
    // keeps a 2000-frame one out of the log.
    SCOPED_TRACE(bytes.left(300).toStdString());
    const Outcome expected = generic(bytes);
    const std::optional<CursorRecording> plain = CursorDataParser::parse(bytes);
    // Giving up is no failure here. Taking bytes that the generic reader refuses is one, and the
    // inner test keeps that case from dereferencing an empty optional.
    if (plain) {
        EXPECT_TRUE(expected.recording.has_value()) << expected.errorCase.toStdString();
        if (expected.recording) {
            expectSame(*plain, *expected.recording);
        }
    }
    // The public decoding gets no such freedom: it must succeed or fail exactly as the reference
    // does, whichever path it takes inside.
    const Outcome decoded = outcome([&] { return CursorRecording::decode(bytes); });
    EXPECT_EQ(decoded.errorCase, expected.errorCase);
    EXPECT_EQ(decoded.message, expected.message);
    EXPECT_EQ(decoded.recording.has_value(), expected.recording.has_value());
    if (decoded.recording && expected.recording) {
        expectSame(*decoded.recording, *expected.recording);
    }
    // Lets a caller insist on the quick path, which this function itself does not demand.
    return plain.has_value();
}

// A track with presses, holds, releases, scrolls and numbers of every size and sign.
CursorRecording generatedTrack(int count) {
    // The values depend on the frame index alone, with no randomness, so a failure repeats on the
    // next run.
    CursorRecording r;
    r.screenSize = {2560.5, 1440};
    r.sampleRate = 59.94;
    r.cursorType = CursorRecording::CursorType::pointingHand;
    // Values that are hard to carry through text. 0.1 + 0.2 needs 17 digits (0.30000000000000004),
    // 9007199254740993 is 2^53 + 1 and has no exact double, and 2.5e-308 lies just above the
    // smallest normal double.
    const double odd[] = {0.0,     -0.0,   1e-300, -1e300, 0.1 + 0.2, 9007199254740993.0,
                          1.0 / 3, 123456, -7,     -2.5,   2.5e-308,  4503599627370497.5};
    for (int i = 0; i < count; ++i) {
        CursorFrame f;
        f.timestamp = i / 60.0;
        // The 12 odd values cycle against the 17 phases below. As 12 and 17 share no factor, each
        // value meets each phase once in 204 frames, so a 2000-frame track holds every pairing.
        f.position = {std::sin(i * 0.37) * 1000, odd[i % std::size(odd)]};
        // A 17-frame cycle: 0 is a press, 1 to 3 hold the button, 4 releases it, 9 is another
        // click type, 11 may scroll, and the rest are plain moves.
        const int phase = i % 17;
        if (phase == 0) {
            f.clickType = CursorFrame::ClickType::leftDown;
            f.isClicking = true;
        } else if (phase < 4) {
            f.isClicking = true;
        } else if (phase == 4) {
            f.clickType = CursorFrame::ClickType::leftUp;
        } else if (phase == 9) {
            f.clickType = CursorFrame::ClickType::other;
            // 17 is odd, so this phase alternates between even and odd frames: 9 gives false, 26
            // gives true.
            f.isClicking = i % 2 == 0;
        } else if (phase == 11) {
            // Frame 11 scrolls by -12.75 * 11 = -140.25, while frame 45 divides by 3 and gets
            // -0.0, a present value that must not be lost or turned into plain zero.
            f.scrollDelta = (i % 3 == 0) ? -0.0 : -12.75 * i;
        }
        r.frames.append(f);
    }
    return r;
}

// Pastes both texts in unchecked, so a broken fragment yields a broken document. The frames text
// goes between the array's brackets and rest follows a comma, so rest must hold at least one key
// and must not start with a comma.
QByteArray document(const char* frames, const char* rest = R"("sampleRate":60,)"
                                                           R"("screenSize":[10,10],)"
                                                           R"("cursorType":"arrow")") {
    return QByteArray(R"({"frames":[)") + frames + "]," + rest + "}";
}

}  // namespace

TEST(CursorDataParser, WrittenTracksReadQuicklyAndAlike) {
    const CursorRecording track = generatedTrack(2000);
    const QJsonDocument doc(track.toJson());
    // The two formats differ in whitespace only, so the plain parser has to skip spaces and line
    // breaks as well as read the compact form.
    for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
        const QByteArray bytes = doc.toJson(format);
        // The written shape is what the quick path exists for: it must take it.
        EXPECT_TRUE(expectAgreement(bytes));
    }
    // A recording straight from its default constructor must take the quick path too.
    EXPECT_TRUE(expectAgreement(QJsonDocument(CursorRecording().toJson()).toJson()));
}

TEST(CursorDataParser, HandWrittenDocumentsAgreeWithTheGenericReader) {
    const char* const frames[] = {
        // Accepted shapes and numbers.
        R"({"timestamp":1,"position":[1,2],"isClicking":false})",
        R"( { "isClicking" : true , "position" : [ 1 , 2 ] , "timestamp" : 1 } )",
        "{\"timestamp\":1,\n\t\"position\":[1,2],\r\n\"isClicking\":false}",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"clickType":null,"scrollDelta":null})",
        R"({"timestamp":1,"position":[1,2],"isClicking":true,"clickType":"rightUp","scrollDelta":3})",
        R"({"timestamp":-0,"position":[-0.0,0e5],"isClicking":false})",
        R"({"timestamp":1.0,"position":[1e2,1E+2],"isClicking":false,"scrollDelta":-1.5e-3})",
        R"({"timestamp":9007199254740993,"position":[12345678901234567890,-9223372036854775808],)"
        R"("isClicking":false})",
        R"({"timestamp":0.30000000000000004,"position":[2.2250738585072014e-308,)"
        R"(-1.7976931348623157e308],"isClicking":false})",
        R"({"timestamp":1,"position":[4.9e-324,-5e-310],"isClicking":false})",
        R"({"timestamp":1e-400,"position":[1,2],"isClicking":false})",
        R"({"timestamp":1e400,"position":[1,2],"isClicking":false})",
        R"({"timestamp":123456789012345678901234567890,"position":[1,2],"isClicking":false})",
        // Shapes left to the generic reader that it still accepts.
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"extra":{"a":[1,"b"]}})",
        R"({"timestamp":1,"timestamp":2,"position":[1,2],"isClicking":false})",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"clickType":"left\u0044own"})",
        R"({"tim\u0065stamp":1,"position":[1,2],"isClicking":false})",
        // Refused.
        R"({"timestamp":"1","position":[1,2],"isClicking":false})",
        R"({"timestamp":null,"position":[1,2],"isClicking":false})",
        R"({"position":[1,2],"isClicking":false})",
        R"({"timestamp":1,"position":[1,2,3],"isClicking":false})",
        R"({"timestamp":1,"position":[1],"isClicking":false})",
        R"({"timestamp":1,"position":{"x":1},"isClicking":false})",
        R"({"timestamp":1,"position":[1,2],"isClicking":0})",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"clickType":"middleDown"})",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"clickType":"LeftDown"})",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"clickType":"leftDown\u00e9"})",
        "{\"timestamp\":1,\"position\":[1,2],\"isClicking\":false,\"clickType\":\"left\xc3\xa9\"}",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,"scrollDelta":true})",
        R"({"timestamp":01,"position":[1,2],"isClicking":false})",
        R"({"timestamp":1.,"position":[1,2],"isClicking":false})",
        R"({"timestamp":.5,"position":[1,2],"isClicking":false})",
        R"({"timestamp":+1,"position":[1,2],"isClicking":false})",
        R"({"timestamp":NaN,"position":[1,2],"isClicking":false})",
        R"({"timestamp":-Infinity,"position":[1,2],"isClicking":false})",
        R"({"timestamp":1,"position":[1,2],"isClicking":fals})",
        R"({"timestamp":1,"position":[1,2],"isClicking":false,})",
        R"({"timestamp":1,"position":[1,2],"isClicking":false}, )",
        R"([1,2])",
        R"(7)",
        "",
    };
    // Agreement alone would also hold for a plain parser that always gave up, so the documents it
    // took are counted and a minimum is required.
    int quick = 0;
    for (const char* frame : frames) {
        quick += expectAgreement(document(frame)) ? 1 : 0;
    }
    // The twelve plain frames at the top take the quick path (the out-of-range numbers do not).
    EXPECT_GE(quick, 9);

    // The keys that follow frames: reordered, escaped, repeated, unknown, missing, null, of the
    // wrong type, or with an unknown name as value.
    const char* const tails[] = {
        R"("sampleRate":60,"screenSize":[10,10],"cursorType":"arrow")",
        R"("cursorType":"ibeam","screenSize":[1e3,-5],"sampleRate":0)",
        R"("sampleRate":60,"screenSize":[10,10],"cursorType":"arr\u006fw")",
        R"("sampleRate":60,"screenSize":[10,10],"cursorType":"arrow","cursorType":"beam")",
        R"("sampleRate":60,"screenSize":[10,10],"cursorType":"arrow","version":2)",
        R"("sampleRate":60,"screenSize":[10,10])",
        R"("sampleRate":null,"screenSize":[10,10],"cursorType":"arrow")",
        R"("sampleRate":60,"screenSize":[10,10,1],"cursorType":"arrow")",
        R"("sampleRate":60,"screenSize":"10x10","cursorType":"arrow")",
        R"("sampleRate":60,"screenSize":[10,10],"cursorType":"pointer")",
        R"("sampleRate":60,"screenSize":[10,10],"cursorType":7)",
    };
    for (const char* tail : tails) {
        // The frame is a valid one, so the outcome turns on the tail. The result is ignored
        // because either path will do as long as the readers agree.
        expectAgreement(document(R"({"timestamp":1,"position":[1,2],"isClicking":false})", tail));
    }

    // A valid document to damage below.
    const QByteArray good = document(R"({"timestamp":1,"position":[1,2],"isClicking":false})");
    // The first six change the valid document from outside: trailing blanks, trailing junk, a
    // second value, a leading UTF-8 byte order mark, a missing last brace, and a cut halfway. The
    // others vary the frames value or the whole object.
    const QByteArray variants[] = {
        good + "  \n",
        good + "x",
        good + "{}",
        "\xef\xbb\xbf" + good,
        good.left(good.size() - 1),
        good.left(good.size() / 2),
        R"({"frames":[],"sampleRate":60,"screenSize":[10,10],"cursorType":"arrow"})",
        R"({"frames":{},"sampleRate":60,"screenSize":[10,10],"cursorType":"arrow"})",
        R"({"frames":[1],"sampleRate":60,"screenSize":[10,10],"cursorType":"arrow"})",
        R"({"frames":[{}],"sampleRate":60,"screenSize":[10,10],"cursorType":"arrow"})",
        R"({"frames":[null],"sampleRate":60,"screenSize":[10,10],"cursorType":"arrow"})",
        "{}",
        "{",
    };
    for (const QByteArray& bytes : variants) {
        expectAgreement(bytes);
    }
}
