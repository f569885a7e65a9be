/*
 * Builds the sound rows for either clicks or keys, with `kind_` selecting the style fields that
 * each method reads or writes. Edits go through the context's bindings, and refresh() reads the
 * project's style back into the rows. Choosing a file needs the list of sound types, which a
 * background task reads once; the constructor starts it so that it is often ready by the first
 * click. The panel opens at once if the list is there, else when the task finishes.
 */
#include "ui/inspector/rows/InspectorSoundRows.h"

#include "editor/EditorVM.h"
#include "ui/common/FutureCallbacks.h"
#include "ui/common/Symbols.h"
#include "ui/inspector/InspectorBindings.h"
#include "ui/inspector/InspectorCardContext.h"
#include "ui/inspector/rows/InspectorPickerRow.h"
#include "ui/inspector/rows/InspectorSoundFileRow.h"
#include "ui/inspector/rows/InspectorValueRow.h"
#include "ui/inspector/story/OverlayOptionLabels.h"

#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillorbit {

InspectorSoundRows::InspectorSoundRows(Kind kind, InspectorCardContext& context, QWidget* parent)
    : QWidget(parent), kind_(kind), context_(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The lambdas below capture `b` by reference, which binds them to the context's bindings and
    // not to this local name. The context and its bindings must therefore outlive the rows.
    InspectorBindings& b = context_.bindings;
    const bool click = kind_ == Kind::click;
    if (click) {
        source_ = new InspectorPickerRow(
            QStringLiteral("Click Source"), OverlayOptionLabels::clickSoundStyles(),
            [&b] { return static_cast<int>(b.style(&StylePreset::clickSoundStyle)); },
            [&b](int v) {
                b.setStyle(&StylePreset::clickSoundStyle, static_cast<ClickSoundStyle>(v));
            },
            this);
        volume_ = InspectorValueRow::styleFloat(
            b, QStringLiteral("Click Vol"), &StylePreset::clickSoundVolume, 0, 1, QString(), this);
    } else {
        source_ = new InspectorPickerRow(
            QStringLiteral("Key Source"), OverlayOptionLabels::keyboardSoundStyles(),
            [&b] { return static_cast<int>(b.style(&StylePreset::keyboardSoundStyle)); },
            [&b](int v) {
                b.setStyle(&StylePreset::keyboardSoundStyle, static_cast<KeyboardSoundStyle>(v));
            },
            this);
        volume_ = InspectorValueRow::styleFloat(
            b, QStringLiteral("Key Vol"), &StylePreset::keyboardSoundVolume, 0, 1, QString(), this);
    }
    // This row only reports clicks; which style field they change is decided in openPanel() and
    // clearFile().
    file_ = new InspectorSoundFileRow(
        click ? QStringLiteral("Click file") : QStringLiteral("Key file"), [this] { chooseFile(); },
        [this] { clearFile(); }, this);
    preview_ = new QPushButton(
        Symbols::icon(QStringLiteral("speaker.wave.2")),
        click ? QStringLiteral("Preview Click") : QStringLiteral("Preview Key"), this);
    connect(preview_, &QPushButton::clicked, this, [this] {
        if (kind_ == Kind::click) {
            context_.editor.previewClickSound();
        } else {
            context_.editor.previewKeyboardSound();
        }
    });
    column->addWidget(source_);
    column->addWidget(file_);
    column->addWidget(volume_);
    column->addWidget(preview_, 0, Qt::AlignLeft);
    soundFileKindsLater();  // read while the rows are looked at
    refresh();
}

// Reads the project anew on each call and writes nothing to it. Whoever changes the style has to
// call this for the rows to follow, since openPanel() and clearFile() do not.
void InspectorSoundRows::refresh() {
    const StylePreset& style = context_.editor.project().style;
    const bool click = kind_ == Kind::click;
    setVisible(click ? style.clickSoundEnabled : style.keyboardSoundEnabled);
    source_->refresh();
    volume_->refresh();
    // The file row depends on the source and not on whether a file is set: with the custom source
    // and no file it shows just its choose button.
    file_->setVisible(click ? style.clickSoundStyle == ClickSoundStyle::custom
                            : style.keyboardSoundStyle == KeyboardSoundStyle::custom);
    file_->setFile(click ? style.clickSoundFileURL : style.keyboardSoundFileURL);
}

void InspectorSoundRows::chooseFile() {
    const QFuture<QList<FileKind>> kinds = soundFileKindsLater();
    // Asking an unfinished future for its result would block the main thread until the whole type
    // database is read, so the result is taken directly only when it is there.
    if (kinds.isFinished()) {
        openPanel(kinds.result());
        return;
    }
    // Disabled while waiting, so that further clicks cannot queue a second panel behind the first.
    file_->chooseButton()->setEnabled(false);
    context_.status(QStringLiteral("Reading the file types..."));
    whenFinished(this, kinds, [this](QFuture<QList<FileKind>> done) {
        // Enabled again before the panel opens, so the button is usable whether a file is picked
        // or the panel is cancelled.
        file_->chooseButton()->setEnabled(true);
        openPanel(done.result());
    });
}

void InspectorSoundRows::openPanel(const QList<FileKind>& kinds) {
    const std::optional<QString> path = context_.files.openFile(window(), QString(), kinds);
    // No path or an empty one means nothing was picked; the stored file and source stay as they
    // are.
    if (!path || path->isEmpty()) {
        return;
    }
    const QUrl url = QUrl::fromLocalFile(*path);
    // File and source change inside one edit, so the project does not pass through a state with
    // the new file but the old source.
    context_.bindings.editStyle([&](StylePreset& s) {
        if (kind_ == Kind::click) {
            s.clickSoundFileURL = url;
            s.clickSoundStyle = ClickSoundStyle::custom;
        } else {
            s.keyboardSoundFileURL = url;
            s.keyboardSoundStyle = KeyboardSoundStyle::custom;
        }
    });
}

void InspectorSoundRows::clearFile() {
    // Only the file is reset. The style stays custom, which is what keeps the file row visible in
    // refresh().
    context_.bindings.editStyle([&](StylePreset& s) {
        if (kind_ == Kind::click) {
            s.clickSoundFileURL.reset();
        } else {
            s.keyboardSoundFileURL.reset();
        }
    });
}

QFuture<QList<FileKind>> InspectorSoundRows::soundFileKindsLater() {
    // The static is initialised by the first call alone, and C++ guards that against concurrent
    // callers. Later calls, from rows of both kinds, get a copy of the future that shares the same
    // result.
    static const QFuture<QList<FileKind>> kinds = runInBackground([] { return soundFileKinds(); });
    return kinds;
}

// Splits the types by the prefix of their name, drops all others, sorts each group by name and
// puts sound before video. For example video/mp4, audio/x-wav, text/plain and audio/mpeg become
// audio/mpeg, audio/x-wav, video/mp4.
QList<FileKind> InspectorSoundRows::soundFileKinds() {
    QList<FileKind> audio;
    QList<FileKind> video;
    // A type's name comes from the database's index; its suffixes are read from the type's own
    // file, so only the sound and movie types are asked for them.
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        const QString name = type.name();
        if (name.startsWith(QLatin1String("audio/"))) {
            // The preferred suffix may be empty for a type that defines none; the type is listed
            // all the same.
            audio.append(FileKind{name, type.preferredSuffix()});
        } else if (name.startsWith(QLatin1String("video/"))) {
            video.append(FileKind{name, type.preferredSuffix()});
        }
    }
    const auto byName = [](const FileKind& a, const FileKind& b) {
        return a.mimeType < b.mimeType;
    };
    std::sort(audio.begin(), audio.end(), byName);
    std::sort(video.begin(), video.end(), byName);
    return audio + video;
}

}  // namespace quillorbit
