#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

namespace quillorbit {

// Loads ahead what the first window of a process would otherwise load inside one turn of the
// event loop: the font database (fontconfig's configuration and font list) on a worker thread,
// then on the main thread, one short step per turn, each text style's font with the glyphs of
// printable ASCII (engines and glyph caches belong to a thread), and the icon theme with the
// pictures of the given symbol names at the sizes the views use, then those of every other
// symbol the windows use (the editor's among them). Start it early, before the first sheet
// opens; `finished` follows the last step. A start while it runs changes nothing;
// a start after the end only reports `finished` again.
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
