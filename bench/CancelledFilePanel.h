/*
 * Answers file panel requests at once with an empty optional and opens no window, so a program
 * using it never waits for a person.
 */
#pragma once

#include "ui/common/FilePanel.h"

namespace quillorbit {

// Every panel answers as if the user cancelled it.
class CancelledFilePanel : public FilePanel {
  public:
    std::optional<QString> openFile(QWidget*, const QString&, const QList<FileKind>&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const FileKind&,
                                    const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(QWidget*, const QString&) override { return std::nullopt; }
    void chooseSaveLocation(QWidget*, const SavePanelRequest&,
                            std::function<void(std::optional<QString>)> done) override {
        // `done` runs before chooseSaveLocation() returns, so whatever it touches must be ready
        // before the call.
        done(std::nullopt);
    }
};

}  // namespace quillorbit
