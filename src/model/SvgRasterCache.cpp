/*
 * Turns SVG files into images under a time limit and remembers both results and failures. A
 * request first looks up the file version in one shared, mutex-guarded state; a miss starts a
 * detached thread and waits for its result through a future. The lock is released while waiting,
 * so a slow picture does not hold up other callers.
 */
#include "model/SvgRasterCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QList>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace quillorbit {

namespace {
constexpr qsizetype kKeptPictures = 4;

struct Picture {
    QString version;  // path and change time
    QSize bounds;
    QImage image;
};

struct State {
    std::mutex mutex;
    QHash<QString, bool> unusable;  // file versions given up on; guarded by mutex
    QList<Picture> pictures;        // newest last; guarded by mutex
};

State& state() {
    static State* s = new State;  // never destroyed: a given-up thread may still finish late
    return *s;
}

std::atomic<int> running{0};

QImage rasterise(const QString& path, QSize bounds) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    // Fits the natural size inside the bounds, so 400x200 in 100x100 becomes 100x50. Without a
    // usable natural size the picture fills the bounds.
    const QSize size = natural.isEmpty() ? bounds : natural.scaled(bounds, Qt::KeepAspectRatio);
    // A very thin picture can round to zero on one side: 1000x1 in 100x100 scales to 100x0, raised
    // here to 100x1.
    reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    return reader.read();
}
}  // namespace

bool SvgRasterCache::isSvg(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    return format == "svg" || format == "svgz";
}

QImage SvgRasterCache::rasterScaled(const QString& path, QSize bounds) {
    const QFileInfo info(path);
    if (bounds.isEmpty() || !info.isFile() || info.size() > kMaxFileBytes) {
        return {};
    }
    // The change time is part of the key, so an edited file is tried afresh even if its earlier
    // version was given up on.
    const QString version = info.absoluteFilePath() + QLatin1Char('\n') +
                            QString::number(info.lastModified().toMSecsSinceEpoch());
    State& s = state();
    {
        const std::scoped_lock lock(s.mutex);
        if (s.unusable.contains(version)) {
            return {};
        }
        for (const Picture& p : std::as_const(s.pictures)) {
            if (p.version == version && p.bounds == bounds) {
                return p.image;
            }
        }
    }

    // Shared with the thread, which may outlive this call after a timeout and still needs
    // somewhere to put its result.
    auto promise = std::make_shared<std::promise<QImage>>();
    std::future<QImage> result = promise->get_future();
    ++running;
    std::thread([promise, path, bounds] {
        promise->set_value(rasterise(path, bounds));
        --running;
    }).detach();
    const bool done = result.wait_for(kTimeBudget) == std::future_status::ready;
    const QImage image = done ? result.get() : QImage();

    const std::scoped_lock lock(s.mutex);
    // Null means either a timeout or a failed read; both rule out this version at every size.
    if (image.isNull()) {
        s.unusable.insert(version, true);
        return {};
    }
    s.pictures.append({version, bounds, image});
    // Evicts by age of insertion; a cache hit does not renew an entry.
    if (s.pictures.size() > kKeptPictures) {
        s.pictures.removeFirst();
    }
    return image;
}

int SvgRasterCache::runningCount() {
    return running.load();
}

}  // namespace quillorbit
