/*
 * Helpers that give dialogs a common look and place, working on the widget or event passed in and
 * keeping no state.
 */
#include "board/dialog_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace dialog_window {

QLabel* make_label(QWidget* parent, const char* name, int left, int top) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->move(left, top);
    return label;
}

QFont sans_serif(int pixel_size) {
    QFont font("MS Sans Serif");
    // Pixels rather than points, so the size does not follow the screen's DPI.
    font.setPixelSize(pixel_size);
    return font;
}

void use_button_face(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void centre_on_screen(QWidget* window) {
    QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The frame takes in the title bar, and the available area leaves out panels. A 400 x 300
    // frame in a 1920 x 1040 area starting at 0, 0 lands at 760, 370.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool is_dismiss_key(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        // Return is the main key, Enter the one on the keypad; Qt reports them apart.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
    }
}

}  // namespace dialog_window
