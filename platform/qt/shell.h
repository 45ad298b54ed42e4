#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Every box is titled by its kind, in Russian: "Сообщение" for a message, "Вопрос" for a question.
// (Not the program's name: the scoreboard's own title begins with it.)
QString message_title();
QString question_title();

// Modal message box with an OK button.
void show_message(const QString& text);
// A message that comes by itself, not as the answer to what the operator just did (a save
// refused on another thread): a box that neither blocks a window nor takes the keyboard, so an
// F-key pressed as it appears still reaches the board.
void show_notice(const QString& text);
// Modal question with the buttons Yes and No; true unless the answer is No.
bool ask_yes_no(const QString& text);

// Lets tests answer message boxes without a person: while set, boxes are not
// shown and no viewer is started; questions get the responder's answer (Yes
// when it has none), messages and opens its call only. An open fails when
// viewer_fails says so (it succeeds when there is none).
struct MessageResponder {
    std::function<void(const QString& text)> on_message;
    std::function<bool(const QString& text)> on_question;
    std::function<void(const QString& path)> on_open;
    std::function<bool(const QString& path)> viewer_fails;
};
// Null removes the responder. The responder must outlive its use.
void set_message_responder(MessageResponder* responder);

// Opens a file or folder with the desktop's viewer without waiting for it. When none opens it (no
// program set for it, the opener missing or failing), `failed` runs later on the UI thread.
void open_with_viewer(const QString& path, std::function<void()> failed = {});

// Folder of the running executable, without a trailing separator.
QString executable_folder();

}  // namespace platform
