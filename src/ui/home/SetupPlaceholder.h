#pragma once

#include <QWidget>

class QLabel;

namespace quillorbit {

// What stands where a preview cannot be shown: a symbol, a title and a detail, centred.
class SetupPlaceholder : public QWidget {
  public:
    explicit SetupPlaceholder(QWidget* parent = nullptr);
    void set(const QString& symbol, const QString& title, const QString& detail);
    QString title() const;
    QString detail() const;

  private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* detail_;
};

}  // namespace quillorbit
