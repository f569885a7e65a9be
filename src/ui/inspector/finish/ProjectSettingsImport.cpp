/*
 * Reads a settings file under a size limit and merges its JSON into a copy of a project.
 * readData() yields bytes, and apply() decides which of two forms they hold, decodes and sanitises
 * it, drops unusable file references and returns the result with their count. That count is what
 * importedStatus() words for the user. Failures are thrown, and the project passed in is never
 * changed.
 */
#include "ui/inspector/finish/ProjectSettingsImport.h"

#include "model/JsonFile.h"
#include "ui/inspector/finish/ProjectSettingsSnapshot.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace quillorbit {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // A negative value means open() failed, so there is nothing to close.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time, possibly after the number had been
    // reused for another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

Error readError(const QString& path, const char* what, int error) {
    // The three-argument arg() replaces all the markers in one pass, so a file name that itself
    // contains "%2" is left as it is. `what` completes the sentence, as in "couldn’t be opened".
    return Error(QStringLiteral("readFailed"),
                 QStringLiteral("The file “%1” couldn’t be %2: %3")
                     .arg(QFileInfo(path).fileName(), QLatin1String(what),
                          QString::fromLocal8Bit(std::strerror(error))));
}

Error tooLarge() {
    return Error(QStringLiteral("fileTooLarge"),
                 ProjectSettingsImport::tooLargeMessage(ProjectSettingsImport::kMaxBytes));
}

// Every key of the style's JSON form, optional ones included.
const QStringList& styleKeys() {
#define QUILLORBIT_STYLE_KEY(type, name, def, rule) QStringLiteral(#name),
    // The field list macro is expanded with a macro that turns each field name into a string, so a
    // field added to the style is recognised without a change here. The list is built once, on
    // first use.
    static const QStringList keys{QUILLORBIT_STYLE_PRESET_FIELDS(QUILLORBIT_STYLE_KEY)};
#undef QUILLORBIT_STYLE_KEY
    return keys;
}

bool holdsStyleKey(const QJsonObject& object) {
    for (const QString& key : styleKeys()) {
        if (object.contains(key)) {
            return true;
        }
    }
    return false;
}

// An unset reference counts as usable, so it is not reported as dropped.
bool isUsableFile(const std::optional<QUrl>& url) {
    if (!url) {
        return true;
    }
    return url->isLocalFile() && QFileInfo(url->toLocalFile()).isFile();
}

}  // namespace

QByteArray ProjectSettingsImport::readData(const QString& path) {
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        throw readError(path, "opened", errno);
    }
    struct stat info {};
    // Type and size are taken from the open descriptor, not the path, so they describe the very
    // file that is read below even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0) {
        throw readError(path, "opened", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error(
            QStringLiteral("notRegularFile"),
            QStringLiteral("The item “%1” is not a regular file.").arg(QFileInfo(path).fileName()));
    }
    // A file of exactly 2,097,152 bytes is accepted.
    if (info.st_size > kMaxBytes) {
        throw tooLarge();
    }
    // One byte over the limit is read at most: a file that grew since its size was taken is
    // refused as well.
    QByteArray bytes(kMaxBytes + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    // read() may return less than was asked for, so the loop goes on until end of file or a full
    // buffer.
    while (filled < bytes.size()) {
        const ssize_t got =
            ::read(fd.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            // A signal interrupted the call before any data arrived; this is no failure, so the
            // read is repeated.
            if (errno == EINTR) {
                continue;
            }
            throw readError(path, "read", errno);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled > kMaxBytes) {
        throw tooLarge();
    }
    // Cuts off the part of the buffer that was never filled, which holds uninitialised memory.
    bytes.truncate(filled);
    return bytes;
}

QString ProjectSettingsImport::tooLargeMessage(quint64 maxBytes) {
    // Whole megabytes, rounded down but at least 1: 2,097,152 gives 2, 5,000,000 gives 4 and 1,000
    // gives 1.
    const quint64 megabytes = maxBytes >= 1'048'576 ? maxBytes / 1'048'576 : 1;
    return QStringLiteral("Settings file is too large. Choose a file under %1 MB.").arg(megabytes);
}

int ProjectSettingsImport::dropUnusableFiles(StylePreset& style) {
    int dropped = 0;
    // The loop goes over pointers, so reset() clears the style's own members rather than copies.
    for (std::optional<QUrl>* url : {&style.backgroundImageURL, &style.backgroundMusicURL,
                                     &style.clickSoundFileURL, &style.keyboardSoundFileURL}) {
        if (!isUsableFile(*url)) {
            url->reset();
            ++dropped;
        }
    }
    return dropped;
}

ProjectSettingsImport::Outcome ProjectSettingsImport::apply(const QByteArray& bytes,
                                                            const RecordingProject& current) {
    const QJsonValue value = JsonFile::parse(bytes);
    if (!value.isObject()) {
        throw JsonDecodeError(QStringLiteral("typeMismatch"), QString(),
                              QStringLiteral("expected an object"));
    }
    const QJsonObject object = value.toObject();
    Outcome outcome{.project = current};
    // The key's presence alone selects the snapshot form. A "style" member of the wrong type is
    // not retried as a bare style.
    if (object.contains(QStringLiteral("style"))) {
        ProjectSettingsSnapshot snapshot =
            ProjectSettingsSnapshot::fromJson(object).sanitized(current);
        // References are dropped before the snapshot is applied, so the returned project never
        // receives them.
        outcome.droppedFiles = dropUnusableFiles(snapshot.style);
        snapshot.applyTo(outcome.project);
        return outcome;
    }
    // One known key is enough, whatever its value; an unrelated object such as {"foo": 1} stops
    // here.
    if (!holdsStyleKey(object)) {
        throw Error(QStringLiteral("notSettings"),
                    QStringLiteral("The file holds neither project settings nor a style."));
    }
    StylePreset style = StylePreset::fromJson(object).sanitized();
    outcome.droppedFiles = dropUnusableFiles(style);
    outcome.project.style = style;
    return outcome;
}

QString ProjectSettingsImport::importedStatus(int droppedFiles) {
    if (droppedFiles < 1) {
        return QStringLiteral("Settings imported.");
    }
    // Each arg() fills the lowest marker left: 1 gives "without 1 file that is missing", 3 gives
    // "without 3 files that are missing".
    return QStringLiteral("Settings imported without %1 file%2 that %3 missing or not local.")
        .arg(droppedFiles)
        .arg(droppedFiles == 1 ? QString() : QStringLiteral("s"))
        .arg(droppedFiles == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

}  // namespace quillorbit
