#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "board/app_options.h"
#include "board/entry_names.h"

class QAction;
class QShortcut;

namespace board {

class AdditionModule;
class BoardFace;
class JudgesStore;

// An item of the board's menu that stands for an addition's own until its module is loaded: the
// same text and keys, so the menu looks the same before and after; choosing it loads the module,
// then chooses the module's item of that text.
struct StandInItem {
    QString text;
    QKeySequence keys = {};
    bool checkable = false;
    bool enabled = true;  // as the module's own item is while the addition is off
};

// An addition the board can switch on: `name` gives its module's file ("ecoboard-<name>"),
// `title` its section of the menu and its name in messages. One without items has no section
// (it comes on from code only).
struct AdditionLaunch {
    QString name;
    QString title;
    std::vector<StandInItem> items;
    // Whether it comes on at start: asked by the command line or remembered on.
    std::function<bool(const AppOptions&)> on_at_start;
};

// The additions' shelf on the board: each addition's module is loaded the first time the addition
// is switched on, and never before, so a board whose additions are off maps none of their
// libraries. A module that cannot be loaded is said once, in a notice that takes no key, and the
// race goes on without it. What one addition offers the others goes through here too.
class AdditionShelf : public QObject {
    Q_OBJECT
  public:
    // Modules are looked for in `module_folder` only.
    AdditionShelf(BoardFace& board, AppOptions options, QString module_folder);
    ~AdditionShelf() override;

    // The folder the program's own modules are installed in: beside the board's library.
    static QString installed_module_folder();
    static QString module_file_base(const QString& name);

    // Its stand-in items go into the board's menu now.
    void add(AdditionLaunch launch);
    // Switches on every addition on at start; those that fail are said once the loop runs.
    void start();
    // Loaded and installed the first time; true once on. False when its module could not be
    // loaded (said once) or no such addition was added.
    bool switch_on(const QString& name);
    bool is_on(const QString& name) const;
    // Why it could not come on, empty when it is on or was never tried.
    QString failure(const QString& name) const;

    // The race day's entries, as every addition asks for them; nothing until the race day is on.
    EntryNames names();
    void set_entry_source(EntryNames source);
    // Where the judges' set-up is kept: the race day's store, switched on for it. Null when the
    // race day cannot come on.
    JudgesStore* judges_store();
    // The same, only when the race day is already on: what is kept is read from a store that
    // exists, never made for the reading.
    JudgesStore* judges_store_if_on() const { return judges_store_; }
    void set_judges_store(JudgesStore* store) { judges_store_ = store; }

  private:
    struct Slot {
        AdditionLaunch launch;
        std::vector<QAction*> stand_ins;  // the section's separator and title, then the items
        std::vector<QShortcut*> shortcuts;
        std::vector<QAction*> own;  // the module's items, once in place
        AdditionModule* module = nullptr;
        QString failure;
        bool loading = false;
    };
    Slot* find(const QString& name);
    const Slot* find(const QString& name) const;
    void choose(const QString& name, const QString& text);
    QString load(Slot& slot);
    void put_in_place(Slot& slot, const std::vector<QAction*>& before);

    BoardFace& board_;
    AppOptions options_;
    QString module_folder_;
    std::vector<Slot> slots_;  // in the order added: the race day first, whose names others use
    std::shared_ptr<EntryNames> entries_;
    JudgesStore* judges_store_ = nullptr;
};

}  // namespace board
