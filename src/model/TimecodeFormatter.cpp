/*
 * Formats a time by flooring it to whole seconds and splitting off minutes: 65.9 becomes 65 and
 * gives "1:05".
 */
#include "model/TimecodeFormatter.h"

#include "platform/base/Numeric.h"

#include <cmath>

namespace quillorbit {

QString TimecodeFormatter::positional(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    const qint64 whole = saturatingCast<qint64>(std::floor(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace quillorbit
