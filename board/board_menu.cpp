#include "board/board_menu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>

#include "board/Unit1.h"

namespace board {

BoardMenu::BoardMenu(TForm1* board)
    : QObject(board), board_(board), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("BoardMenu"));
    // The racer panels' labels take their own right-clicks first (the racer menu); what
    // reaches the board itself is a click on the black between them.
    board_->installEventFilter(this);
    board_->Button2->installEventFilter(this);
}

BoardMenu::~BoardMenu() = default;

void BoardMenu::begin_section(const QString& title) {
    if (!menu_->isEmpty()) menu_->addSeparator();
    menu_->addSection(title);
}

bool BoardMenu::open_at(const QPoint& global_pos) {
    if (menu_->isEmpty()) return false;
    menu_->popup(global_pos);
    return true;
}

bool BoardMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    if (watched != board_ && watched != board_->Button2) return false;
    return open_at(static_cast<QContextMenuEvent*>(event)->globalPos());
}

}  // namespace board
