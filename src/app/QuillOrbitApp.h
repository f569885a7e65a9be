#pragma once

#include <memory>

namespace quillorbit {

class AppDelegate;
class CommandBus;
class ExportKeeper;
class HomeView;
class KeyboardShortcutManager;
class MainWindow;
class RecordingVM;
class SettingsStore;
class SettingsUserDefaults;
class UiWarmUp;

// The program: the settings, the command bus, the keyboard shortcuts, the one recording
// controller, the main window with the home screen, and the tray, made around the running
// QApplication. `run` is the whole program: one application per user data folder (a second
// start brings the first one's window forward and ends).
class QuillOrbitApp {
  public:
    QuillOrbitApp();
    ~QuillOrbitApp();
    QuillOrbitApp(const QuillOrbitApp&) = delete;
    QuillOrbitApp& operator=(const QuillOrbitApp&) = delete;

    // Shows the main window, brings it forward and starts loading what the first windows use;
    // clears what killed exports of earlier runs left, in the background.
    void start();

    MainWindow& window() const { return *window_; }
    HomeView& home() const { return *home_; }
    AppDelegate& delegate() const { return *delegate_; }
    CommandBus& bus() const { return *bus_; }
    ExportKeeper& exports() const { return *exports_; }

    static int run(int argc, char** argv);

  private:
    // Declared in the order they are made; destroyed the other way round.
    std::unique_ptr<SettingsUserDefaults> defaults_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<CommandBus> bus_;
    std::unique_ptr<KeyboardShortcutManager> shortcuts_;
    std::unique_ptr<RecordingVM> recordingVM_;
    // Exports that outlive their editor; after the window, whose editor may hand one over.
    std::unique_ptr<ExportKeeper> exports_;
    HomeView* home_ = nullptr;  // owned by the window
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<UiWarmUp> warmUp_;
};

}  // namespace quillorbit
