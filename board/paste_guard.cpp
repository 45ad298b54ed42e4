/*
 * Stops a paste that would bring nothing before Qt's edit fields act on it. The plain text edit
 * checks the data handed to its two paste hooks, while a line edit gets an event filter that looks
 * at the clipboard when the paste key or middle button arrives.
 */
#include "board/paste_guard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

namespace board {
namespace {

// Stricter than is_empty_source: content without text, such as a picture alone, counts as empty
// too.
bool clipboard_is_empty(QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return true;
    const QMimeData* source = clipboard->mimeData(mode);
    // is_empty_source goes first because it also catches a null source, which the calls after it
    // would dereference.
    return is_empty_source(source) || !source->hasText() || source->text().isEmpty();
}

class LinePasteFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // True eats the event, so the field never sees it; false lets an ordinary paste through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) &&
                       clipboard_is_empty(QClipboard::Clipboard);
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                // The middle button pastes the selection where the platform has one.
                return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                       QGuiApplication::clipboard()->supportsSelection() &&
                       clipboard_is_empty(QClipboard::Selection);
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

}  // namespace

bool is_empty_source(const QMimeData* source) {
    return source == nullptr || source->formats().isEmpty();
}

bool PasteSafePlainTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    // The base class is asked only about data that has some format.
    return !is_empty_source(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void PasteSafePlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (is_empty_source(source)) return;
    QPlainTextEdit::insertFromMimeData(source);
}

void guard_paste(QLineEdit* field) {
    if (field == nullptr) return;
    // The field is the filter's parent, so the filter is deleted with it.
    field->installEventFilter(new LinePasteFilter(field));
}

}  // namespace board
