#include "board/click_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

namespace board {
namespace {

// The event time of the last press a guard let through (the input's own clock, 0 where none).
ulong last_press_stamp = 0;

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
    // The command was changed by the press of event time `stamp`: a press that follows it within
    // the interval by the input's own clock is its double click, however late it is handled.
    void changed_by_press(ulong stamp) { change_press_stamp_ = stamp; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!is_press(event)) return QObject::eventFilter(watched, event);
        const int interval = QApplication::doubleClickInterval();
        const ulong stamp = static_cast<const QInputEvent*>(event)->timestamp();
        if (since_change_.isValid() && drops_press(since_change_.elapsed(), interval)) return true;
        if (change_press_stamp_ != 0 && stamp != 0 &&
            drops_press(static_cast<qint64>(stamp) - static_cast<qint64>(change_press_stamp_),
                        interval)) {
            return true;
        }
        last_press_stamp = stamp;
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
    ulong change_press_stamp_ = 0;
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

CommandHandling::CommandHandling(std::initializer_list<QAbstractButton*> buttons)
    : press_stamp_(last_press_stamp) {
    for (QAbstractButton* button : buttons) {
        if (button != nullptr) changes_at_start_.emplace_back(button, guard_of(button)->changes());
    }
}

CommandHandling::~CommandHandling() {
    for (const auto& [button, changes] : changes_at_start_) {
        PressGuard* guard = guard_of(button);
        if (guard->changes() != changes) guard->changed_by_press(press_stamp_);
    }
}

}  // namespace board
