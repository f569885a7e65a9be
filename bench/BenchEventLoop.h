#pragma once

// Shared pieces of the benchmarks that run views: the event loop, its stalls, and the private
// X and sound session of the tests.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <sys/resource.h>
#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace quillorbit::bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop (blocking in it between events, as an application does) until `done`
// holds or the time runs out.
template <class F>
bool spinUntil(F done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || timer.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return done();
}

// How many times the main thread has waited (for a lock, a reply, another thread) so far.
// What the calling thread has gone through so far: times it waited (gave up the processor
// itself), times it was preempted, and page faults (each a trip into the kernel).
struct ThreadCounts {
    long waits = 0;
    long preempted = 0;
    long faults = 0;

    static ThreadCounts now() {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_nvcsw, usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
    }
    ThreadCounts operator-(const ThreadCounts& earlier) const {
        return {waits - earlier.waits, preempted - earlier.preempted, faults - earlier.faults};
    }
};

inline qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The most processor time the main thread spent in one turn of its event loop: between two
// moments it is about to wait for events (waiting itself takes no processor time), so work done
// on it counts and other programs taking the processor do not.
class TurnMeter {
  public:
    TurnMeter() {
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, [this] {
                             const qint64 now = threadCpuNs();
                             if (last_ >= 0) {
                                 longest_ = std::max(longest_, now - last_);
                             }
                             last_ = now;
                         });
    }
    // Work done right after start(), before the loop first waits, counts as a turn.
    void start() {
        last_ = threadCpuNs();
        longest_ = 0;
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }

  private:
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

// An application that times every event it hands out from the event loop (not the ones sent
// from inside another): while `recording` it keeps the slowest deliveries, wall-clock, with the
// receiver's class and the event's type, and the processor time the main thread spent in them
// (what of the delivery was its own work rather than the machine's other programs), to tell
// which step holds the loop.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    struct Delivery {
        double ms = 0;
        double cpuMs = 0;     // the main thread's processor time in it
        double startMs = 0;   // since start()
        ThreadCounts counts;  // what the main thread went through in it
        QString what;
    };

    bool recording = false;

    void start() {
        slowest_.clear();
        clock_.start();
        recording = true;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || depth_ > 0) {
            ++depth_;
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        const QString what =
            QStringLiteral("%1 to %2")
                .arg(type ? QString::fromLatin1(type) : QString::number(event->type()),
                     QString::fromLatin1(receiver->metaObject()->className()));
        const qint64 begin = clock_.nsecsElapsed();
        const qint64 cpuBegin = threadCpuNs();
        const ThreadCounts countsBegin = ThreadCounts::now();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const double ms = static_cast<double>(clock_.nsecsElapsed() - begin) / 1e6;
        const double cpuMs = static_cast<double>(threadCpuNs() - cpuBegin) / 1e6;
        slowest_.push_back(
            {ms, cpuMs, static_cast<double>(begin) / 1e6, ThreadCounts::now() - countsBegin, what});
        std::sort(slowest_.begin(), slowest_.end(),
                  [](const Delivery& a, const Delivery& b) { return a.ms > b.ms; });
        if (slowest_.size() > 5) {
            slowest_.pop_back();
        }
        return handled;
    }

    // The slowest deliveries since the last call, slowest first; clears them.
    std::vector<Delivery> takeSlowest() { return std::exchange(slowest_, {}); }

  private:
    QElapsedTimer clock_;
    int depth_ = 0;
    std::vector<Delivery> slowest_;
};

inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// The longest gap between ticks of a 1 ms timer on the main thread: how long the event loop
// could not run, whoever took the processor. The gaps are taken from start() to the first
// tick and from the last tick to stopMs() as well, so work done outside the event loop right
// after start() (a window made and shown) and in the turn that ends the measure counts.
class StallWatch {
  public:
    StallWatch() {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    // Where the longest gap ended, ms since start().
    double longestEndedAtMs() const { return static_cast<double>(endedAt_) / 1e6; }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        endedAt_ = 0;
        timer_.start();
    }
    double stopMs() {
        tick();
        timer_.stop();
        return static_cast<double>(longest_) / 1e6;
    }

  private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            endedAt_ = now;
        }
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 endedAt_ = 0;
};

// Starts the tests' private session (Xvfb and PulseAudio) in `folder` and takes its DISPLAY
// and PULSE_SERVER into this process's environment; call before the application object is
// made. False when it did not start.
inline bool startPrivateSession(const QString& folder) {
    const QString script = QStringLiteral(QO_SOURCE_DIR "/tests/support/test-session.sh");
    if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), folder}) != 0) {
        return false;
    }
    QFile env(folder + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly)) {
        return false;
    }
    while (!env.atEnd()) {
        const QByteArray line = env.readLine().trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
        }
    }
    return true;
}

inline void stopPrivateSession(const QString& folder) {
    const QString script = QStringLiteral(QO_SOURCE_DIR "/tests/support/test-session.sh");
    QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), folder});
}

}  // namespace quillorbit::bench
