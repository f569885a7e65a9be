#pragma once

#include "ui/common/FilePanel.h"

namespace quillorbit {

// File panels as window-modal QFileDialogs over the asking window.
class DialogFilePanel : public FilePanel {
  public:
    void chooseSaveLocation(QWidget* parent, const SavePanelRequest& request,
                            std::function<void(std::optional<QString>)> done) override;
};

}  // namespace quillorbit
