// Reading a one-hour cursor file (60 Hz samples, a press every 10 s): the file as the editor
// reads it, against the generic document reader on the same bytes in the same run. Prints
// medians of several runs, in milliseconds.
#include "BenchTools.h"
#include "model/CursorRecording.h"
#include "model/JsonFile.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quillorbit;

namespace {

// Sorts the times and takes the middle one, index 4 of the default nine, so a few disturbed runs
// do not shift the figure. `runs` must be at least 1.
double medianMs(const std::function<void()>& work, int runs = 9) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cursor_data.json"));
    // A press every 600 samples is one every 10 s at 60 Hz.
    const CursorRecording written = bench::wanderingCursor(3600, 600);
    written.writeFile(path);
    // Loaded once outside the timing, so the two in-memory readers below work on identical bytes
    // and pay nothing for file access.
    const QByteArray bytes = *JsonFile::readAll(path, CursorRecording::kMaxFileBytes);

    // Each reader overwrites this, so after the three timings it holds the generic reader's
    // result, and that is what the final comparison with `written` checks.
    CursorRecording read;
    const double fileMs = medianMs([&] { read = CursorRecording::readFile(path); });
    const double bytesMs = medianMs([&] { read = CursorRecording::decode(bytes); });
    const double genericMs = medianMs(
        [&] { read = CursorRecording::fromJson(json::toObject(JsonFile::parse(bytes), {})); });
    // The sanitised copy is discarded and `read` stays as it was, so the frame count and
    // comparison printed below still describe the recording as read.
    const double sanitizeMs = medianMs([&] { (void)read.sanitizedForUse(); });
    std::printf("cursor file: %lld frames, %.1f MiB, read back %s\n",
                static_cast<long long>(read.frames.size()), bytes.size() / 1048576.0,
                read == written ? "equal" : "DIFFERENT");
    std::printf("  readFile (read + decode)        %8.1f ms\n", fileMs);
    std::printf("  decode from memory              %8.1f ms\n", bytesMs);
    std::printf("  generic document reader         %8.1f ms   (%.1fx the decode)\n", genericMs,
                genericMs / bytesMs);
    std::printf("  sanitise                        %8.1f ms\n", sanitizeMs);
    return 0;
}
