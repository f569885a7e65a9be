#pragma once

// The application as a user meets it: the real program (every part `quillorbit` makes, with
// the system's services) in this process, on the private X server of the test session under a
// window manager, with a private home, data and settings folder. Tests drive it with real
// input through the X server (xdotool), look at it through screenshots of the X server's
// screen, and check what lands on disk. They read the program's state to check results, never
// to act.

#include "model/RecordingProject.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace quillorbit {
class QuillOrbitApp;
class MainWindow;
class HomeView;
class EditorWindow;
}  // namespace quillorbit

namespace quillorbit::testing {

// A recording in the library, as a finished recording leaves it.
struct UserRecording {
    RecordingProject project;
    QString folder;
    QString moviePath;
};

// A movie whose every frame is one solid colour that names its frame: frame n shows
// `countingColour(n)`, so a screenshot tells which frame is on screen.
struct CountingMovie {
    QSize size{320, 180};
    int fps = 30;
    double seconds = 4.0;
};

class UserSession {
  public:
    // Starts the window manager and the program, shows its window and waits until the library
    // has loaded. Recordings stored before the program starts are listed by it.
    explicit UserSession(std::function<void(UserSession&)> beforeStart = {});
    ~UserSession();
    UserSession(const UserSession&) = delete;
    UserSession& operator=(const UserSession&) = delete;

    QuillOrbitApp& app() const { return *app_; }
    MainWindow& window() const;
    HomeView& home() const;
    const QTemporaryDir& folder() const { return dir_; }

    // A recording in the recordings folder with a counting movie (no sound, no cursor).
    // Call from `beforeStart`, or call `home().loadRecentRecordings()` after.
    UserRecording storeCountingRecording(const QString& title, CountingMovie movie = {});

    // Clicks the library card of `title` and waits until the editor is on screen.
    EditorWindow& openRecording(const QString& title);
    // Waits until the editor that is opening is on screen, its preview shown and the window
    // grown for it.
    EditorWindow& editorOnScreen();

    // --- real input, through the X server ---
    // Runs xdotool with `args`, keeping this program's event loop running meanwhile, then
    // lets the program take the events it caused.
    void xdotool(const QStringList& args);
    // Moves the pointer to the screen point `global`.
    void moveTo(QPoint global);
    void click(QWidget* widget, QPoint local = {-1, -1}, int button = 1);
    void clickGlobal(QPoint global, int button = 1);
    // A press at `from`, moved in steps to `to`, released there (widget coordinates).
    void drag(QWidget* widget, QPoint from, QPoint to);
    // `clicks` wheel steps over the widget's point: positive scrolls down.
    void wheel(QWidget* widget, QPoint local, int clicks);
    // Keys in xdotool's names ("ctrl+k", "Return", "space"); `type` types text.
    void key(const QString& keys);
    void type(const QString& text);
    // Moves the keyboard focus to the window as a user's click on its title would.
    void focusWindow(QWidget* window);

    // --- what the window manager is told ---
    // The smallest size of `window` in its size hints (WM_NORMAL_HINTS), as the window manager
    // reads them; an empty size when they name none.
    static QSize windowManagerMinimum(const QWidget& window);

    // --- what the screen shows ---
    QImage screenshot(QRect global) const;
    QImage screenshot(QWidget* widget) const;
    static QColor countingColour(int frame);
    // The frame number modulo 64 that a counting colour names; -1 when the colour names none.
    static int countingFrame(QColor colour);

    // Spins the event loop until `done` holds; false when `timeout` passes first.
    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Lets the program run for `ms` milliseconds (to take events or repaint).
    static void settle(int ms = 100);

    // The visible button that reads `text` in the main window; fails the test when none does.
    QAbstractButton* button(const QString& text) const;

    // Finds the one visible widget of type T (named `name`, when given) in the program's
    // windows.
    template <class T>
    T* find(const QString& name = {}) const {
        for (QWidget* top : topLevels()) {
            const auto found = top->findChildren<T*>(name);
            for (T* w : found) {
                if (w->isVisible()) {
                    return w;
                }
            }
            if (auto* self = qobject_cast<T*>(top);
                self && self->isVisible() && (name.isEmpty() || self->objectName() == name)) {
                return self;
            }
        }
        return nullptr;
    }

  private:
    static QList<QWidget*> topLevels();
    void startWindowManager();

    QTemporaryDir dir_;
    QProcess windowManager_;
    std::unique_ptr<QuillOrbitApp> app_;
};

}  // namespace quillorbit::testing
