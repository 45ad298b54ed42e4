#include "additions/race_day/day_worker.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "additions/race_day/stale_sheets.h"
#include "event/day_races.h"
#include "event/sheet_files.h"

namespace board {

// Lives on the worker's thread; the queue is the only thing both threads touch.
class DayWorker::Runner : public QObject {
  public:
    explicit Runner(DayWorker& owner) : owner_(owner) {}

    void push(uint64_t seq, DayJob job) {
        std::lock_guard lock(queue_lock_);
        queue_.push_back({seq, std::move(job)});
    }
    // Set at exit: no result is shown any more.
    std::atomic<bool> closing{false};
    // Set at exit once the bound is over: the standings are no longer computed.
    std::atomic<bool> hurry{false};

    void drain();

  private:
    struct Queued {
        uint64_t seq;
        DayJob job;
    };
    bool take(std::deque<Queued>& into) {
        std::lock_guard lock(queue_lock_);
        if (queue_.empty()) return false;
        for (Queued& q : queue_) into.push_back(std::move(q));
        queue_.clear();
        return true;
    }
    bool more_waiting() {
        std::lock_guard lock(queue_lock_);
        return !queue_.empty();
    }
    event::DayStore* store(const std::filesystem::path& folder, const event::Day& day, bool create);

    DayWorker& owner_;
    std::mutex queue_lock_;
    std::deque<Queued> queue_;
    std::unique_ptr<event::DayStore> store_;
    std::filesystem::path store_folder_;
    std::string store_note_;
};

event::DayStore* DayWorker::Runner::store(const std::filesystem::path& folder,
                                          const event::Day& day, bool create) {
    if (store_ && store_folder_ == folder) return store_.get();
    if (!create) {
        // Reading alone makes no store in a folder that has none: a day without entries leaves
        // the folder as it was. A store lost beside its entries' file is rebuilt from it.
        std::error_code error;
        if (!std::filesystem::exists(folder / event::utf8_path(event::store_file_name), error) &&
            !std::filesystem::exists(event::entries_export_path(folder, day), error)) {
            return nullptr;
        }
    }
    store_.reset();
    event::DayStore::Opened opened = event::DayStore::open(folder);
    store_ = std::move(opened.store);
    store_folder_ = folder;
    store_note_ = opened.note;
    return store_.get();
}

void DayWorker::Runner::drain() {
    std::deque<Queued> batch;
    auto result = std::make_shared<DayResult>();
    bool compute = false, write = false;
    std::vector<event::Day> write_days, books;
    std::filesystem::path compute_folder;
    while (take(batch)) {
        while (!batch.empty()) {
            Queued q = std::move(batch.front());
            batch.pop_front();
            result->seq = q.seq;
            DayJob& job = q.job;
            bool kept = true;
            if (job.change) {
                DaySave save{q.seq, false, {}};
                if (event::DayStore* s = store(job.folder, job.day, true); s != nullptr) {
                    save.ok = job.change(*s);
                    save.said = s->last_error();
                    save.fewer_refused = !save.ok && s->fewer_refused();
                } else {
                    save.said = store_note_.empty() ? "База итогов дня недоступна." : store_note_;
                }
                kept = save.ok;
                // Nobody is left to show it once the program is ending.
                if (!save.ok && closing.load())
                    std::fprintf(stderr, "ecoboard: %s\n", save.said.c_str());
                result->saves.push_back(std::move(save));
            }
            // A refused save changed nothing: its sheet is the one already written.
            compute = compute || job.compute || (kept && job.write_sheet);
            write = write || (kept && job.write_sheet);
            result->entries_from_outside = result->entries_from_outside || job.entries_from_outside;
            for (const event::Day& d : job.write_days) write_days.push_back(d);
            for (const event::Day& d : job.books) books.push_back(d);
            // Asked for by a window that waits for it: read even when the standings are left.
            if (job.judges) {
                JudgesRead read{q.seq, *job.judges, std::nullopt, {}};
                if (event::DayStore* s = store(job.folder, *job.judges, false); s != nullptr) {
                    read.setup = s->load_judges(*job.judges);
                    read.said = s->last_error();
                } else if (store_folder_ == job.folder) {
                    read.said = store_note_;  // the store there would not open
                }
                result->judges.push_back(std::move(read));
            }
            if (batch.empty()) {
                result->day = job.day;
                compute_folder = job.folder;
            }
        }
        // Newer jobs came while these were saved: their standings are the ones to compute.
        if (more_waiting() && !hurry.load()) continue;
        break;
    }
    const auto book_of = [&](event::DayStore* s, const event::Day& d) {
        return s != nullptr ? s->load(d) : event::DayBook{};
    };
    if (compute && !hurry.load()) {
        const std::filesystem::path& folder = compute_folder;
        const event::FolderRaces races = event::read_folder_races(folder);
        event::DayStore* s = store(folder, result->day, false);
        result->book = book_of(s, result->day);
        result->sheet = event::day_sheet(result->day, races.races, races.notes, result->book);
        result->race_days = event::race_days(races.races);
        result->computed = true;
        result->books[result->day] = result->book;
        const auto write_one = [&](const event::DaySheet& sheet) {
            for (std::string& f : event::write_day_sheet(folder, sheet))
                result->failed.push_back(std::move(f));
            for (std::string& f : remove_stale_sheets(folder, sheet))
                result->failed.push_back(std::move(f));
        };
        if (write) {
            result->wrote = true;
            write_one(result->sheet);
            std::sort(write_days.begin(), write_days.end());
            write_days.erase(std::unique(write_days.begin(), write_days.end()), write_days.end());
            for (const event::Day& d : write_days) {
                if (d == result->day) continue;
                write_one(event::day_sheet(d, races.races, races.notes, book_of(s, d)));
            }
        }
    }
    if (!books.empty() && !hurry.load()) {
        event::DayStore* s = store(compute_folder, result->day, false);
        for (const event::Day& d : books) result->books.try_emplace(d, book_of(s, d));
    }
    result->store_note = store_note_;
    if (result->seq == 0) return;  // an extra wake-up: its jobs were taken by the one before
    emit owner_.done(std::shared_ptr<const DayResult>(std::move(result)));
}

DayWorker::DayWorker() {
    static const int registered = qRegisterMetaType<std::shared_ptr<const DayResult>>();
    (void)registered;
    runner_ = new Runner(*this);
    runner_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("race day worker"));
    thread_.start();
}

DayWorker::~DayWorker() {
    finish(0);
}

uint64_t DayWorker::post(DayJob job) {
    if (finished_) return 0;
    const uint64_t seq = ++posted_;
    runner_->push(seq, std::move(job));
    QMetaObject::invokeMethod(
        runner_, [r = runner_] { r->drain(); }, Qt::QueuedConnection);
    return seq;
}

void DayWorker::finish(int bound_ms) {
    if (finished_) return;
    finished_ = true;
    runner_->closing.store(true);
    // Queued after every drain asked for, so the thread ends only once they have run.
    QMetaObject::invokeMethod(
        runner_, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    if (!thread_.wait(QDeadlineTimer(bound_ms))) {
        runner_->hurry.store(true);
        thread_.wait();
    }
    delete runner_;
    runner_ = nullptr;
}

}  // namespace board
