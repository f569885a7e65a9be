#pragma once

#include "ui/common/FilePanel.h"

namespace quillorbit {

// The panels as Qt file dialogs, window-modal over `parent`.
class QtFilePanel : public FilePanel {
  public:
    std::optional<QString> openFile(QWidget* parent, const QString& title,
                                    const QList<FileKind>& kinds) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const FileKind& kind,
                                    const QString& suggestedName) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override;
    void chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                            std::function<void(std::optional<QString>)> done) override;
};

}  // namespace quillorbit
