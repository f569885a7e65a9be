/*
 * Loads, stores and repairs a pointer track. Reading goes from readFile through decode, which
 * tries the quick parser first and falls back to the generic JSON route when that gives nothing.
 * Neither route repairs values, so code that needs bounded, time-ordered frames calls
 * sanitizedForUse on the result. That pass mends each frame on its own, drops jitter against the
 * last kept frame, and sorts at the end.
 */
#include "model/CursorRecording.h"

#include "model/CursorDataParser.h"
#include "model/JsonFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillorbit {

namespace {
using CursorType = CursorRecording::CursorType;
constexpr std::array<EnumName<CursorType>, 13> kCursorTypeNames{{
    {CursorType::arrow, "arrow"},
    {CursorType::beam, "beam"},
    {CursorType::crosshair, "crosshair"},
    {CursorType::hand, "hand"},
    {CursorType::pointingHand, "pointingHand"},
    {CursorType::resizeLeftRight, "resizeLeftRight"},
    {CursorType::resizeUpDown, "resizeUpDown"},
    {CursorType::closedHand, "closedHand"},
    {CursorType::openHand, "openHand"},
    {CursorType::contextualMenu, "contextualMenu"},
    {CursorType::ibeam, "ibeam"},
    {CursorType::notAllowed, "notAllowed"},
    {CursorType::disappearingItem, "disappearingItem"},
}};

// Seconds: a frame can lie at most 24 hours into the track.
constexpr double kMaxTimestamp = 86400;
constexpr double kMaxScrollDelta = 10000;
// Plain moves closer than this to the last accepted frame are always dropped.
constexpr double kMinMoveDistance = 0.5;
// Plain moves closer than this are dropped when they follow within kMinMoveInterval.
constexpr double kMinQuickMoveDistance = 1.5;
constexpr double kMinMoveInterval = 1.0 / 120.0;

// Needed before std::clamp, which would hand a NaN straight back because its comparisons with both
// bounds are false.
double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// `screen` must already be sanitised: its sides are then at least 1, so the clamps below never get
// an upper bound under the lower one.
CursorFrame repaired(const CursorFrame& in, const Size& screen) {
    CursorFrame f = in;
    // Infinity lands here too and becomes 0, not the maximum; only finite late times are capped
    // below.
    if (!std::isfinite(f.timestamp) || f.timestamp <= 0) {
        f.timestamp = 0;
    } else if (f.timestamp > kMaxTimestamp) {
        f.timestamp = kMaxTimestamp;
    }
    f.position.x = std::clamp(finiteOrZero(f.position.x), 0.0, screen.width);
    f.position.y = std::clamp(finiteOrZero(f.position.y), 0.0, screen.height);
    if (f.scrollDelta) {
        if (std::isfinite(*f.scrollDelta)) {
            f.scrollDelta = std::clamp(*f.scrollDelta, -kMaxScrollDelta, kMaxScrollDelta);
        } else {
            // A scroll amount that is not finite is removed rather than zeroed, so a frame without
            // a click or held button then counts as a plain move.
            f.scrollDelta.reset();
        }
    }
    return f;
}

// hypot(dx, dy) < limit, decided on the squared distance unless that lies so close to the
// squared limit that rounding could tip it; positions are finite and inside the screen, so
// the squares neither overflow nor lose the answer.
bool distanceBelow(double dx, double dy, double limit) {
    constexpr double kSlack = 1e-9;
    const double squared = dx * dx + dy * dy;
    const double limitSquared = limit * limit;
    if (squared < limitSquared * (1 - kSlack)) {
        return true;
    }
    if (squared > limitSquared * (1 + kSlack)) {
        return false;
    }
    return std::hypot(dx, dy) < limit;
}

// Only a pair of plain moves can be jitter, so clicks, drags and scrolls are always kept, as is
// the first move after one. With moves 5 ms apart, a step of 1 point is dropped; 10 ms apart it is
// kept, since the quick limit ends at about 8.3 ms.
bool isJitter(const CursorFrame& last, const CursorFrame& f) {
    if (!last.isPlainMove() || !f.isPlainMove()) {
        return false;
    }
    const double dx = f.position.x - last.position.x;
    const double dy = f.position.y - last.position.y;
    if (distanceBelow(dx, dy, kMinMoveDistance)) {
        return true;
    }
    // Frames are not sorted yet, so the interval can be negative; such a pair is judged by the
    // shorter distance alone.
    const double interval = f.timestamp - last.timestamp;
    return interval >= 0 && interval < kMinMoveInterval &&
           distanceBelow(dx, dy, kMinQuickMoveDistance);
}
}  // namespace

std::span<const EnumName<CursorRecording::CursorType>> CursorRecording::cursorTypeNames() {
    return kCursorTypeNames;
}

Size CursorRecording::sanitizedScreenSize(Size size) {
    if (std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 &&
        size.height > 0) {
        return {std::clamp(size.width, 1.0, 16384.0), std::clamp(size.height, 1.0, 16384.0)};
    }
    return {1920, 1080};
}

CursorRecording CursorRecording::sanitizedForUse() const {
    CursorRecording out;
    out.screenSize = sanitizedScreenSize(screenSize);
    out.sampleRate =
        (std::isfinite(sampleRate) && sampleRate > 0) ? std::clamp(sampleRate, 1.0, 240.0) : 60.0;
    out.cursorType = cursorType;

    QList<CursorFrame>& accepted = out.frames;
    accepted.reserve(std::min(frames.size(), kMaxFrames));
    for (const CursorFrame& stored : frames) {
        // The cap counts accepted frames, so dropped jitter does not use it up.
        if (accepted.size() >= kMaxFrames) {
            break;
        }
        CursorFrame f = repaired(stored, out.screenSize);
        // Comparing with the last accepted frame lets slow drift add up: after two steps of 0.3
        // points the distance is 0.6, past the 0.5 limit.
        if (!accepted.isEmpty() && isJitter(accepted.constLast(), f)) {
            continue;
        }
        accepted.append(f);
    }
    const auto byTime = [](const CursorFrame& a, const CursorFrame& b) {
        return a.timestamp < b.timestamp;
    };
    // Repaired times are finite, which gives the sort a valid ordering. Checking first spares
    // tracks already in order the sort, and stability keeps frames with equal times in stored
    // order.
    if (!std::is_sorted(accepted.cbegin(), accepted.cend(), byTime)) {
        std::stable_sort(accepted.begin(), accepted.end(), byTime);
    }
    return out;
}

CursorRecording CursorRecording::fromJson(const QJsonObject& object) {
    const JsonReader r(object);
    CursorRecording rec;
    rec.frames = r.list(u"frames", CursorFrame::fromJson);
    rec.sampleRate = r.number(u"sampleRate");
    rec.screenSize = r.get(u"screenSize", json::toSize);
    rec.cursorType = r.enumeration(u"cursorType", cursorTypeNames());
    return rec;
}

QJsonObject CursorRecording::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("frames"),
          JsonWriter::array(frames, [](const CursorFrame& f) { return f.toJson(); }));
    w.set(QStringLiteral("sampleRate"), sampleRate);
    w.set(QStringLiteral("screenSize"), json::fromSize(screenSize));
    w.set(QStringLiteral("cursorType"), enumName(cursorTypeNames(), cursorType));
    return w.object();
}

CursorRecording CursorRecording::readFile(const QString& path) {
    const auto bytes = JsonFile::readAll(path, kMaxFileBytes);
    if (!bytes) {
        throw Error(QStringLiteral("cursorDataTooLarge"),
                    QStringLiteral("Cursor data file is too large to preview safely."));
    }
    return decode(*bytes);
}

CursorRecording CursorRecording::decode(const QByteArray& bytes) {
    if (auto plain = CursorDataParser::parse(bytes)) {
        // `*plain` is an lvalue, so without the move the whole frame list would not be moved out.
        return std::move(*plain);
    }
    return fromJson(json::toObject(JsonFile::parse(bytes), QString()));
}

void CursorRecording::writeFile(const QString& path) const {
    const QJsonObject json = toJson();
    // Must come before the write: Qt's JSON writer turns a number that is not finite into null,
    // which would not read back as a number.
    json::requireFinite(json);
    JsonFile::write(path, QJsonDocument(json).toJson(QJsonDocument::Compact));
}

}  // namespace quillorbit
