#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/race_data.h"
#include "engine/race_params.h"
#include "journal/journal_record.h"

namespace journal::testing {

// Keeps the events of a race as the writer would put them in its journal,
// without a thread or a file.
class RecordingSink : public engine::RaceEventSink {
  public:
    void post(const engine::RaceEvent& event) noexcept override {
        std::lock_guard lock(mutex_);
        entries_.push_back({event.seq, record_from_event(event, wall_ms_++)});
    }
    void armed(uint32_t seq, const engine::RaceSettings& settings) override {
        std::lock_guard lock(mutex_);
        entries_.push_back({seq, arm_record(settings, wall_ms_++)});
    }

    // A record of the scoreboard's own (protocol, resume), as JournalWriter::post_record.
    void post_record(uint32_t seq, const Record& record) {
        std::lock_guard lock(mutex_);
        entries_.push_back({seq, record});
    }

    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        std::vector<Entry> sorted = entries_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
        std::vector<Record> out;
        Numbering numbering;
        for (const Entry& e : sorted) {
            out.push_back(e.record);
            numbering.stamp(out.back());
        }
        return out;
    }

    // The journal's bytes: the header and one line a record.
    std::string journal_bytes() {
        std::string bytes = header_line();
        for (const Record& r : records()) bytes += record_line(r);
        return bytes;
    }

  private:
    struct Entry {
        uint32_t seq;
        Record record;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    int64_t wall_ms_ = 1'700'000'000'000;
};

// The settings the tests arm with, as the dialog gives them: the class of that duration
// (Cyrillic texts with spaces), the first heat, the second group.
inline engine::RaceSettings test_settings(int32_t racers, int32_t min_lap_ms = 5'000,
                                          int32_t duration_ms = 480'000) {
    engine::RaceSettings s;
    s.racer_count = racers;
    s.min_lap_ms = min_lap_ms;
    s.race_duration_ms = duration_ms;
    s.event_datetime = {2026, 12, 22, 9, 15, 42};
    for (const engine::ClassEntry& e : engine::class_table) {
        if (e.race_duration_ms != duration_ms) continue;
        s.class_token = e.token;
        s.class_text = e.item;
        break;
    }
    s.heat_token = engine::heat_table[0].token;
    s.heat_text = engine::heat_table[0].item;
    s.group_token = engine::group_table[2].token;
    s.group_text = engine::group_table[2].item;
    return s;
}

}  // namespace journal::testing
