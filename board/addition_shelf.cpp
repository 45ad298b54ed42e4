#include "board/addition_shelf.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPluginLoader>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "board/addition_module.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "platform/qt/library_folder.h"
#include "platform/qt/shell.h"

namespace board {

namespace {

// Anything of this library: its address tells the folder it was loaded from.
const char here = 0;

bool contains(const std::vector<QAction*>& actions, const QAction* action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// The name has no "lib" prefix on either platform: "race_day" gives "ecoboard-race_day.dll" on
// Windows and "ecoboard-race_day.so" elsewhere.
QString module_file_name(const QString& name) {
#ifdef Q_OS_WIN
    return AdditionShelf::module_file_base(name) + QStringLiteral(".dll");
#else
    return AdditionShelf::module_file_base(name) + QStringLiteral(".so");
#endif
}

}  // namespace

// The board's window is the parent, so the shelf goes with it at the latest. entries_ is made at
// once, which lets names() be called before there is a source.
AdditionShelf::AdditionShelf(BoardFace& board, AppOptions options, QString module_folder)
    : QObject(&board.board_window()),
      board_(board),
      options_(std::move(options)),
      module_folder_(std::move(module_folder)),
      entries_(std::make_shared<EntryNames>()) {
    setObjectName(QStringLiteral("AdditionShelf"));
}

AdditionShelf::~AdditionShelf() = default;

QString AdditionShelf::installed_module_folder() {
    return platform::library_folder(&here);
}

QString AdditionShelf::module_file_base(const QString& name) {
    return QStringLiteral("ecoboard-") + name;
}

void AdditionShelf::add(AdditionLaunch launch) {
    Slot slot;
    slot.launch = std::move(launch);
    QMenu* menu = board_.menu().menu();
    const qsizetype first = menu->actions().size();
    if (!slot.launch.items.empty()) board_.menu().begin_section(slot.launch.title);
    const QString name = slot.launch.name;
    for (const StandInItem& item : slot.launch.items) {
        QAction* action = menu->addAction(item.text);
        action->setCheckable(item.checkable);
        action->setEnabled(item.enabled);
        const QString text = item.text;
        // Queued: the stand-in is gone by the time the module's item is chosen.
        connect(action, &QAction::triggered, this, [this, name, text] {
            QTimer::singleShot(0, this, [this, name, text] { choose(name, text); });
        });
        if (!item.keys.isEmpty()) {
            // The board's own shortcut works at any time; the item only shows the keys.
            action->setShortcut(item.keys);
            action->setShortcutContext(Qt::WidgetShortcut);
            auto* shortcut = new QShortcut(item.keys, &board_.board_window());
            // switch_on deletes this shortcut, so the choice waits until its signal has returned.
            connect(shortcut, &QShortcut::activated, this, [this, name, text] {
                QTimer::singleShot(0, this, [this, name, text] { choose(name, text); });
            });
            slot.shortcuts.push_back(shortcut);
        }
    }
    const QList<QAction*> now = menu->actions();
    slot.stand_ins.assign(now.begin() + first, now.end());
    slots_.push_back(std::move(slot));
}

void AdditionShelf::start() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const AdditionLaunch& launch = slots_[i].launch;
        // An empty on_at_start means off. An addition that an earlier one has already switched on
        // returns true without a second installation.
        if (launch.on_at_start && launch.on_at_start(options_)) switch_on(launch.name);
    }
}

// The pointer holds only until slots_ grows. If two slots share a name, the first is found.
AdditionShelf::Slot* AdditionShelf::find(const QString& name) {
    for (Slot& slot : slots_) {
        if (slot.launch.name == name) return &slot;
    }
    return nullptr;
}

const AdditionShelf::Slot* AdditionShelf::find(const QString& name) const {
    return const_cast<AdditionShelf*>(this)->find(name);
}

// Already true while the module is being installed, since load sets the pointer before install
// runs.
bool AdditionShelf::is_on(const QString& name) const {
    const Slot* slot = find(name);
    return slot != nullptr && slot->module != nullptr;
}

QString AdditionShelf::failure(const QString& name) const {
    const Slot* slot = find(name);
    return slot != nullptr ? slot->failure : QString();
}

bool AdditionShelf::switch_on(const QString& name) {
    Slot* slot = find(name);
    if (slot == nullptr) return false;
    // Also answers a call made from within the module's own installation, so install is not
    // entered twice.
    if (slot->module != nullptr) return true;
    // A failed addition is not tried again, and a call that arrives while the library is still
    // loading is turned away.
    if (!slot->failure.isEmpty() || slot->loading) return false;
    // The module's own shortcuts take the stand-ins' keys.
    for (QShortcut* shortcut : slot->shortcuts) delete shortcut;
    slot->shortcuts.clear();
    // The menu as it was before the module touched it; put_in_place finds the new items by
    // comparing against this.
    const QList<QAction*> listed = board_.menu().menu()->actions();
    const std::vector<QAction*> before(listed.begin(), listed.end());
    slot->loading = true;
    const QString failed = load(*slot);
    if (!failed.isEmpty()) {
        slot->loading = false;
        slot->failure = failed;
        for (QAction* action : slot->stand_ins) action->setEnabled(false);
        const QString said = tr("Дополнение «%1» не включено: %2. Гонка идёт без него.")
                                 .arg(slot->launch.title, failed);
        // Deferred because start() may run before the event loop does.
        QTimer::singleShot(0, this, [said] { platform::show_notice(said); });
        return false;
    }
    // Installing may switch on another addition (the judges keep their set-up in the race
    // day's store): the slot is found again afterwards.
    AdditionModule* module = slot->module;
    module->install(board_, options_, *this);
    slot = find(name);
    slot->loading = false;
    put_in_place(*slot, before);
    return true;
}

// Returns an empty string on success, otherwise the reason, which goes into the notice and the
// slot's failure.
QString AdditionShelf::load(Slot& slot) {
    const QString file = QDir(module_folder_).filePath(module_file_name(slot.launch.name));
    if (!QFileInfo::exists(file))
        return tr("нет файла его модуля %1").arg(QDir::toNativeSeparators(file));
    // Never unloaded: the addition's objects live as long as the board.
    QPluginLoader loader(file);
    // Destroying the local loader does not unload the library; only an explicit unload() would ask
    // for that.
    QObject* root = loader.instance();
    if (root == nullptr) {
        return tr("модуль %1 не загружается (%2)")
            .arg(QDir::toNativeSeparators(file), loader.errorString());
    }
    // The cast goes by the interface identifier, so a plugin built for another interface gives
    // null here.
    slot.module = qobject_cast<AdditionModule*>(root);
    if (slot.module == nullptr) {
        return tr("файл %1 не модуль дополнения этой программы")
            .arg(QDir::toNativeSeparators(file));
    }
    return {};
}

void AdditionShelf::put_in_place(Slot& slot, const std::vector<QAction*>& before) {
    QMenu* menu = board_.menu().menu();
    std::vector<QAction*> added;
    for (QAction* action : menu->actions()) {
        if (contains(before, action)) continue;
        // Another addition this one switched on has put its own in place already.
        const bool others = std::any_of(slots_.begin(), slots_.end(), [&](const Slot& other) {
            return &other != &slot && contains(other.own, action);
        });
        if (!others) added.push_back(action);
    }
    // The module's items go where its stand-ins were, so the menu keeps its order.
    const QList<QAction*> listed = menu->actions();
    QAction* anchor = nullptr;
    if (!slot.stand_ins.empty()) {
        const qsizetype last = listed.indexOf(slot.stand_ins.back());
        if (last >= 0 && last + 1 < listed.size()) anchor = listed.at(last + 1);
        while (anchor != nullptr && contains(added, anchor)) {
            const qsizetype at = listed.indexOf(anchor);
            anchor = at + 1 < listed.size() ? listed.at(at + 1) : nullptr;
        }
    }
    // removeAction only takes the item out of the menu and does not delete it, so it can be
    // inserted again below.
    for (QAction* action : added) menu->removeAction(action);
    for (QAction* action : slot.stand_ins) {
        menu->removeAction(action);
        action->deleteLater();
    }
    slot.stand_ins.clear();
    for (QAction* action : added) menu->insertAction(anchor, action);
    // A section first in the menu has no separator before it.
    const QList<QAction*> placed = menu->actions();
    // A separator with text is a section title and stays; only a bare line is dropped. It also
    // leaves the list, so own holds just what is in the menu.
    if (!placed.isEmpty() && placed.front()->isSeparator() && placed.front()->text().isEmpty()) {
        menu->removeAction(placed.front());
        added.erase(std::remove(added.begin(), added.end(), placed.front()), added.end());
    }
    slot.own = std::move(added);
}

void AdditionShelf::choose(const QString& name, const QString& text) {
    if (!switch_on(name)) return;
    const Slot* slot = find(name);
    for (QAction* action : slot->own) {
        // A section title is a separator with text and could match, so separators are passed over.
        if (!action->isSeparator() && action->text() == text) {
            action->trigger();
            return;
        }
    }
}

EntryNames AdditionShelf::names() {
    // The holder outlives the shelf in whoever keeps these.
    std::shared_ptr<EntryNames> entries = entries_;
    EntryNames names;
    // The source is looked up at each call, so functions handed out before the race day came on
    // start to answer once it has set one. Until then they give a default entry or an empty
    // string.
    names.boat_entry = [entries](int32_t boat) {
        return entries->boat_entry ? entries->boat_entry(boat) : BoatEntry{};
    };
    names.entry_name = [entries](int32_t racer) {
        return entries->entry_name ? entries->entry_name(racer) : QString();
    };
    return names;
}

// Replaces what the shared holder contains, not the holder, so the functions names() gave out
// earlier see the new source.
void AdditionShelf::set_entry_source(EntryNames source) {
    *entries_ = std::move(source);
}

JudgesStore* AdditionShelf::judges_store() {
    // The result is not needed: the store is expected through set_judges_store during
    // installation, and the member is read again below. After a failed load switch_on returns at
    // once, so repeated calls give null without another try.
    if (judges_store_ == nullptr) switch_on(QStringLiteral("race_day"));
    return judges_store_;
}

}  // namespace board
