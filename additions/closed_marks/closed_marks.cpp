/*
 * Keeps each panel's closed mark in step with the race. A board event leads to a fresh set of
 * marks, worked out from the race state, the racer count and a copy of the closed flags; that set
 * is compared with the one last drawn, and only panels that differ are redrawn. The number label
 * is inverted through its palette alone. The lap counter also needs an event filter, which fills a
 * box under its digits just before the label paints them.
 */
#include "additions/closed_marks/closed_marks.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <mutex>

#include "board/board_face.h"
#include "board/race_events.h"
#include "board/scoreboard_layout.h"

namespace board {
namespace {

constexpr int32_t keyed_racers_per_row = 4;  // panels k and k + 4 are one above the other

// The background colour shows only while auto-fill is on, so a mark forces it on; unmarking goes
// back to what the style asks for.
void paint(QLabel* label, const LabelStyle& style, bool marked) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(marked ? black : style.colour));
    palette.setColor(QPalette::Window, QColor(marked ? style.colour : black));
    label->setPalette(palette);
    label->setAutoFillBackground(marked || style.opaque);
}

// Fills a marked lap counter's digits' box before the label draws its digits over it.
class CounterMark : public QObject {
  public:
    // Being the counter's child, the mark is deleted with it, so the plain counter_ pointer holds.
    // The next row's label has its own lifetime, hence the QPointer.
    CounterMark(QLabel* counter, QWidget* next_number)
        : QObject(counter), counter_(counter), next_number_(next_number) {
        setObjectName(QStringLiteral("ClosedMark"));
    }
    void set_marked(bool marked) {
        if (marked == marked_) return;
        marked_ = marked;
        if (marked) {
            counter_->installEventFilter(this);
        } else {
            counter_->removeEventFilter(this);
        }
        counter_->update();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == counter_ && event->type() == QEvent::Paint) {
            // Qt lets a widget be painted only during its paint event, which is when this filter
            // runs. The painter must end with this block, before the label opens its own on the
            // same widget.
            QPainter painter(counter_);
            painter.fillRect(mark_rect(counter_, next_number_), QColor(lap_counter_style.colour));
        }
        return false;  // the label draws its digits as ever
    }

  private:
    QLabel* counter_;
    QPointer<QWidget> next_number_;
    bool marked_ = false;
};

// The object name is what identifies the mark, so no other direct child of the counter may use it.
// next_number counts only on the first call for a counter; later calls return the existing mark
// unchanged.
CounterMark* counter_mark(QLabel* counter, QWidget* next_number) {
    auto* mark =
        counter->findChild<CounterMark*>(QStringLiteral("ClosedMark"), Qt::FindDirectChildrenOnly);
    return mark != nullptr ? mark : new CounterMark(counter, next_number);
}

// Copies the flags so that the lock is released before any label is touched. Index 0 stays false.
PanelFlags closed_flags(engine::RaceData& race) {
    PanelFlags closed{};
    std::lock_guard lock(race.racers_lock);
    for (int32_t k = 1; k <= engine::racer_slots; ++k) closed[k] = race.racers[k].closed;
    return closed;
}

}  // namespace

PanelFlags closed_marks(engine::RaceState state, int32_t racer_count, const PanelFlags& closed) {
    PanelFlags marks{};
    if (state != engine::RaceState::race_stopped && state != engine::RaceState::race_finished) {
        return marks;
    }
    // Flags beyond the race's own racers are ignored: with racer_count 3 and flags on 1 and 4,
    // only 1 is marked.
    const int32_t n = std::min(racer_count, engine::keyed_racers);
    for (int32_t k = 1; k <= n; ++k) marks[k] = closed[k];
    return marks;
}

QRect mark_rect(const QLabel* counter, const QWidget* next_number) {
    const QFontMetrics metrics(counter->font());
    // An empty text has no ink to measure, so a single digit stands in and the box keeps its
    // height.
    const QString text = counter->text().isEmpty() ? QStringLiteral("0") : counter->text();
    // The line of text as the label lays it out, and the digits' ink on its baseline.
    const QRect line = counter->style()->itemTextRect(metrics, counter->contentsRect(),
                                                      counter->alignment(), true, text);
    const QRect ink = metrics.tightBoundingRect(text);
    const int baseline = line.top() + metrics.ascent();
    // Ink 60 high with its top 60 above a baseline at 80 gives pad 10, so the box starts at 80 -
    // 60 - 10 = 10 and is 80 high. Small digits still get 2.
    const int pad = std::max(2, ink.height() / 6);
    QRect box(line.left() - pad, baseline + ink.top() - pad, line.width() + 2 * pad,
              ink.height() + 2 * pad);
    box &= counter->rect();
    if (next_number != nullptr && next_number->isVisible()) {
        // Goes through global coordinates, so the two labels need not share a parent.
        const QRect over(counter->mapFromGlobal(next_number->mapToGlobal(QPoint(0, 0))),
                         next_number->size());
        if (box.intersects(over)) {
            // The next row lies below the counter: the box stops above its number.
            if (over.top() > box.top()) {
                // QRect's bottom is inclusive: a number starting at 85 leaves 84 as the box's last
                // row.
                box.setBottom(over.top() - 1);
            } else {
                box = QRect();
            }
        }
    }
    return box;
}

void mark_panel(QLabel* number, QLabel* lap_counter, QWidget* next_number, bool marked) {
    paint(number, number_style, marked);
    // Digits in black over the mark; the label itself stays unfilled.
    QPalette palette = lap_counter->palette();
    palette.setColor(QPalette::WindowText, QColor(marked ? black : lap_counter_style.colour));
    lap_counter->setPalette(palette);
    counter_mark(lap_counter, next_number)->set_marked(marked);
}

void install_closed_marks(board::BoardFace& board) {
    // What is drawn now, kept alive by the subscription. It starts all false, so the panels must
    // be unmarked at install.
    auto shown = std::make_shared<PanelFlags>();
    board.events().subscribe([&board, shown](const RaceEvent& event) {
        // The clock and the places leave the crossings as they were.
        if (event.kind == RaceEventKind::clock_shown || event.kind == RaceEventKind::places_shown) {
            return;
        }
        engine::RaceData& race = board.race_data();
        const PanelFlags marks =
            closed_marks(race.race_state.load(), race.racer_count.load(), closed_flags(race));
        for (int32_t k = 1; k <= engine::racer_slots; ++k) {
            if (marks[k] == (*shown)[k]) continue;
            // With 15 slots, panel 11 looks to 15, while 12 would look to 16 and gets no
            // neighbour.
            const int32_t below = k + keyed_racers_per_row;
            QWidget* next_number =
                below <= engine::racer_slots ? board.panel_labels(below).number : nullptr;
            const PanelLabels labels = board.panel_labels(k);
            mark_panel(labels.number, labels.lap_counter, next_number, marks[k]);
            (*shown)[k] = marks[k];
        }
    });
}

}  // namespace board
