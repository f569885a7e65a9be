/*
 * Checks how effect segments change a recording's settings at a given time. The preset test
 * applies a preset to a segment and compares the whole segment with a hand-built expectation. The
 * resolver tests build a project around a few segments, then ask which are active at a time or
 * what settings result there. Resolution starts from the project's own values and style, then lets
 * active segments override them from oldest to newest, so the last one applied wins. Creation time
 * therefore matters as much as the time range, and the helpers below let a test set both.
 */
#include "model/EffectSegmentPreset.h"
#include "model/EffectSegmentResolver.h"
#include "model/RecordingProject.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace quillorbit;

namespace {

using O = EffectOverride;

// A fixed UTC base, so the creation order in a test depends only on the second offsets passed to
// segment() and not on the clock or the time zone.
const QDateTime kT0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Segments made without createdSecond share one creation time, so their order then falls back to
// their place in the list. Tests about precedence have to pass distinct seconds, or equal ones on
// purpose.
EffectSegment segment(double start, double end, int createdSecond = 0) {
    EffectSegment s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = end;
    s.name = QStringLiteral("segment");
    s.createdAt = kT0.addSecs(createdSecond);
    return s;
}

RecordingProject projectWith(QList<EffectSegment> segments) {
    RecordingProject p;
    p.id = QUuid::createUuid();
    p.effectSegments = std::move(segments);
    return p;
}

}  // namespace

// Overwriting works on a filled segment, where a field the preset leaves alone is visible as an
// unchanged `on` or 0.5. A fresh segment then shows that untouched fields stay unset, and two
// presets in a row show that they layer.
TEST(EffectSegmentPreset, WritesItsNameAndOverridesOnly) {
    // Subtitles, overlays, watermark and music volume have no column because no preset here may
    // change them. The comparison still covers them, since they are set before the expectation is
    // copied.
    struct Case {
        EffectSegmentPreset preset;
        const char* name;
        O music, click, keys, badges, cursor, webcam;
        std::optional<float> source, mic;
    };
    using P = EffectSegmentPreset;
    // Starting from a segment that forces everything on with volumes 0.5, a dash in the
    // preset table shows as `on` / 0.5.
    const Case cases[] = {
        {P::quiet, "Quiet Section", O::off, O::off, O::off, O::on, O::on, O::on, 0.5f, 0.5f},
        {P::focus, "Focus Section", O::on, O::off, O::off, O::off, O::off, O::on, 0.5f, 0.5f},
        {P::voiceOnly, "Voice Only", O::off, O::off, O::off, O::on, O::on, O::on, 0.0f, 1.0f},
        {P::screenOnly, "Screen Only", O::off, O::off, O::off, O::on, O::on, O::off, 0.5f, 0.0f},
        {P::inherit, "Custom Segment", O::on, O::on, O::on, O::on, O::on, O::on, 0.5f, 0.5f},
    };
    // Ties the table to the list of preset names: a name added there without a row here stops the
    // test before the loop.
    ASSERT_EQ(std::size(cases), std::size(kEffectSegmentPresetNames));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectSegment s = segment(1, 4);
        s.music = s.clickSound = s.keyboardSound = s.keyboardBadges = s.cursor = O::on;
        s.subtitles = s.overlays = s.webcam = s.watermark = O::on;
        s.sourceAudioVolume = s.micAudioVolume = s.musicVolume = 0.5f;
        // Copied before applyPreset runs, so id, times and creation date are part of the
        // comparison too. Taking the copy afterwards would hide unwanted changes.
        EffectSegment expected = s;
        // The name is replaced for the inherit preset as well: its row expects "Custom Segment"
        // although its switches and volumes stay as they were.
        expected.name = c.name;
        expected.music = c.music;
        expected.clickSound = c.click;
        expected.keyboardSound = c.keys;
        expected.keyboardBadges = c.badges;
        expected.cursor = c.cursor;
        expected.webcam = c.webcam;
        expected.sourceAudioVolume = c.source;
        expected.micAudioVolume = c.mic;
        applyPreset(c.preset, s);
        EXPECT_EQ(s, expected);
    }

    // A fresh segment has no overrides. Voice Only must write its two volumes, 0 for the source
    // and 1 for the microphone, while the music volume stays absent and the cursor stays on
    // inherit.
    EffectSegment fresh = segment(0, 1);
    applyPreset(P::voiceOnly, fresh);
    EXPECT_EQ(fresh.sourceAudioVolume, 0.0f);
    EXPECT_EQ(fresh.micAudioVolume, 1.0f);
    EXPECT_EQ(fresh.musicVolume, std::nullopt);
    EXPECT_EQ(fresh.cursor, O::inherit);

    // focus over quiet keeps quiet's music switch.
    EffectSegment layered = segment(0, 1);
    // Quiet turns music off and leaves the cursor alone; focus then turns the cursor off and
    // leaves music alone. The result carries both switches but only the later name, so applying a
    // preset does not first reset the segment.
    applyPreset(P::quiet, layered);
    applyPreset(P::focus, layered);
    EXPECT_EQ(layered.name, "Focus Section");
    EXPECT_EQ(layered.music, O::off);
    EXPECT_EQ(layered.cursor, O::off);
}

// The range is closed at both ends, so at t = 5 segment a (2 to 5) and segment b (5 to 8) are
// active together. The result is ordered by creation time, with list order as the tie-break, which
// calls for a stable sort.
TEST(EffectSegmentResolver, ActiveSegmentsIncludeBothEndsAndSortByCreation) {
    EffectSegment a = segment(2, 5, 30);
    a.name = "a";
    EffectSegment b = segment(5, 8, 10);
    b.name = "b";
    EffectSegment c = segment(0, 10, 30);
    c.name = "c";
    const RecordingProject p = projectWith({a, b, c});
    struct Case {
        double t;
        QStringList names;
    };
    // The times step just outside each boundary: 1.9999 misses a's start at 2, 5.0001 misses its
    // end at 5, and 10.5 lies beyond c's end at 10. NaN is inside no range, because comparisons
    // such as start <= NaN are false.
    const Case cases[] = {
        {1.9999, {"c"}},
        {2, {"a", "c"}},
        {5, {"b", "a", "c"}},  // b is oldest; a and c were created together and keep list order
        {5.0001, {"b", "c"}},
        {10.5, {}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        QStringList names;
        for (const EffectSegment& s : EffectSegmentResolver::activeSegments(p, k.t)) {
            names << s.name;
        }
        EXPECT_EQ(names, k.names);
    }
    EXPECT_TRUE(EffectSegmentResolver::activeSegments(RecordingProject(), 3).isEmpty());
}

// The one segment runs from 20 to 30 and the settings are resolved at 5, so what comes back is the
// project's starting point before any override.
TEST(EffectSegmentResolver, StartValuesWithoutActiveSegments) {
    struct Case {
        std::optional<bool> subtitlesFlag;
        bool captionsFile;
        bool subtitles;
    };
    // An explicit subtitles flag decides by itself, even against the captions file. Only when the
    // flag is absent does having a captions file turn subtitles on.
    const Case cases[] = {
        {false, true, false},
        {true, false, true},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        RecordingProject p = projectWith({segment(20, 30)});
        p.style.padding = 33;
        // The two flags disagree on purpose: the project's true must win in the resolved setting,
        // while the style's false is carried over unchanged.
        p.style.showKeyboardShortcuts = false;
        p.showKeyboardShortcuts = true;
        p.webcamEnabled = true;
        p.subtitlesEnabled = c.subtitlesFlag;
        if (c.captionsFile) {
            p.captionsFileURL = QUrl::fromLocalFile("/rec/captions.json");
        }
        const ResolvedEffectSettings r = EffectSegmentResolver::resolve(p, 5);
        EXPECT_EQ(r.style, p.style);
        EXPECT_TRUE(r.showKeyboardShortcuts);
        EXPECT_FALSE(r.style.showKeyboardShortcuts);  // the copied style keeps its own flag
        EXPECT_EQ(r.cursorVisibility, O::inherit);
        EXPECT_TRUE(r.overlaysEnabled);
        EXPECT_TRUE(r.webcamEnabled);
        EXPECT_EQ(r.subtitlesEnabled, c.subtitles);
    }
    // Here the project's own shortcut flag is left unset, so the resolved value follows the
    // style's flag in both directions.
    RecordingProject plain;
    plain.style.showKeyboardShortcuts = true;
    EXPECT_TRUE(EffectSegmentResolver::resolve(plain, 0).showKeyboardShortcuts);
    plain.style.showKeyboardShortcuts = false;
    EXPECT_FALSE(EffectSegmentResolver::resolve(plain, 0).showKeyboardShortcuts);
    EXPECT_FALSE(EffectSegmentResolver::resolve(plain, 0).webcamEnabled);
}

// Runs one segment change at a time through resolve(). Volumes set by a segment are clamped to 0
// through 1, with NaN becoming 0, while a volume the segment does not set passes through from the
// style as it is.
TEST(EffectSegmentResolver, EachOverrideAndVolume) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // `styleMusic` is the project's music volume before the segment applies, `set` edits the
    // segment, and `check` looks at the settings resolved inside it.
    struct Case {
        const char* what;
        float styleMusic;
        std::function<void(EffectSegment&)> set;
        std::function<void(const ResolvedEffectSettings&)> check;
    };
    // Turning music on only lifts a silent volume, from 0 to 0.001, and leaves 0.4 alone. Of the
    // volumes out of range, 1.5 becomes 1 and -0.2 becomes 0.
    const Case cases[] = {
        {"music on raises silence", 0, [](EffectSegment& s) { s.music = O::on; },
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 0.001f); }},
        {"music on keeps a volume", 0.4f, [](EffectSegment& s) { s.music = O::on; },
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 0.4f); }},
        {"music off", 0.4f, [](EffectSegment& s) { s.music = O::off; },
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 0.0f); }},
        {"music off, own volume wins", 0.4f,
         [](EffectSegment& s) {
             // The switch is applied before the segment's own volume: 0.4 drops to 0, then becomes
             // 0.5. In the opposite order the result would be 0.
             s.music = O::off;
             s.musicVolume = 0.5f;
         },
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 0.5f); }},
        {"music volume 1.5", 0.4f, [](EffectSegment& s) { s.musicVolume = 1.5f; },
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 1.0f); }},
        {"source volume -0.2", 0.4f, [](EffectSegment& s) { s.sourceAudioVolume = -0.2f; },
         [](const auto& r) { EXPECT_EQ(r.style.sourceAudioVolume, 0.0f); }},
        {"mic volume NaN", 0.4f, [nan](EffectSegment& s) { s.micAudioVolume = nan; },
         [](const auto& r) { EXPECT_EQ(r.style.micAudioVolume, 0.0f); }},
        {"music volume NaN", 0.4f, [nan](EffectSegment& s) { s.musicVolume = nan; },
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 0.0f); }},
        {"absent volume keeps even an unrepaired style value", 1.7f, [](EffectSegment&) {},
         [](const auto& r) { EXPECT_EQ(r.style.backgroundMusicVolume, 1.7f); }},
        {"click sound off", 0, [](EffectSegment& s) { s.clickSound = O::off; },
         [](const auto& r) { EXPECT_FALSE(r.style.clickSoundEnabled); }},
        {"key sound off", 0, [](EffectSegment& s) { s.keyboardSound = O::off; },
         [](const auto& r) { EXPECT_FALSE(r.style.keyboardSoundEnabled); }},
        {"badges off beats the project flag", 0,
         [](EffectSegment& s) { s.keyboardBadges = O::off; },
         [](const auto& r) {
             // Badges off has to clear both the resolved flag and the copy inside the style, so a
             // reader of either one sees them off.
             EXPECT_FALSE(r.showKeyboardShortcuts);
             EXPECT_FALSE(r.style.showKeyboardShortcuts);
         }},
        {"cursor off", 0, [](EffectSegment& s) { s.cursor = O::off; },
         [](const auto& r) { EXPECT_EQ(r.cursorVisibility, O::off); }},
        {"cursor on", 0, [](EffectSegment& s) { s.cursor = O::on; },
         [](const auto& r) { EXPECT_EQ(r.cursorVisibility, O::on); }},
        {"subtitles on", 0, [](EffectSegment& s) { s.subtitles = O::on; },
         [](const auto& r) { EXPECT_TRUE(r.subtitlesEnabled); }},
        {"overlays off", 0, [](EffectSegment& s) { s.overlays = O::off; },
         [](const auto& r) { EXPECT_FALSE(r.overlaysEnabled); }},
        {"webcam off", 0, [](EffectSegment& s) { s.webcam = O::off; },
         [](const auto& r) { EXPECT_FALSE(r.webcamEnabled); }},
        {"watermark on", 0, [](EffectSegment& s) { s.watermark = O::on; },
         [](const auto& r) { EXPECT_TRUE(r.style.watermarkEnabled); }},
        {"voice only", 0, [](EffectSegment& s) { applyPreset(EffectSegmentPreset::voiceOnly, s); },
         [](const auto& r) {
             // The preset's volumes replace the 0.6 and 0.3 that the project's style is given
             // below, which shows preset and resolver working together.
             EXPECT_EQ(r.style.sourceAudioVolume, 0.0f);
             EXPECT_EQ(r.style.micAudioVolume, 1.0f);
             EXPECT_FALSE(r.style.clickSoundEnabled);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectSegment s = segment(2, 5);
        c.set(s);
        // The segment is copied into the project, so `set` has to run before this line to have any
        // effect.
        RecordingProject p = projectWith({s});
        // Webcam and shortcuts start on and subtitles start off, so the matching overrides must
        // really flip a value for their checks to pass.
        p.showKeyboardShortcuts = true;
        p.webcamEnabled = true;
        p.subtitlesEnabled = false;
        p.style.backgroundMusicVolume = c.styleMusic;
        p.style.sourceAudioVolume = 0.6f;
        p.style.micAudioVolume = 0.3f;
        // Time 3 lies inside the segment's range of 2 to 5; time 6 below lies after it.
        c.check(EffectSegmentResolver::resolve(p, 3));
        // Outside the segment nothing of it applies.
        EXPECT_EQ(EffectSegmentResolver::resolve(p, 6).style, p.style);
    }
}

// Overrides are applied field by field from the oldest segment to the newest. A newer segment
// replaces only what it sets itself, and an older one still counts for the rest.
TEST(EffectSegmentResolver, NewestSegmentWinsAndEqualTimesFollowListOrder) {
    EffectSegment older = segment(0, 10, 0);
    older.music = O::off;
    older.webcam = O::on;
    EffectSegment newer = segment(4, 6, 60);
    newer.music = O::on;

    RecordingProject p = projectWith({older, newer});
    // From silence the two orders give different numbers: off then on ends at 0.001, on then off
    // ends at 0.
    p.style.backgroundMusicVolume = 0;
    ResolvedEffectSettings r = EffectSegmentResolver::resolve(p, 5);
    EXPECT_EQ(r.style.backgroundMusicVolume, 0.001f);
    EXPECT_TRUE(r.webcamEnabled);  // set only by the older one

    // Only the creation times change places; the list order stays. The music-off segment is now
    // the newer one, so its 0 wins, which shows that time outranks list position.
    std::swap((*p.effectSegments)[0].createdAt, (*p.effectSegments)[1].createdAt);
    r = EffectSegmentResolver::resolve(p, 5);
    EXPECT_EQ(r.style.backgroundMusicVolume, 0.0f);

    // Both segments have the same range and the same creation second, so the later entry in the
    // list wins. Reversing the list reverses the result.
    EffectSegment first = segment(0, 10, 5);
    first.cursor = O::on;
    EffectSegment second = segment(0, 10, 5);
    second.cursor = O::off;
    EXPECT_EQ(EffectSegmentResolver::resolve(projectWith({first, second}), 1).cursorVisibility,
              O::off);
    EXPECT_EQ(EffectSegmentResolver::resolve(projectWith({second, first}), 1).cursorVisibility,
              O::on);
}
