#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Modal message box with an OK button, titled with the application's name.
void show_message(const QString& text);
// Modal question with the buttons Yes and No; true unless the answer is No.
bool ask_yes_no(const QString& text);

// Lets tests answer message boxes without a person: while set, boxes are not
// shown and no viewer is started; questions get the responder's answer (Yes
// when it has none), messages and opens its call only.
struct MessageResponder {
    std::function<void(const QString& text)> on_message;
    std::function<bool(const QString& text)> on_question;
    std::function<void(const QString& path)> on_open;
};
// Null removes the responder. The responder must outlive its use.
void set_message_responder(MessageResponder* responder);

// Opens a file with the desktop's viewer; the result is not examined.
void open_with_viewer(const QString& path);

// Folder of the running executable, without a trailing separator.
QString executable_folder();

}  // namespace platform
