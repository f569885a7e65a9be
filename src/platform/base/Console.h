#pragma once

#include <QString>

namespace quillorbit {

// Diagnostics: one plain line on standard output, flushed at once.
void printLine(const QString& line);

}  // namespace quillorbit
