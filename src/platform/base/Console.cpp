/*
 * Writes a line to standard output as UTF-8, by length, so embedded null characters do not cut it
 * short.
 */
#include "platform/base/Console.h"

#include <cstdio>

namespace quillorbit {

void printLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace quillorbit
