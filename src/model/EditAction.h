#pragma once

#include "model/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <span>

namespace quillorbit {

// One edit of a time range: a cut, a speed change or a range without cursor. Times are seconds
// from the start of the recording. Edit actions have no equality; editing operations find them
// by `id`.
struct EditAction {
    // cut: the range is removed from the output; speedChange: it plays at `value` times normal
    // speed; hideCursor: it shows no cursor.
    enum class EditType { cut, speedChange, hideCursor };

    QUuid id;
    EditType type = EditType::cut;
    double startTime = 0;
    double endTime = 0;
    std::optional<double> value;  // speed factor of a speedChange; absent for the other kinds
    QString description;          // label shown for the edit
    QDateTime createdAt;

    bool operator==(const EditAction&) const = default;

    // Every key required except "value" (missing or null: absent). Throws JsonDecodeError.
    static EditAction fromJson(const QJsonValue& value, const QString& path = {});
    // Omits "value" when absent. Throws JsonEncodeError for a non-finite number.
    QJsonObject toJson() const;
};

inline constexpr EnumName<EditAction::EditType> kEditTypeNames[] = {
    {EditAction::EditType::cut, "cut"},
    {EditAction::EditType::speedChange, "speedChange"},
    {EditAction::EditType::hideCursor, "hideCursor"},
};
constexpr std::span<const EnumName<EditAction::EditType>> namesOf(EditAction::EditType) {
    return kEditTypeNames;
}
inline QString toString(EditAction::EditType e) {
    return enumName(namesOf(e), e);
}

}  // namespace quillorbit
