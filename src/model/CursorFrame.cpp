/*
 * Converts one pointer sample between its struct and its JSON object. One name table serves both
 * directions, so a click type written by toJson is matched by the same string in fromJson.
 */
#include "model/CursorFrame.h"

#include <array>

namespace quillorbit {

// Long tracks hold about a million frames; keep each within six words.
static_assert(sizeof(CursorFrame) <= 48);

namespace {
using ClickType = CursorFrame::ClickType;
// These strings are part of the stored file format: changing one stops earlier tracks from
// matching, and a new enumerator needs its own row.
constexpr std::array<EnumName<ClickType>, 5> kClickTypeNames{{
    {ClickType::leftDown, "leftDown"},
    {ClickType::leftUp, "leftUp"},
    {ClickType::rightDown, "rightDown"},
    {ClickType::rightUp, "rightUp"},
    {ClickType::other, "other"},
}};
}  // namespace

std::span<const EnumName<CursorFrame::ClickType>> CursorFrame::clickTypeNames() {
    return kClickTypeNames;
}

CursorFrame CursorFrame::fromJson(const QJsonValue& v, const QString& path) {
    const JsonReader r(json::toObject(v, path), path);
    CursorFrame f;
    f.timestamp = r.number(u"timestamp");
    f.position = r.get(u"position", json::toPoint);
    f.isClicking = r.boolean(u"isClicking");
    f.clickType = r.optEnumeration(u"clickType", clickTypeNames());
    f.scrollDelta = r.optNumber(u"scrollDelta");
    return f;
}

QJsonObject CursorFrame::toJson() const {
    JsonWriter w;
    w.set(QStringLiteral("timestamp"), timestamp);
    w.set(QStringLiteral("position"), json::fromPoint(position));
    w.set(QStringLiteral("isClicking"), isClicking);
    // With no click and no scroll, both optional keys are left out, so a plain move carries just
    // the three required ones.
    w.setOptional(QStringLiteral("clickType"), clickType,
                  [](ClickType c) { return QJsonValue(enumName(clickTypeNames(), c)); });
    w.setOptional(QStringLiteral("scrollDelta"), scrollDelta);
    return w.object();
}

}  // namespace quillorbit
