/*
 * Keeps the standings of one season year up to date and shows them in a window. recompute gathers
 * the folders, the year and the store's settings and decisions into a job for a pool thread;
 * job_done takes the result back and emits changed. One job runs at a time, and requests made
 * meanwhile merge into a single rerun. A confirmed race gets there through a timer that first
 * waits for the journal. The store is opened and read here, not by the job.
 */
#include "additions/season/season_addition.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QMenu>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "additions/season/season_window.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/race_events.h"
#include "board/race_journal.h"
#include "event/day_races.h"
#include "protocol/protocol_file.h"

namespace additions {
namespace {

// 150 polls 20 ms apart bound the wait to about 3 seconds; after that the season goes on with what
// the journal holds.
constexpr int confirm_poll_ms = 20;
constexpr int confirm_polls = 150;  // as the race day waits for the journal's confirmation

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

Season::Season(board::BoardFace& board)
    : QObject(&board.board_window()), board_(board), year_(QDate::currentDate().year()) {
    setObjectName(QStringLiteral("Season"));
    connect(&watcher_, &QFutureWatcher<season::SeasonJobResult>::finished, this, &Season::job_done);
    board.events().subscribe([this](const board::RaceEvent& e) {
        if (e.kind == board::RaceEventKind::confirmed) follow_confirmed_race();
    });
    confirm_wait_.setInterval(confirm_poll_ms);
    connect(&confirm_wait_, &QTimer::timeout, this, [this] {
        const bool written =
            board_.journal() == nullptr || board_.journal()->writer().wait_handled(confirm_seq_, 0);
        // Polls are counted only while the confirmation is unwritten. The 150th such poll makes
        // the comparison false and falls through to the stop.
        if (!written && ++confirm_polls_ < confirm_polls) return;
        confirm_wait_.stop();
        follow_confirmation();
    });
}

Season::~Season() {
    // The worker reads files only; its result is not wanted any more.
    watcher_.waitForFinished();
}

QString Season::folder() const {
    return QFileInfo(protocol::protocol_file_name(board_.race_data())).absolutePath();
}

season::SeasonStore* Season::store(bool create) {
    const QString now = folder();
    // A failed open leaves store_ null and is tried again at the next call, so an earlier call
    // without create does not hold back one with it. The pointer returned belongs to store_ and is
    // good until a call finds the folder changed.
    if (store_ && store_folder_ == now) return store_.get();
    store_.reset();
    season::SeasonStore::Opened opened =
        season::SeasonStore::open(event::utf8_path(utf8(now)), create);
    store_ = std::move(opened.store);
    store_folder_ = store_ ? now : QString();
    store_fault_ = QString::fromStdString(opened.fault);
    return store_.get();
}

std::vector<int32_t> Season::years() {
    std::vector<int32_t> out = {QDate::currentDate().year(), year_};
    if (season::SeasonStore* s = store(false)) {
        for (int32_t y : s->years()) out.push_back(y);
    }
    for (const season::SeasonDay& d : result_.offered) out.push_back(d.day.year);
    // Reverse iterators sort the latest year first, and unique needs equal years side by side:
    // 2024, 2025, 2024 becomes 2025, 2024.
    std::sort(out.rbegin(), out.rend());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Season::set_year(int32_t year) {
    if (year == year_) return;
    year_ = year;
    recompute();
}

void Season::follow_confirmed_race() {
    // A confirmation during the wait replaces the number waited for and starts the count afresh.
    confirm_seq_ = board_.race_data().event_seq.load();
    confirm_polls_ = 0;
    confirm_wait_.start();
}

void Season::follow_confirmation() {
    const event::Day day = event::day_of(board_.race_data().settings.event_datetime);
    if (day.year != year_) return;
    season::SeasonStore* s = store(false);
    const std::optional<season::SeasonSettings> kept = s ? s->settings(year_) : std::nullopt;
    // A kept season follows only its own days; the default one takes every day of its year.
    if (kept &&
        std::none_of(kept->days.begin(), kept->days.end(), [&day](const season::SeasonDay& d) {
            // The date alone is not enough: a kept day that names a folder does not match the
            // board's race.
            return d.day == day && d.folder.empty();
        })) {
        return;
    }
    recompute(true);
}

void Season::recompute(bool write_sheets) {
    if (watcher_.isRunning()) {
        again_ = true;
        // The wish for sheets is kept by the "or": recompute(true) and then recompute() during a
        // run give one rerun that writes them.
        again_write_ = again_write_ || write_sheets;
        return;
    }
    season::SeasonJob job;
    job.folder = event::utf8_path(utf8(folder()));
    job.year = year_;
    job.folders = extra_folders_;
    job.write_sheets = write_sheets;
    if (season::SeasonStore* s = store(false)) {
        job.kept = s->settings(year_);
        job.decisions = s->decisions();
    }
    // The job is captured by value and without this, so the worker shares no member with the UI
    // thread. result_ still holds the previous standings when changed is emitted below.
    watcher_.setFuture(QtConcurrent::run([job] { return season::run_season_job(job); }));
    emit changed();
}

void Season::job_done() {
    result_ = watcher_.result();
    if (!store_fault_.isEmpty()) result_.notes.insert(result_.notes.begin(), utf8(store_fault_));
    emit changed();
    if (again_) {
        // Both flags are cleared before the call because recompute sets them again if a handler of
        // changed has already started a job.
        again_ = false;
        const bool write = again_write_;
        again_write_ = false;
        recompute(write);
    }
}

QString Season::save(const season::SeasonSettings& settings) {
    season::SeasonStore* s = store(true);
    if (s == nullptr) return store_fault_;
    if (!s->save(settings)) return QString::fromStdString(s->last_error());
    // An empty return means the settings are stored; the new standings come later, with changed.
    recompute(true);
    return {};
}

QString Season::decide(const season::Person& a, const season::Person& b, bool same) {
    season::SeasonStore* s = store(true);
    if (s == nullptr) return store_fault_;
    if (!s->decide({a, b, same})) return QString::fromStdString(s->last_error());
    recompute(true);
    return {};
}

void Season::add_folder(const QString& folder) {
    // The absolute path lets a folder given in relative form be recognised as already added. The
    // board's own folder is skipped because each job has it anyway.
    const std::string f = utf8(QFileInfo(folder).absoluteFilePath());
    if (f == utf8(this->folder()) ||
        std::find(extra_folders_.begin(), extra_folders_.end(), f) != extra_folders_.end()) {
        return;
    }
    extra_folders_.push_back(f);
    recompute();
}

void Season::open_window() {
    // The window is made once and reused; recomputing at each opening picks up files changed
    // since.
    if (window_ == nullptr) window_ = new SeasonWindow(*this, &board_.board_window());
    window_->show();
    window_->raise();
    window_->activateWindow();
    recompute();
}

Season* install_season(board::BoardFace& board) {
    // The board's window is the parent and deletes the season; the caller does not own the
    // pointer.
    auto* s = new Season(board);
    board.menu().begin_section(QStringLiteral("Сезон"));
    QAction* item = board.menu().menu()->addAction(QStringLiteral("Сезон…"));
    QObject::connect(item, &QAction::triggered, s, &Season::open_window);
    // Switched on by the confirmation itself, or later while its race is still on the board.
    if (board.race_data().race_state.load() == engine::RaceState::race_finished_confirmed)
        s->follow_confirmed_race();
    return s;
}

}  // namespace additions
