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

struct WriterHooks {
    // The UI thread, at each arming: where the race's journal goes. When that
    // file exists, the journal gets the next free name beside it.
    std::function<std::string(const engine::RaceSettings&)> path_for;
    // On the UI thread, through a hand-off, once for each journal that could not be written.
    std::function<void()> on_failure;
    // UTC ms; the real wall clock unless a test sets its own.
    std::function<int64_t()> wall_ms;
};

// The journal's worker: writers post records into a queue with a lock of its
// own and never wait for the disk; the worker writes them in the order of
// their `seq` and has each on stable storage before it takes the next batch.
class JournalWriter : public platform::TThread, public engine::RaceEventSink {
  public:
    // Far more records than a race makes: only a disk that stalls for many
    // minutes can fill it, and then the journal is given up until the next arming.
    static constexpr uint32_t capacity = 1u << 14;

    // `first_seq`: the RaceData::event_seq the first record it gets will carry.
    JournalWriter(platform::Dispatcher& ui, WriterHooks hooks, uint32_t first_seq = 0);
    ~JournalWriter() override;

    void post(const engine::RaceEvent& event) noexcept override;
    // Starts a new journal for the race just armed.
    void armed(uint32_t seq, const engine::RaceSettings& settings) override;
    // The UI thread: a record of its own, appended in seq order (protocol, resume).
    void post_record(uint32_t seq, Record record);
    // The UI thread, restoring a race: renames the journal at `path` to
    // `aside_path`, starts a new one at `path` holding `records`, and goes on in it.
    void continue_journal(uint32_t seq, std::string path, std::string aside_path,
                          std::vector<Record> records);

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

    WriterHooks hooks_;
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
    std::mutex done_lock_;
    std::condition_variable done_cv_;
    uint32_t handled_ = 0;
    std::string path_;
};

}  // namespace journal
