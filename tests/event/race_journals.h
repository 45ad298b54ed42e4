/*
 * Makes the settings of a race from its tokens and the journal text such a race leaves, as input
 * for tests. The settings go on to confirmed_journal, whose start, laps, finish and closing laps
 * are all placed by the race duration in them. Lines are numbered as they are appended, so the
 * order of the appends is the order of the journal.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/race_params.h"
#include "event/day_races.h"
#include "journal/journal_record.h"

namespace event::testing {

struct Boat {
    // Counts the lap closed after the finish too, when there is one.
    int32_t laps = 0;
    int32_t finish_ms = 0;  // 0: no crossing after the finish
};

inline engine::RaceSettings race_settings(const std::string& class_token,
                                          const std::string& group_token,
                                          const std::string& heat_token, int32_t racer_count,
                                          platform::LocalDateTime at = {2026, 5, 17, 10, 0, 0}) {
    engine::RaceSettings s;
    s.racer_count = racer_count;
    s.min_lap_ms = 5000;
    // Stands only for a class token that is not in the table; a known class puts its own duration
    // here below.
    s.race_duration_ms = 360000;
    s.event_datetime = at;
    s.class_token = class_token;
    s.group_token = group_token;
    s.heat_token = heat_token;
    // The texts the parameters dialog shows beside each token, as a journal must hold them.
    for (const engine::ClassEntry& c : engine::class_table) {
        if (class_token != c.token) continue;
        s.race_duration_ms = c.race_duration_ms;
        s.class_text = c.item;
    }
    for (const auto& g : engine::group_table) {
        if (group_token == g.token) s.group_text = g.item;
    }
    for (const auto& h : engine::heat_table) {
        if (heat_token == h.token) s.heat_text = h.item;
    }
    return s;
}

// The journal of a race run and confirmed, written through the journal's own record lines.
inline std::string confirmed_journal(const engine::RaceSettings& s, const std::vector<Boat>& boats,
                                     int64_t wall_ms, bool confirmed = true) {
    const int32_t start = 36'000'000;
    const int32_t stop = start + s.race_duration_ms;
    journal::Numbering numbering;
    // Takes the record by value, so the stamp stays in the copy and a caller can reuse its record,
    // while the numbering is held by reference and runs on from line to line.
    const auto line = [&numbering](journal::Record record) {
        numbering.stamp(record);
        return journal::record_line(record);
    };
    std::string out = journal::header_line() + line(journal::arm_record(s, wall_ms));
    journal::Record r;
    r.wall_ms = wall_ms;
    r.kind = journal::RecordKind::start;
    r.moment_ms = start;
    out += line(r);
    std::vector<journal::Record> closes;
    for (std::size_t b = 0; b < boats.size(); ++b) {
        const int32_t k = static_cast<int32_t>(b + 1);
        // With 10 laps and a finish_ms of 1234, nine lap lines are written and the tenth lap goes
        // into the close record.
        const int32_t before_finish = boats[b].finish_ms > 0 ? boats[b].laps - 1 : boats[b].laps;
        int32_t prev = start;
        for (int32_t lap = 1; lap <= before_finish; ++lap) {
            journal::Record l;
            l.kind = journal::RecordKind::lap;
            l.wall_ms = wall_ms;
            l.racer = k;
            l.lap = lap;
            // One part more than there are laps keeps the last of them before the stop: 360000 ms
            // and nine laps give steps of 36000, the ninth at 324000.
            l.moment_ms = start + lap * (s.race_duration_ms / (before_finish + 1));
            l.lap_ms = l.moment_ms - prev;
            prev = l.moment_ms;
            out += line(l);
        }
        if (boats[b].finish_ms > 0) {
            journal::Record c;
            c.kind = journal::RecordKind::close;
            c.wall_ms = wall_ms;
            c.racer = k;
            c.lap = boats[b].laps;
            c.moment_ms = stop + boats[b].finish_ms;
            c.lap_ms = c.moment_ms - prev;
            c.finish_ms = boats[b].finish_ms;
            // Held back because these crossings come after the stop, so their lines must follow
            // the finish line.
            closes.push_back(c);
        }
    }
    // The start's record is used again, keeping its wall time.
    r.kind = journal::RecordKind::finish;
    r.moment_ms = stop;
    out += line(r);
    for (const journal::Record& c : closes) out += line(c);
    if (confirmed) {
        journal::Record c;
        c.kind = journal::RecordKind::confirm;
        c.wall_ms = wall_ms;
        out += line(c);
    }
    return out;
}

}  // namespace event::testing
