#pragma once

#include <limits>

namespace quillorbit {

// The values a sanitiser must turn into finite ones, for the tests that feed them in.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace quillorbit
