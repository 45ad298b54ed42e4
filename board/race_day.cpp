/*
 * Keeps one day's book of entries, the races read from the protocols' folder and the sheet
 * computed from both. An operator's edit takes one path: open the store, change it, reload the
 * book, recompute, write the sheet. A confirmed race comes in through the board's events and a
 * timer that waits for the journal, then has its day's sheet written too. The store belongs to the
 * folder of the current protocol name and is opened again when that folder changes. After a change
 * in the store, reload_book() has to come before recompute(), which uses the book already in
 * memory.
 */
#include "board/race_day.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "board/Unit1.h"
#include "board/board_menu.h"
#include "board/day_entries_window.h"
#include "board/day_standings_window.h"
#include "event/atomic_file.h"
#include "event/entries_csv.h"
#include "event/sheet_files.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_file.h"
#include "results/racer_names.h"

namespace board {
namespace {

constexpr int confirm_poll_ms = 20;
constexpr int confirm_polls = 150;  // 3 s: a journal's disk that slow is reported by the journal

std::string utf8(const QString& text) {
    return text.toStdString();
}
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

RaceDay::RaceDay(TForm1& board) : QObject(&board), board_(board) {
    // race_day_of() finds this object by this name among the board's direct children; with another
    // name here it would return null.
    setObjectName(QStringLiteral("RaceDay"));
    day_ = event::day_of(platform::local_datetime());
    board.race_events.subscribe([this](const RaceEvent& e) { follow(static_cast<int>(e.kind)); });
    confirm_wait_.setInterval(confirm_poll_ms);
    // Without a journal the first tick goes on at once. Otherwise 149 ticks that find the record
    // not yet handled return, and the 150th writes the sheet anyway, so a stuck journal delays the
    // sheet but does not prevent it.
    connect(&confirm_wait_, &QTimer::timeout, this, [this] {
        const bool written = board_.race_journal == nullptr ||
                             board_.race_journal->writer().wait_handled(confirm_seq_, 0);
        if (!written && ++confirm_polls_ < confirm_polls) return;
        confirm_wait_.stop();
        after_confirmation();
    });
    // The names follow the day of the settings asked about, not the day shown: the shown day uses
    // the book in memory, another day is loaded from the store, and without a store the book stays
    // empty.
    results::set_racer_names_source([this](const engine::RaceSettings& settings) {
        results::RacerNames names;
        const event::Day day = event::day_of(settings.event_datetime);
        event::DayBook other;
        if (!(day == day_) && store(false) != nullptr) other = store(false)->load(day);
        const event::DayBook& book = day == day_ ? book_ : other;
        // Keeps k within 1..racer_slots whatever count the settings carry; a negative count names
        // nobody.
        const int32_t count = std::clamp(settings.racer_count, 0, engine::racer_slots);
        for (int32_t k = 1; k <= count; ++k) names[k] = event::entry_name(book, settings, k);
        return names;
    });
    reload_book();
    recompute();
}

RaceDay::~RaceDay() {
    // The source holds a pointer to this object, so it is replaced before the object goes; a later
    // request for names would otherwise call into a destroyed one.
    results::set_racer_names_source({});
}

// Worked out from the race's protocol name at each call and not kept, which is how store() notices
// that the folder has changed.
QString RaceDay::folder() const {
    return QFileInfo(protocol::protocol_file_name(board_.race)).absolutePath();
}

// Gives the store of the current folder, opening it when the folder differs from the last one. The
// pointer stays owned here and is good only until a call finds another folder. Null means that
// nothing is there to read (create false) or that the opening failed, so callers check it.
event::DayStore* RaceDay::store(bool create) {
    const QString now = folder();
    if (store_ && store_folder_ == now) return store_.get();
    if (!create) {
        // Reading alone makes no store in a folder that has none: a day without entries leaves
        // the folder as it was. A store lost beside its entries' file is rebuilt from it.
        const std::filesystem::path at = event::utf8_path(utf8(now));
        // With an error code exists() answers false for a folder it cannot look into, where the
        // plain form would throw.
        std::error_code error;
        if (!std::filesystem::exists(at / event::utf8_path(event::store_file_name), error) &&
            !std::filesystem::exists(event::entries_export_path(at, day_), error)) {
            return nullptr;
        }
    }
    // The old store is let go before the next is opened, so two are never open at once.
    store_.reset();
    event::DayStore::Opened opened = event::DayStore::open(event::utf8_path(utf8(now)));
    store_ = std::move(opened.store);
    // A failed opening leaves store_ null, so the check at the top does not hold and the next call
    // tries again; the note kept below lets edit() say why.
    store_folder_ = now;
    store_note_ = text(opened.note);
    return store_.get();
}

void RaceDay::reload_book() {
    event::DayStore* s = store(false);
    book_ = s != nullptr ? s->load(day_) : event::DayBook{};
}

void RaceDay::set_day(const event::Day& day) {
    day_ = day;
    reload_book();
    recompute();
}

std::vector<event::Day> RaceDay::days() const {
    std::vector<event::Day> out = event::race_days(races_.races);
    const event::Day today = event::day_of(platform::local_datetime());
    for (const event::Day& d : {today, day_}) {
        if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
    // Ascending order through reverse iterators puts the latest day first: races on the 3rd and
    // 5th, today the 7th and the 5th shown give 7, 5, 3.
    std::sort(out.rbegin(), out.rend());
    return out;
}

void RaceDay::recompute() {
    races_ = event::read_folder_races(event::utf8_path(utf8(folder())));
    sheet_ = event::day_sheet(day_, races_.races, races_.notes, book_);
    // Sent once races_ and sheet_ are both new, so a slot reads a matching pair.
    emit changed();
}

// Writes sheet_ as last computed; a caller that changed something recomputes first.
QStringList RaceDay::write_sheet() {
    QStringList failed;
    for (const std::string& f : event::write_day_sheet(event::utf8_path(utf8(folder())), sheet_)) {
        failed << text(f);
    }
    return failed;
}

void RaceDay::follow(int kind) {
    switch (static_cast<RaceEventKind>(kind)) {
        case RaceEventKind::confirmed:
            // Taken at the event itself, so the wait covers the journal up to this confirmation.
            // Another confirmation during the wait puts in its newer number and starts the count
            // and the timer afresh.
            confirm_seq_ = board_.race.event_seq.load();
            confirm_polls_ = 0;
            confirm_wait_.start();
            break;
        case RaceEventKind::corrected:
        case RaceEventKind::restored:
            // Only the windows show what these change; without one open nothing is read.
            if (standings_ != nullptr && standings_->isVisible()) {
                // Reading the folder inside the listener would hold up the race, so it waits until
                // control is back in the event loop.
                QTimer::singleShot(0, this, &RaceDay::recompute);
            }
            break;
        default:
            break;
    }
}

void RaceDay::after_confirmation() {
    const event::Day confirmed = event::day_of(board_.race.settings.event_datetime);
    // Comes before the choice of day, since both branches build on the races read here, the new
    // one among them.
    recompute();
    QStringList failed;
    if (confirmed == day_) {
        failed = write_sheet();
    } else {
        // The confirmed race is of a day not on show: its sheet is made from that day's own book
        // and written, while day_, book_ and sheet_ stay with the day the operator is looking at.
        event::DayStore* s = store(false);
        const event::DayBook book = s != nullptr ? s->load(confirmed) : event::DayBook{};
        const event::DaySheet sheet = event::day_sheet(confirmed, races_.races, races_.notes, book);
        for (const std::string& f :
             event::write_day_sheet(event::utf8_path(utf8(folder())), sheet)) {
            failed << text(f);
        }
    }
    if (!failed.isEmpty()) {
        platform::show_message(QStringLiteral("Итоги дня не записаны полностью:\n") +
                               failed.join('\n'));
    }
}

// Runs `change` before returning, so the callers' lambdas may capture their arguments by
// reference. A refused change skips the reload, and book_ and sheet_ stay as they were. A kept one
// can still return text, when the store reports an error or a sheet file was not written.
QString RaceDay::edit(const std::function<bool(event::DayStore&)>& change) {
    event::DayStore* s = store(true);
    if (s == nullptr) {
        return store_note_.isEmpty() ? QStringLiteral("База итогов дня недоступна.") : store_note_;
    }
    const bool ok = change(*s);
    // Said also after a change that was kept, when its file beside the store was not written.
    QString said = text(s->last_error());
    if (ok) {
        reload_book();
        recompute();
        // The sheet beside the protocols follows every change, not only the confirmations.
        const QStringList failed = write_sheet();
        if (!failed.isEmpty()) {
            if (!said.isEmpty()) said += '\n';
            said += QStringLiteral("Итоги дня не записаны полностью:\n") + failed.join('\n');
        }
    }
    return said;
}

QString RaceDay::set_entries(const std::vector<event::Entry>& entries, event::FewerEntries fewer,
                             bool* fewer_refused) {
    return edit([&](event::DayStore& s) {
        const bool stored = s.replace_entries(day_, entries, fewer);
        // Asked right after the replacement, while the answer still belongs to it. When no store
        // can be opened this never runs and the caller's flag keeps its value.
        if (fewer_refused != nullptr) *fewer_refused = s.fewer_refused();
        return stored;
    });
}

QString RaceDay::set_overrides(const std::vector<event::HeatOverride>& overrides) {
    return edit([&](event::DayStore& s) { return s.replace_overrides(day_, overrides); });
}

QString RaceDay::set_best_of(int32_t best_of) {
    return edit([&](event::DayStore& s) { return s.set_best_of(day_, best_of); });
}

// A penalty goes by the journal's name and not by day_, as does leaving a race out; the reload
// after it is still of the day shown.
QString RaceDay::add_penalty(const std::string& journal_name, int32_t boat, const QString& reason) {
    return edit(
        [&](event::DayStore& s) { return s.add_penalty(journal_name, boat, utf8(reason)); });
}

QString RaceDay::remove_penalty(int64_t id) {
    return edit([&](event::DayStore& s) { return s.remove_penalty(id); });
}

QString RaceDay::set_left_out(const std::string& journal_name, bool left_out) {
    return edit([&](event::DayStore& s) { return s.set_left_out(journal_name, left_out); });
}

QString RaceDay::import_entries(const QString& path, event::FewerEntries fewer,
                                bool* fewer_refused) {
    QFile file(path);
    const QString named = QStringLiteral("Файл участников %1: ").arg(path);
    if (!file.open(QIODevice::ReadOnly)) return named + file.errorString();
    // One byte more than the largest size is read, so a file over the limit can be told from one
    // exactly at it without loading the whole of a huge file.
    const QByteArray bytes = file.read(static_cast<qint64>(event::largest_entries_file) + 1);
    const event::EntriesImport read =
        event::parse_entries_csv(std::string_view(bytes.constData(), bytes.size()));
    // The whole file is parsed before the store is touched, so a fault in a late row leaves the
    // entries as they were.
    if (!read.ok()) return named + text(read.fault);
    return set_entries(read.entries, fewer, fewer_refused);
}

QString RaceDay::export_entries(const QString& path) {
    return text(
        event::write_atomically(event::utf8_path(utf8(path)), event::entries_csv(book_.entries)));
}

QString RaceDay::entry_name(int32_t racer) {
    const engine::RaceSettings& settings = board_.race.settings;
    // Racers count from 1: with a racer_count of 4, both 0 and 5 get an empty name.
    if (racer < 1 || racer > settings.racer_count) return {};
    if (event::day_of(settings.event_datetime) == day_) {
        return text(event::entry_name(book_, settings, racer));
    }
    // The race armed belongs to another day than the one shown.
    event::DayStore* s = store(false);
    if (s == nullptr) return {};
    return text(
        event::entry_name(s->load(event::day_of(settings.event_datetime)), settings, racer));
}

void RaceDay::open_standings() {
    if (standings_ == nullptr) standings_ = new DayStandingsWindow(*this, &board_);
    // follow() ignores corrections while the window is hidden, so they are caught up with here
    // before it shows.
    recompute();
    standings_->show();
    standings_->raise();
    standings_->activateWindow();
}

void RaceDay::open_entries() {
    if (entries_ == nullptr) entries_ = new DayEntriesWindow(*this, &board_);
    entries_->load();
    entries_->show();
    entries_->raise();
    entries_->activateWindow();
}

RaceDay* race_day_of(TForm1& board) {
    return board.findChild<RaceDay*>(QStringLiteral("RaceDay"), Qt::FindDirectChildrenOnly);
}

QString race_day_entry_name(TForm1& board, int32_t racer) {
    RaceDay* day = race_day_of(board);
    return day != nullptr ? day->entry_name(racer) : QString();
}

RaceDay* install_race_day(TForm1& board, const QString& entries_file) {
    auto* day = new RaceDay(board);
    board.board_menu->begin_section(QStringLiteral("Итоги дня"));
    const auto add = [&](const QString& title, const QKeySequence& keys, void (RaceDay::*open)()) {
        QAction* item = board.board_menu->menu()->addAction(title);
        item->setShortcut(keys);
        // The board's own shortcut opens it at any time; the item only shows the keys.
        item->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(item, &QAction::triggered, day, open);
        auto* shortcut = new QShortcut(keys, &board);
        QObject::connect(shortcut, &QShortcut::activated, day, open);
    };
    add(QStringLiteral("Итоги дня…"), QKeySequence(Qt::CTRL | Qt::Key_I), &RaceDay::open_standings);
    add(QStringLiteral("Участники…"), QKeySequence(Qt::CTRL | Qt::Key_U), &RaceDay::open_entries);
    if (!entries_file.isEmpty()) {
        // Called without consent to fewer entries, so a shorter list is refused here. A refusal
        // does not stop the installation.
        const QString refused = day->import_entries(entries_file);
        if (!refused.isEmpty()) {
            std::fprintf(stderr, "ecoboard: --entries: %s\n", refused.toLocal8Bit().constData());
        }
    }
    return day;
}

}  // namespace board
