#pragma once

#include <QMainWindow>

#include <functional>
#include <optional>

class QMenu;

namespace quillorbit {

class ExportKeeper;
class HomeView;
class SettingsStore;

// The main window "QuillOrbit" around the home screen: its frame is kept in the settings
// store under "QuillOrbitMainWindow", its "Recording" menu holds the tray's commands, and it
// grows to the screen's available area when the editor opens and takes its home size back
// when the editor closes. Its size limits are those of what it shows, with its menu bar: the
// home screen's minimum, the open editor's while there is one, and the window manager is told
// each time they change. The whole display is recorded, this window included, so while a
// recording runs, from before its first frame, the window gets out of the way: it becomes the
// recording controls alone, in a corner of the recorded display above other windows, and takes
// its previous frame back when the recording ends or its start fails. Closing it while a recording
// runs asks first, then stops and saves the recording; closing it while an export runs asks
// whether to quit anyway or wait; an open editor saves before it goes.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    static QString frameKey() { return QStringLiteral("QuillOrbitMainWindow"); }

    MainWindow(HomeView* home, SettingsStore& settings, QWidget* parent = nullptr);

    HomeView* home() const { return home_; }
    QMenu* recordingMenu() const { return recordingMenu_; }
    // Brings the window forward (window managers may refuse the focus).
    void activate();
    // Grows the window for the editor, 80 ms from now.
    void expandForEditor();
    // Whether the window is the recording controls alone.
    bool showsControlsOnly() const { return frameBeforeRecording_.has_value(); }

    // The question asked before closing while recording; tests answer it.
    void setQuitQuestion(std::function<bool()> ask) { askToStop_ = std::move(ask); }
    // The application's exports: closing while one runs asks first (quit anyway, which stops
    // it, or wait for it). `keeper` must outlive the window.
    void watchExports(const ExportKeeper* keeper) { exports_ = keeper; }
    // The question asked before closing while an export runs (true: quit anyway); tests
    // answer it.
    void setExportQuitQuestion(std::function<bool()> ask) { askToQuitExport_ = std::move(ask); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void saveFrame();
    void controlsChanged(bool controlsOnly);
    void placeControls();
    void returnToHomeFrame();

    HomeView* home_;
    SettingsStore& settings_;
    QMenu* recordingMenu_ = nullptr;
    std::function<bool()> askToStop_;
    const ExportKeeper* exports_ = nullptr;
    std::function<bool()> askToQuitExport_;
    // A recording is being stopped before the window closes.
    bool stoppingToClose_ = false;
    bool closing_ = false;
    // While the window is the recording controls: its frame before, as saveGeometry() has it.
    std::optional<QByteArray> frameBeforeRecording_;
    // The frame the editor enlarged.
    std::optional<QRect> frameBeforeEditor_;
};

}  // namespace quillorbit
