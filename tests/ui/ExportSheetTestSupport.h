#pragma once

// The export sheet under test: fake pasteboard and file panel, folders of its own, a fixed
// clock and an upload endpoint of the test's choice.

#include "../export/FakePasteboard.h"
#include "FakeFilePanel.h"
#include "ui/editorwindow/ExportSheet.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillorbit::testing {

struct SheetEnvironment {
    QTemporaryDir dir;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeFilePanel> panel = std::make_shared<FakeFilePanel>();
    std::optional<QUrl> endpoint;
    QList<QUrl> revealed;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    QString folder(const QString& name) const { return dir.filePath(name); }

    ExportSheetServices services() {
        ExportSheetServices s;
        s.pasteboard = pasteboard;
        s.filePanel = panel;
        s.uploadConfig = [this] { return CloudShareService::Config{endpoint, std::nullopt}; };
        s.reveal = [this](const QUrl& url) { revealed << url; };
        s.openURL = [this](const QUrl& url) { revealed << url; };
        s.defaultFolder = folder(QStringLiteral("Exports"));
        s.clipboardFolder = folder(QStringLiteral("Clipboard"));
        s.temporaryFolder = folder(QStringLiteral("Uploads"));
        QDir().mkpath(s.temporaryFolder);
        s.now = [this] { return now; };
        return s;
    }
};

// Chooses `text` in `box` as a user does: the current index and the activation both change.
inline void pick(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

}  // namespace quillorbit::testing
