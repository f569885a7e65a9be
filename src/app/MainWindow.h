#pragma once

#include <QMainWindow>

#include <functional>

class QMenu;

namespace quillorbit {

class HomeView;
class SettingsStore;

// The main window "QuillOrbit" around the home screen: its frame is kept in the settings
// store under "QuillOrbitMainWindow", its "Recording" menu holds the tray's commands, and it
// grows to the screen's available area when the editor opens. Closing it while a recording
// runs asks first, then stops and saves the recording; an open editor saves before it goes.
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

    // The question asked before closing while recording; tests answer it.
    void setQuitQuestion(std::function<bool()> ask) { askToStop_ = std::move(ask); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void saveFrame();

    HomeView* home_;
    SettingsStore& settings_;
    QMenu* recordingMenu_ = nullptr;
    std::function<bool()> askToStop_;
    // A recording is being stopped before the window closes.
    bool stoppingToClose_ = false;
    bool closing_ = false;
};

}  // namespace quillorbit
