#include "export/ExportTemporaryFolder.h"

#include "export/ExportTestSupport.h"
#include "platform/base/Error.h"
#include "support/QtPrinters.h"
#include "support/UnprivilegedRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <optional>

namespace quillorbit {
namespace {

struct Entry {
    mode_t mode = 0;  // type and permission bits, the link itself when it is one
    uid_t owner = 0;
};

Entry entryAt(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {st.st_mode, st.st_uid};
}

class ExportTemporaryFolderTest : public ::testing::Test {
  protected:
    QString path() const { return dir_.filePath("private"); }
    // The case name and message `prepare` fails with; empty when it succeeds.
    std::pair<QString, QString> failure() const {
        try {
            EXPECT_EQ(ExportTemporaryFolder::prepare(path()), path());
        } catch (const Error& e) {
            return {e.caseName(), e.userMessage()};
        }
        return {};
    }
    QTemporaryDir dir_;
};

TEST_F(ExportTemporaryFolderTest, ItIsInTheUsersCacheFolderAndMadeWithItsParentsWhenUsed) {
    const QString shared = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const testing::TemporaryFolderOverride tmpdir(shared);
    // A new account: not even the cache folder exists yet.
    const QString cache = dir_.filePath("home/.cache");
    const testing::EnvironmentOverride cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString folder = ExportTemporaryFolder::defaultPath();
    // The same for every program of the application's, whatever its name.
    EXPECT_EQ(folder, cache + "/QuillOrbit/export-tmp");
    EXPECT_FALSE(QFileInfo::exists(cache));  // not made until it is used

    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    for (QString made = folder; made != dir_.path(); made = QFileInfo(made).path()) {
        const Entry entry = entryAt(made);
        EXPECT_TRUE(S_ISDIR(entry.mode)) << made.toStdString();
        EXPECT_EQ(entry.mode & 07777, 0700u) << made.toStdString();
        EXPECT_EQ(entry.owner, ::geteuid()) << made.toStdString();
    }
    // Ready again as it is, with what is in it.
    QFile inside(QDir(folder).filePath("keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    EXPECT_TRUE(inside.exists());
    // The shared temporary folder is not used at all.
    EXPECT_TRUE(QDir(shared).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Whatever another user puts in the shared temporary folder, under any name an export once
// used there, exports still have their folder.
TEST_F(ExportTemporaryFolderTest, WhatOthersLeaveInTheSharedTemporaryFolderBlocksNothing) {
    const QString shared = dir_.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    const testing::TemporaryFolderOverride tmpdir(shared);
    const testing::EnvironmentOverride cacheHome("XDG_CACHE_HOME",
                                                 QFile::encodeName(dir_.filePath("cache")));
    const QString taken = QDir(shared).filePath(QStringLiteral("quillorbit-%1").arg(::geteuid()));
    QFile squatter(taken);
    ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    squatter.close();
    ASSERT_TRUE(QFile::link(taken, QDir(shared).filePath("export-tmp")));

    const QString folder = ExportTemporaryFolder::defaultPath();
    EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo(taken).isFile());  // nothing of theirs is touched
}

// A level of the user's own whose mode was changed, even to let nobody in, gets 0700 again; as
// a user without root's privileges sees it, for root enters any folder.
TEST_F(ExportTemporaryFolderTest, AWiderOrNarrowerModeIsSetBackToPrivate) {
    const QString folder = dir_.filePath("QuillOrbit/export-tmp");
    for (const char* level : {"QuillOrbit/export-tmp", "QuillOrbit"}) {
        for (const mode_t mode : {0777, 0755, 0750, 0500, 0000, 01777}) {
            SCOPED_TRACE(::testing::Message() << level << " " << std::oct << mode);
            ASSERT_TRUE(QDir().mkpath(folder));
            UnprivilegedRun::handOver(dir_.path());
            ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath(level)).constData(), mode), 0);
            EXPECT_EQ(UnprivilegedRun::run([&] {
                          try {
                              return ExportTemporaryFolder::prepare(folder) == folder
                                         ? QString()
                                         : QStringLiteral("another path");
                          } catch (const Error& e) {
                              return e.userMessage();
                          }
                      }),
                      "");
            EXPECT_EQ(entryAt(dir_.filePath("QuillOrbit")).mode & 07777, 0700u);
            EXPECT_EQ(entryAt(folder).mode & 07777, 0700u);
        }
    }
}

TEST_F(ExportTemporaryFolderTest, LinksAndOtherThingsAreRefusedAndLeftAsTheyAre) {
    const QString target = dir_.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        QString message;
    };
    const Case cases[] = {
        {"a link to a folder of the user's", [&] { ASSERT_TRUE(QFile::link(target, path())); },
         "is a link"},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(dir_.filePath("gone"), path())); },
         "is a link"},
        {"a plain file",
         [&] {
             QFile f(path());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        c.make();
        const Entry before = entryAt(path());
        EXPECT_EQ(failure(),
                  (std::pair<QString, QString>("unsafeTemporaryFolder",
                                               "The temporary folder “" + path() + "” " +
                                                   c.message + ", so exports can’t use it.")))
            << c.what;
        EXPECT_EQ(entryAt(path()).mode, before.mode) << c.what;
        EXPECT_EQ(entryAt(target).mode & 07777, 0755u) << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath("gone"))) << c.what;
        ASSERT_TRUE(QFile::remove(path())) << c.what;
    }
}

// Every level of the application's own is opened without following a link: a link at
// "QuillOrbit" is refused as one at "export-tmp" is, and nothing is made where it leads. The
// cache folder itself is the user's to place, a link included.
TEST_F(ExportTemporaryFolderTest, ALinkAtALevelOfItsOwnIsRefused) {
    const QString elsewhere = dir_.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    const QString cache = dir_.filePath("cache");
    const testing::EnvironmentOverride cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
    struct Case {
        const char* what;
        std::function<void()> make;
        QString refused;  // the level refused and why; empty: the folder is made
    };
    const Case cases[] = {
        {"a link at QuillOrbit",
         [&] {
             ASSERT_TRUE(QDir().mkpath(cache));
             ASSERT_TRUE(QFile::link(elsewhere, cache + "/QuillOrbit"));
         },
         cache + "/QuillOrbit” is a link"},
        {"a file at QuillOrbit",
         [&] {
             ASSERT_TRUE(QDir().mkpath(cache));
             QFile f(cache + "/QuillOrbit");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         cache + "/QuillOrbit” is not a folder"},
        {"the cache folder a link", [&] { ASSERT_TRUE(QFile::link(elsewhere, cache)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const QString folder = ExportTemporaryFolder::defaultPath();
        ASSERT_EQ(folder, cache + "/QuillOrbit/export-tmp");
        try {
            EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
            EXPECT_TRUE(c.refused.isEmpty()) << "prepared";
            EXPECT_EQ(entryAt(elsewhere + "/QuillOrbit/export-tmp").mode & 07777, 0700u);
        } catch (const Error& e) {
            EXPECT_EQ(e.caseName(), "unsafeTemporaryFolder");
            EXPECT_EQ(e.userMessage(),
                      "The temporary folder “" + c.refused + ", so exports can’t use it.");
            EXPECT_TRUE(QDir(elsewhere).isEmpty());
        }
        EXPECT_EQ(entryAt(elsewhere).mode & 07777, 0755u);
        if (QFileInfo(cache).isSymLink()) {
            ASSERT_TRUE(QFile::remove(cache));
        } else {
            ASSERT_TRUE(QDir(cache).removeRecursively());  // a link in it goes as a link
        }
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    }
}

// Where the folder lies follows what the environment says of the user's folders. A relative
// XDG_CACHE_HOME counts as none. Without a home folder there is no cache folder: a private
// runtime folder takes its place, else a folder made for the program, with a name nobody can
// foresee, in the system's temporary folder.
TEST_F(ExportTemporaryFolderTest, ItsPlaceFollowsTheUsersFolders) {
    const QString shared = dir_.filePath("shared");
    const QString home = dir_.filePath("home");
    const QString privateRuntime = dir_.filePath("run");
    const QString openRuntime = dir_.filePath("run-open");
    for (const QString& made : {shared, home, privateRuntime, openRuntime}) {
        ASSERT_TRUE(QDir().mkpath(made));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(privateRuntime).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(openRuntime).constData(), 0755), 0);
    const testing::TemporaryFolderOverride tmpdir(shared);
    // Relative names would be taken in the test's folder.
    const testing::CurrentFolderOverride current(dir_.path());
    using Value = std::optional<QByteArray>;
    const auto set = [](const QString& path) { return Value(QFile::encodeName(path)); };
    struct Case {
        const char* what;
        testing::UserFolders folders;
        QString base;  // empty: a new private folder in the temporary folder
    };
    const Case cases[] = {
        {"an absolute cache folder",
         {set(dir_.filePath("cache")), set(home), {}},
         dir_.filePath("cache")},
        {"a relative cache folder", {Value("rel/cache"), set(home), {}}, home + "/.cache"},
        {"only a home folder", {{}, set(home), set(privateRuntime)}, home + "/.cache"},
        {"no home, a private runtime folder", {{}, {}, set(privateRuntime)}, privateRuntime},
        {"no home, a runtime folder others can enter", {{}, {}, set(openRuntime)}, ""},
        {"no home, a relative runtime folder", {{}, {}, Value("run")}, ""},
        {"no home, no runtime folder", {{}, {}, {}}, ""},
        {"a relative home", {{}, Value("home"), {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::UserFoldersOverride userFolders(c.folders);
        const QString folder = ExportTemporaryFolder::defaultPath();
        ASSERT_TRUE(folder.endsWith("/QuillOrbit/export-tmp")) << folder.toStdString();
        const QString base = folder.chopped(QStringLiteral("/QuillOrbit/export-tmp").size());
        if (c.base.isEmpty()) {
            ASSERT_EQ(QFileInfo(base).path(), shared);
            ASSERT_TRUE(QFileInfo(base).fileName().startsWith("quillorbit-")) << base.toStdString();
            const Entry made = entryAt(base);
            EXPECT_TRUE(S_ISDIR(made.mode));
            EXPECT_EQ(made.mode & 07777, 0700u);
            EXPECT_EQ(made.owner, ::geteuid());
            // The same folder for the next export.
            EXPECT_EQ(ExportTemporaryFolder::defaultPath(), folder);
        } else {
            ASSERT_EQ(base, c.base);
        }
        EXPECT_EQ(ExportTemporaryFolder::prepare(folder), folder);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(entryAt(folder).mode & 07777, 0700u);
    }
    // Nothing was made under a relative name.
    for (const char* relative : {"rel", "QuillOrbit"}) {
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath(relative))) << relative;
    }
}

// Programs run one after the other without a home folder share one private folder in the
// system's temporary folder, and leave no new one each. A folder of that name that is not
// theirs alone (another user's, a link, one others can enter) is neither used nor touched.
TEST_F(ExportTemporaryFolderTest, RunsWithoutAHomeShareOnePrivateFolder) {
    const QString shared = dir_.filePath("shared");
    const QString target = dir_.filePath("target");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(target, shared + "/quillorbit-Linked"));
    struct Squatter {
        const char* name;
        mode_t mode;
        uid_t owner;
    };
    QList<Squatter> squatters{{"quillorbit-Opened", 0755, ::geteuid()}};
    if (::geteuid() == 0) {
        squatters.append({"quillorbit-Others", 0700, 65534});  // giving it away needs root
    }
    for (const Squatter& s : squatters) {
        const QByteArray path = QFile::encodeName(shared + "/" + s.name);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path)));
        ASSERT_EQ(::chown(path.constData(), s.owner, s.owner), 0);
        ASSERT_EQ(::chmod(path.constData(), s.mode), 0);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* unset : {"HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        environment.remove(unset);
    }
    environment.insert("TMPDIR", shared);
    QStringList used;
    for (int run = 0; run < 3; ++run) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QO_EXPORT_FOLDER_RUN), {});
        ASSERT_TRUE(program.waitForFinished(60000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        used.append(QString::fromUtf8(program.readAllStandardOutput()).trimmed());
    }
    QStringList made =
        QDir(shared).entryList({"quillorbit-*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    made.removeOne("quillorbit-Linked");
    for (const Squatter& s : squatters) {
        EXPECT_TRUE(made.removeOne(s.name)) << s.name;
    }
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    const QString own = shared + "/" + made.first();
    EXPECT_EQ(used, QStringList(3, own + "/QuillOrbit/export-tmp"));
    const Entry entry = entryAt(own);
    EXPECT_TRUE(S_ISDIR(entry.mode));
    EXPECT_EQ(entry.mode & 07777, 0700u);
    EXPECT_EQ(entry.owner, ::geteuid());
    for (const Squatter& s : squatters) {
        const Entry entry = entryAt(shared + "/" + s.name);
        EXPECT_EQ(entry.mode & 07777, s.mode) << s.name;
        EXPECT_TRUE(QDir(shared + "/" + s.name)
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << s.name;
    }
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ExportTemporaryFolderTest, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    ASSERT_TRUE(QDir().mkpath(path()));
    ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0777), 0);
    EXPECT_EQ(failure(), (std::pair<QString, QString>(
                             "unsafeTemporaryFolder",
                             "The temporary folder “" + path() +
                                 "” belongs to another user, so exports can’t use it.")));
    const Entry after = entryAt(path());
    EXPECT_EQ(after.owner, 65534u);
    EXPECT_EQ(after.mode & 07777, 0777u);  // not touched
}

TEST_F(ExportTemporaryFolderTest, AFolderThatCannotBeMadeGivesTheSystemsReason) {
    QFile file(dir_.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString inFile = dir_.filePath("file/private");
    try {
        (void)ExportTemporaryFolder::prepare(inFile);
        ADD_FAILURE() << "made in a file";
    } catch (const Error& e) {
        EXPECT_EQ(e.caseName(), "temporaryFolderFailed");
        EXPECT_EQ(e.userMessage(),
                  "The temporary folder “" + inFile + "” couldn’t be used: Not a directory");
    }
}

}  // namespace
}  // namespace quillorbit
