#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

namespace quillorbit {

// Loads, once per process, what the first window would otherwise load inside one turn of the
// event loop: the font database (fontconfig's configuration and font list) on a worker thread,
// then on the main thread, one short step per turn, the font of each text style and the icon
// theme with the pictures of the given symbol names. Start it early (before the first sheet
// opens); `finished` follows the last step. A second start while one runs or after it ran only
// reports `finished`.
class UiWarmUp : public QObject {
    Q_OBJECT

  public:
    explicit UiWarmUp(QStringList symbols, QObject* parent = nullptr);

    void start();
    bool isFinished() const { return finished_; }

  signals:
    void finished();

  private:
    void runNextStep();

    QStringList symbols_;
    std::vector<std::function<void()>> steps_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace quillorbit
