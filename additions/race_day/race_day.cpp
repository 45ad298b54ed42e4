#include "additions/race_day/race_day.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "additions/race_day/day_entries_window.h"
#include "additions/race_day/day_standings_window.h"
#include "additions/race_day/day_worker.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/race_events.h"
#include "board/race_journal.h"
#include "event/atomic_file.h"
#include "event/entries_csv.h"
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

RaceDay::RaceDay(board::BoardFace& board)
    : QObject(&board.board_window()), board_(board), worker_(std::make_unique<DayWorker>()) {
    setObjectName(QStringLiteral("RaceDay"));
    day_ = event::day_of(platform::local_datetime());
    connect(worker_.get(), &DayWorker::done, this, &RaceDay::take, Qt::QueuedConnection);
    board.events().subscribe([this](const RaceEvent& e) { follow(static_cast<int>(e.kind)); });
    confirm_wait_.setInterval(confirm_poll_ms);
    connect(&confirm_wait_, &QTimer::timeout, this, [this] {
        const bool written =
            board_.journal() == nullptr || board_.journal()->writer().wait_handled(confirm_seq_, 0);
        if (!written && ++confirm_polls_ < confirm_polls) return;
        confirm_wait_.stop();
        after_confirmation();
    });
    // Called on the UI thread as the race's files are written: the entries as last read, never
    // a wait for the store.
    results::set_racer_names_source([this](const engine::RaceSettings& settings) {
        results::RacerNames names;
        const event::DayBook* book = book_of(event::day_of(settings.event_datetime));
        if (book == nullptr) return names;
        const int32_t count = std::clamp(settings.racer_count, 0, engine::racer_slots);
        for (int32_t k = 1; k <= count; ++k) names[k] = event::entry_name(*book, settings, k);
        return names;
    });
    recompute();
}

RaceDay::~RaceDay() {
    results::set_racer_names_source({});
    // Every save posted reaches the store before the program ends.
    worker_->finish(exit_bound_ms);
}

QString RaceDay::folder() const {
    return QFileInfo(protocol::protocol_file_name(board_.race_data())).absolutePath();
}

DayJob RaceDay::job() const {
    DayJob job;
    job.folder = event::utf8_path(utf8(folder()));
    job.day = day_;
    return job;
}

uint64_t RaceDay::post(DayJob job) {
    const uint64_t seq = worker_->post(std::move(job));
    if (seq == 0) return 0;
    posted_ = seq;
    return seq;
}

const event::DayBook* RaceDay::book_of(const event::Day& day) const {
    const auto found = books_.find(day);
    return found != books_.end() ? &found->second : nullptr;
}

void RaceDay::want_book(const event::Day& day) {
    if (book_of(day) != nullptr) return;
    DayJob j = job();
    j.compute = false;
    j.books = {day};
    post(std::move(j));
    set_status();
}

void RaceDay::set_status() {
    QString now;
    if (!pending_saves_.empty())
        now = QStringLiteral("сохраняется…");
    else if (!idle())
        now = QStringLiteral("обновляется…");
    else
        now = last_said_;
    if (now == status_) return;
    status_ = now;
    // The entries window says "Сохранено." as it posts; its title tells the save under way.
    if (entries_ != nullptr) {
        entries_->setWindowTitle(saving() ? QStringLiteral("Участники — сохраняется…")
                                          : QStringLiteral("Участники"));
    }
    emit status_changed();
}

void RaceDay::take(const std::shared_ptr<const DayResult>& result) {
    answered_ = std::max(answered_, result->seq);
    QStringList refused;
    std::vector<std::pair<QString, EntrySave>> shortening;
    std::vector<const DaySave*> judges_saved_now;
    for (const DaySave& save : result->saves) {
        pending_saves_.erase(save.seq);
        if (judges_saves_.erase(save.seq) > 0) judges_saved_now.push_back(&save);
        const auto kept_entries = entry_saves_.find(save.seq);
        if (save.fewer_refused && kept_entries != entry_saves_.end()) {
            // The question tells the refusal.
            shortening.emplace_back(text(save.said), std::move(kept_entries->second));
        } else if (!save.said.empty()) {
            refused << text(save.said);
        }
        if (kept_entries != entry_saves_.end()) entry_saves_.erase(kept_entries);
        last_said_ = save.said.empty() ? QStringLiteral("Сохранено.") : text(save.said);
    }
    for (const auto& [d, book] : result->books) books_[d] = book;
    reload_entries_ = reload_entries_ || result->entries_from_outside;
    // While newer jobs are on their way the window keeps what it shows: it never goes back to
    // an older state. The newest standings computed are shown once no job is left to come, even
    // when the last ones computed nothing (a refused save, the armed race's entries).
    if (result->computed) held_ = result;
    if (held_ != nullptr && (held_->seq == posted_ || idle())) {
        sheet_ = held_->sheet;
        book_ = held_->book;
        race_days_ = held_->race_days;
        store_note_ = text(held_->store_note);
        held_.reset();
        emit changed();
        if (reload_entries_ && entries_ != nullptr) entries_->load();
        reload_entries_ = false;
    }
    set_status();
    for (const DaySave* save : judges_saved_now)
        emit judges_saved(save->seq, save->ok, text(save->said));
    for (const JudgesRead& read : result->judges)
        emit judges_loaded(read.seq, read.day, read.setup, text(read.said));
    QStringList failed;
    for (const std::string& f : result->failed) failed << text(f);
    if (result->wrote) emit sheet_written(result->seq, failed);
    // The windows may be closed or the race on: what did not reach the disk is said at once.
    if (!failed.isEmpty()) {
        refused << QStringLiteral("Итоги дня не записаны полностью:\n") + failed.join('\n');
    }
    // It comes when the store answers, maybe in the middle of a race: it must not take a key.
    if (!refused.isEmpty()) platform::show_notice(refused.join('\n'));
    // The day's entries file is what the store is rebuilt from: it loses rows only on the
    // official's word.
    for (auto& [said, save] : shortening) {
        if (platform::ask_yes_no(
                said + QStringLiteral("\n\nСохранить более короткий список участников?"))) {
            post_entries(save.entries, event::FewerEntries::agreed, save.from_outside);
        }
    }
}

void RaceDay::set_day(const event::Day& day) {
    day_ = day;
    recompute();
}

std::vector<event::Day> RaceDay::days() const {
    std::vector<event::Day> out = race_days_;
    const event::Day today = event::day_of(platform::local_datetime());
    for (const event::Day& d : {today, day_}) {
        if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
    std::sort(out.rbegin(), out.rend());
    return out;
}

void RaceDay::recompute() {
    post(job());
    set_status();
}

uint64_t RaceDay::write_sheet() {
    DayJob j = job();
    j.write_sheet = true;
    const uint64_t seq = post(std::move(j));
    set_status();
    return seq;
}

void RaceDay::follow(int kind) {
    switch (static_cast<RaceEventKind>(kind)) {
        case RaceEventKind::armed:
            // Named on the panels, in the calls and the race's files: read before the start.
            want_book(event::day_of(board_.race_data().settings.event_datetime));
            break;
        case RaceEventKind::confirmed:
            follow_confirmed_race();
            break;
        case RaceEventKind::corrected:
        case RaceEventKind::restored:
            // Only the windows show what these change; without one open nothing is read.
            if (standings_ != nullptr && standings_->isVisible()) recompute();
            break;
        case RaceEventKind::racer_shown:
        case RaceEventKind::places_shown:
        case RaceEventKind::clock_shown:
        case RaceEventKind::started:
        case RaceEventKind::stopped:
        case RaceEventKind::restarted:
        case RaceEventKind::cancelled:
        case RaceEventKind::finished:
            break;
    }
}

void RaceDay::follow_confirmed_race() {
    confirm_seq_ = board_.race_data().event_seq.load();
    confirm_polls_ = 0;
    confirm_wait_.start();
}

void RaceDay::after_confirmation() {
    DayJob j = job();
    j.write_sheet = true;
    // The race may have been armed on another day than the one shown: its sheet is written too.
    j.write_days = {event::day_of(board_.race_data().settings.event_datetime)};
    post(std::move(j));
    set_status();
}

QString RaceDay::edit(std::function<bool(event::DayStore&)> change, bool from_outside) {
    DayJob j = job();
    j.change = std::move(change);
    // The sheet beside the protocols follows every change kept, not only the confirmations.
    j.compute = false;
    j.write_sheet = true;
    j.entries_from_outside = from_outside;
    const uint64_t seq = post(std::move(j));
    if (seq != 0) pending_saves_.insert(seq);
    set_status();
    return {};
}

// Each change is taken by value: it runs later, on the race day's thread.
QString RaceDay::set_entries(const std::vector<event::Entry>& entries, event::FewerEntries fewer) {
    return post_entries(entries, fewer, false);
}

QString RaceDay::post_entries(const std::vector<event::Entry>& entries, event::FewerEntries fewer,
                              bool from_outside) {
    DayJob j = job();
    j.change = [day = day_, entries, fewer](event::DayStore& s) {
        return s.replace_entries(day, entries, fewer);
    };
    j.compute = false;
    j.write_sheet = true;
    j.entries_from_outside = from_outside;
    const uint64_t seq = post(std::move(j));
    if (seq != 0) {
        pending_saves_.insert(seq);
        // Kept until the store answers: a list it refuses for being shorter than the day's file
        // beside is offered to the official, and saved again on his word.
        if (fewer == event::FewerEntries::refuse) entry_saves_[seq] = {entries, from_outside};
    }
    set_status();
    return {};
}

QString RaceDay::set_overrides(const std::vector<event::HeatOverride>& overrides) {
    return edit([day = day_, overrides](event::DayStore& s) {
        return s.replace_overrides(day, overrides);
    });
}

QString RaceDay::set_best_of(int32_t best_of) {
    return edit([day = day_, best_of](event::DayStore& s) { return s.set_best_of(day, best_of); });
}

QString RaceDay::add_penalty(const std::string& journal_name, int32_t boat, const QString& reason) {
    return edit([journal_name, boat, why = utf8(reason)](event::DayStore& s) {
        return s.add_penalty(journal_name, boat, why);
    });
}

QString RaceDay::remove_penalty(int64_t id) {
    return edit([id](event::DayStore& s) { return s.remove_penalty(id); });
}

QString RaceDay::set_left_out(const std::string& journal_name, bool left_out) {
    return edit([journal_name, left_out](event::DayStore& s) {
        return s.set_left_out(journal_name, left_out);
    });
}

uint64_t RaceDay::save_judges(const event::Day& day, const event::JudgeSetup& setup) {
    DayJob j = job();
    j.change = [day, setup](event::DayStore& s) { return s.save_judges(day, setup); };
    // The standings and the sheet do not hang on the judges.
    j.compute = false;
    const uint64_t seq = post(std::move(j));
    if (seq != 0) {
        pending_saves_.insert(seq);
        judges_saves_.insert(seq);
    }
    set_status();
    return seq;
}

uint64_t RaceDay::load_judges(const event::Day& day) {
    DayJob j = job();
    j.compute = false;
    j.judges = day;
    const uint64_t seq = post(std::move(j));
    set_status();
    return seq;
}

QString RaceDay::import_entries(const QString& path) {
    QFile file(path);
    const QString named = QStringLiteral("Файл участников %1: ").arg(path);
    if (!file.open(QIODevice::ReadOnly)) return named + file.errorString();
    const QByteArray bytes = file.read(static_cast<qint64>(event::largest_entries_file) + 1);
    const event::EntriesImport read =
        event::parse_entries_csv(std::string_view(bytes.constData(), bytes.size()));
    if (!read.ok()) return named + text(read.fault);
    return post_entries(read.entries, event::FewerEntries::refuse, true);
}

QString RaceDay::export_entries(const QString& path) {
    return text(
        event::write_atomically(event::utf8_path(utf8(path)), event::entries_csv(book_.entries)));
}

QString RaceDay::entry_name(int32_t racer) {
    const engine::RaceSettings& settings = board_.race_data().settings;
    if (racer < 1 || racer > settings.racer_count) return {};
    // As last read: the armed race's day was asked for when it was armed.
    const event::DayBook* book = book_of(event::day_of(settings.event_datetime));
    return book != nullptr ? text(event::entry_name(*book, settings, racer)) : QString();
}

void RaceDay::open_standings() {
    if (standings_ == nullptr) standings_ = new DayStandingsWindow(*this, &board_.board_window());
    recompute();
    standings_->show();
    standings_->raise();
    standings_->activateWindow();
}

void RaceDay::open_entries() {
    if (entries_ == nullptr) entries_ = new DayEntriesWindow(*this, &board_.board_window());
    entries_->load();
    entries_->show();
    entries_->raise();
    entries_->activateWindow();
}

RaceDay* race_day_of(board::BoardFace& board) {
    return board.board_window().findChild<RaceDay*>(QStringLiteral("RaceDay"),
                                                    Qt::FindDirectChildrenOnly);
}

QString race_day_entry_name(board::BoardFace& board, int32_t racer) {
    RaceDay* day = race_day_of(board);
    return day != nullptr ? day->entry_name(racer) : QString();
}

RaceDay* install_race_day(board::BoardFace& board, const QString& entries_file) {
    auto* day = new RaceDay(board);
    board.menu().begin_section(QStringLiteral("Итоги дня"));
    const auto add = [&](const QString& title, const QKeySequence& keys, void (RaceDay::*open)()) {
        QAction* item = board.menu().menu()->addAction(title);
        item->setShortcut(keys);
        // The board's own shortcut opens it at any time; the item only shows the keys.
        item->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(item, &QAction::triggered, day, open);
        auto* shortcut = new QShortcut(keys, &board.board_window());
        QObject::connect(shortcut, &QShortcut::activated, day, open);
    };
    add(QStringLiteral("Итоги дня…"), QKeySequence(Qt::CTRL | Qt::Key_I), &RaceDay::open_standings);
    add(QStringLiteral("Участники…"), QKeySequence(Qt::CTRL | Qt::Key_U), &RaceDay::open_entries);
    if (!entries_file.isEmpty()) {
        const QString refused = day->import_entries(entries_file);
        if (!refused.isEmpty()) {
            std::fprintf(stderr, "ecoboard: --entries: %s\n", refused.toLocal8Bit().constData());
        }
    }
    // Switched on by the confirmation itself, or later while its race is still on the board:
    // that race's sheet is written as though the race day had followed it.
    if (board.race_data().race_state.load() == engine::RaceState::race_finished_confirmed)
        day->follow_confirmed_race();
    return day;
}

}  // namespace board
