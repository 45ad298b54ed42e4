#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/race_events.h"
#include "journal/journal_record.h"
#include "platform/core/durable_file.h"
#include "platform/core/signal.h"
#include "platform/core/thread.h"

namespace journal {

// The wall time of an event's moment, from the wall time now: every record with a moment
// carries the time of that moment, so a restore can place it (the moment's own kinds only).
int64_t wall_of_moment(engine::RaceEventKind kind, int32_t moment_ms, int64_t wall_now);

struct WriterHooks {
    // The UI thread, at each arming: where the race's journal goes. When that
    // file exists, the journal gets the next free name beside it.
    std::function<std::string(const engine::RaceSettings&)> path_for;
    // On the UI thread, through a hand-off, once for each journal that could not be written.
    std::function<void()> on_failure;
    // The same, when a restored race's journal could not be continued: the earlier journal
    // then stays where it was, as it was.
    std::function<void()> on_continue_failure;
    // UTC ms; the real wall clock unless a test sets its own.
    std::function<int64_t()> wall_ms;
};

// The journal's worker: writers post records into a queue with a lock of its
// own and never wait for the disk; the worker writes them in the order of
// their `seq` (the race's event order, RaceData::event_seq) and has each on
// stable storage before it takes the next batch. It numbers each journal's
// lines itself as it writes them.
class JournalWriter : public platform::TThread, public engine::RaceEventSink {
  public:
    // Far more records than a race makes: only a disk that stalls for many
    // minutes can fill it, and then the journal is given up until the next arming.
    static constexpr uint32_t capacity = 1u << 14;

    // `event_seq`: the race's RaceData::event_seq, which the engine's events carry and from
    // which the writer draws the places of its own records.
    JournalWriter(platform::Dispatcher& ui, WriterHooks hooks, std::atomic<uint32_t>& event_seq);
    ~JournalWriter() override;

    void post(const engine::RaceEvent& event) noexcept override;
    // Starts a new journal for the race just armed.
    void armed(uint32_t seq, const engine::RaceSettings& settings) override;
    // The UI thread: a record of its own (protocol, resume), after every event so far.
    void post_record(Record record);
    // The UI thread, restoring a race: writes `records` into a new journal beside the one at
    // `path` and has it on the disk, then puts it in that one's place, keeping the earlier
    // one as `aside_path`, and goes on in it. On any failure the earlier journal stays.
    void continue_journal(std::string path, std::string aside_path, std::vector<Record> records);

    // Waits until every seq below `end` is written (or dropped); false on time-out.
    bool wait_handled(uint32_t end, int32_t timeout_ms);
    // The journal being written, "" when none.
    std::string current_path();

  protected:
    void Execute() override;

  private:
    struct Command {
        enum class Op { open, line, resume } op = Op::line;
        std::string path;
        std::string aside_path;
        std::vector<Record> records;
    };
    struct Slot {
        bool full = false;
        uint32_t seq = 0;
        int64_t wall_ms = 0;
        engine::RaceEvent event;
        std::unique_ptr<Command> command;
    };

    void push(uint32_t seq, int64_t wall_ms, const engine::RaceEvent* event,
              std::unique_ptr<Command> command) noexcept;
    int64_t now_wall() const;
    void drain();
    void skip_to_next_journal();  // under queue_lock_
    void mark_handled();
    void handle(Slot& item, std::string& pending);
    void open(const Command& command, std::string& pending);
    bool flush(std::string& pending);
    void fail();
    void write_records(const std::vector<Record>& records, std::string& pending);
    bool continue_in(const Command& command);

    WriterHooks hooks_;
    std::atomic<uint32_t>& event_seq_;
    platform::AutoResetSignal wake_;

    std::mutex queue_lock_;
    std::array<Slot, capacity> ring_{};
    bool overflowed_ = false;
    uint32_t last_dropped_ = 0;

    // The worker's own; read by others under done_lock_.
    platform::DurableFile file_;
    bool writing_ = false;  // a journal is open and nothing failed in it
    bool gave_up_ = false;  // the worker's; changed under queue_lock_
    uint32_t next_ = 0;
    Numbering numbering_;
    std::mutex done_lock_;
    std::condition_variable done_cv_;
    uint32_t handled_ = 0;
    std::string path_;
};

}  // namespace journal
