#pragma once

#include <QPlainTextEdit>

namespace quillorbit {

// A multi-line text field that grows with its text (at least `minimumHeight` points) instead
// of scrolling, and reports when editing finishes (the focus leaves it). `edited` follows every
// change the user makes; setting the text from the project does not emit it.
class InspectorGrowingText : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit InspectorGrowingText(int minimumHeight, QWidget* parent = nullptr);

    // Shows `text` unless the user is typing here; the cursor stays at the end.
    void showText(const QString& text);

  signals:
    void edited(const QString& text);
    void editingFinished();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitHeight();

    int minimumHeight_;
};

}  // namespace quillorbit
