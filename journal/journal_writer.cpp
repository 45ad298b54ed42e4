#include "journal/journal_writer.h"

#include <chrono>
#include <utility>

#include "platform/core/clock.h"

namespace journal {
namespace {

// "Eco-expert Race1 Group2 05-07-2007 14-30.journal", then "... (2).journal".
std::string numbered(const std::string& path, int n) {
    if (n == 1) return path;
    const std::string suffix = ".journal";
    const bool ends = path.size() >= suffix.size() &&
                      path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = ends ? path.substr(0, path.size() - suffix.size()) : path;
    return stem + " (" + std::to_string(n) + ")" + (ends ? suffix : "");
}

}  // namespace

int64_t wall_of_moment(engine::RaceEventKind kind, int32_t moment_ms, int64_t wall_now) {
    if (kind == engine::RaceEventKind::cancel || kind == engine::RaceEventKind::confirm ||
        kind == engine::RaceEventKind::correction) {
        return wall_now;
    }
    // The moment was taken at most a scan of the lap worker ago, or (the finish of a restored
    // race whose time ran out while the program was down) up to the downtime ago; a moment
    // ahead of the clock is none of those.
    const int32_t ago = platform::ms_since(moment_ms, platform::now_ms());
    return ago < platform::ms_per_day / 2 ? wall_now - ago : wall_now;
}

JournalWriter::JournalWriter(platform::Dispatcher& ui, WriterHooks hooks,
                             std::atomic<uint32_t>& event_seq)
    : TThread(ui, "journal worker"),
      hooks_(std::move(hooks)),
      event_seq_(event_seq),
      next_(event_seq.load()),
      handled_(next_) {}

JournalWriter::~JournalWriter() {
    Terminate();
    wake_.set();
    WaitFor();
}

int64_t JournalWriter::now_wall() const {
    return hooks_.wall_ms ? hooks_.wall_ms() : platform::utc_ms();
}

void JournalWriter::push(uint32_t seq, int64_t wall_ms, const engine::RaceEvent* event,
                         std::unique_ptr<Command> command) noexcept {
    {
        std::lock_guard lock(queue_lock_);
        Slot& slot = ring_[seq % capacity];
        if (slot.full) {
            overflowed_ = true;
            last_dropped_ = seq;
        } else {
            slot.full = true;
            slot.seq = seq;
            slot.wall_ms = wall_ms;
            if (event != nullptr) slot.event = *event;
            slot.command = std::move(command);
        }
    }
    wake_.set();
}

void JournalWriter::post(const engine::RaceEvent& event) noexcept {
    push(event.seq, wall_of_moment(event.kind, event.moment_ms, now_wall()), &event, nullptr);
}

void JournalWriter::armed(uint32_t seq, const engine::RaceSettings& settings) {
    auto command = std::make_unique<Command>();
    command->op = Command::Op::open;
    command->path = hooks_.path_for ? hooks_.path_for(settings) : std::string();
    const int64_t wall = now_wall();
    command->records.push_back(arm_record(settings, wall));
    push(seq, wall, nullptr, std::move(command));
}

void JournalWriter::post_record(Record record) {
    auto command = std::make_unique<Command>();
    command->op = Command::Op::line;
    command->records.push_back(std::move(record));
    push(event_seq_.fetch_add(1), 0, nullptr, std::move(command));
}

void JournalWriter::continue_journal(std::string path, std::string aside_path,
                                     std::vector<Record> records) {
    auto command = std::make_unique<Command>();
    command->op = Command::Op::resume;
    command->path = std::move(path);
    command->aside_path = std::move(aside_path);
    command->records = std::move(records);
    push(event_seq_.fetch_add(1), 0, nullptr, std::move(command));
}

bool JournalWriter::wait_handled(uint32_t end, int32_t timeout_ms) {
    std::unique_lock lock(done_lock_);
    return done_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return static_cast<int32_t>(handled_ - end) >= 0; });
}

std::string JournalWriter::current_path() {
    std::lock_guard lock(done_lock_);
    return path_;
}

void JournalWriter::Execute() {
    while (!Terminated()) {
        // Woken by every record posted and by the end: an idle program stays asleep.
        wake_.wait(999'999'999);
        drain();
    }
    // What was posted before the end still reaches the disk.
    drain();
}

void JournalWriter::drain() {
    std::vector<Slot> batch;
    while (true) {
        batch.clear();
        bool lost_now = false;
        {
            std::lock_guard lock(queue_lock_);
            if (overflowed_) {
                // A record was lost, so none after it can follow in order.
                overflowed_ = false;
                lost_now = !gave_up_;
                gave_up_ = true;
            }
            if (gave_up_) skip_to_next_journal();
            if (!gave_up_) {
                while (true) {
                    Slot& slot = ring_[next_ % capacity];
                    if (!slot.full || slot.seq != next_) break;
                    batch.push_back(std::move(slot));
                    slot = Slot{};
                    ++next_;
                }
            }
        }
        if (lost_now && writing_) fail();
        if (gave_up_) {
            writing_ = false;
            file_.close();
            mark_handled();
            return;
        }
        if (batch.empty()) return;
        std::string pending;
        for (Slot& item : batch) handle(item, pending);
        flush(pending);
        mark_handled();
    }
}

void JournalWriter::skip_to_next_journal() {
    // What stands after the lost record belongs to the journal given up, up to
    // the next arming that came after the loss: there the next journal starts afresh.
    const auto after_loss = [this](uint32_t seq) {
        return static_cast<int32_t>(seq - last_dropped_) > 0;
    };
    const Slot* restart = nullptr;
    for (const Slot& slot : ring_) {
        if (!slot.full || !after_loss(slot.seq) || !slot.command) continue;
        if (slot.command->op == Command::Op::line) continue;
        if (restart == nullptr || static_cast<int32_t>(slot.seq - restart->seq) < 0)
            restart = &slot;
    }
    const uint32_t from = restart != nullptr ? restart->seq : 0;
    for (Slot& slot : ring_) {
        if (!slot.full) continue;
        if (restart != nullptr && static_cast<int32_t>(slot.seq - from) >= 0) continue;
        if (static_cast<int32_t>(slot.seq + 1 - next_) > 0) next_ = slot.seq + 1;
        slot = Slot{};
    }
    if (static_cast<int32_t>(last_dropped_ + 1 - next_) > 0) next_ = last_dropped_ + 1;
    if (restart != nullptr) {
        next_ = from;
        gave_up_ = false;
    }
}

void JournalWriter::mark_handled() {
    {
        std::lock_guard lock(done_lock_);
        handled_ = next_;
    }
    done_cv_.notify_all();
}

void JournalWriter::handle(Slot& item, std::string& pending) {
    if (item.command) {
        const Command& command = *item.command;
        if (command.op == Command::Op::line) {
            if (!writing_) return;
            write_records(command.records, pending);
            return;
        }
        flush(pending);
        open(command, pending);
        return;
    }
    if (!writing_) return;
    write_records({record_from_event(item.event, item.wall_ms)}, pending);
}

void JournalWriter::write_records(const std::vector<Record>& records, std::string& pending) {
    for (Record r : records) {
        numbering_.stamp(r);
        pending += record_line(r);
    }
}

bool JournalWriter::continue_in(const Command& command) {
    // The whole copy is on the disk under a name of its own before it takes the journal's place,
    // so a full disk or a crash at any point leaves one whole journal at the path.
    const std::string fresh = command.path + ".new";
    platform::remove_file(fresh);
    std::string bytes = header_line();
    numbering_ = Numbering{};
    write_records(command.records, bytes);
    bool ok = file_.create_new(fresh) == platform::DurableFile::Created::ok && file_.append(bytes);
    file_.close();
    ok = ok && platform::replace_keeping(command.path, fresh, command.aside_path);
    ok = ok && file_.open_existing(command.path);
    if (!ok) {
        file_.close();
        platform::remove_file(fresh);
    }
    return ok;
}

void JournalWriter::open(const Command& command, std::string& pending) {
    file_.close();
    writing_ = false;
    if (command.path.empty()) return;
    if (command.op == Command::Op::resume) {
        const bool ok = continue_in(command);
        {
            std::lock_guard lock(done_lock_);
            path_ = ok ? command.path : std::string();
        }
        writing_ = ok;
        if (!ok) {
            Synchronize([this] {
                if (hooks_.on_continue_failure) hooks_.on_continue_failure();
            });
        }
        return;
    }
    // Should an earlier journal have the race's name, the race goes on under the next free one.
    std::string opened;
    for (int n = 1; n <= 99 && opened.empty(); ++n) {
        const std::string candidate = numbered(command.path, n);
        const platform::DurableFile::Created created = file_.create_new(candidate);
        if (created == platform::DurableFile::Created::ok) opened = candidate;
        if (created == platform::DurableFile::Created::failed) break;
    }
    {
        std::lock_guard lock(done_lock_);
        path_ = opened;
    }
    if (opened.empty()) {
        fail();
        return;
    }
    writing_ = true;
    pending += header_line();
    write_records(command.records, pending);
    flush(pending);
}

bool JournalWriter::flush(std::string& pending) {
    if (pending.empty()) return true;
    const bool ok = writing_ && file_.append(pending);
    pending.clear();
    if (!ok && writing_) fail();
    return ok;
}

void JournalWriter::fail() {
    // Told once for each journal; the race itself goes on without it.
    writing_ = false;
    file_.close();
    Synchronize([this] {
        if (hooks_.on_failure) hooks_.on_failure();
    });
}

}  // namespace journal
