#include "export/ExportTemporaryFolder.h"

#include "platform/base/Error.h"
#include "platform/desktop/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace quillorbit {

namespace {

constexpr mode_t kTemporaryFolderMode = 0700;
// The first level of the application's own in the default path.
QString ownTopLevel() {
    return QStringLiteral("QuillOrbit");
}

Error unsafeTemporaryFolder(const QString& folder, const QString& what) {
    return Error(
        QStringLiteral("unsafeTemporaryFolder"),
        QStringLiteral("The temporary folder “%1” %2, so exports can’t use it.").arg(folder, what));
}

Error temporaryFolderFailure(const QString& folder, int error) {
    return Error(QStringLiteral("temporaryFolderFailed"),
                 QStringLiteral("The temporary folder “%1” couldn’t be used: %2")
                     .arg(folder, QString::fromStdString(std::generic_category().message(error))));
}

// A folder itself (not a link), owned by this user and reachable by nobody else.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it names a private folder of this user's.
QString privateRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime)) {
        return {};
    }
    const QString clean = QDir::cleanPath(runtime);
    return isPrivateFolder(clean) ? clean : QString();
}

// The system's temporary folder as the environment names it ($TMPDIR, else /tmp), also when it
// does not exist (QDir::tempPath() is empty then, which would put a folder made in it at "/").
QString systemTemporaryFolder() {
    const QString found = QDir::tempPath();
    if (!found.isEmpty()) {
        return QDir::cleanPath(found);
    }
    const QString named = qEnvironmentVariable("TMPDIR");
    return QDir::cleanPath(named.isEmpty() ? QStringLiteral("/tmp") : named);
}

// The name of the folders made with mkdtemp in the system's temporary folder.
QString madeFolderPattern() {
    return QStringLiteral("quillorbit-XXXXXX");
}

// A folder that an earlier run made in the temporary folder `shared` and that is still ours
// alone: a folder itself (never a link), owned by this user, with mode 0700. The first by name
// when there are several; nothing when there is none.
QString foundOwnTemporaryFolder(const QString& shared) {
    QString pattern = madeFolderPattern();
    pattern.replace(QLatin1Char('X'), QLatin1Char('?'));
    const QStringList names = QDir(shared).entryList(
        {pattern},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive,
        QDir::Name);
    for (const QString& name : names) {
        const QString path = QDir(shared).filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && (st.st_mode & 07777) == kTemporaryFolderMode) {
            return path;
        }
    }
    return {};
}

// A private folder of this program's in the system's temporary folder, kept for the life of
// the program: the one an earlier run made there when it is still ours alone, else one made
// with mkdtemp; looked for again when the temporary folder changes or the folder is no longer
// private. So runs without a home folder share one folder and leave no new one each. Nothing
// when the temporary folder is not an absolute path or takes no new folder.
QString madePrivateTemporaryFolder() {
    static std::mutex guard;
    static QString made;  // guarded by guard
    const std::lock_guard lock(guard);
    const QString shared = systemTemporaryFolder();
    if (!QDir::isAbsolutePath(shared)) {
        return {};
    }
    if (!made.isEmpty() && QDir::cleanPath(made + QStringLiteral("/..")) == shared &&
        isPrivateFolder(made)) {
        return made;
    }
    made = foundOwnTemporaryFolder(shared);
    if (made.isEmpty()) {
        QByteArray name = QFile::encodeName(shared + QLatin1Char('/') + madeFolderPattern());
        made = ::mkdtemp(name.data()) ? QFile::decodeName(name) : QString();
    }
    return made;
}

// Makes the missing folders above `path` with mode 0700, outermost first. A failure is left
// for the opening of `path` to report.
void makeMissingFolders(const QByteArray& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) == 0) {
        return;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        makeMissingFolders(path.left(slash));
    }
    ::mkdir(path.constData(), kTemporaryFolderMode);
}

// A descriptor that is closed when it goes.
class FolderDescriptor {
  public:
    explicit FolderDescriptor(int fd = -1) : fd_(fd) {}
    ~FolderDescriptor() { reset(-1); }
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// Makes the level `name` in the folder open at `parent` when missing and opens it without
// following a link; gives a level of this user's the private mode. `shown` is its path, for
// messages.
int openOwnLevel(int parent, const QByteArray& name, const QString& shown) {
    if (::mkdirat(parent, name.constData(), kTemporaryFolderMode) != 0 && errno != EEXIST) {
        throw temporaryFolderFailure(shown, errno);
    }
    // O_PATH: a level of this user's whose mode lets nobody in is still opened, and mended.
    FolderDescriptor level(
        ::openat(parent, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (level.get() < 0) {
        const int error = errno;
        struct stat st {};
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            throw unsafeTemporaryFolder(shown, QStringLiteral("is a link"));
        }
        if (error == ENOTDIR) {
            throw unsafeTemporaryFolder(shown, QStringLiteral("is not a folder"));
        }
        throw temporaryFolderFailure(shown, error);
    }
    // Looked at through the level opened, never through its name again.
    struct stat st {};
    if (::fstat(level.get(), &st) != 0) {
        throw temporaryFolderFailure(shown, errno);
    }
    if (st.st_uid != ::geteuid()) {
        throw unsafeTemporaryFolder(shown, QStringLiteral("belongs to another user"));
    }
    if ((st.st_mode & 07777) != kTemporaryFolderMode) {
        // A descriptor opened for its path alone cannot change the mode; the name in the
        // parent can, and the folder opened must have the mode afterwards.
        if (::fchmodat(parent, name.constData(), kTemporaryFolderMode, 0) != 0) {
            throw temporaryFolderFailure(shown, errno);
        }
        if (::fstat(level.get(), &st) != 0) {
            throw temporaryFolderFailure(shown, errno);
        }
        if ((st.st_mode & 07777) != kTemporaryFolderMode) {
            throw temporaryFolderFailure(shown, EPERM);
        }
    }
    return level.release();
}

}  // namespace

QString ExportTemporaryFolder::ownCacheFolder() {
    QString base = DataFolders::userCacheHome();
    if (base.isEmpty()) {
        base = privateRuntimeFolder();
    }
    if (base.isEmpty()) {
        base = madePrivateTemporaryFolder();
    }
    if (base.isEmpty()) {
        return {};
    }
    return QDir(base).filePath(ownTopLevel());
}

QString ExportTemporaryFolder::defaultPath() {
    const QString own = ownCacheFolder();
    return own.isEmpty() ? QString() : QDir(own).filePath(QStringLiteral("export-tmp"));
}

QString ExportTemporaryFolder::prepare(const QString& folder) {
    if (folder.isEmpty()) {
        throw Error(QStringLiteral("temporaryFolderFailed"),
                    QStringLiteral("No private folder for temporary files could be found or "
                                   "made: no home folder is known and the system’s temporary "
                                   "folder “%1” takes no new folder.")
                        .arg(systemTemporaryFolder()));
    }
    // No trailing "/": a link at the path itself must not be followed.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList levels = path.split(QLatin1Char('/'));
    const qsizetype own = levels.lastIndexOf(ownTopLevel());
    const qsizetype firstOwn = own > 0 ? own : levels.size() - 1;
    const QString base = levels.mid(0, firstOwn).join(QLatin1Char('/'));
    const QByteArray baseName = base.isEmpty() ? QByteArray("/") : QFile::encodeName(base);

    makeMissingFolders(baseName);
    FolderDescriptor current(::open(baseName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) {
        throw temporaryFolderFailure(path, errno);
    }
    QString shown = base;
    for (qsizetype i = firstOwn; i < levels.size(); ++i) {
        shown += QLatin1Char('/') + levels.at(i);
        current.reset(openOwnLevel(current.get(), QFile::encodeName(levels.at(i)), shown));
    }
    return path;
}

}  // namespace quillorbit
