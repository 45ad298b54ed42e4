#include "board/racer_menu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QLabel>
#include <algorithm>

#include "board/Unit1.h"
#include "board/correction_flow.h"
#include "board/correction_texts.h"
#include "platform/qt/shell.h"

RacerMenu::RacerMenu(TForm1* board)
    : QObject(board), board_(board), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("RacerMenu"));
    remove_action = menu_->addAction(QStringLiteral("Удалить последний круг"));
    restore_action = menu_->addAction(QStringLiteral("Вернуть удалённый круг"));
    move_menu = menu_->addMenu(QStringLiteral("Передать последний круг гонщику"));
    connect(remove_action, &QAction::triggered, this,
            [this] { correct(engine::CorrectionKind::remove_last); });
    connect(restore_action, &QAction::triggered, this,
            [this] { correct(engine::CorrectionKind::restore_removed); });
    for (int32_t j = 1; j <= engine::keyed_racers; ++j) {
        move_actions[j] = move_menu->addAction(QStringLiteral("Гонщик %1").arg(j));
        connect(move_actions[j], &QAction::triggered, this,
                [this, j] { correct(engine::CorrectionKind::move_last, j); });
    }
    // Panels 13 to 15 are never shown, so only the keyed ones get a menu.
    for (int32_t k = 1; k <= engine::keyed_racers; ++k) {
        const TForm1::RacerPanel& panel = board_->panels[k];
        for (QLabel* label :
             {panel.number, panel.lap_counter, panel.upper_time, panel.lower_time, panel.place}) {
            label->installEventFilter(this);
        }
    }
}

RacerMenu::~RacerMenu() = default;

bool RacerMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    for (int32_t k = 1; k <= engine::keyed_racers; ++k) {
        const TForm1::RacerPanel& panel = board_->panels[k];
        const auto labels = {panel.number, panel.lap_counter, panel.upper_time, panel.lower_time,
                             panel.place};
        if (std::find(labels.begin(), labels.end(), watched) == labels.end()) continue;
        open_for(k, static_cast<QContextMenuEvent*>(event)->globalPos());
        // Taken here also when no menu opens: the board has no menu of its own.
        return true;
    }
    return false;
}

bool RacerMenu::open_for(int32_t k, const QPoint& global_pos) {
    const engine::CorrectionOptions options = engine::correction_options(board_->race, k);
    if (!options.open) return false;
    racer_ = k;
    seen_last_pass_ms_ = options.last_pass_ms;
    remove_action->setEnabled(options.can_remove);
    restore_action->setEnabled(options.can_restore);
    const int32_t racer_count = board_->race.racer_count.load();
    bool any_target = false;
    for (int32_t j = 1; j <= engine::keyed_racers; ++j) {
        move_actions[j]->setVisible(j <= racer_count && j != k);
        move_actions[j]->setEnabled(options.can_move_to[j]);
        any_target = any_target || options.can_move_to[j];
    }
    move_menu->menuAction()->setEnabled(any_target);
    menu_->popup(global_pos);
    return true;
}

void RacerMenu::correct(engine::CorrectionKind kind, int32_t to_racer) {
    engine::Correction correction;
    correction.kind = kind;
    correction.racer = racer_;
    correction.to_racer = to_racer;
    correction.seen_last_pass_ms = seen_last_pass_ms_;
    // The board's one way to correct: its question before a lap shorter than the shortest, its
    // events. A crossing that came while the menu was open is told in the menu's own words, so
    // the operator knows to open it again rather than believe the wrong lap is gone.
    const int32_t k = racer_;
    board::make_correction(
        *board_, correction, [](const QString& text) { platform::show_message(text); },
        [k](const engine::Correction& c, const engine::CorrectionReport& report) {
            if (report.result != engine::CorrectionResult::crossed_meanwhile)
                return board::refusal_text(c, report);
            return QStringLiteral(
                       "Исправление не выполнено: пока меню было открыто, гонщик %1 "
                       "пересёк линию. Откройте меню ещё раз.")
                .arg(k);
        });
}
