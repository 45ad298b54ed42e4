#pragma once

#include <QPlainTextEdit>

class QLineEdit;
class QMimeData;

namespace board {

// A text box that ignores a paste or a drop with nothing in it. The text
// control of Qt 6.4 reads the first format of the source without looking
// whether there is one, so an empty clipboard (Ctrl+V, Shift+Insert, a middle
// click on X11) would end the program.
class PasteSafePlainTextEdit : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

// True when a paste or drop source carries nothing a text field could take.
bool is_empty_source(const QMimeData* source);

// One-line fields read only the clipboard's text and survive an empty one;
// the guard still drops a paste of nothing, which would otherwise delete the
// selected text, so every field of the program treats an empty clipboard alike.
void guard_paste(QLineEdit* field);

}  // namespace board
