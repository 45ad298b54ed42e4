#pragma once

#include <QFont>
#include <QString>

class QDialog;
class QKeyEvent;
class QLabel;
class QWidget;

// What the two dialogs share: their look, their placement and the keys they ignore.
namespace dialog_window {

inline QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A label that sizes itself to its text, placed at left, top.
QLabel* make_label(QWidget* parent, const char* name, int left, int top);

// "MS Sans Serif" at a pixel height, regular.
QFont sans_serif(int pixel_size);

// Fills the window with the button-face colour instead of the window colour.
void use_button_face(QWidget* window);

// Puts the window's frame centre on the centre of its screen's free area.
void centre_on_screen(QWidget* window);

// Escape and Enter: Qt dialogs close or press a button on them, ours do nothing.
bool is_dismiss_key(const QKeyEvent* event);

}  // namespace dialog_window
