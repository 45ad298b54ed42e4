/*
 * Gives a button a context menu through an event filter, and opens the results page or the folder
 * of the path that the callback returns at the moment of the click, so a path that changes between
 * clicks needs no update here.
 */
#include "board/protocol_menu.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include "protocol/file_opening.h"
#include "results/beside_protocol.h"

namespace board {

ProtocolMenu::ProtocolMenu(QPushButton* button, std::function<QString()> protocol_path)
    : QObject(button),
      button_(button),
      protocol_path_(std::move(protocol_path)),
      menu_(new QMenu(button)),
      page_(menu_->addAction(QStringLiteral("Открыть страницу результатов"))),
      folder_(menu_->addAction(QStringLiteral("Открыть папку протоколов"))) {
    connect(page_, &QAction::triggered, this, [this] {
        protocol::open_or_tell(
            results::beside_protocol(protocol_path_(), results::results_suffixes()[0]));
    });
    connect(folder_, &QAction::triggered, this,
            [this] { protocol::open_or_tell(QFileInfo(protocol_path_()).absolutePath()); });
    // A filter rather than the button's own menu policy: a disabled widget
    // never gets its context menu event, a filter on it does.
    button_->installEventFilter(this);
}

ProtocolMenu::~ProtocolMenu() = default;

bool ProtocolMenu::eventFilter(QObject* watched, QEvent* event) {
    // Any other event passes on to the button untouched.
    if (watched != button_ || event->type() != QEvent::ContextMenu) return false;
    const bool on = button_->isEnabled();
    page_->setEnabled(on);
    folder_->setEnabled(on);
    // popup() returns at once, so both entries get their state before it, and the chosen one runs
    // later from the event loop.
    menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
}

}  // namespace board
