/*
 * Pins down the built-in export profiles, what makes two profiles equal, and how a profile is
 * written to and read from JSON. The preset table is compared with both the named accessors and
 * the full list, including its order. Equality takes in the id, so the other tests can compare
 * whole profiles, and a JSON round trip has to bring the id back too. Reading checks the type and
 * form of values but not whether they make sense.
 */
#include "model/ExportProfile.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>

using namespace quillorbit;

namespace quillorbit {
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the profile's own
// namespace. A failed comparison then prints the profile as one line of JSON.
inline void PrintTo(const ExportProfile& p, std::ostream* os) {
    *os << QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact).toStdString();
}
}  // namespace quillorbit

// Walks the table and the preset list side by side, so moving a preset within the list fails as
// surely as changing one of its values.
TEST(ExportProfile, BuiltInPresetsInOrder) {
    // `get` points to the accessor itself rather than holding a profile, so the loop can call it
    // twice and compare addresses. An empty bitrate means the profile has none, as for GIF.
    struct Row {
        const ExportProfile& (*get)();
        const char* name;
        qint64 width, height, fps;
        float quality;
        std::optional<double> bitrate;
        Orientation orientation;
        ExportFormat format;
    };
    const auto L = Orientation::landscape;
    const auto P = Orientation::portrait;
    const auto Mp4 = ExportFormat::mp4;
    const Row rows[] = {
        {&ExportProfile::web1080p, "Web 1080p", 1920, 1080, 60, 0.8f, 20, L, Mp4},
        {&ExportProfile::web720p, "Web 720p", 1280, 720, 60, 0.8f, 10, L, Mp4},
        {&ExportProfile::youtube1080p, "YouTube 1080p", 1920, 1080, 60, 0.85f, 28, L, Mp4},
        {&ExportProfile::youtube4K, "YouTube 4K", 3840, 2160, 60, 0.98f, 120, L, Mp4},
        {&ExportProfile::maxClarity4K, "Max Clarity 4K", 3840, 2160, 60, 1.0f, 180, L, Mp4},
        {&ExportProfile::twitter, "Twitter", 1280, 720, 60, 0.7f, 14, L, Mp4},
        {&ExportProfile::linkedin, "LinkedIn", 1920, 1080, 60, 0.8f, 20, L, Mp4},
        {&ExportProfile::square, "Square 1:1", 1080, 1080, 60, 0.8f, 16, L, Mp4},
        {&ExportProfile::tiktok, "TikTok", 1080, 1920, 60, 0.8f, 18, P, Mp4},
        {&ExportProfile::instagram, "Instagram", 1080, 1920, 60, 0.8f, 18, P, Mp4},
        {&ExportProfile::gifExport, "GIF", 800, 600, 15, 0.6f, std::nullopt, L, ExportFormat::gif},
        {&ExportProfile::custom4K, "4K Custom", 3840, 2160, 60, 0.98f, 160, L, Mp4},
    };
    const QList<ExportProfile>& all = ExportProfile::allPresets();
    // Has to stop the test on a mismatch, because the loop uses the list's index to read the table
    // and a longer list would run past its end.
    ASSERT_EQ(all.size(), std::ssize(rows));
    QSet<QString> names;
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        const ExportProfile& p = r.get();
        // Equality includes the id, so the list entry and the accessor must agree on that as well
        // as on the settings.
        EXPECT_EQ(all[i], p);
        EXPECT_EQ(&r.get(), &p);  // made once
        EXPECT_EQ(p.name, r.name);
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.height, r.height);
        EXPECT_EQ(p.fps, r.fps);
        // The codec has no column because it is h264 for the whole table, the GIF profile
        // included.
        EXPECT_EQ(p.codec, VideoCodec::h264);
        EXPECT_EQ(p.quality, r.quality);
        EXPECT_EQ(p.averageBitrateMbps, r.bitrate);
        EXPECT_EQ(p.orientation, r.orientation);
        EXPECT_EQ(p.format, r.format);
        EXPECT_FALSE(p.id.isNull());
        names.insert(p.name);
        ids.insert(p.id);
    }
    // A set drops duplicates, so a count of 12 for 12 rows means that no two presets share a name,
    // and likewise for the ids.
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(ids.size(), 12);
}

// Changes one field at a time on a copy and expects equality, hash and list lookup to notice.
TEST(ExportProfile, EqualityAndHashCoverEveryFieldIncludingTheId) {
    const ExportProfile& base = ExportProfile::custom4K();
    ExportProfile same = base;
    EXPECT_EQ(same, base);
    // A hash depends on its seed, so both sides need the same one to be comparable.
    EXPECT_EQ(qHash(same, 7), qHash(base, 7));

    // Each change moves a field away from the 4K Custom preset, for example 60 fps to 30. The
    // bitrate of 160 is tried both absent and as 0.
    const std::function<void(ExportProfile&)> changes[] = {
        [](ExportProfile& p) { p.id = QUuid::createUuid(); },
        [](ExportProfile& p) { p.name += "x"; },
        [](ExportProfile& p) { p.width = 1920; },
        [](ExportProfile& p) { p.height = 1080; },
        [](ExportProfile& p) { p.fps = 30; },
        [](ExportProfile& p) { p.codec = VideoCodec::hevc; },
        [](ExportProfile& p) { p.quality = 0.5f; },
        [](ExportProfile& p) { p.averageBitrateMbps.reset(); },
        [](ExportProfile& p) { p.averageBitrateMbps = 0; },
        [](ExportProfile& p) { p.orientation = Orientation::portrait; },
        [](ExportProfile& p) { p.format = ExportFormat::mov; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        ExportProfile changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base);
        // Unequal values may share a hash in general. Expecting different ones here shows that the
        // changed field takes part in it.
        EXPECT_NE(qHash(changed, 7), qHash(base, 7));
        EXPECT_FALSE(ExportProfile::allPresets().contains(changed));
    }
    // Same settings under a new id are a different profile.
    ExportProfile twin = ExportProfile::web1080p();
    // Web 1080p and LinkedIn agree on size, frame rate, quality, bitrate, orientation and format,
    // so copying the id and the name is enough to make them equal.
    twin.id = ExportProfile::linkedin().id;
    twin.name = ExportProfile::linkedin().name;
    EXPECT_EQ(twin, ExportProfile::linkedin());
    EXPECT_NE(ExportProfile::web1080p(), ExportProfile::linkedin());
}

// The round trip goes through JSON text and not just the object, so it also covers how numbers
// survive being printed and parsed.
TEST(ExportProfile, JsonRoundTripAndOptionalBitrate) {
    for (const ExportProfile& p : ExportProfile::allPresets()) {
        SCOPED_TRACE(p.name.toStdString());
        const QJsonObject o = p.toJson();
        // A missing bitrate is written by leaving the key out, not as null. Reading accepts null
        // as absent too, as the altered GIF object below shows.
        EXPECT_EQ(o.contains("averageBitrateMbps"), p.averageBitrateMbps.has_value());
        EXPECT_EQ(
            ExportProfile::fromJson(QJsonDocument::fromJson(QJsonDocument(o).toJson()).object()),
            p);
    }
    const QJsonObject gif = ExportProfile::gifExport().toJson();
    // The field is a float, and 0.6f widened to double is about 0.60000002. Matching the double
    // 0.6 means the writer emits the short decimal form.
    EXPECT_EQ(gif.value("quality"), 0.6);
    EXPECT_EQ(gif.value("format"), "gif");
    // The id is written in upper case without braces, so text comparison with a stored id depends
    // on this form.
    EXPECT_EQ(gif.value("id"),
              ExportProfile::gifExport().id.toString(QUuid::WithoutBraces).toUpper());

    // Nothing is validated or repaired on reading.
    QJsonObject odd = gif;
    odd["width"] = -4;
    odd["fps"] = 0;
    odd["quality"] = 7.5;
    odd["averageBitrateMbps"] = QJsonValue::Null;
    const ExportProfile p = ExportProfile::fromJson(odd);
    EXPECT_EQ(p.width, -4);
    EXPECT_EQ(p.fps, 0);
    EXPECT_EQ(p.quality, 7.5f);
    EXPECT_EQ(p.averageBitrateMbps, std::nullopt);
}

// Spoils one key of a valid object per row, so the error can come only from that key. A missing
// key, a null, a wrong JSON type and an unacceptable value of the right type are told apart by
// case name.
TEST(ExportProfile, ReadingFailures) {
    const QJsonObject good = ExportProfile::web720p().toJson();
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;  // undefined = remove the key
        const char* caseName;
    };
    // A number in a text field's place or text in a number's place is a type mismatch, while
    // 1920.5 is a number but not a whole one and counts as corrupted. The height 9.3e18 exceeds
    // the largest signed 64-bit integer, about 9.22e18.
    const Case cases[] = {
        {"no fps", "fps", QJsonValue::Undefined, "keyNotFound"},
        {"null name", "name", QJsonValue::Null, "valueNotFound"},
        {"unknown format", "format", "webm", "dataCorrupted"},
        {"unknown codec", "codec", "H264", "dataCorrupted"},
        {"fractional width", "width", 1920.5, "dataCorrupted"},
        {"width as text", "width", "1920", "typeMismatch"},
        {"bad id", "id", "not-a-uuid", "dataCorrupted"},
        {"bitrate as text", "averageBitrateMbps", "20", "typeMismatch"},
        {"huge height", "height", 9.3e18, "dataCorrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = good;
        if (c.value.isUndefined()) {
            o.remove(c.key);
        } else {
            o[c.key] = c.value;
        }
        try {
            ExportProfile::fromJson(o, "profile");
            ADD_FAILURE() << "no error";
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(e.caseName(), c.caseName);
        }
    }
}
