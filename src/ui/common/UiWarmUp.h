#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace quillorbit {

// Loads ahead what the first window of a process would otherwise load inside one turn of the
// event loop: the font database (fontconfig's configuration and font list) on a worker thread,
// then on the main thread, one short step per turn, each text style's font with the glyphs of
// printable ASCII (engines and glyph caches belong to a thread), and the icon theme with the
// pictures of the given symbol names at the sizes the views use, then those of every other
// symbol the windows use (the editor's among them), then the steps of the windows themselves
// (`windowSteps`, in order). Start it early, before the first sheet opens; `finished` follows
// the last step. A start while it runs changes nothing; a start after the end only reports
// `finished` again.
class UiWarmUp : public QObject {
    Q_OBJECT

  public:
    // One step of a turn; it returns false when it has more to do, and is called again on the
    // next turn.
    using Step = std::function<bool()>;

    explicit UiWarmUp(QStringList symbols, std::vector<Step> windowSteps = {},
                      QObject* parent = nullptr);

    void start();
    bool isFinished() const { return finished_; }

  signals:
    void finished();

  private:
    void runNextStep();

    QStringList symbols_;
    std::vector<Step> windowSteps_;
    std::deque<Step> steps_;
    // Brings the next step: a timer, so that the loop's other timers run between steps (with a
    // chain of posted calls they run only after every few steps).
    QTimer nextStep_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace quillorbit
