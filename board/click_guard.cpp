#include "board/click_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace board {
namespace {

class PressGuard : public QObject {
  public:
    explicit PressGuard(QAbstractButton* button) : QObject(button) {
        button->installEventFilter(this);
    }
    void command_changed() {
        since_change_.start();
        ++changes_;
    }
    int changes() const { return changes_; }
    void restart_window() { since_change_.start(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (is_press(event) && since_change_.isValid() &&
            drops_press(since_change_.elapsed(), QApplication::doubleClickInterval())) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // The second press of a double click arrives as a double-click event.
    static bool is_press(const QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::KeyPress:
                return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Space;
            default:
                return false;
        }
    }

    QElapsedTimer since_change_;
    int changes_ = 0;
};

PressGuard* guard_of(QAbstractButton* button) {
    if (auto* guard = button->findChild<PressGuard*>(QString(), Qt::FindDirectChildrenOnly)) {
        return guard;
    }
    return new PressGuard(button);
}

}  // namespace

bool drops_press(qint64 ms_since_change, int double_click_interval_ms) {
    return ms_since_change >= 0 && ms_since_change < double_click_interval_ms;
}

void set_command_caption(QAbstractButton* button, const QString& caption) {
    if (button == nullptr) return;
    PressGuard* guard = guard_of(button);
    if (button->text() == caption) return;
    button->setText(caption);
    guard->command_changed();
}

CommandHandling::CommandHandling(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* button : buttons) {
        if (button != nullptr) changes_at_start_.emplace_back(button, guard_of(button)->changes());
    }
}

CommandHandling::~CommandHandling() {
    for (const auto& [button, changes] : changes_at_start_) {
        PressGuard* guard = guard_of(button);
        if (guard->changes() != changes) guard->restart_window();
    }
}

}  // namespace board
