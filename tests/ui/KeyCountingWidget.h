#pragma once

// A widget that counts the key presses reaching it, for the shortcut tests.

#include <QKeyEvent>
#include <QWidget>

namespace quillorbit::testing {

class KeyCountingWidget : public QWidget {
  public:
    int presses = 0;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Modifier keys pressed on their own are not counted.
        const int k = e->key();
        if (k != Qt::Key_Control && k != Qt::Key_Shift && k != Qt::Key_Alt && k != Qt::Key_Meta) {
            ++presses;
        }
        e->accept();
    }
};

}  // namespace quillorbit::testing
