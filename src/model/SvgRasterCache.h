#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>

namespace quillorbit {

// Rasterises SVG pictures, once per file version and size. Each rasterisation runs on a thread
// of its own and the caller waits for it at most kTimeBudget: a picture that takes longer (a
// crafted one can take minutes), whose file is larger than kMaxFileBytes or that does not
// rasterise counts as unusable for that file version from then on, and a rasterisation given
// up on finishes in the background, its result dropped. Holds the last few pictures made. Any
// thread.
class SvgRasterCache {
  public:
    static constexpr qint64 kMaxFileBytes = 2'097'152;
    static constexpr std::chrono::milliseconds kTimeBudget{2000};

    // Whether the file's content is an SVG picture (plain or compressed).
    static bool isSvg(const QString& path);

    // The picture scaled to fit inside `bounds` (keeping its aspect ratio, enlarged as well as
    // reduced); a null image when it is unusable or `bounds` is empty.
    static QImage rasterScaled(const QString& path, QSize bounds);

    // Rasterisations still running, those given up on included.
    static int runningCount();
};

}  // namespace quillorbit
