/*
 * Checks on real files in a temporary directory that renameNoReplace moves files and folders,
 * returns an error text instead of overwriting, and reports success as nullopt.
 */
#include "platform/desktop/FileOperations.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quillorbit;

namespace {
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
QByteArray readFile(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened distinct from an empty one, so a failed read
    // cannot pass for content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(FileOperations, RenameNoReplaceNeverOverwrites) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    const QString b = dir.filePath("b.txt");
    writeFile(a, "A");
    writeFile(b, "B");

    const auto error = FileOperations::renameNoReplace(a, b);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(readFile(a), "A");
    EXPECT_EQ(readFile(b), "B");

    // Relies on the refused rename having left a.txt in place; the dotted name is still free, so
    // this one must succeed.
    EXPECT_EQ(FileOperations::renameNoReplace(a, dir.filePath(".a.txt")), std::nullopt);
    EXPECT_EQ(readFile(dir.filePath(".a.txt")), "A");
    EXPECT_FALSE(QFile::exists(a));

    // Folders move too, and a missing source is an error.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder")));
    writeFile(dir.filePath("folder/inside"), "I");
    EXPECT_EQ(FileOperations::renameNoReplace(dir.filePath("folder"), dir.filePath(".folder")),
              std::nullopt);
    EXPECT_EQ(readFile(dir.filePath(".folder/inside")), "I");
    EXPECT_TRUE(
        FileOperations::renameNoReplace(dir.filePath("none"), dir.filePath("x")).has_value());
}
