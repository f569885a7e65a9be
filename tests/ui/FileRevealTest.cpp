/*
 * Runs the folder reveal against small shell scripts in a temporary folder, which puts the exit
 * code under the test's control and records the argument passed. Each case starts a reveal, waits
 * for its callback and compares the reported outcome.
 */
#include "support/WaitUntil.h"
#include "ui/common/FileReveal.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace quillorbit {
namespace {

// The folder opener is told the folder and its outcome is what the reveal reports: an opener
// that fails or cannot be started showed nothing.
TEST(FileReveal, OpenFolderReportsWhatTheOpenerDid) {
    QTemporaryDir dir;
    const QString record = dir.filePath("argument");
    const auto opener = [&](const QString& name, int exitCode) {
        const QString path = dir.filePath(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // printf with %s adds no newline, so the record can be compared byte for byte with the
        // folder.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(record)
                         .arg(exitCode)
                         .toUtf8());
        // Must come before the script is run: closing flushes the text, and Linux refuses to
        // execute a file still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    struct Case {
        QString opener;
        bool shown;
    };
    const QList<Case> cases{{opener("opens", 0), true},
                            {opener("no-handler", 3), false},
                            {dir.filePath("missing"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener.toStdString());
        // Otherwise an opener that wrote nothing could pass on the previous case's record.
        QFile::remove(record);
        // Empty means not answered yet, which keeps a reported false distinct from a callback
        // still to come.
        std::optional<bool> shown;
        FileReveal::openFolder(
            "/data/rec", [&](bool s) { shown = s; }, c.opener);
        ASSERT_TRUE(testing::spinUntil([&] { return shown.has_value(); }));
        EXPECT_EQ(*shown, c.shown);
        if (QFile::exists(c.opener)) {
            QFile argument(record);
            ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
            EXPECT_EQ(argument.readAll(), "/data/rec");
        }
    }
}

}  // namespace
}  // namespace quillorbit
