/*
 * Lets tests run code that asks for a path without showing a dialog. A test sets the answer first,
 * triggers the code, then reads the recorded arguments; a later call overwrites them, while the
 * folder count adds up.
 */
#pragma once

#include "ui/common/FilePanel.h"

namespace quillorbit {

// Answers every panel at once with a prepared path (or a cancel) and records what it was asked.
class FakeFilePanel : public FilePanel {
  public:
    std::optional<QString> openFile(QWidget*, const QString&,
                                    const QList<FileKind>& kinds) override {
        openedKinds = kinds;
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const FileKind& kind,
                                    const QString& suggested) override {
        savedKind = kind;
        suggestedName = suggested;
        return answer;
    }
    std::optional<QString> chooseFolder(QWidget*, const QString&) override {
        ++folderRequests;
        return answer;
    }
    void chooseSaveLocation(QWidget*, const SavePanelRequest& r,
                            std::function<void(std::optional<QString>)> done) override {
        request = r;
        // Runs before this method returns, so the caller's callback must already be able to work
        // at that point.
        done(answer);
    }

    // Not used up by a call: it stays until the test changes it, and empty means cancel.
    std::optional<QString> answer;
    QList<FileKind> openedKinds;
    std::optional<FileKind> savedKind;
    QString suggestedName;
    int folderRequests = 0;
    SavePanelRequest request;
};

}  // namespace quillorbit
