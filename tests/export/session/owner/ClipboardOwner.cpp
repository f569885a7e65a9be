// Test helper: copies an exported file to the clipboard through ClipboardHelper and the
// system pasteboard, prints "ready", and keeps serving the clipboard until its standard input
// closes (or one minute passes).
// Usage: clipboard_owner video|gif <file>
#include "export/ClipboardHelper.h"
#include "platform/base/Error.h"
#include "platform/desktop/SystemPasteboard.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <unistd.h>
#include <cstdio>

using namespace quillorbit;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: clipboard_owner video|gif <file>\n");
        return 2;
    }
    SystemPasteboard pasteboard;
    const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]));
    try {
        if (qstrcmp(argv[1], "gif") == 0) {
            ClipboardHelper::copyGIFToClipboard(url, pasteboard);
        } else {
            ClipboardHelper::copyVideoToClipboard(url, pasteboard);
        }
    } catch (const Error& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    QTimer::singleShot(60'000, &app, &QGuiApplication::quit);
    return app.exec();
}
