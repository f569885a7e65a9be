#include "UserSession.h"

#include "app/MainWindow.h"
#include "app/QuillOrbitApp.h"
#include "model/ProjectLibrary.h"
#include "platform/MediaTestSupport.h"
#include "ui/editorwindow/EditorWindow.h"
#include "ui/editorwindow/VideoPreviewView.h"
#include "ui/home/DeferredEditorHost.h"
#include "ui/home/HomeView.h"
#include "ui/home/RecordingCard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace quillorbit::testing {

namespace {

// Each colour channel takes one of four levels, so 64 frames have colours of their own and
// a frame's colour survives the movie's compression with a wide margin.
constexpr int kLevel = 85;
// Frame 0 is grey rather than black, so it differs from the black around a picture.
constexpr int kOffset = 21;

QString countingFilter(const CountingMovie& m) {
    const QString channel = QStringLiteral("%1*mod(floor((N+%2)/%3),4)")
                                .arg(kLevel)
                                .arg(kOffset)
                                .arg(QStringLiteral("%1"));
    return QStringLiteral(
               "color=c=black:s=%1x%2:r=%3:d=%4,format=rgb24,"
               "geq=r='%5':g='%6':b='%7'")
        .arg(m.size.width())
        .arg(m.size.height())
        .arg(m.fps)
        .arg(m.seconds)
        .arg(channel.arg(1), channel.arg(4), channel.arg(16));
}

}  // namespace

UserSession::UserSession(std::function<void(UserSession&)> beforeStart) {
    for (const char* sub : {"home", "data", "config", "cache", "Videos", "Pictures"}) {
        QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    }
    qputenv("HOME", (dir_.path() + "/home").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    // No session bus: the accessibility bridge of a real window would otherwise wait on one
    // started on demand, which can hold the program's start indefinitely.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.path() + "/no-session-bus").toUtf8());
    startWindowManager();
    if (beforeStart) {
        beforeStart(*this);
    }
    app_ = std::make_unique<QuillOrbitApp>();
    // The library loads again later (after an editor closes, say): the connection ends with
    // this constructor, whose flag it sets.
    bool loaded = false;
    const QObject scope;
    QObject::connect(&app_->home(), &HomeView::libraryLoaded, &scope, [&loaded] { loaded = true; });
    app_->start();
    EXPECT_TRUE(waitFor([&] { return loaded && app_->window().isVisible(); }))
        << "the library did not load";
    // The window manager has placed and framed the window once it is exposed.
    EXPECT_TRUE(waitFor([&] { return app_->window().windowHandle()->isExposed(); }));
    settle(200);
}

UserSession::~UserSession() {
    if (::testing::Test::HasFailure()) {
        // What the screen showed, beside the test's build folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString path =
            QStringLiteral("%1/%2.%3-failure.png")
                .arg(QDir::currentPath(), QString::fromUtf8(info->test_suite_name()),
                     QString::fromUtf8(info->name()));
        if (screenshot(QGuiApplication::primaryScreen()->geometry()).save(path)) {
            std::printf("screen at the failure: %s\n", qPrintable(path));
        }
    }
    if (app_) {
        // Quit as a user does, through the window: an open editor saves and closes, a
        // recording under way stops and saves.
        app_->window().setQuitQuestion([] { return true; });
        app_->window().close();
        waitFor([this] { return !app_->window().isVisible(); });
        app_.reset();
    }
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        if (!windowManager_.waitForFinished(3000)) {
            windowManager_.kill();
            windowManager_.waitForFinished(3000);
        }
    }
}

void UserSession::startWindowManager() {
    // Openbox with its stock configuration: it frames, places and focuses windows as a
    // desktop's window manager does.
    windowManager_.setProgram(QStringLiteral("openbox"));
    // Openbox runs the startup command once it manages windows. A window mapped earlier, while
    // it is still taking the screen, can be left unmapped for good, so nothing may be shown
    // before then.
    const QString ready = dir_.filePath(QStringLiteral("openbox-ready"));
    windowManager_.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                 QStringLiteral("touch '%1'").arg(ready)});
    // Its output goes to a file of its own: a child that kept the test's output open would keep
    // the test runner waiting. It ends with this process, whatever ends it.
    windowManager_.setStandardOutputFile(dir_.filePath(QStringLiteral("openbox.log")));
    windowManager_.setStandardErrorFile(dir_.filePath(QStringLiteral("openbox.log")),
                                        QIODevice::Append);
    windowManager_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    windowManager_.start();
    ASSERT_TRUE(windowManager_.waitForStarted(5000)) << "openbox did not start";
    const bool managing = waitFor([&] { return QFile::exists(ready); });
    ASSERT_TRUE(managing) << "openbox did not take the screen";
}

MainWindow& UserSession::window() const {
    return app_->window();
}

HomeView& UserSession::home() const {
    return app_->home();
}

UserRecording UserSession::storeCountingRecording(const QString& title, CountingMovie movie) {
    UserRecording r;
    const QUuid id = QUuid::createUuid();
    r.folder = ProjectLibrary::createMediaFolder(id);
    r.moviePath = r.folder + QStringLiteral("/raw_video.mov");
    ffmpeg({"-f", "lavfi", "-i", countingFilter(movie), "-c:v", "libx264", "-preset", "ultrafast",
            "-qp", "0", "-pix_fmt", "yuv444p", "-g", QString::number(movie.fps), r.moviePath});
    r.project.id = id;
    r.project.videoFileURL = QUrl::fromLocalFile(r.moviePath);
    r.project.cursorDataFileURL = QUrl::fromLocalFile(r.folder + QStringLiteral("/cursor.json"));
    r.project.duration = MediaTime::fromSeconds(movie.seconds);
    r.project.sourceRect = Rect(0, 0, movie.size.width(), movie.size.height());
    r.project.title = title;
    r.project.createdAt = QDateTime::currentDateTimeUtc();
    r.project.modifiedAt = r.project.createdAt;
    r.project.writeFile(ProjectLibrary::documentPath(id));
    return r;
}

EditorWindow& UserSession::openRecording(const QString& title) {
    RecordingCard* card = nullptr;
    EXPECT_TRUE(waitFor([&] {
        for (RecordingCard* c : window().findChildren<RecordingCard*>()) {
            if (c->isVisible() && c->project().title == title) {
                card = c;
                return true;
            }
        }
        return false;
    })) << "no card for "
        << title.toStdString();
    if (!card) {
        throw std::runtime_error("no library card");
    }
    click(card);
    return editorOnScreen();
}

EditorWindow& UserSession::editorOnScreen() {
    EditorWindow* editor = nullptr;
    // Open once its media has loaded and the preview is on screen.
    EXPECT_TRUE(waitFor(
        [&] {
            editor = find<EditorWindow>();
            return editor && home().editorHost()->isReady() && find<VideoPreviewView>();
        },
        std::chrono::seconds(60)))
        << "the editor did not open";
    if (!editor) {
        throw std::runtime_error("no editor");
    }
    // The window grows to the screen for the editor; wait until it has.
    QRect last;
    waitFor([&] {
        const QRect now = window().frameGeometry();
        const bool still = now == last;
        last = now;
        settle(60);
        return still && now.width() > 1200;
    });
    settle(300);
    return *editor;
}

QAbstractButton* UserSession::button(const QString& text) const {
    for (auto* b : window().findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text() == text) {
            return b;
        }
    }
    ADD_FAILURE() << "no button \"" << text.toStdString() << "\" on screen";
    return nullptr;
}

void UserSession::xdotool(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("xdotool"), args);
    EXPECT_TRUE(p.waitForStarted(5000)) << "xdotool did not start";
    EXPECT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }))
        << "xdotool did not finish: " << args.join(' ').toStdString();
    EXPECT_EQ(p.exitCode(), 0) << "xdotool " << args.join(' ').toStdString();
    settle(50);
}

void UserSession::click(QWidget* widget, QPoint local, int button) {
    if (local == QPoint(-1, -1)) {
        local = widget->rect().center();
    }
    clickGlobal(widget->mapToGlobal(local), button);
}

// xdotool's --sync waits for the pointer to move, and one already at the place never does
// (it gave up after 15 s): a pointer already there is left where it is.
void UserSession::moveTo(QPoint global) {
    if (QCursor::pos() != global) {
        xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    }
}

void UserSession::clickGlobal(QPoint global, int button) {
    moveTo(global);
    xdotool({"click", QString::number(button)});
}

void UserSession::drag(QWidget* widget, QPoint from, QPoint to) {
    const QPoint a = widget->mapToGlobal(from);
    const QPoint b = widget->mapToGlobal(to);
    moveTo(a);
    xdotool({"mousedown", "1"});
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint p = a + (b - a) * i / kSteps;
        moveTo(p);
    }
    xdotool({"mouseup", "1"});
}

void UserSession::wheel(QWidget* widget, QPoint local, int clicks) {
    const QPoint g = widget->mapToGlobal(local);
    moveTo(g);
    const QString button = clicks > 0 ? QStringLiteral("5") : QStringLiteral("4");
    for (int i = 0; i < std::abs(clicks); ++i) {
        xdotool({"click", button});
    }
}

void UserSession::key(const QString& keys) {
    xdotool({"key", "--clearmodifiers", keys});
}

void UserSession::type(const QString& text) {
    xdotool({"type", "--delay", "20", text});
}

void UserSession::focusWindow(QWidget* window) {
    window->activateWindow();
    waitFor([window] { return window->isActiveWindow(); }, std::chrono::seconds(5));
}

QSize UserSession::windowManagerMinimum(const QWidget& window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        ADD_FAILURE() << "no connection to the X server";
        return {};
    }
    // The property is the ICCCM's WM_SIZE_HINTS: 18 words, the flags first, the minimum width
    // and height at words 5 and 6, meant when the flags have PMinSize (1 << 4).
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection.get(), 0, static_cast<xcb_window_t>(window.winId()),
                         XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection.get(), cookie, nullptr), &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 7 * 4) {
        return {};
    }
    const auto* words = static_cast<const int32_t*>(xcb_get_property_value(reply.get()));
    constexpr int32_t kMinimumGiven = 1 << 4;
    if ((words[0] & kMinimumGiven) == 0) {
        return {};
    }
    return {words[5], words[6]};
}

QImage UserSession::screenshot(QRect global) const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage UserSession::screenshot(QWidget* widget) const {
    return screenshot(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

QColor UserSession::countingColour(int frame) {
    frame += kOffset;
    return QColor(kLevel * (frame % 4), kLevel * (frame / 4 % 4), kLevel * (frame / 16 % 4));
}

int UserSession::countingFrame(QColor colour) {
    int frame = 0;
    int scale = 1;
    for (const int v : {colour.red(), colour.green(), colour.blue()}) {
        const int level = (v + kLevel / 2) / kLevel;
        if (std::abs(v - level * kLevel) > kLevel / 3) {
            return -1;
        }
        frame += level * scale;
        scale *= 4;
    }
    return (frame - kOffset + 64) % 64;
}

bool UserSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void UserSession::settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

QList<QWidget*> UserSession::topLevels() {
    return QApplication::topLevelWidgets();
}

}  // namespace quillorbit::testing
