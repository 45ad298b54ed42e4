#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Modal message box with an OK button.
void show_message(const QString& text);
// Modal question with the buttons Yes and No; true for Yes.
bool ask_yes_no(const QString& text);

// Lets tests answer message boxes without a person: while set, boxes are not
// shown; questions get the responder's answer, messages its call only.
struct MessageResponder {
    std::function<void(const QString& text)> on_message;
    std::function<bool(const QString& text)> on_question;
};
void set_message_responder(MessageResponder* responder);

// Opens a file with the desktop's viewer; the result is not examined.
void open_with_viewer(const QString& path);

// Folder of the running executable, without a trailing separator.
QString executable_folder();

}  // namespace platform
