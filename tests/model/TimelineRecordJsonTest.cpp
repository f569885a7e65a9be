/*
 * Holds the timeline records to common JSON rules: required keys, exact enumeration names,
 * lossless round trips and no encoding of non-finite numbers. The table kRecords hides each record
 * type behind a function that decodes and encodes again, and the first two tests run every row
 * through it. Later tests cover what is particular to single types, such as optional keyframes and
 * volumes. Samples come from fixture functions, and the tests alter one key or field before
 * decoding or encoding.
 */
#include "DocumentFixtures.h"

#include "model/CameraLayoutSegment.h"
#include "model/CaptionSegment.h"
#include "model/ChapterMarker.h"
#include "model/EditAction.h"
#include "model/EffectSegment.h"
#include "model/OverlayElement.h"
#include "model/TitleCardSegment.h"
#include "model/ZoomSegment.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>
#include <limits>

using namespace quillorbit;
using fixtures::failureCase;

namespace {

// One record type: its sample, its decoder and encoder, and its required keys.
struct RecordKind {
    const char* name;
    // Returns a new object by value at each call, so a test may remove or replace keys without
    // affecting the next case.
    std::function<QJsonObject()> sample;
    // Errors from either step pass through to the caller, where failureCase turns them into a case
    // name.
    std::function<QJsonObject(const QJsonObject&)> decodeEncode;
    // Keys that may be neither absent nor null. Optional ones, such as "keyframes" of a zoom or
    // "value" of an edit action, do not belong here.
    QStringList required;
};

// Wraps a record type in a plain function from object to object, so that unrelated classes fit
// into one table. T needs a static fromJson() taking an object and a path, and a toJson() on the
// result.
template <class T>
std::function<QJsonObject(const QJsonObject&)> through() {
    return [](const QJsonObject& o) { return T::fromJson(o, QStringLiteral("item")).toJson(); };
}

// A record type needs a row here to be covered by the two tests that loop over this table. The
// rows store the fixture functions instead of their results, so the samples are built when a test
// asks for them and not during static initialization. ZoomKeyframe borrows the first keyframe of
// the zoom sample, which therefore must have one.
const RecordKind kRecords[] = {
    {"ZoomSegment",
     fixtures::zoomSegment,
     through<ZoomSegment>(),
     {"id", "startTime", "endTime", "zoomRect", "focusPadding", "zoomInDuration", "zoomOutDuration",
      "easingFunction", "source"}},
    {"ZoomKeyframe",
     [] { return fixtures::zoomSegment()["keyframes"].toArray()[0].toObject(); },
     through<ZoomKeyframe>(),
     {"time", "zoomRect"}},
    {"EditAction",
     fixtures::editAction,
     through<EditAction>(),
     {"id", "type", "startTime", "endTime", "description", "createdAt"}},
    {"OverlayElement",
     fixtures::overlayElement,
     through<OverlayElement>(),
     {"id", "type", "startTime", "endTime", "rect", "text", "intensity"}},
    {"ChapterMarker", fixtures::chapterMarker, through<ChapterMarker>(), {"id", "time", "title"}},
    {"TitleCardSegment",
     fixtures::titleCardSegment,
     through<TitleCardSegment>(),
     {"id", "startTime", "endTime", "kind", "style", "title", "subtitle", "accentColor",
      "backgroundOpacity"}},
    {"CameraLayoutSegment",
     fixtures::cameraLayoutSegment,
     through<CameraLayoutSegment>(),
     {"id", "startTime", "endTime", "mode"}},
    {"CaptionSegment",
     fixtures::captionSegment,
     through<CaptionSegment>(),
     {"id", "start", "end", "text"}},
    {"EffectSegment",
     fixtures::effectSegment,
     through<EffectSegment>(),
     {"id", "startTime", "endTime", "name", "music", "clickSound", "keyboardSound",
      "keyboardBadges", "cursor", "subtitles", "overlays", "webcam", "watermark", "createdAt"}},
};

}  // namespace

TEST(TimelineRecordJson, EveryRequiredKeyMustBePresentNonNullAndOfItsType) {
    for (const RecordKind& kind : kRecords) {
        for (const QString& key : kind.required) {
            SCOPED_TRACE(std::string(kind.name) + "." + key.toStdString());
            QJsonObject missing = kind.sample();
            // If the sample lacked the key, removing it would prove nothing, so a gap in the
            // fixture ends the test here.
            ASSERT_TRUE(missing.contains(key));
            missing.remove(key);
            EXPECT_EQ(failureCase([&] { kind.decodeEncode(missing); }), "keyNotFound");

            QJsonObject null = kind.sample();
            null[key] = QJsonValue::Null;
            EXPECT_EQ(failureCase([&] { kind.decodeEncode(null); }), "valueNotFound");

            // No field of these records is a Boolean.
            QJsonObject wrongType = kind.sample();
            wrongType[key] = true;
            EXPECT_EQ(failureCase([&] { kind.decodeEncode(wrongType); }), "typeMismatch");
        }
    }
}

TEST(TimelineRecordJson, RoundTripKeepsEveryKeyAndIgnoresUnknownOnes) {
    for (const RecordKind& kind : kRecords) {
        SCOPED_TRACE(kind.name);
        QJsonObject sample = kind.sample();
        // A key that the decoder does not know must neither make it fail nor turn up in the
        // output. It is removed again below, before the sample serves as the expected result.
        sample[QStringLiteral("addedByALaterVersion")] = 1;
        const QJsonObject written = kind.decodeEncode(sample);
        sample.remove(QStringLiteral("addedByALaterVersion"));
        // QJsonObject returns its keys sorted, so their order in the fixture does not matter.
        // Optional keys in the sample have to come back too, not just the required ones.
        EXPECT_EQ(written.keys(), sample.keys());
        // Writing what was read and reading it again gives the same text.
        EXPECT_EQ(kind.decodeEncode(written), written);
        for (const QString& key : sample.keys()) {
            SCOPED_TRACE(key.toStdString());
            // Top-level numbers are compared by value and exactly. A 32-bit field such as a volume
            // of 0.3 passes because it is written as its short decimal.
            if (sample[key].isDouble()) {
                EXPECT_EQ(written[key].toDouble(), sample[key].toDouble());
            } else {
                EXPECT_EQ(written[key], sample[key]);
            }
        }
    }
}

TEST(TimelineRecordJson, EnumerationsMatchTheirCaseNameExactly) {
    struct Case {
        std::function<QJsonObject()> sample;
        const char* key;
        const char* value;
        bool ok;
    };
    // The wrong names differ from a real case by letter case, by an underscore or by being cut
    // short or empty. Each is still a string, so the expected failure is dataCorrupted and not
    // typeMismatch.
    const Case cases[] = {
        {fixtures::zoomSegment, "easingFunction", "easeInOut", true},
        {fixtures::zoomSegment, "easingFunction", "EaseInOut", false},
        {fixtures::zoomSegment, "easingFunction", "ease", false},
        {fixtures::zoomSegment, "source", "automatic", true},
        {fixtures::zoomSegment, "source", "Manual", false},
        {fixtures::editAction, "type", "hideCursor", true},
        {fixtures::editAction, "type", "hidecursor", false},
        {fixtures::overlayElement, "type", "text", true},
        {fixtures::overlayElement, "type", "Text", false},
        {fixtures::titleCardSegment, "kind", "outro", true},
        {fixtures::titleCardSegment, "style", "lowerthird", false},
        {fixtures::cameraLayoutSegment, "mode", "cameraOnly", true},
        {fixtures::cameraLayoutSegment, "mode", "camera_only", false},
        {fixtures::effectSegment, "music", "On", false},
        {fixtures::effectSegment, "webcam", "", false},
    };
    const auto decode = [](const QJsonObject& o) {
        // Each sample's own type decides; try them by their identifying keys.
        if (o.contains(QStringLiteral("easingFunction"))) {
            ZoomSegment::fromJson(o);
        } else if (o.contains(QStringLiteral("description"))) {
            EditAction::fromJson(o);
        } else if (o.contains(QStringLiteral("intensity"))) {
            OverlayElement::fromJson(o);
        } else if (o.contains(QStringLiteral("kind"))) {
            TitleCardSegment::fromJson(o);
        } else if (o.contains(QStringLiteral("mode"))) {
            CameraLayoutSegment::fromJson(o);
        } else {
            // Whatever has none of the keys above is taken for an EffectSegment, so a case for
            // another record type needs its own branch.
            EffectSegment::fromJson(o);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        QJsonObject o = c.sample();
        o[QLatin1String(c.key)] = QLatin1String(c.value);
        // failureCase gives "no error" when the call throws nothing, so accepted and rejected
        // names share one check.
        EXPECT_EQ(failureCase([&] { decode(o); }), c.ok ? "no error" : "dataCorrupted");
    }
}

TEST(TimelineRecordJson, EnumerationNamesAndCaseListsFollowDeclarationOrder) {
    EXPECT_EQ(toString(EasingType::easeInOut), "easeInOut");
    EXPECT_EQ(toString(EditAction::EditType::speedChange), "speedChange");
    EXPECT_EQ(toString(TitleCardStyle::lowerThird), "lowerThird");
    EXPECT_EQ(toString(CameraLayoutMode::defaultOverlay), "defaultOverlay");
    EXPECT_EQ(toString(EffectOverride::inherit), "inherit");
    // Generic because each list has its own enumeration type; toString() is picked by overload for
    // each element.
    const auto names = [](const auto& cases) {
        QStringList out;
        for (auto c : cases) {
            out << toString(c);
        }
        return out;
    };
    // The whole list is compared, so an added, dropped or reordered case fails here.
    EXPECT_EQ(names(kAllOverlayTypes), QStringList({"blur", "highlight", "spotlight", "text"}));
    EXPECT_EQ(names(kAllTitleCardKinds), QStringList({"intro", "section", "outro"}));
    EXPECT_EQ(names(kAllTitleCardStyles),
              QStringList({"cinematic", "clean", "gradient", "lowerThird"}));
    EXPECT_EQ(names(kAllCameraLayoutModes),
              QStringList({"defaultOverlay", "cameraOnly", "screenOnly", "sideBySide"}));
    EXPECT_EQ(names(kAllEffectOverrides), QStringList({"inherit", "on", "off"}));
}

TEST(TimelineRecordJson, IdentifiersAreWrittenInUpperCase) {
    QJsonObject o = fixtures::chapterMarker();
    // Lower case is accepted on reading, so the written text of an identifier need not equal the
    // text that was read.
    o[QStringLiteral("id")] = QStringLiteral("c56a4180-65aa-42ec-a945-5fd21dec0538");
    EXPECT_EQ(ChapterMarker::fromJson(o).toJson()[QStringLiteral("id")].toString(),
              "C56A4180-65AA-42EC-A945-5FD21DEC0538");
}

TEST(TimelineRecordJson, FloatFieldsKeepTheirShortDecimal) {
    const OverlayElement overlay = OverlayElement::fromJson(fixtures::overlayElement());
    EXPECT_EQ(overlay.intensity, 0.3f);
    // The float nearest to 0.3 is not the double 0.3, so plain widening would fail this exact
    // comparison. The encoder has to write the shortest decimal that stands for the float.
    EXPECT_EQ(overlay.toJson()[QStringLiteral("intensity")].toDouble(), 0.3);
    const EffectSegment effect = EffectSegment::fromJson(fixtures::effectSegment());
    EXPECT_EQ(effect.toJson()[QStringLiteral("musicVolume")].toDouble(), 0.3);
}

TEST(TimelineRecordJson, NonFiniteNumbersRefuseToEncode) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    ZoomSegment zoom = ZoomSegment::fromJson(fixtures::zoomSegment());
    // JSON has no number for infinity or NaN, so toJson() must throw rather than write something
    // that cannot be read back.
    zoom.endTime = std::numeric_limits<double>::infinity();
    EXPECT_EQ(failureCase([&] { zoom.toJson(); }), "invalidValue");
    // Decoded afresh so that the infinite end time is gone and the failure can come only from the
    // value set next: a width nested in a keyframe's rectangle.
    zoom = ZoomSegment::fromJson(fixtures::zoomSegment());
    (*zoom.keyframes)[0].zoomRect.size.width = nan;
    EXPECT_EQ(failureCase([&] { zoom.toJson(); }), "invalidValue");

    CaptionSegment caption = CaptionSegment::fromJson(fixtures::captionSegment());
    caption.start = nan;
    // Caught by hand rather than through failureCase, because the path of the error is checked
    // here and not its case.
    try {
        caption.toJson();
        ADD_FAILURE() << "encoded a NaN";
    } catch (const JsonEncodeError& e) {
        EXPECT_EQ(e.path(), "start");
    }
    EffectSegment effect = EffectSegment::fromJson(fixtures::effectSegment());
    // An optional volume is skipped while unset, but once it holds a value that value is checked
    // like any other.
    effect.micAudioVolume = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(failureCase([&] { effect.toJson(); }), "invalidValue");
}

TEST(ZoomSegment, KeyframesAbsentNullAndEmptyStayApart) {
    QJsonObject missing = fixtures::zoomSegment();
    missing.remove(QStringLiteral("keyframes"));
    QJsonObject null = fixtures::zoomSegment();
    null[QStringLiteral("keyframes")] = QJsonValue::Null;
    QJsonObject empty = fixtures::zoomSegment();
    empty[QStringLiteral("keyframes")] = QJsonArray();

    // Null is read as no list at all, and encoding then leaves the key out, so a null does not
    // come back as null. The empty list below is a value of its own and is written as [].
    for (const QJsonObject& absent : {missing, null}) {
        const ZoomSegment z = ZoomSegment::fromJson(absent);
        EXPECT_FALSE(z.keyframes.has_value());
        EXPECT_FALSE(z.toJson().contains(QStringLiteral("keyframes")));
    }
    const ZoomSegment z = ZoomSegment::fromJson(empty);
    // Ends the test if the list is absent, because the next lines dereference it.
    ASSERT_TRUE(z.keyframes.has_value());
    EXPECT_TRUE(z.keyframes->isEmpty());
    EXPECT_EQ(z.toJson()[QStringLiteral("keyframes")], QJsonArray());
}

TEST(ZoomSegment, EqualityComparesEveryField) {
    const ZoomSegment base = ZoomSegment::fromJson(fixtures::zoomSegment());
    struct Case {
        const char* what;
        std::function<void(ZoomSegment&)> change;
        bool equal;
    };
    // Each row after the first changes one thing in a copy of the same sample. Changes inside a
    // keyframe count, and both an absent and an empty list differ from the sample's filled one.
    const Case cases[] = {
        {"unchanged", [](ZoomSegment&) {}, true},
        {"keyframe rectangle", [](ZoomSegment& z) { (*z.keyframes)[0].zoomRect.origin.x += 1; },
         false},
        {"keyframe time", [](ZoomSegment& z) { (*z.keyframes)[0].time = 3; }, false},
        {"keyframes absent", [](ZoomSegment& z) { z.keyframes.reset(); }, false},
        {"keyframes empty", [](ZoomSegment& z) { z.keyframes->clear(); }, false},
        {"easing", [](ZoomSegment& z) { z.easingFunction = EasingType::linear; }, false},
        {"source", [](ZoomSegment& z) { z.source = ZoomSource::automatic; }, false},
        {"padding", [](ZoomSegment& z) { z.focusPadding = 0.13; }, false},
        {"id", [](ZoomSegment& z) { z.id = QUuid::createUuid(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoomSegment changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal);
    }
    // Two absent lists are equal to each other; with the lists gone, the next comparison depends
    // on the padding.
    ZoomSegment a = base, b = base;
    a.keyframes.reset();
    b.keyframes.reset();
    EXPECT_EQ(a, b);
    // The two zeros differ in their sign bit but are equal as numbers, so a comparison of raw
    // bytes would fail here.
    a.focusPadding = 0.0;
    b.focusPadding = -0.0;
    EXPECT_EQ(a, b) << "numbers compare numerically";
}

TEST(EditAction, ValueIsOptionalForEveryKind) {
    // Even speedChange decodes without a value, so code that applies a speed has to handle
    // nullopt.
    for (const char* type : {"cut", "hideCursor", "speedChange"}) {
        SCOPED_TRACE(type);
        QJsonObject o = fixtures::editAction();
        o[QStringLiteral("type")] = QLatin1String(type);
        o.remove(QStringLiteral("value"));
        const EditAction action = EditAction::fromJson(o);
        EXPECT_FALSE(action.value.has_value());
        EXPECT_FALSE(action.toJson().contains(QStringLiteral("value")));
    }
    const EditAction speed = EditAction::fromJson(fixtures::editAction());
    EXPECT_EQ(speed.value, 2.0);
    EXPECT_EQ(json::dateText(speed.createdAt), "2024-05-01T08:30:00Z");
}

TEST(EffectSegment, VolumesAreOptionalButEveryOverrideIsRequired) {
    const EffectSegment e = EffectSegment::fromJson(fixtures::effectSegment());
    // The sample omits these two volumes but has a music volume, so absence and presence are
    // checked on the same record. An absent volume stays nullopt rather than turning into a
    // number, and its key is not written.
    EXPECT_FALSE(e.sourceAudioVolume.has_value());
    EXPECT_FALSE(e.micAudioVolume.has_value());
    EXPECT_EQ(e.musicVolume, 0.3f);
    EXPECT_EQ(e.music, EffectOverride::off);
    EXPECT_EQ(e.keyboardSound, EffectOverride::on);
    const QJsonObject written = e.toJson();
    EXPECT_FALSE(written.contains(QStringLiteral("sourceAudioVolume")));
    EXPECT_FALSE(written.contains(QStringLiteral("micAudioVolume")));

    QJsonObject nullVolumes = fixtures::effectSegment();
    // Null means no volume here, while a null override such as "music" fails with valueNotFound in
    // the test of required keys.
    nullVolumes[QStringLiteral("musicVolume")] = QJsonValue::Null;
    EXPECT_FALSE(EffectSegment::fromJson(nullVolumes).musicVolume.has_value());
}

TEST(CaptionSegment, UsesStartAndEndKeys) {
    QJsonObject o = fixtures::captionSegment();
    // take() removes "start" and returns its value, so the time is still there but under the key
    // that other segments use. It must not be accepted as an alias, and the missing "start" is
    // what fails.
    o[QStringLiteral("startTime")] = o.take(QStringLiteral("start"));
    EXPECT_EQ(failureCase([&] { CaptionSegment::fromJson(o); }), "keyNotFound");
    const CaptionSegment c = CaptionSegment::fromJson(fixtures::captionSegment());
    EXPECT_EQ(c.start, 1.25);
    EXPECT_EQ(c.end, 2.5);
    EXPECT_EQ(CaptionSegment::fromJson(c.toJson()), c);
}
