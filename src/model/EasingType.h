#pragma once

#include "model/JsonReader.h"

#include <QString>

#include <span>

namespace quillorbit {

// Curve of a zoom transition, stored as its case name.
enum class EasingType { easeInOut, easeIn, easeOut, linear, spring };
inline constexpr EnumName<EasingType> kEasingTypeNames[] = {
    {EasingType::easeInOut, "easeInOut"}, {EasingType::easeIn, "easeIn"},
    {EasingType::easeOut, "easeOut"},     {EasingType::linear, "linear"},
    {EasingType::spring, "spring"},
};
constexpr std::span<const EnumName<EasingType>> namesOf(EasingType) {
    return kEasingTypeNames;
}
inline QString toString(EasingType e) {
    return enumName(namesOf(e), e);
}

// The eased value of progress `t`. Nothing is clamped: callers pass 0 to 1, and a value outside
// follows the same formula (easeIn of 2 is 4). `spring` is a closed curve that rises from 0 to 1
// on 0 to 1 without overshoot. Keeps no state; any thread.
double apply(EasingType easing, double t);

}  // namespace quillorbit
